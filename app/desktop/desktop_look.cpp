#include "app/desktop/desktop_look.h"

#include <cmath>

#include "engine/tuning.h"

namespace kolvex::app {

namespace {

using engine::TuningReader;

engine::Color ColorField(const TuningReader& r, const char* field, engine::Color fallback) {
  if (!r.Has(field)) return fallback;
  std::string text;
  r.Required(field, text);
  const auto c = engine::Color::FromHtml(text);
  if (!c) r.Fail(field, "expected a colour (\"#RRGGBBAA\"), got \"" + text + "\"");
  return *c;
}

engine::Vector3 VectorField(const TuningReader& r, const char* field, engine::Vector3 fallback) {
  if (!r.Has(field)) return fallback;
  std::vector<float> v;
  r.Required(field, v);
  if (v.size() != 3) r.Fail(field, "expected three numbers");
  for (float x : v) {
    if (!std::isfinite(x)) r.Fail(field, "expected finite numbers");
  }
  return {v[0], v[1], v[2]};
}

MeshPart ReadPart(const TuningReader& r) {
  MeshPart p;
  std::string shape = "box";
  r.Optional("shape", shape);
  if (shape == "box") {
    p.shape = MeshShape::Box;
  } else if (shape == "cylinder") {
    p.shape = MeshShape::Cylinder;
  } else if (shape == "quad") {
    p.shape = MeshShape::Quad;
  } else {
    r.Fail("shape", "unknown shape \"" + shape + "\" (box, cylinder or quad)");
  }
  r.Optional("slot", p.slot);
  if (p.slot < 0) r.Fail("slot", "expected a slot of 0 or more");
  p.center = VectorField(r, "center", p.center);
  p.size = VectorField(r, "size", p.size);
  if (p.size.x < 0 || p.size.y < 0 || p.size.z < 0) r.Fail("size", "expected sizes of 0 or more");
  return p;
}

}  // namespace

engine::Color DesktopLook::SurfaceColor(std::string_view material, bool obstacle) const {
  // Walls and props share one shade whatever their surface, so they stand out from the road.
  if (obstacle) return obstacleColor;
  auto it = surfaceColors.find(material);
  return it != surfaceColors.end() ? it->second : defaultSurfaceColor;
}

DesktopLook DesktopLook::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const std::string file = fileOrName.string();
  const TuningReader r(json, file);
  DesktopLook look;
  look.skyColor = ColorField(r, "skyColor", look.skyColor);
  r.Optional("ambient", look.ambient);
  if (look.ambient < 0 || look.ambient > 1) r.Fail("ambient", "expected 0..1");
  look.lightDirection = VectorField(r, "lightDirection", look.lightDirection);
  if (engine::Vector3 d = look.lightDirection; d.x * d.x + d.y * d.y + d.z * d.z < 1e-8f) {
    r.Fail("lightDirection", "expected a direction, not zero");
  }
  look.lightColor = ColorField(r, "lightColor", look.lightColor);
  look.defaultSurfaceColor = ColorField(r, "defaultSurfaceColor", look.defaultSurfaceColor);
  look.obstacleColor = ColorField(r, "obstacleColor", look.obstacleColor);
  if (r.Has("surfaceColors")) {
    const TuningReader colors = r.Child("surfaceColors");
    for (const auto& [name, value] : colors.json().items()) {
      look.surfaceColors[name] = ColorField(colors, name.c_str(), look.defaultSurfaceColor);
    }
  }
  r.Optional("colorProperties", look.colorProperties);
  r.Optional("alphaProperties", look.alphaProperties);
  if (r.Has("meshes")) {
    const TuningReader meshes = r.Child("meshes");
    for (const auto& [name, parts] : meshes.json().items()) {
      if (!parts.is_array()) meshes.Fail(name, "expected a list of parts");
      std::vector<MeshPart>& out = look.meshes[name];
      for (size_t i = 0; i < parts.size(); ++i) {
        out.push_back(ReadPart(TuningReader(parts[i], file, meshes.Qualified(name) + "[" + std::to_string(i) + "]")));
      }
    }
  }
  return look;
}

}  // namespace kolvex::app
