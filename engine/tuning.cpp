#include "engine/tuning.h"

#include <fstream>
#include <sstream>

#include "engine/paths.h"

namespace engine {

std::filesystem::path TuningFolder() { return Paths::ResourceFolder() / "tuning"; }

nlohmann::json LoadTuningJson(const std::filesystem::path& fileOrName) {
  std::filesystem::path path = fileOrName;
  if (!path.has_parent_path()) {
    path = TuningFolder() / path;
    if (path.extension() != ".json") path += ".json";
  }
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

}  // namespace engine
