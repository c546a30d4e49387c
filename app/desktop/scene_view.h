#pragma once
// What the desktop window draws of the 3-D scene for one camera, gathered from the engine's
// presentation state without touching the GPU (so it is testable headless):
// - the solid colliders (track ground, off-track strips, obstacles, lifters) as their boxes and
//   triangle meshes, coloured by surface;
// - every visible MeshRenderer whose mesh the look knows, as its stand-in parts, coloured by the
//   material of each part's slot, with that material's alpha (the cars' fade and ghost);
// - the view and projection, the clear colour, and the scene's directional light.
// Opaque items come in gathering order; transparent ones sorted far to near.

#include <memory>
#include <vector>

#include "app/desktop/desktop_look.h"
#include "engine/color.h"
#include "engine/math.h"

namespace engine {
class Camera;
class Material;
struct TriangleMesh;
}  // namespace engine

namespace kolvex::app {

struct SceneItem {
  enum class Kind { Box, Cylinder, Quad, Mesh };
  Kind kind = Kind::Box;
  // A triangle mesh's data (Kind::Mesh), kept alive while the item is.
  std::shared_ptr<const engine::TriangleMesh> mesh;
  // Unit shape (box and quad -0.5..0.5, cylinder along x) to world.
  glm::mat4 model{1.0f};
  engine::Color color = engine::Color::white;
  // Distance from the camera along its view, for sorting transparent items.
  float depth = 0;
};

struct SceneView {
  // The engine's frame (left-handed, +z forward) to OpenGL's clip space.
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  engine::Color clearColor = engine::Color::black;
  bool clearColorBuffer = true;
  // Where the light travels (normalized), its colour times intensity, and the ambient share.
  engine::Vector3 lightDirection{0.0f, -1.0f, 0.0f};
  engine::Color lightColor = engine::Color::white;
  float ambient = 0.3f;
  std::vector<SceneItem> opaque;
  std::vector<SceneItem> transparent;
};

// The colour a material is drawn with: its first colour property the look names (white when it
// has none), with the alpha of a ghost-alpha float its shader declares.
engine::Color MaterialDrawColor(const engine::Material& material, const DesktopLook& look);

// Gathers the view of `camera` for a target of `aspect` (width / height).
void BuildSceneView(const engine::Camera& camera, const DesktopLook& look, float aspect, SceneView& out);

// The enabled cameras drawing to the screen, in drawing order (lowest depth first).
std::vector<engine::Camera*> ScreenCameras();

}  // namespace kolvex::app
