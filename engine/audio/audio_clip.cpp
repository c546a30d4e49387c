#include "engine/audio/audio_clip.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "engine/paths.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

uint32_t LittleEndian(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Length of a RIFF/WAVE file from its "fmt " and "data" chunks; 0 when they cannot be read.
float WavLength(std::istream& in, int& frequency, int& channels) {
  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), 12)) return 0;
  if (std::string_view(reinterpret_cast<char*>(riff), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<char*>(riff) + 8, 4) != "WAVE") {
    return 0;
  }
  uint32_t byteRate = 0;
  for (int guard = 0; guard < 64; ++guard) {
    unsigned char h[8];
    if (!in.read(reinterpret_cast<char*>(h), 8)) return 0;
    const std::string_view id(reinterpret_cast<char*>(h), 4);
    const uint32_t size = LittleEndian(h + 4, 4);
    if (id == "fmt " && size >= 16) {
      unsigned char f[16];
      if (!in.read(reinterpret_cast<char*>(f), 16)) return 0;
      channels = static_cast<int>(LittleEndian(f + 2, 2));
      frequency = static_cast<int>(LittleEndian(f + 4, 4));
      byteRate = LittleEndian(f + 8, 4);
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (id == "data") {
      return byteRate > 0 ? static_cast<float>(static_cast<double>(size) / byteRate) : 0.0f;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
    if (!in) return 0;
  }
  return 0;
}

}  // namespace

AudioClip::AudioClip(std::string name, float lengthSeconds, int frequency, int channels)
    : name_(std::move(name)),
      length_(lengthSeconds > 0 ? lengthSeconds : 0),
      frequency_(frequency),
      channels_(channels) {}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, float lengthSeconds, int frequency,
                                             int channels) {
  return std::make_shared<AudioClip>(std::move(name), lengthSeconds, frequency, channels);
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  for (const char* ext : {".wav", ".ogg"}) {
    const fs::path file = Paths::ResourcePath(std::string(path) + ext);
    if (file.empty()) return nullptr;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    int frequency = 44100, channels = 2;
    float length = 0;
    if (std::string_view(ext) == ".wav") {
      std::ifstream in(file, std::ios::binary);
      length = WavLength(in, frequency, channels);
    }
    return Create(name, length, frequency, channels);
  }
  Log::Warning("No audio clip at resource path \"{}\"", path);
  return nullptr;
}

}  // namespace engine
