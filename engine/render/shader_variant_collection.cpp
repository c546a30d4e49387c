/*
 * Reads a named JSON list of shaders from the resource folder and turns it into a collection of
 * the shaders looked up by those names. Load checks the name, the file, the document's shape and
 * then each entry in turn; the first failure is logged and ends it with null. Warming up
 * afterwards only advances a counter.
 */
#include "engine/render/shader_variant_collection.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "engine/log.h"
#include "engine/paths.h"

namespace engine {

ShaderVariantCollection::ShaderVariantCollection(std::string name, std::vector<std::shared_ptr<const Shader>> shaders)
    : name_(std::move(name)), shaders_(std::move(shaders)) {}

std::shared_ptr<ShaderVariantCollection> ShaderVariantCollection::Load(std::string_view name) {
  const std::string fileName = std::string(name) + ".json";
  // A name is a file in the folder, never a path out of it.
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
      name == "." || name == "..") {
    Log::Error("No shader collection \"{}\": not a collection name", name);
    return nullptr;
  }
  const std::filesystem::path file = Paths::ResourceFolder() / "shaders" / fileName;
  std::ifstream in(file);
  if (!in) {
    Log::Error("No shader collection {}", file.string());
    return nullptr;
  }
  // With exceptions off, malformed text gives a discarded value that is not an object, so the
  // shape check below rejects it too.
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_object() || !doc.contains("shaders") || !doc["shaders"].is_array() || doc["shaders"].empty()) {
    Log::Error("Shader collection {}: expected {{\"shaders\": [names]}}", file.string());
    return nullptr;
  }
  std::vector<std::shared_ptr<const Shader>> shaders;
  for (const nlohmann::json& entry : doc["shaders"]) {
    // One bad entry drops the whole collection rather than leaving a partial one.
    if (!entry.is_string() || entry.get<std::string>().empty()) {
      Log::Error("Shader collection {}: a shader is named by a text", file.string());
      return nullptr;
    }
    shaders.push_back(Shader::Find(entry.get<std::string>()));
  }
  return std::make_shared<ShaderVariantCollection>(std::string(name), std::move(shaders));
}

void ShaderVariantCollection::WarmUp() { ++warmUpCount_; }

}  // namespace engine
