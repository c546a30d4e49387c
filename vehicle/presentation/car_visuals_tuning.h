#pragma once
// The car's look (resources/tuning/CarVisuals.json): the shaders by name, the body and wheel
// meshes with their materials, the camera mounts on the car and the brake lights.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/math.h"

namespace kolvex {

// A mount on the car, in the car's frame.
struct MountTuning {
  engine::Vector3 position = engine::kZero;
  engine::Vector3 rotation = engine::kZero;  // Euler degrees
};

struct CarVisualsTuning {
  std::string opaqueShader, transparentShader, ghostShader;
  int transparentRenderQueue = 3000;
  bool isHighRes = false;
  std::string bodyMesh = "CarBody";
  std::vector<std::string> bodyMaterials;
  // The body mesh's box in its own frame (the renderer's bounds: what the markers place their
  // tags on and what the camera's view test sees of the car).
  engine::Vector3 bodyBoundsCenter{0.0f, 0.095f, 0.045f};
  engine::Vector3 bodyBoundsSize{1.8f, 0.99f, 3.99f};
  std::string wheelMesh = "CarWheel";
  std::vector<std::string> wheelMaterials;
  MountTuning cameraPosition, cameraPositionIntro, cameraPositionOutro, cameraPositionOverview,
      cameraPosition3rdPerson;
  struct Light {
    engine::Color colorOff = engine::Color::black;
    engine::Color colorOn = engine::Color::red;
    float glowOff = 0;
    float glowOn = 1;
    std::string lampMaterial, glowMaterial;
    std::vector<engine::Vector3> positions;
  } light;

  // Throws engine::TuningError naming the file and field of a bad record.
  static CarVisualsTuning Load(const std::filesystem::path& fileOrName = "CarVisuals");
};

}  // namespace kolvex
