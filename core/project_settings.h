#pragma once
// The game's project settings, which the engine is given once at start-up, before any scene is
// built or the data folder is asked for: the name of the per-user data folder and the names of
// the project's physics layers. They are data (resources/ProjectSettings.json); the executable,
// the tests and the benchmarks apply the same file at start-up.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kolvex {

struct ProjectSettings {
  std::string dataFolderName;
  std::vector<std::pair<int, std::string>> layers;  // (layer 8..31, name), in layer order

  // Reads a project settings file; a missing or malformed file, a bad folder name, a layer
  // outside 8..31, an empty name, an engine layer's name or a name given twice is an
  // engine::TuningError naming the file and field.
  static ProjectSettings Load(const std::filesystem::path& file);
  // Names the data folder and the layers.
  void Apply() const;
};

// Loads resources/ProjectSettings.json and applies it; throws engine::TuningError. Returns what it
// applied (to apply again later).
ProjectSettings ApplyProjectSettings();

}  // namespace kolvex
