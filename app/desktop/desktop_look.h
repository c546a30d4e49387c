#pragma once
// How the desktop window draws what the engine keeps without geometry (resources/tuning/
// DesktopLook.json): the colours of the track's surfaces by physic material name, the simple
// shapes that stand in for named meshes, the light used when a scene has none, the sky, and which
// material properties carry a renderer's colour and alpha.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/math.h"

namespace kolvex::app {

enum class MeshShape { Box, Cylinder, Quad };

// One part of a stand-in mesh, in the renderer's own frame. A cylinder's axis is +x (a wheel's
// axle); its size is (length, diameter, diameter). A quad lies in the x-y plane.
struct MeshPart {
  MeshShape shape = MeshShape::Box;
  int slot = 0;  // the material slot that colours this part
  engine::Vector3 center{0.0f};
  engine::Vector3 size{1.0f};
};

struct DesktopLook {
  engine::Color skyColor{0.56f, 0.72f, 0.88f, 1.0f};
  float ambient = 0.38f;
  engine::Vector3 lightDirection{-0.35f, -0.8f, 0.45f};
  engine::Color lightColor = engine::Color::white;
  engine::Color defaultSurfaceColor{0.54f, 0.54f, 0.52f, 1.0f};
  engine::Color obstacleColor{0.72f, 0.7f, 0.64f, 1.0f};
  std::map<std::string, engine::Color, std::less<>> surfaceColors;
  // The first of these a material has gives its colour (white when none).
  std::vector<std::string> colorProperties{"_BaseColor", "_Color"};
  // A float a material's shader declares under one of these names is its alpha (a ghost's).
  std::vector<std::string> alphaProperties;
  std::map<std::string, std::vector<MeshPart>, std::less<>> meshes;

  // The colour of a collider's surface by its material name (empty: none), on an obstacle layer
  // or not.
  engine::Color SurfaceColor(std::string_view material, bool obstacle) const;

  // Reads resources/tuning/<name>.json (or a full path). Throws engine::TuningError naming the
  // file and field of a bad value.
  static DesktopLook Load(const std::filesystem::path& fileOrName = "DesktopLook");
};

}  // namespace kolvex::app
