#pragma once
// The track list: which scene each track number loads, its display name and surface mix.
// A track key is the track's number written with at least three digits ("051"), optionally
// followed by "_" and more text ("051_Canyon"); track scene names begin with their key.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex {

struct SceneReference {
  std::string scenePath;
};

class Tracks {
 public:
  struct Track {
    SceneReference scene;
    std::string name;
    std::string shaderVariantCollection;
    int AsphaltPercentage = 0;
    int DirtPercentage = 0;

    bool hasScene() const { return !scene.scenePath.empty(); }
    // The scene's name ("Canyon" for ".../Canyon.scene").
    std::string SceneName() const;
    // The display name, or the scene name when the name is empty or blank.
    std::string Name() const;
  };

  std::vector<Track> tracks;

  // The list of resources/tuning/Tracks.json, loaded once.
  static const Tracks& Get();
  static Tracks Load(const std::filesystem::path& fileOrName = "Tracks");

  int Length() const { return static_cast<int>(tracks.size()); }
  // The element at an index; throws std::out_of_range naming the index outside the list.
  const Track& Item(int index) const;
  // The element of a key; throws std::invalid_argument for a key that is not a track key and
  // std::out_of_range for a number outside the list.
  const Track& Item(std::string_view key) const;
  // The element of a key, or nullptr when the key is not a track key or not in the list.
  const Track* Find(std::string_view key) const;

  // The number before the first "_" of a key; std::invalid_argument when it is not a decimal.
  static int IndexOfKey(std::string_view key);
  // As IndexOfKey, with no value for a key that does not begin with a decimal number.
  static std::optional<int> TryIndexOfKey(std::string_view key);
  // The file name of a scene path less its six-character extension (".scene").
  static std::string SceneNameFromPath(std::string_view path);
  // The key ("007") of the first track whose scene path equals the path; empty when none.
  std::string KeyOfScenePath(std::string_view path) const;
  // Three or more digits: 7 -> "007".
  static std::string FormatKey(int index);
};

}  // namespace kolvex
