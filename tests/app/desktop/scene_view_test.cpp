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
#include "engine/transform.h"
#include "engine/tuning.h"
#include "support/scratch_folder.h"

namespace kolvex::app {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

class SceneViewTest : public ::testing::Test {
 protected:
  SceneViewTest() : app(engine::ApplicationOptions::InFolder(dir.path())) {
    look.surfaceColors["Asphalt"] = Color(0.3f, 0.3f, 0.3f, 1);
    look.obstacleColor = Color(0.9f, 0.8f, 0.7f, 1);
    look.alphaProperties = {"_GhostAlpha"};
    look.meshes["Body"] = {{MeshShape::Box, 0, {0, 0.5f, 0}, {2, 1, 4}},
                           {MeshShape::Box, 1, {0, 1.2f, 0}, {1.5f, 0.4f, 2}}};
    GameObject& cam = GameObject::Create("Camera");
    camera = &cam.AddComponent<engine::Camera>();
    app.Frame(0.02f);
  }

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

  engine::MeshRenderer& Body(Vector3 position, std::vector<std::shared_ptr<engine::Material>> materials) {
    GameObject& o = GameObject::Create("BodyMesh");
    o.transform().SetPosition(position);
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.mesh = "Body";
    r.SetSharedMaterials(std::move(materials));
    return r;
  }

  SceneView Build() {
    app.Frame(0.02f);
    SceneView view;
    BuildSceneView(*camera, look, 16.0f / 9.0f, view);
    return view;
  }

  kolvex_test::ScratchFolder dir;
  engine::Application app;
  DesktopLook look;
  engine::Camera* camera = nullptr;
};

TEST_F(SceneViewTest, SolidCollidersAreDrawnAsTheirShapesInSurfaceColours) {
  Box("Road", {0, -0.5f, 20}, {10, 1, 40}, "Asphalt");
  Box("Wall", {6, 1, 20}, {1, 2, 40}, "Concrete", "Obstacle");
  Box("Mud", {-8, -0.5f, 20}, {4, 1, 40}, "Swamp");
  Box("Sensor", {0, 1, 10}, {10, 3, 1}, "Asphalt").SetIsTrigger(true);
  const SceneView view = Build();
  ASSERT_EQ(view.opaque.size(), 3u) << "the trigger is not drawn";
  EXPECT_TRUE(view.transparent.empty());
  const SceneItem& road = view.opaque[0];
  EXPECT_EQ(road.kind, SceneItem::Kind::Box);
  EXPECT_EQ(road.color, Color(0.3f, 0.3f, 0.3f, 1));
  // The unit box scaled to the collider and placed at its object.
  EXPECT_FLOAT_EQ(road.model[0][0], 10);
  EXPECT_FLOAT_EQ(road.model[2][2], 40);
  EXPECT_FLOAT_EQ(road.model[3][2], 20);
  EXPECT_EQ(view.opaque[1].color, look.obstacleColor);
  EXPECT_EQ(view.opaque[2].color, look.defaultSurfaceColor) << "unknown surface";
}

TEST_F(SceneViewTest, CameraLooksAlongPlusZWithRightOnTheRight) {
  camera->transform().SetPosition({0, 2, -5});
  const SceneView view = Build();
  const glm::mat4 vp = view.projection * view.view;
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
  const glm::vec4 behind = vp * glm::vec4(0, 2, -20, 1);
  EXPECT_LT(behind.w, 0) << "what is behind the camera is not in front";
  EXPECT_LT(ndc({0, 2, 5}).z, ndc({0, 2, 50}).z) << "nearer is less deep";
}

TEST_F(SceneViewTest, ClearColourFollowsTheCameraClearFlags) {
  look.skyColor = Color(0.1f, 0.2f, 0.9f, 1);
  EXPECT_EQ(Build().clearColor, look.skyColor);
  camera->clearFlags = engine::CameraClearFlags::SolidColor;
  camera->backgroundColor = Color(1, 0, 0, 0);
  const SceneView solid = Build();
  EXPECT_EQ(solid.clearColor, Color(1, 0, 0, 1)) << "drawn opaque whatever the alpha";
  EXPECT_TRUE(solid.clearColorBuffer);
  camera->clearFlags = engine::CameraClearFlags::Depth;
  EXPECT_FALSE(Build().clearColorBuffer);
}

TEST_F(SceneViewTest, TheScenesDirectionalLightWinsOverTheLookDefault) {
  EXPECT_NEAR(glm::length(Build().lightDirection - glm::normalize(look.lightDirection)), 0, 1e-5f);
  GameObject& sun = GameObject::Create("Sun");
  sun.transform().SetLocalEulerAngles({90, 0, 0});  // pointing straight down
  auto& light = sun.AddComponent<engine::Light>();
  light.type = engine::LightType::Directional;
  light.intensity = 0.5f;
  const SceneView view = Build();
  EXPECT_NEAR(view.lightDirection.y, -1, 1e-5f);
  EXPECT_FLOAT_EQ(view.lightColor.r, 0.5f);
  light.SetEnabled(false);
  EXPECT_NEAR(glm::length(Build().lightDirection - glm::normalize(look.lightDirection)), 0, 1e-5f);
}

TEST_F(SceneViewTest, MeshRenderersDrawTheirPartsInTheirSlotsColoursAndAlpha) {
  auto paint = engine::Material::Create("Test/Opaque", "Paint");
  paint->SetColor("_BaseColor", Color(1, 0, 0, 1));
  auto glass = engine::Material::Create("Test/Opaque", "Glass");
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
  ghost->SetColor("_BaseColor", Color(0, 1, 0, 1));
  ghost->SetFloat("_GhostAlpha", 0.25f);
  auto invisible = engine::Material::Create("Test/Transparent", "Invisible");
  invisible->SetColor("_BaseColor", Color(1, 1, 1, 0));
  Body({0, 0, 10}, {faded});
  Body({0, 0, 30}, {ghost});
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
  EXPECT_EQ(view.transparent[1].color, Color(1, 1, 1, 0.5f));
  EXPECT_GT(view.transparent[0].depth, view.transparent[1].depth);
}

TEST_F(SceneViewTest, LayersTheCameraDoesNotSeeAreLeftOut) {
  Box("Road", {0, -0.5f, 20}, {10, 1, 40}, "Asphalt");
  Box("Wall", {6, 1, 20}, {1, 2, 40}, "Concrete", "Obstacle");
  camera->cullingMask = ~(1u << engine::LayerMask::NameToLayer("Obstacle"));
  const SceneView view = Build();
  ASSERT_EQ(view.opaque.size(), 1u);
  EXPECT_EQ(view.opaque[0].color, Color(0.3f, 0.3f, 0.3f, 1));
}

TEST(MaterialDrawColor, UsesTheFirstColourPropertyTheMaterialHas) {
  DesktopLook look;
  look.colorProperties = {"_BaseColor", "_Color"};
  auto m = engine::Material::Create("Test/Plain", "Plain");
  EXPECT_EQ(MaterialDrawColor(*m, look), Color::white);
  m->SetColor("_Color", Color(0, 1, 0, 1));
  EXPECT_EQ(MaterialDrawColor(*m, look), Color(0, 1, 0, 1));
  m->SetColor("_BaseColor", Color(0, 0, 1, 2));
  EXPECT_EQ(MaterialDrawColor(*m, look), Color(0, 0, 1, 1)) << "alpha clamped";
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
  const std::vector<Case> cases = {
      {R"({"skyColor": "blue-ish"})", "skyColor"},
      {R"({"surfaceColors": {"Asphalt": 3}})", "surfaceColors.Asphalt"},
      {R"({"lightDirection": [0, 0, 0]})", "lightDirection"},
      {R"({"meshes": {"CarBody": [{"shape": "sphere"}]}})", "meshes.CarBody[0].shape"},
      {R"({"meshes": {"CarBody": [{"size": [1, -1, 1]}]}})", "meshes.CarBody[0].size"},
      {R"({"meshes": {"CarBody": {"shape": "box"}}})", "meshes.CarBody"},
  };
  for (const Case& c : cases) {
    const auto file = dir.path() / "look.json";
    kolvex_test::WriteText(file, c.json);
    try {
      DesktopLook::Load(file);
      ADD_FAILURE() << c.json << " loaded";
    } catch (const engine::TuningError& e) {
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
    }
  }
  kolvex_test::WriteText(dir.path() / "empty.json", "{}");
  const DesktopLook defaults = DesktopLook::Load(dir.path() / "empty.json");
  EXPECT_EQ(defaults.skyColor, DesktopLook{}.skyColor);
  EXPECT_TRUE(defaults.meshes.empty());
}

}  // namespace
}  // namespace kolvex::app
