/*
 * Builds the material-to-surface table from JSON and answers lookups in it. Load rejects a
 * missing, non-array or empty list before reading any mapping, so a loaded table has a first entry
 * to fall back on. Fields left out of a mapping keep the defaults of Surface.
 */
#include "vehicle/surfaces.h"

#include <stdexcept>

#include "engine/tuning.h"
#include "vehicle/tuning_fields.h"

namespace kolvex {

const Surface& Surfaces::GetSurface(const engine::PhysicMaterial* material) const {
  // A table filled by other means than Load can be empty, and front() below would then be
  // undefined.
  if (surfaces.empty()) throw std::logic_error("Surfaces: the table has no mapping");
  for (const Mapping& m : surfaces) {
    // Table order matters: with duplicate materials the earlier mapping wins, and a null material
    // matches a mapping that has none.
    if (m.material.get() == material) return m.surface;
  }
  return surfaces.front().surface;
}

Surfaces Surfaces::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const std::string file = fileOrName.string();
  const engine::TuningReader root(json, file);
  auto it = json.find("surfaces");
  if (it == json.end() || !it->is_array()) root.Fail("surfaces", "expected an array of mappings");
  if (it->empty()) root.Fail("surfaces", "needs at least one mapping (the first is the fallback)");
  Surfaces out;
  for (size_t i = 0; i < it->size(); ++i) {
    const engine::TuningReader m((*it)[i], file, "surfaces[" + std::to_string(i) + "]");
    std::string material;
    m.Optional("material", material);
    Mapping mapping;
    mapping.material = engine::PhysicMaterial::Named(material);
    if (m.Has("surface")) {
      const engine::TuningReader s = m.Child("surface");
      Surface& v = mapping.surface;
      s.Optional("grip", v.grip);
      s.Optional("acceleration", v.acceleration);
      s.Optional("drag", v.drag);
      s.Optional("deceleration", v.deceleration);
      s.Optional("bumpHeight", v.bumpHeight);
      s.Optional("bumpWidth", v.bumpWidth);
      s.Optional("bumpBaseHeight", v.bumpBaseHeight);
      RequireNonNegative(s, "grip", v.grip);
      RequireNonNegative(s, "acceleration", v.acceleration);
      RequireNonNegative(s, "drag", v.drag);
      RequireNonNegative(s, "deceleration", v.deceleration);
      // bumpHeight and bumpBaseHeight go unchecked because they may be negative; the default base
      // height is -0.05.
      RequirePositive(s, "bumpWidth", v.bumpWidth);
    }
    out.surfaces.push_back(std::move(mapping));
  }
  return out;
}

}  // namespace kolvex
