#include "engine/render/resources.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/file_cache.h"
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
    // Only the header is read (the window's texture cache decodes the pixels); a scene built
    // again finds the size kept.
    static FileCache<std::optional<ImageSize>> sizes;
    std::shared_ptr<const std::optional<ImageSize>> kept = sizes.Recent(file);
    if (!kept) {
      const std::optional<FileStamp> stamp = StampOf(file);
      if (!stamp) continue;
      const bool png = std::string_view(ext) == ".png";
      kept = sizes.Get(file, stamp, [png](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return png ? PngSize(in) : JpegSize(in);
      });
    }
    const std::optional<ImageSize> size = *kept;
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

// A sprite's import settings from the nearest "Sprites.json" above it.
struct SpriteImport {
  Vector4 border{0.0f};
  float pixelsPerUnit = 1.0f;
};

using SpriteIndex = std::map<std::string, SpriteImport, std::less<>>;

// Reads one Sprites.json: {"sprites": {"<resource path>": {"border": {"left", "bottom", "right",
// "top"}, "pixelsPerUnit"}}, ...}. A malformed file is logged and gives no settings.
SpriteIndex ReadSpriteIndex(const fs::path& file) {
  SpriteIndex index;
  std::ifstream in(file);
  try {
    const nlohmann::json doc = nlohmann::json::parse(in);
    const nlohmann::json& sprites = doc.at("sprites");
    for (const auto& [path, entry] : sprites.items()) {
      SpriteImport s;
      s.pixelsPerUnit = entry.value("pixelsPerUnit", doc.value("pixelsPerUnit", 1.0f));
      if (!(s.pixelsPerUnit > 0)) {
        Log::Error("{}: sprites.{}.pixelsPerUnit must be above 0", file.string(), path);
        s.pixelsPerUnit = 1;
      }
      if (const auto b = entry.find("border"); b != entry.end()) {
        s.border = {b->value("left", 0.0f), b->value("bottom", 0.0f), b->value("right", 0.0f), b->value("top", 0.0f)};
      }
      index.emplace(path, s);
    }
  } catch (const std::exception& e) {
    Log::Error("{} is not a sprite list: {}", file.string(), e.what());
    index.clear();
  }
  return index;
}

// The settings of the sprite at `path`, from the Sprites.json in its folder or the nearest one
// above it. Each list is read once while it is unchanged; each sprite's answer is kept with the
// list it came from, so a sprite loaded again costs one look at that file, or none within a
// second of the last (the resource folder and its lists are not expected to appear or move while
// the game runs). Kept apart from the lists' cache: a sprite's answer looked up by its own short
// path is what makes a scene's hundred sprites cheap.
std::optional<SpriteImport> FindSpriteImport(std::string_view path) {
  static FileCache<SpriteIndex> lists;
  struct Found {
    fs::path list;
    FileStamp stamp;
    int64_t checkedNs = 0;
    std::optional<SpriteImport> import;
  };
  static std::mutex mutex;
  static std::map<std::string, Found, std::less<>> found;
  {
    std::lock_guard lock(mutex);
    if (auto it = found.find(path); it != found.end()) {
      Found& f = it->second;
      const int64_t now = SteadyNowNs();
      if (now - f.checkedNs < kRecheckNs) return f.import;
      if (StampOf(f.list) == f.stamp) {
        f.checkedNs = now;
        return f.import;
      }
    }
  }
  fs::path folder = fs::path(path).parent_path();
  for (;;) {
    const fs::path file = Paths::ResourcePath(folder / "Sprites.json");
    const std::optional<FileStamp> stamp = file.empty() ? std::nullopt : StampOf(file);
    if (stamp) {
      const std::shared_ptr<const SpriteIndex> index = lists.Get(file, stamp, ReadSpriteIndex);
      std::optional<SpriteImport> import;
      if (auto it = index->find(path); it != index->end()) import = it->second;
      if (SettledStamp(*stamp)) {
        std::lock_guard lock(mutex);
        found[std::string(path)] = Found{file, *stamp, SteadyNowNs(), import};
      }
      return import;
    }
    if (folder.empty()) return std::nullopt;
    folder = folder.parent_path();
  }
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
  ++rs.textureLoads;
  return texture;
}

std::shared_ptr<Sprite> Resources::LoadSprite(std::string_view path) {
  std::shared_ptr<Texture2D> texture = LoadTexture(path);
  if (!texture) return nullptr;
  std::shared_ptr<Sprite> sprite = Sprite::Create(texture);
  if (const std::optional<SpriteImport> import = FindSpriteImport(path)) {
    sprite->border = import->border;
    sprite->pixelsPerUnit = import->pixelsPerUnit;
  }
  return sprite;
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
