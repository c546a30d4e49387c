#pragma once
// What the desktop window draws of the 3-D scene for one camera, gathered from the engine's
// presentation state without touching the GPU (so it is testable headless):
// - the solid colliders (track ground, off-track strips, obstacles, lifters) as their boxes and
//   triangle meshes, coloured by surface, the ground with the look's detail picture;
// - every visible MeshRenderer as its mesh from resources/meshes (else the look's stand-in
//   parts), one item per material slot, drawn as the slot material's shader look says (lit,
//   ghost, start lights, unlit) with its colour, alpha, emission, smoothness, metallic and base
//   map; renderers at alpha 0 or below are left out, and so is what lies outside the camera's
//   view (a shadow caster only when its shadow is out of view too);
// - SpriteRenderers as glows (additive, facing the camera), exhaust flames (additive flip-book
//   cells along the car) and plain sprites;
// - the particles and skid-mark strips of the scene's effects (scene_effects.h);
// - the four point lights nearest the camera (of those bright enough to show), the directional
//   light, and for every
//   shadow-casting opaque renderer the flat projection onto the ground under it.
// Opaque items come in gathering order; transparent ones sorted far to near by the object they
// belong to (the car), so each object's depth pre-pass hides its inner faces.
//
// Renderers on a RectTransform belong to the UI (the results confetti): BuildCanvasMeshView
// gathers them over the screen instead, each Quad scaled to its rect.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/desktop/desktop_look.h"
#include "app/desktop/scene_effects.h"
#include "app/desktop/scene_meshes.h"
#include "engine/color.h"
#include "engine/math.h"

namespace engine {
class Camera;
class Material;
class Texture;
class Texture2D;
struct TriangleMesh;
}  // namespace engine

namespace kolvex::app {

struct SceneItem {
  enum class Kind { Box, Cylinder, Quad, Mesh, Model };
  Kind kind = Kind::Box;
  // A triangle mesh's data (Kind::Mesh), kept alive while the item is.
  std::shared_ptr<const engine::TriangleMesh> mesh;
  // A model mesh and its slot's part (Kind::Model), owned by the model library.
  const ModelMesh* modelMesh = nullptr;
  const ModelMesh::Part* part = nullptr;
  // Unit shape (box and quad -0.5..0.5, cylinder along x) or mesh to world.
  glm::mat4 model{1.0f};
  ShaderLook look = ShaderLook::Lit;
  // The base colour; its alpha is the drawn alpha (a ghost's is its ghost alpha).
  engine::Color color = engine::Color::white;
  engine::Color emission = engine::Color::black;
  float smoothness = 0.5f;
  float metallic = 0;
  std::shared_ptr<engine::Texture> baseMap;
  engine::Color ghostTint = engine::Color::white;
  float fresnelPower = 2.5f;
  // The start-light slot: lamps red, or all green.
  bool lampSlot = false;
  DesktopLook::LampState lamps;
  // The track's surfaces take the ground's detail picture.
  bool groundDetail = false;
  // A track surface that one of the view's point lights reaches (lit per pixel; the others per
  // corner, which is the same on their flat faces).
  bool pointLit = false;
  // The shadow projection it casts (index into SceneView::shadowPlanes), -1 for none.
  int shadowPlane = -1;
  // The object it belongs to (its root), for the transparent depth pre-pass.
  uint64_t group = 0;
  // Distance from the camera along its view, for sorting transparent items.
  float depth = 0;
};

// Camera-facing or flat quads with a picture: kFxVertexFloats a vertex.
struct FxBatch {
  std::shared_ptr<engine::Texture2D> texture;
  bool additive = false;
  std::vector<float> vertices;
};

struct PointLight {
  engine::Vector3 position{0.0f};
  float range = 10;
  engine::Color color = engine::Color::white;  // times the intensity
};

struct SceneView {
  // The engine's frame (left-handed, +z forward) to OpenGL's clip space.
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  engine::Vector3 eye{0.0f};
  engine::Color clearColor = engine::Color::black;
  bool clearColorBuffer = true;
  // Where the light travels (normalized), its colour times intensity, and the ambient share
  // (sky above, ground below).
  engine::Vector3 lightDirection{0.0f, -1.0f, 0.0f};
  engine::Color lightColor = engine::Color::white;
  float ambient = 0.3f;
  engine::Color skyColor = engine::Color::white;
  engine::Color groundColor = engine::Color::black;
  std::vector<PointLight> pointLights;  // nearest the camera first, at most kMaxPointLights
  std::vector<SceneItem> opaque;
  std::vector<SceneItem> transparent;
  // World to "flattened on the ground under the caster along the light" projections.
  std::vector<glm::mat4> shadowPlanes;
  float shadowStrength = 0;
  // Skid-mark strips (kFxVertexFloats a vertex; owned by the scene's MarkStrips), each with its
  // key and the change count it was built at.
  struct Marks {
    uint64_t key = 0;
    uint64_t changeCount = 0;
    const std::vector<float>* vertices = nullptr;
  };
  std::vector<Marks> marks;
  // Glows, flames and sprites; the particles (far to near).
  std::vector<FxBatch> sprites;
  FxBatch particles;
  // The start lights' lamp colours.
  engine::Color lampOff = engine::Color::black;
  engine::Color lampRed = engine::Color::red;
  engine::Color lampGreen = engine::Color::green;
  std::shared_ptr<engine::Texture2D> groundDetail;
  float groundDetailSize = 1;
  float groundDetailStrength = 0;
};

constexpr int kMaxPointLights = 4;

// A sphere round a track mesh, kept while the mesh lives.
struct MeshBounds {
  std::weak_ptr<const engine::TriangleMesh> mesh;
  engine::Vector3 centre{0.0f};
  float radius = 0;
};

// What the views are made from beyond the engine's state: the model meshes, the effect
// pictures, the particles, the skid-mark strips, and the track meshes' bounds.
struct SceneAssets {
  ModelLibrary models;
  EffectTextures textures;
  ParticleField particles;
  MarkStrips marks;
  std::unordered_map<const engine::TriangleMesh*, MeshBounds> meshBounds;
};

// The colour a material is drawn with: its first colour property the look names that it holds
// a value for (else `fallback`, the mesh's own colour for the slot), with the alpha of a
// ghost-alpha float its shader declares and it holds.
engine::Color MaterialDrawColor(const engine::Material& material, const DesktopLook& look,
                                engine::Color fallback = engine::Color::white);

// Gathers the view of `camera` for a target of `aspect` (width / height). Without assets the
// meshes are the look's stand-ins and there are no effects.
void BuildSceneView(const engine::Camera& camera, const DesktopLook& look, float aspect, SceneView& out,
                    SceneAssets* assets = nullptr);

// Gathers the mesh renderers inside the screen's canvases, in screen pixels.
void BuildCanvasMeshView(const DesktopLook& look, SceneView& out, SceneAssets* assets = nullptr);

// The enabled cameras drawing to the screen, in drawing order (lowest depth first).
std::vector<engine::Camera*> ScreenCameras();

}  // namespace kolvex::app
