/*
 * Loads the track list from tuning JSON and converts between track keys, list positions, scene
 * paths and display names. A track has no stored number: its position in the list is its number,
 * so the order of the file's entries defines the keys. Key lookups go through TryIndexOfKey, with
 * a throwing path (Item, IndexOfKey) and a quiet one (Find) built on it.
 */
#include "core/tracks.h"

#include <charconv>
#include <stdexcept>

#include "engine/tuning.h"

namespace kolvex {

std::string Tracks::Track::SceneName() const { return SceneNameFromPath(scene.scenePath); }

std::string Tracks::Track::Name() const {
  // A name of only spaces, tabs or line breaks counts as blank, because find_first_not_of then
  // finds nothing.
  const bool blank = name.find_first_not_of(" \t\r\n") == std::string::npos;
  return blank ? SceneName() : name;
}

const Tracks& Tracks::Get() {
  static const Tracks loaded = Load();
  return loaded;
}

Tracks Tracks::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const std::string file = fileOrName.string();
  engine::TuningReader root(json, file);
  Tracks out;
  auto it = json.find("tracks");
  if (it == json.end() || !it->is_array()) root.Fail("tracks", "expected an array of tracks");
  for (size_t i = 0; i < it->size(); ++i) {
    const nlohmann::json& entry = (*it)[i];
    Track t;
    // A null entry still adds an empty track, so that the tracks after it keep their numbers. It
    // has no scene, and both percentages stay 0.
    if (!entry.is_null()) {
      engine::TuningReader r(entry, file, "tracks[" + std::to_string(i) + "]");
      std::string scenePath;
      r.Optional("scenePath", scenePath);
      t.scene.scenePath = scenePath;
      r.Optional("name", t.name);
      r.Optional("shaderVariantCollection", t.shaderVariantCollection);
      r.Required("AsphaltPercentage", t.AsphaltPercentage);
      r.Required("DirtPercentage", t.DirtPercentage);
    }
    out.tracks.push_back(std::move(t));
  }
  return out;
}

const Tracks::Track& Tracks::Item(int index) const {
  if (index < 0 || index >= Length()) {
    throw std::out_of_range("Track not found: index " + std::to_string(index) + " (the list has " +
                            std::to_string(Length()) + ")");
  }
  return tracks[static_cast<size_t>(index)];
}

const Tracks::Track& Tracks::Item(std::string_view key) const { return Item(IndexOfKey(key)); }

const Tracks::Track* Tracks::Find(std::string_view key) const {
  const std::optional<int> index = TryIndexOfKey(key);
  // A well-formed key can still name a number outside the list, such as 999 in a list of 60, and
  // that gives nullptr too.
  if (!index || *index < 0 || *index >= Length()) return nullptr;
  return &tracks[static_cast<size_t>(*index)];
}

std::optional<int> Tracks::TryIndexOfKey(std::string_view key) {
  // With no underscore, find returns npos and substr keeps the whole key; "051_Canyon" gives
  // "051", read as decimal 51.
  const std::string_view number = key.substr(0, key.find('_'));
  if (number.empty()) return std::nullopt;
  int value = 0;
  const char* first = number.data();
  const char* last = number.data() + number.size();
  // from_chars does not accept a leading plus sign, so it is stepped over.
  if (*first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // Requiring ptr to reach the end rejects trailing text such as "12a"; a number too large for int
  // fails through ec.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

int Tracks::IndexOfKey(std::string_view key) {
  const std::optional<int> index = TryIndexOfKey(key);
  if (!index) throw std::invalid_argument("Not a track key: '" + std::string(key) + "'");
  return *index;
}

std::string Tracks::SceneNameFromPath(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // "tracks/Canyon.scene" becomes "Canyon.scene", then "Canyon". A file name of six characters or
  // fewer is kept whole, so the result is empty only when the file name is.
  if (file.size() > 6) file.remove_suffix(6);
  return std::string(file);
}

std::string Tracks::KeyOfScenePath(std::string_view path) const {
  for (size_t i = 0; i < tracks.size(); ++i) {
    // Tracks without a scene are skipped so that an empty path does not match one of them.
    if (!tracks[i].hasScene()) continue;
    if (tracks[i].scene.scenePath == path) return FormatKey(static_cast<int>(i));
  }
  return {};
}

std::string Tracks::FormatKey(int index) {
  std::string digits = std::to_string(index < 0 ? -index : index);
  // Zeros pad the digits alone and the sign goes in front afterwards: -7 gives "-007", while 1234
  // stays as it is.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return index < 0 ? "-" + digits : digits;
}

}  // namespace kolvex
