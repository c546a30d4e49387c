#include "engine/tuning.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {

std::filesystem::path TuningFolder() {
  if (const char* env = std::getenv("KOLVEX_RESOURCES"); env && *env) {
    return std::filesystem::path(env) / "tuning";
  }
  return std::filesystem::path(KOLVEX_RESOURCE_DIR) / "tuning";
}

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
