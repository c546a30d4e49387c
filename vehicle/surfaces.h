#pragma once
// The ground under a wheel: its physic material maps to a `Surface` (grip, drive, drag and rolling
// resistance factors, and the bump shape of the tilt rig's lifters). The first mapping is the
// fallback for materials not in the table and for wheels touching nothing.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/physics/physics_types.h"

namespace kolvex {

struct Surface {
  float grip = 1;
  float acceleration = 1;
  float drag = 0;
  float deceleration = 0;  // m/s² of rolling resistance at full grounding
  float bumpHeight = 0;
  float bumpWidth = 7;
  float bumpBaseHeight = -0.05f;
};

struct Surfaces {
  struct Mapping {
    engine::PhysicMaterialRef material;  // none: matches a missing material
    Surface surface;
  };

  std::vector<Mapping> surfaces;

  // The surface of the first mapping whose material is `material` (materials are shared by
  // name, so this compares the shared instances); the first mapping's when none matches.
  // The table is never empty once loaded.
  const Surface& GetSurface(const engine::PhysicMaterial* material) const;
  const Surface& GetSurface(const engine::PhysicMaterialRef& material) const {
    return GetSurface(material.get());
  }

  // Fails (TuningError naming file and field) for a table without any mapping.
  static Surfaces Load(const std::filesystem::path& fileOrName = "Surfaces");
};

}  // namespace kolvex
