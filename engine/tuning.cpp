/*
 * Finds, parses and caches the tuning JSON files, and reads colour fields from them. A name or
 * path goes through LoadTuningDocument to one shared cache, which is handed ParseTuningFile for
 * the parsing, and a failure to open or parse a file comes out as a TuningError.
 */
#include "engine/tuning.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/file_cache.h"
#include "engine/paths.h"

namespace engine {

std::filesystem::path TuningFolder() { return Paths::ResourceFolder() / "tuning"; }

namespace {

nlohmann::json ParseTuningFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TuningError(path.string() + ": cannot open tuning file");
  std::stringstream text;
  text << in.rdbuf();
  try {
    return nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::parse_error& e) {
    throw TuningError(path.string() + ": not valid JSON: " + e.what());
  }
}

}  // namespace

std::shared_ptr<const nlohmann::json> LoadTuningDocument(const std::filesystem::path& fileOrName) {
  static FileCache<nlohmann::json> documents;
  std::filesystem::path path = fileOrName;
  // "car" becomes car.json in the tuning folder, and "car.v2" becomes car.v2.json. A path with a
  // folder part is used as given, with no extension added.
  if (!path.has_parent_path()) {
    path = TuningFolder() / path;
    if (path.extension() != ".json") path += ".json";
  }
  return documents.Get(path, ParseTuningFile);
}

nlohmann::json LoadTuningJson(const std::filesystem::path& fileOrName) { return *LoadTuningDocument(fileOrName); }

Color ReadColor(const TuningReader& r, const char* field) {
  if (!r.Has(field)) r.Fail(field, "missing field");
  const nlohmann::json& value = r.json().at(field);
  if (value.is_string()) {
    // Text that FromHtml cannot read falls through to the Fail at the end, as does an array of 2
    // or 5 numbers.
    if (std::optional<Color> c = Color::FromHtml(value.get<std::string>())) return *c;
  } else if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
    std::vector<float> v;
    r.Required(field, v);
    return Color(v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f);
  }
  r.Fail(field, "expected a colour such as \"#RRGGBBAA\" or [r, g, b, a]");
}

void OptionalColor(const TuningReader& r, const char* field, Color& out) {
  if (r.Has(field)) out = ReadColor(r, field);
}

}  // namespace engine
