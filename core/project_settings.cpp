/*
 * Reads the data folder name and the layer names from JSON, checks them, and hands them to the
 * engine. Load does all the checking and changes no engine state, so a file it rejects leaves the
 * engine's names as they were; Apply passes the values on without checking them again.
 */
#include "core/project_settings.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "engine/layers.h"
#include "engine/paths.h"
#include "engine/tuning.h"

namespace kolvex {

namespace {

constexpr int kFirstProjectLayer = 8;

int LayerIndex(const engine::TuningReader& r, const std::string& key) {
  int layer = -1;
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), layer);
  // The whole key has to be a number: "8a" parses as 8 but stops before the end, so it is refused,
  // as are "7" and "32".
  if (ec != std::errc() || end != key.data() + key.size() || layer < kFirstProjectLayer ||
      layer >= engine::kLayerCount) {
    r.Fail("layers", "'" + key + "' is not a project layer (8 to 31)");
  }
  return layer;
}

}  // namespace

ProjectSettings ProjectSettings::Load(const std::filesystem::path& file) {
  const nlohmann::json json = engine::LoadTuningJson(file);
  const engine::TuningReader r(json, file.string());
  ProjectSettings settings;
  r.Required("dataFolderName", settings.dataFolderName);
  const std::string& name = settings.dataFolderName;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    r.Fail("dataFolderName", "'" + name + "' is not one folder name");
  }

  const engine::TuningReader layers = r.Child("layers");
  std::set<std::string> names;
  for (const auto& [key, value] : layers.json().items()) {
    const int layer = LayerIndex(r, key);
    std::string layerName;
    layers.Required(key.c_str(), layerName);
    if (layerName.empty()) layers.Fail(key, "a layer's name is empty");
    const int named = engine::LayerMask::NameToLayer(layerName);
    // Only a match below 8 is refused. A name already held by a project layer passes, so the file
    // can be loaded again after its names were applied.
    if (named >= 0 && named < kFirstProjectLayer) {
      layers.Fail(key, "'" + layerName + "' is the name of an engine layer");
    }
    if (!names.insert(layerName).second) layers.Fail(key, "'" + layerName + "' names two layers");
    settings.layers.emplace_back(layer, std::move(layerName));
  }
  // JSON keys come in text order, with "10" before "8"; sorting the pairs puts them in numeric
  // order.
  std::sort(settings.layers.begin(), settings.layers.end());
  return settings;
}

void ProjectSettings::Apply() const {
  engine::Paths::SetDataFolderName(dataFolderName);
  for (const auto& [layer, name] : layers) engine::LayerMask::SetLayerName(layer, name);
}

ProjectSettings ApplyProjectSettings() {
  ProjectSettings settings = ProjectSettings::Load(engine::Paths::ResourcePath("ProjectSettings.json"));
  settings.Apply();
  return settings;
}

}  // namespace kolvex
