/*
 * Builds small worlds out of game objects, steps the engine one frame, turns the world into a draw
 * list and compares the items, matrices and lights with values worked out by hand. The fixture
 * tests share an application, a look and a camera, and change them before each build, so every
 * expected number follows from what the test itself set up. Canvas meshes go through a second
 * builder that takes no camera. The remaining tests need no application: they check the lamp
 * count, the choice of a material's colour, and the loading of a look from JSON.
 */
#include "app/desktop/scene_view.h"

#include <gtest/gtest.h>

#include "app/desktop/desktop_look.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/screen.h"
#include "engine/transform.h"
#include "engine/tuning.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"
#include "support/scratch_folder.h"

namespace kolvex::app {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

// The look is filled in by hand rather than loaded, so the expected colours and sizes do not
// depend on the shipped file. Tests may edit `look` and `camera` freely, because GoogleTest makes
// a new fixture for each test.
class SceneViewTest : public ::testing::Test {
 protected:
  SceneViewTest() : app(engine::ApplicationOptions::InFolder(dir.path())) {
    // "Asphalt" is the one surface with a colour here; other material names have to fall back to
    // something else.
    look.surfaceColors["Asphalt"] = Color(0.3f, 0.3f, 0.3f, 1);
    look.obstacleColor = Color(0.9f, 0.8f, 0.7f, 1);
    look.alphaProperties = {"_GhostAlpha"};
    // Two boxes on material slots 0 and 1: a lower one centred 0.5 up and a smaller one centred
    // 1.2 up. Tests tell the two apart by the slot's material.
    look.meshes["Body"] = {{MeshShape::Box, 0, {0, 0.5f, 0}, {2, 1, 4}},
                           {MeshShape::Box, 1, {0, 1.2f, 0}, {1.5f, 0.4f, 2}}};
    GameObject& cam = GameObject::Create("Camera");
    camera = &cam.AddComponent<engine::Camera>();
    app.Frame(0.02f);
  }

  // Adds a box collider with no renderer, so what gets drawn comes from the collider itself. The
  // physics material's name is what the look maps to a surface colour, and the returned reference
  // lets a test change the collider before the build, for example into a trigger.
  engine::BoxCollider& Box(const char* name, Vector3 position, Vector3 size, const char* material,
                           const char* layer = "Ground") {
    GameObject& o = GameObject::Create(name);
    o.transform().SetPosition(position);
    o.SetLayer(engine::LayerMask::NameToLayer(layer));
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.SetSize(size);
    box.SetSharedMaterial(engine::PhysicMaterial::Named(material));
    return box;
  }

  // The length of `materials` decides how much is drawn: with one material the slot 1 part has
  // none and is left out, so such a body counts as one item. Tests that count items rely on this.
  engine::MeshRenderer& Body(Vector3 position, std::vector<std::shared_ptr<engine::Material>> materials) {
    GameObject& o = GameObject::Create("BodyMesh");
    o.transform().SetPosition(position);
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.mesh = "Body";
    r.SetSharedMaterials(std::move(materials));
    return r;
  }

  // Steps a frame first so that objects made or moved since the last one are taken in, then fills
  // a fresh view. Call it after the changes under test; a view returned earlier does not follow
  // later edits.
  SceneView Build() {
    app.Frame(0.02f);
    SceneView view;
    BuildSceneView(*camera, look, 16.0f / 9.0f, view);
    return view;
  }

  // Must stay declared before `app`: members are constructed in this order, and the application's
  // options take the folder's path. Destruction runs in reverse, so the application ends before
  // its folder does.
  kolvex_test::ScratchFolder dir;
  engine::Application app;
  DesktopLook look;
  engine::Camera* camera = nullptr;
};

TEST_F(SceneViewTest, SolidCollidersAreDrawnAsTheirShapesInSurfaceColours) {
  // A height of 1 centred at -0.5 puts the road's top at y = 0.
  Box("Road", {0, -0.5f, 20}, {10, 1, 40}, "Asphalt");
  // "Concrete" has no surface colour in the look, so the obstacle colour expected below comes from
  // the layer.
  Box("Wall", {6, 1, 20}, {1, 2, 40}, "Concrete", "Obstacle");
  Box("Mud", {-8, -0.5f, 20}, {4, 1, 40}, "Swamp");
  Box("Sensor", {0, 1, 10}, {10, 3, 1}, "Asphalt").SetIsTrigger(true);
  const SceneView view = Build();
  ASSERT_EQ(view.opaque.size(), 3u) << "the trigger is not drawn";
  EXPECT_TRUE(view.transparent.empty());
  // The checks by index rely on items keeping the order in which the colliders were created: road,
  // wall, mud.
  const SceneItem& road = view.opaque[0];
  EXPECT_EQ(road.kind, SceneItem::Kind::Box);
  EXPECT_EQ(road.color, Color(0.3f, 0.3f, 0.3f, 1));
  // The unit box scaled to the collider and placed at its object.
  EXPECT_FLOAT_EQ(road.model[0][0], 10);
  // glm indexes by column first, so [0][0] and [2][2] are the x and z scales and column 3 holds
  // the position.
  EXPECT_FLOAT_EQ(road.model[2][2], 40);
  EXPECT_FLOAT_EQ(road.model[3][2], 20);
  EXPECT_EQ(view.opaque[1].color, look.obstacleColor);
  EXPECT_EQ(view.opaque[2].color, look.defaultSurfaceColor) << "unknown surface";
}

TEST_F(SceneViewTest, CameraLooksAlongPlusZWithRightOnTheRight) {
  camera->transform().SetPosition({0, 2, -5});
  const SceneView view = Build();
  const glm::mat4 vp = view.projection * view.view;
  // Divides by w to get normalised device coordinates, where the visible range is -1 to 1. It is
  // meant for points in front of the camera; the one behind is checked through w alone.
  auto ndc = [&](Vector3 p) {
    const glm::vec4 c = vp * glm::vec4(p, 1);
    return glm::vec3(c) / c.w;
  };
  const glm::vec3 ahead = ndc({0, 2, 20});
  EXPECT_NEAR(ahead.x, 0, 1e-5f);
  EXPECT_NEAR(ahead.y, 0, 1e-5f);
  EXPECT_GT(ahead.z, -1);
  EXPECT_LT(ahead.z, 1);
  EXPECT_GT(ndc({3, 2, 20}).x, 0) << "+x is to the right";
  EXPECT_GT(ndc({0, 4, 20}).y, 0) << "+y is up";
  // Left undivided on purpose: dividing by a negative w flips the signs and could make the point
  // look visible. It lies 15 units behind the camera at z = -5.
  const glm::vec4 behind = vp * glm::vec4(0, 2, -20, 1);
  EXPECT_LT(behind.w, 0) << "what is behind the camera is not in front";
  EXPECT_LT(ndc({0, 2, 5}).z, ndc({0, 2, 50}).z) << "nearer is less deep";
}

TEST_F(SceneViewTest, ClearColourFollowsTheCameraClearFlags) {
  look.skyColor = Color(0.1f, 0.2f, 0.9f, 1);
  EXPECT_EQ(Build().clearColor, look.skyColor);
  camera->clearFlags = engine::CameraClearFlags::SolidColor;
  // Alpha 0 is given so that the check below can tell a forced alpha of 1 from a copied one.
  camera->backgroundColor = Color(1, 0, 0, 0);
  const SceneView solid = Build();
  EXPECT_EQ(solid.clearColor, Color(1, 0, 0, 1)) << "drawn opaque whatever the alpha";
  EXPECT_TRUE(solid.clearColorBuffer);
  // A depth-only clear has to keep the colours already drawn, so the colour buffer is not cleared.
  camera->clearFlags = engine::CameraClearFlags::Depth;
  EXPECT_FALSE(Build().clearColorBuffer);
}

TEST_F(SceneViewTest, TheScenesDirectionalLightWinsOverTheLookDefault) {
  // No light exists yet, so the look's direction is expected, normalised. Comparing the length of
  // the difference covers all three components at once.
  EXPECT_NEAR(glm::length(Build().lightDirection - glm::normalize(look.lightDirection)), 0, 1e-5f);
  GameObject& sun = GameObject::Create("Sun");
  sun.transform().SetLocalEulerAngles({90, 0, 0});  // pointing straight down
  auto& light = sun.AddComponent<engine::Light>();
  light.type = engine::LightType::Directional;
  // The light's colour stays at its default, so the red value expected below is the intensity
  // itself.
  light.intensity = 0.5f;
  const SceneView view = Build();
  EXPECT_NEAR(view.lightDirection.y, -1, 1e-5f);
  EXPECT_FLOAT_EQ(view.lightColor.r, 0.5f);
  // A disabled light counts as absent, and the look's direction comes back on the next build.
  light.SetEnabled(false);
  EXPECT_NEAR(glm::length(Build().lightDirection - glm::normalize(look.lightDirection)), 0, 1e-5f);
}

TEST_F(SceneViewTest, MeshRenderersDrawTheirPartsInTheirSlotsColoursAndAlpha) {
  auto paint = engine::Material::Create("Test/Opaque", "Paint");
  paint->SetColor("_BaseColor", Color(1, 0, 0, 1));
  auto glass = engine::Material::Create("Test/Opaque", "Glass");
  // Same shader name as the paint, so it is the alpha of 0.4 that moves this slot to the blended
  // list.
  glass->SetColor("_BaseColor", Color(0, 0, 1, 0.4f));
  Body({0, 0, 10}, {paint, glass});
  const SceneView view = Build();
  ASSERT_EQ(view.opaque.size(), 1u);
  EXPECT_EQ(view.opaque[0].color, Color(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(view.opaque[0].model[3][1], 0.5f) << "the part's centre in the renderer's frame";
  ASSERT_EQ(view.transparent.size(), 1u) << "the see-through slot is blended";
  EXPECT_FLOAT_EQ(view.transparent[0].color.a, 0.4f);
}

TEST_F(SceneViewTest, FadedAndGhostCarsAreBlendedAndHiddenOnesLeftOut) {
  auto faded = engine::Material::Create("Test/Transparent", "Faded");
  faded->SetColor("_BaseColor", Color(1, 1, 1, 0.5f));
  auto ghostShader = engine::Shader::Define("Test/Ghost", {{"_GhostAlpha", engine::ShaderPropertyType::Float}}, 3000);
  auto ghost = std::make_shared<engine::Material>(ghostShader, "Ghost");
  // The base colour is fully opaque here; the 0.25 expected below can come only from
  // `_GhostAlpha`, which the fixture lists among the alpha properties.
  ghost->SetColor("_BaseColor", Color(0, 1, 0, 1));
  ghost->SetFloat("_GhostAlpha", 0.25f);
  auto invisible = engine::Material::Create("Test/Transparent", "Invisible");
  invisible->SetColor("_BaseColor", Color(1, 1, 1, 0));
  Body({0, 0, 10}, {faded});
  Body({0, 0, 30}, {ghost});
  // This body and the next two each drop out for a different reason: alpha 0, a disabled renderer,
  // and a mesh name the look does not know. That leaves the faded body at z = 10 and the ghost at
  // z = 30.
  Body({0, 0, 50}, {invisible});
  engine::MeshRenderer& off = Body({0, 0, 20}, {faded});
  off.SetEnabled(false);
  engine::MeshRenderer& unknown = Body({0, 0, 20}, {faded});
  unknown.mesh = "NoSuchMesh";
  const SceneView view = Build();
  EXPECT_TRUE(view.opaque.empty());
  ASSERT_EQ(view.transparent.size(), 2u);
  // Far to near.
  EXPECT_EQ(view.transparent[0].color, Color(0, 1, 0, 0.25f));
  // Blending needs the farther item drawn first, so the ghost comes before the faded body although
  // it was created after it.
  EXPECT_EQ(view.transparent[1].color, Color(1, 1, 1, 0.5f));
  EXPECT_GT(view.transparent[0].depth, view.transparent[1].depth);
}

TEST_F(SceneViewTest, LayersTheCameraDoesNotSeeAreLeftOut) {
  Box("Road", {0, -0.5f, 20}, {10, 1, 40}, "Asphalt");
  Box("Wall", {6, 1, 20}, {1, 2, 40}, "Concrete", "Obstacle");
  // Every bit set except the Obstacle layer's, so the wall is dropped and the road on the Ground
  // layer stays.
  camera->cullingMask = ~(1u << engine::LayerMask::NameToLayer("Obstacle"));
  const SceneView view = Build();
  ASSERT_EQ(view.opaque.size(), 1u);
  EXPECT_EQ(view.opaque[0].color, Color(0.3f, 0.3f, 0.3f, 1));
}

TEST_F(SceneViewTest, FlamesShowTheFlipBookCellOfTheirFrameAndGlowsAddTheirColour) {
  look.shaderLooks["Test/Flame"] = ShaderLook::Flame;
  look.shaderLooks["Test/Glow"] = ShaderLook::Glow;
  // 4 by 4 cells match the `frame_count` of 16 set below.
  look.flameColumns = look.flameRows = 4;
  auto flame = engine::Material::Create("Test/Flame", "Flame");
  flame->SetFloat("frame_count", 16);
  flame->SetFloat("alphapower", 0.7f);
  GameObject& f = GameObject::Create("Flame");
  f.transform().SetPosition({0, 0, 10});
  auto& flameSprite = f.AddComponent<engine::SpriteRenderer>();
  flameSprite.SetSharedMaterial(flame);
  auto glow = engine::Material::Create("Test/Glow", "Glow");
  glow->SetColor("_BaseColor", Color(1, 0.2f, 0.1f, 0.5f));
  GameObject& g = GameObject::Create("Glow");
  g.transform().SetPosition({1, 0, 10});
  g.AddComponent<engine::SpriteRenderer>().SetSharedMaterial(glow);
  // Kept outside the lambda so that all builds share one set of textures, and the flame's texture
  // can be looked up again to recognise its batch.
  SceneAssets assets;
  auto build = [&] {
    app.Frame(0.02f);
    SceneView view;
    BuildSceneView(*camera, look, 16.0f / 9.0f, view, &assets);
    return view;
  };
  // The cell's texture rectangle: the first vertex is the quad's (0, 0) corner.
  auto cellOf = [](const FxBatch& b) {
    // Floats 3 and 4 of a vertex are its texture coordinates; float 8, read further down, is its
    // opacity.
    const float u = b.vertices[3], v = b.vertices[4];
    // Cells are numbered from the top row while v grows upwards, hence the 3 minus. Cell 5 is
    // column 1 of row 1: u = 0.25 and v = 0.5 give 1 + 4 * (3 - 2) = 5. Rounding absorbs float
    // error.
    return static_cast<int>(std::lround(u * 4)) + 4 * (3 - static_cast<int>(std::lround(v * 4)));
  };
  struct Case {
    float play;
    int cell;
  };
  // Fractions are cut off, not rounded (5.7 shows cell 5), and values outside the book stop at its
  // ends: 16 and 40 show cell 15, -2 shows cell 0.
  for (const Case& c : std::vector<Case>{{0, 0}, {5.7f, 5}, {15.99f, 15}, {16, 15}, {40, 15}, {-2, 0}}) {
    flame->SetFloat("frame_play", c.play);
    const SceneView view = build();
    ASSERT_EQ(view.sprites.size(), 2u) << "the flame's and the glow's pictures";
    for (const FxBatch& b : view.sprites) EXPECT_TRUE(b.additive);
    // Picks the flame's batch by texture, so the test does not depend on the order of the two
    // sprites.
    const FxBatch& flames =
        view.sprites[0].texture == assets.textures.Get(look.flameTexture) ? view.sprites[0] : view.sprites[1];
    // One quad as two triangles, six vertices.
    ASSERT_EQ(flames.vertices.size(), 6u * kFxVertexFloats);
    EXPECT_EQ(cellOf(flames), c.cell) << "frame_play " << c.play;
    EXPECT_FLOAT_EQ(flames.vertices[8], 0.7f) << "alphapower is the opacity";
  }
  // Nothing at alpha 0: a flame at rest, a glow switched off.
  flame->SetFloat("alphapower", 0);
  glow->SetColor("_BaseColor", Color(1, 0.2f, 0.1f, 0));
  EXPECT_TRUE(build().sprites.empty());
}

TEST_F(SceneViewTest, StartLightsShowTheCountdownOnTheirSlot) {
  look.shaderLooks["Test/Lights"] = ShaderLook::StartLights;
  look.startLights.slot = 1;
  look.meshes["Gantry"] = {{MeshShape::Box, 0, {0, 0, 0}, {4, 1, 1}}, {MeshShape::Box, 1, {0, 0, 0}, {3, 0.5f, 1}}};
  GameObject& o = GameObject::Create("Semafor");
  o.transform().SetPosition({0, 0, 10});
  auto& r = o.AddComponent<engine::MeshRenderer>();
  r.mesh = "Gantry";
  auto lights = engine::Material::Create("Test/Lights", "Lights");
  // Both slots share the material, so the slot number alone decides which part carries the lamps.
  r.SetSharedMaterials({lights, lights});
  auto lamps = [&] {
    const SceneView view = Build();
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // lambda that returns one.
    EXPECT_EQ(view.opaque.size(), 2u);
    EXPECT_FALSE(view.opaque[0].lampSlot) << "only the lights slot";
    return view.opaque[1];
  };
  EXPECT_TRUE(lamps().lampSlot);
  EXPECT_EQ(lamps().lamps.red, 0) << "dark before the first reset";
  // The first float is the counted value and the second switches counting on. From a rest of 6 in
  // steps of 1, a value of 3 lights 6 - 3 = 3 red lamps.
  lights->SetFloat("Vector1_9A07E132", 3);
  lights->SetFloat("Vector1_982B787C", 1);
  EXPECT_EQ(lamps().lamps.red, 3);
  EXPECT_FALSE(lamps().lamps.go);
  lights->SetFloat("Vector1_9A07E132", 0);
  // Counting goes off together with the value reaching 0; left on, a value of 0 would light all
  // the red lamps.
  lights->SetFloat("Vector1_982B787C", 0);
  lights->SetFloat("Vector1_C1240D69", 1);
  EXPECT_TRUE(lamps().lamps.go);
}

TEST(DesktopLook, LampsCountTheStepsTheLightsValueDroppedFromItsRest) {
  DesktopLook look;  // range 6, step 1, five lamps
  struct Case {
    float value, counting, go;
    int red;
    bool green;
  };
  // While counting, red is (6 - value) / 1 held between 0 and 5: a value of 5 gives 1, -4 gives 10
  // cut to 5, and 9 gives -3 raised to 0. In the last two rows counting is off, so red stays 0
  // even at a value of 3.
  for (const Case& c : std::vector<Case>{{6, 1, 0, 0, false},
                                         {5, 1, 0, 1, false},
                                         {3, 1, 0, 3, false},
                                         {1, 1, 0, 5, false},
                                         {-4, 1, 0, 5, false},
                                         {9, 1, 0, 0, false},
                                         {0, 0, 1, 0, true},
                                         {3, 0, 0, 0, false}}) {
    const DesktopLook::LampState s = look.LampsFor(c.value, c.counting, c.go);
    EXPECT_EQ(s.red, c.red) << c.value;
    EXPECT_EQ(s.go, c.green) << c.value;
  }
}

TEST_F(SceneViewTest, ShadowCastersGetTheGroundUnderThemAndOthersNone) {
  // Covers z from 0 to 20 with its top at y = 0, so the body at z = 40 has no ground below it.
  Box("Road", {0, -0.5f, 10}, {20, 1, 20}, "Asphalt");
  auto paint = engine::Material::Create("Test/Opaque", "Paint");
  paint->SetColor("_BaseColor", Color(1, 0, 0, 1));
  auto glass = engine::Material::Create("Test/Opaque", "Glass");
  glass->SetColor("_BaseColor", Color(0, 0, 1, 0.4f));
  engine::MeshRenderer& caster = Body({0, 1, 10}, {paint, glass});
  engine::MeshRenderer& shy = Body({3, 1, 10}, {paint});
  shy.shadowCastingMode = engine::ShadowCastingMode::Off;
  Body({0, 1, 40}, {paint});  // nothing under it
  look.lightDirection = {0, -1, 0};
  const SceneView view = Build();
  ASSERT_EQ(view.shadowPlanes.size(), 1u);
  int casting = 0;
  for (const SceneItem& item : view.opaque) {
    // `shadowPlane` is an index into `shadowPlanes`, with -1 for none. The road is in this list
    // too and must not count as a caster.
    if (item.shadowPlane >= 0) ++casting;
  }
  EXPECT_EQ(casting, 1) << "the caster's opaque part over the road";
  EXPECT_EQ(view.transparent[0].shadowPlane, -1) << "see-through parts cast none";
  // The projection flattens the caster onto the road along the light (straight down here).
  const glm::vec4 onGround = view.shadowPlanes[0] * glm::vec4(0.3f, 1.7f, 10.2f, 1);
  // The shadow lands at y = 0.01, just above the road's top at 0, so the two surfaces do not share
  // a depth. The matrix is a projection, so the result has to be divided by w.
  EXPECT_NEAR(onGround.y / onGround.w, 0.01f, 1e-4f);
  EXPECT_NEAR(onGround.x / onGround.w, 0.3f, 1e-4f);
  (void)caster;
  look.shadowStrength = 0;
  EXPECT_TRUE(Build().shadowPlanes.empty());
}

TEST_F(SceneViewTest, WhatLiesOutsideTheViewIsLeftOutButShadowsNearItStay) {
  auto paint = engine::Material::Create("Test/Opaque", "Paint");
  paint->SetColor("_BaseColor", Color(1, 0, 0, 1));
  Body({0, 0, 10}, {paint});                          // ahead
  // Bodies cast shadows unless told otherwise, yet this one and the next are still dropped:
  // casting a shadow does not by itself keep an item.
  Body({0, 0, -10}, {paint});                         // behind the camera
  Body({-600, -50, 10}, {paint});                     // far off to the side (a tilt rig)
  engine::MeshRenderer& edge = Body({0, -6.5f, 0.5f}, {paint});  // under the view, farther below it than its own size
  edge.shadowCastingMode = engine::ShadowCastingMode::Off;
  Box("Road", {0, -0.5f, 10}, {10, 1, 20}, "Asphalt");
  // Spans z from -50 to -30, wholly behind the camera, so colliders are culled like meshes.
  Box("Behind", {0, -0.5f, -40}, {10, 1, 20}, "Asphalt");
  SceneView view = Build();
  ASSERT_EQ(view.opaque.size(), 2u) << "the body ahead and the road ahead";
  // The same body casting a shadow: kept, its shadow may reach into the view.
  edge.shadowCastingMode = engine::ShadowCastingMode::On;
  view = Build();
  EXPECT_EQ(view.opaque.size(), 3u);
}

TEST_F(SceneViewTest, TheFourPointLightsNearestTheCameraLight) {
  for (int i = 0; i < 6; ++i) {
    GameObject& o = GameObject::Create("Lamp");
    // Created farthest first: i = 0 stands at z = 55 with intensity 1, i = 5 at z = 5 with
    // intensity 6. Nearest-first order therefore has to come from sorting, and the expected
    // intensities run 6, 5, 4, 3.
    o.transform().SetPosition({0, 0, 5.0f + 10.0f * static_cast<float>(5 - i)});
    auto& l = o.AddComponent<engine::Light>();
    l.intensity = static_cast<float>(i + 1);
  }
  // This light and the dim one are never moved from the default position, nearer the camera than
  // the lamps. They would take two of the four places if they were not discarded before the
  // nearest are chosen.
  GameObject& off = GameObject::Create("Off");
  off.AddComponent<engine::Light>().intensity = 0;
  GameObject& dim = GameObject::Create("Dim");
  dim.AddComponent<engine::Light>().intensity = look.minPointLight * 0.5f;  // too dim to show
  const SceneView view = Build();
  ASSERT_EQ(view.pointLights.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(view.pointLights[i].position.z, 5.0f + 10.0f * static_cast<float>(i)) << "nearest first";
    EXPECT_FLOAT_EQ(view.pointLights[i].color.r, static_cast<float>(6 - i)) << "colour times intensity";
  }
}

TEST_F(SceneViewTest, GhostPartsStayTogetherFarToNearSoEachHidesItsInnerFaces) {
  auto ghostShader = engine::Shader::Define("Test/Ghost", {{"_GhostAlpha", engine::ShaderPropertyType::Float}}, 3000);
  look.shaderLooks["Test/Ghost"] = ShaderLook::Ghost;
  auto ghost = std::make_shared<engine::Material>(ghostShader, "Ghost");
  ghost->SetFloat("_GhostAlpha", 0.5f);
  for (float z : {10.0f, 30.0f}) {
    GameObject& car = GameObject::Create("Car");
    car.transform().SetPosition({0, 0, z});
    // The parts lie at depths of 8.5 to 11.5 for the near car and 28.5 to 31.5 for the far one, so
    // a depth of 20 separates the cars.
    for (float dz : {-1.5f, 0.0f, 1.5f}) {
      GameObject& part = GameObject::Create("Part", car.transform());
      part.transform().SetLocalPosition({0, 0, dz});
      auto& r = part.AddComponent<engine::MeshRenderer>();
      r.mesh = "Body";
      r.SetSharedMaterial(ghost);
    }
  }
  const SceneView view = Build();
  ASSERT_EQ(view.transparent.size(), 3u * 2);  // one slot of the body's parts per renderer
  EXPECT_EQ(view.transparent[0].look, ShaderLook::Ghost);
  EXPECT_FLOAT_EQ(view.transparent[0].color.a, 0.5f);
  // The far car's parts first, all of them, then the near car's.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(view.transparent[i].group, view.transparent[0].group);
  for (size_t i = 3; i < 6; ++i) EXPECT_EQ(view.transparent[i].group, view.transparent[3].group);
  EXPECT_NE(view.transparent[0].group, view.transparent[3].group);
  EXPECT_GT(view.transparent[0].depth, 20);
  EXPECT_LT(view.transparent[5].depth, 20);
}

TEST_F(SceneViewTest, MeshesInsideACanvasAreDrawnOverTheScreenNotInTheScene) {
  look.meshes["Quad"] = {{MeshShape::Quad, 0, {0, 0, 0}, {1, 1, 0}}};
  look.shaderLooks["Test/Confetti"] = ShaderLook::Unlit;
  engine::Screen::SetSize(1920, 1080);
  GameObject& canvas = engine::UiFactory::Canvas("Results");
  // Created with a RectTransform in place of a plain transform, which is what makes the
  // `static_cast` below valid.
  GameObject& piece = GameObject::CreateWith<engine::RectTransform>("Confetti", &canvas.transform());
  auto& rt = static_cast<engine::RectTransform&>(piece.transform());
  // The quad is 1 by 1, so the rect's size becomes the model's scale directly: 18 and 10.
  rt.SetSizeDelta({18, 10});
  rt.SetLocalPosition({100, 50, 20});
  auto& r = piece.AddComponent<engine::MeshRenderer>();
  r.mesh = "Quad";
  auto m = engine::Material::Create("Test/Confetti", "Confetti");
  m->SetColor("_BaseColor", Color(1, 0, 0, 0.6f));
  r.SetSharedMaterial(m);
  app.Frame(0.02f);
  SceneView scene;
  BuildSceneView(*camera, look, 16.0f / 9.0f, scene);
  EXPECT_TRUE(scene.opaque.empty() && scene.transparent.empty()) << "not in the 3-D scene";
  SceneView screen;
  BuildCanvasMeshView(look, screen);
  ASSERT_EQ(screen.transparent.size(), 1u);
  const SceneItem& item = screen.transparent[0];
  EXPECT_EQ(item.look, ShaderLook::Unlit);
  EXPECT_FLOAT_EQ(item.color.a, 0.6f);
  EXPECT_FLOAT_EQ(item.model[0][0], 18) << "the quad spans the piece's rect";
  EXPECT_FLOAT_EQ(item.model[1][1], 10);
  // In screen pixels: the canvas's centre plus the piece's offset.
  EXPECT_FLOAT_EQ(item.model[3][0], 960 + 100);
  // Half of 1920 by 1080 is (960, 540), and the piece's local offset of (100, 50) is added to
  // that.
  EXPECT_FLOAT_EQ(item.model[3][1], 540 + 50);
  m->SetColor("_BaseColor", Color(1, 0, 0, 0));
  // Refills the same view without a new frame: the builder has to drop the earlier item, and it
  // reads the material's colour at the time of the call.
  BuildCanvasMeshView(look, screen);
  EXPECT_TRUE(screen.transparent.empty()) << "a piece at alpha 0 is not drawn";
}

TEST(MaterialDrawColor, UsesTheFirstColourPropertyTheMaterialHas) {
  DesktopLook look;
  look.colorProperties = {"_BaseColor", "_Color"};
  auto m = engine::Material::Create("Test/Plain", "Plain");
  // The material has neither listed property, and no mesh colour is passed, so the result is
  // white.
  EXPECT_EQ(MaterialDrawColor(*m, look), Color::white);
  m->SetColor("_Color", Color(0, 1, 0, 1));
  EXPECT_EQ(MaterialDrawColor(*m, look), Color(0, 1, 0, 1));
  // `_Color` is still set; `_BaseColor` now wins because it comes first in the look's list. The
  // alpha of 2 is cut to 1.
  m->SetColor("_BaseColor", Color(0, 0, 1, 2));
  EXPECT_EQ(MaterialDrawColor(*m, look), Color(0, 0, 1, 1)) << "alpha clamped";
  // A colour the shader declares but the material holds no value for is the mesh's own.
  engine::Shader::Define("Test/Declares", {{"_BaseColor", engine::ShaderPropertyType::Color}});
  auto bare = engine::Material::Create("Test/Declares", "Bare");
  // The third argument stands for the mesh's own colour. A declared property without a stored
  // value must not hide it.
  EXPECT_EQ(MaterialDrawColor(*bare, look, Color(0.2f, 0.3f, 0.4f, 1)), Color(0.2f, 0.3f, 0.4f, 1));
}

TEST(DesktopLook, TheShippedLookLoadsWithTheCarsMeshes) {
  const DesktopLook look = DesktopLook::Load();
  for (const char* mesh : {"CarBody", "CarWheel", "CarLamp", "Quad"}) {
    EXPECT_TRUE(look.meshes.count(mesh)) << mesh;
  }
  EXPECT_TRUE(look.surfaceColors.count("Asphalt"));
}

TEST(DesktopLook, BadValuesFailNamingTheFieldAndMissingOnesKeepTheDefaults) {
  kolvex_test::ScratchFolder dir;
  struct Case {
    const char* json;
    const char* field;
  };
  // Each case breaks one value, by type, range or unknown name. `field` is the path the error must
  // contain: dots between keys, brackets for an array index, and map keys as written, slash
  // included.
  const std::vector<Case> cases = {
      {R"({"skyColor": "blue-ish"})", "skyColor"},
      {R"({"surfaceColors": {"Asphalt": 3}})", "surfaceColors.Asphalt"},
      {R"({"lightDirection": [0, 0, 0]})", "lightDirection"},
      {R"({"meshes": {"CarBody": [{"shape": "sphere"}]}})", "meshes.CarBody[0].shape"},
      {R"({"meshes": {"CarBody": [{"size": [1, -1, 1]}]}})", "meshes.CarBody[0].size"},
      {R"({"meshes": {"CarBody": {"shape": "box"}}})", "meshes.CarBody"},
      {R"({"shaderLooks": {"Kolvex/CarGhost": "shiny"}})", "shaderLooks.Kolvex/CarGhost"},
      {R"({"startLights": {"step": 0}})", "startLights.step"},
      {R"({"particles": {"emitters": {"SmokeDirt": {"rise": -1}}}})", "particles.emitters.SmokeDirt.rise"},
      {R"({"groundDetail": {"strength": 2}})", "groundDetail.strength"},
  };
  for (const Case& c : cases) {
    const auto file = dir.path() / "look.json";
    kolvex_test::WriteText(file, c.json);
    try {
      DesktopLook::Load(file);
      // Reached only if the load did not throw. An exception of another type is not caught here
      // and fails the test as well.
      ADD_FAILURE() << c.json << " loaded";
    } catch (const engine::TuningError& e) {
      // Looks for the path anywhere in the message, so the rest of the wording is free to change.
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
    }
  }
  kolvex_test::WriteText(dir.path() / "empty.json", "{}");
  // An empty object is valid: absent fields keep the values of a default-constructed look, and no
  // meshes are filled in.
  const DesktopLook defaults = DesktopLook::Load(dir.path() / "empty.json");
  EXPECT_EQ(defaults.skyColor, DesktopLook{}.skyColor);
  EXPECT_TRUE(defaults.meshes.empty());
}

}  // namespace
}  // namespace kolvex::app
