#include "engine/render/resources.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "engine/log.h"
#include "engine/paths.h"
#include "engine/render/render_system.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

struct ImageSize {
  int width = 0;
  int height = 0;
};

uint32_t BigEndian(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// The size from a PNG's header chunk.
std::optional<ImageSize> PngSize(std::istream& in) {
  std::array<unsigned char, 24> h{};
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return std::nullopt;
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(std::begin(kSignature), std::end(kSignature), h.begin())) return std::nullopt;
  if (h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R') return std::nullopt;
  return ImageSize{static_cast<int>(BigEndian(&h[16], 4)), static_cast<int>(BigEndian(&h[20], 4))};
}

// The size from a JPEG's first start-of-frame segment.
std::optional<ImageSize> JpegSize(std::istream& in) {
  unsigned char soi[2];
  if (!in.read(reinterpret_cast<char*>(soi), 2) || soi[0] != 0xFF || soi[1] != 0xD8) {
    return std::nullopt;
  }
  for (int guard = 0; guard < 10000; ++guard) {
    int c = in.get();
    if (c != 0xFF) return std::nullopt;
    int marker;
    do {
      marker = in.get();
    } while (marker == 0xFF);
    if (marker == EOF) return std::nullopt;
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
    unsigned char len[2];
    if (!in.read(reinterpret_cast<char*>(len), 2)) return std::nullopt;
    const uint32_t length = BigEndian(len, 2);
    if (length < 2) return std::nullopt;
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                     marker != 0xCC;
    if (sof) {
      unsigned char f[5];
      if (!in.read(reinterpret_cast<char*>(f), 5)) return std::nullopt;
      return ImageSize{static_cast<int>(BigEndian(&f[3], 2)), static_cast<int>(BigEndian(&f[1], 2))};
    }
    in.seekg(length - 2, std::ios::cur);
    if (!in) return std::nullopt;
  }
  return std::nullopt;
}

std::shared_ptr<Texture2D> ReadTexture(std::string_view path) {
  if (path.empty()) return nullptr;
  for (const char* ext : {".png", ".jpg", ".jpeg"}) {
    const fs::path file = Paths::ResourcePath(std::string(path) + ext);
    if (file.empty()) return nullptr;  // refused (outside the resource folder)
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    std::ifstream in(file, std::ios::binary);
    std::optional<ImageSize> size =
        std::string_view(ext) == ".png" ? PngSize(in) : JpegSize(in);
    if (!size || size->width <= 0 || size->height <= 0 || size->width > 65536 ||
        size->height > 65536) {
      Log::Error("Texture {} is not a readable image", file.string());
      return nullptr;
    }
    auto texture = std::make_shared<Texture2D>(size->width, size->height);
    const size_t slash = path.rfind('/');
    texture->SetName(std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)));
    return texture;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<Texture2D> Resources::LoadTexture(std::string_view path) {
  RenderSystem& rs = RenderSystem::Get();
  if (auto it = rs.textures.find(path); it != rs.textures.end()) return it->second;
  std::shared_ptr<Texture2D> texture = ReadTexture(path);
  if (!texture) {
    Log::Warning("No texture at resource path \"{}\"", path);
    return nullptr;
  }
  texture->resourcePath_ = std::string(path);
  rs.textures.emplace(std::string(path), texture);
  return texture;
}

std::shared_ptr<Sprite> Resources::LoadSprite(std::string_view path) {
  std::shared_ptr<Texture2D> texture = LoadTexture(path);
  if (!texture) return nullptr;
  return Sprite::Create(texture);
}

int Resources::UnloadUnusedAssets() {
  RenderSystem& rs = RenderSystem::Get();
  // Objects destroyed this frame still hold their assets until the frame ends: sweep again then.
  rs.unloadRequested = true;
  int freed = 0;
  for (auto it = rs.textures.begin(); it != rs.textures.end();) {
    if (it->second.use_count() == 1) {
      it = rs.textures.erase(it);
      ++freed;
    } else {
      ++it;
    }
  }
  return freed;
}

int Resources::loadedTextureCount() {
  RenderSystem* rs = RenderSystem::Find();
  return rs ? static_cast<int>(rs->textures.size()) : 0;
}

bool Resources::IsLoaded(std::string_view path) {
  RenderSystem* rs = RenderSystem::Find();
  return rs && rs->textures.find(path) != rs->textures.end();
}

}  // namespace engine
