#pragma once
// The menu music (resources/tuning/MusicPlayer.json): its clip, volume and fade time.

#include <filesystem>
#include <string>

namespace kolvex {

struct MusicPlayerTuning {
  float fadeTime = 1;
  std::string clip;
  float volume = 1;

  // Throws engine::TuningError naming the file and field of a bad record.
  static MusicPlayerTuning Load(const std::filesystem::path& fileOrName = "MusicPlayer");
};

}  // namespace kolvex
