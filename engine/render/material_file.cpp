/*
 * Builds a Material from a JSON file under the resource folder. The file is parsed whole, its
 * shader name creates the material, and the optional queue, floats and colours are then set on it
 * one by one. A bad field throws part way through, so the caller gets either a finished material
 * or an exception, not a half-filled one.
 */
#include "engine/render/material_file.h"

#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/color.h"
#include "engine/paths.h"
#include "engine/tuning.h"

namespace engine {

std::shared_ptr<Material> ReadMaterialFile(const std::filesystem::path& relative, std::string name) {
  using nlohmann::json;
  const std::string file = relative.generic_string();
  const std::filesystem::path path = Paths::ResourcePath(relative);
  std::ifstream in(path);
  // An empty path means the resource lookup refused it; that and a file that won't open give the
  // same error.
  if (path.empty() || !in) throw TuningError(file + ": can't be read");
  // With exceptions turned off, bad JSON comes back as a discarded value, so the error thrown next
  // can name the file.
  const json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded()) throw TuningError(file + ": not valid JSON");
  const TuningReader r(doc, file);
  std::string shader;
  r.Required("shader", shader);
  std::shared_ptr<Material> m = Material::Create(shader, std::move(name));
  if (r.Has("renderQueue")) {
    int queue = 0;
    r.Required("renderQueue", queue);
    m->SetRenderQueue(queue);
  }
  if (r.Has("floats")) {
    const json& floats = doc.at("floats");
    if (!floats.is_object()) r.Fail("floats", "expected an object of numbers");
    for (const auto& [prop, value] : floats.items()) {
      if (!value.is_number()) r.Fail("floats." + prop, "expected a number");
      m->SetFloat(prop, value.get<float>());
    }
  }
  if (r.Has("colors")) {
    const json& colors = doc.at("colors");
    if (!colors.is_object()) r.Fail("colors", "expected an object of colours");
    for (const auto& [prop, value] : colors.items()) {
      const std::optional<Color> c = value.is_string() ? Color::FromHtml(value.get<std::string>()) : std::nullopt;
      if (!c) r.Fail("colors." + prop, "expected a colour such as \"#RRGGBBAA\"");
      m->SetColor(prop, *c);
    }
  }
  return m;
}

}  // namespace engine
