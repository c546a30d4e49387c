#include "app/desktop/scene_effects.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/tire_marks.h"
#include "engine/transform.h"
#include "support/scratch_folder.h"

namespace kolvex::app {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

class SceneEffectsTest : public ::testing::Test {
 protected:
  SceneEffectsTest() : app(engine::ApplicationOptions::InFolder(dir.path())) {
    look.particles["SmokeDirt"].color = Color(0.55f, 0.42f, 0.27f, 1);
    look.defaultParticles.color = Color(1, 1, 1, 1);
  }

  engine::ParticleSystem& Emitter(const char* name, Vector3 at = {0, 0, 10}) {
    GameObject& o = GameObject::Create(name);
    o.transform().SetPosition(at);
    auto& ps = o.AddComponent<engine::ParticleSystem>();
    ps.emission.rateOverTime = 0;
    ps.main.startLifetime = 1;
    ps.main.startColor = Color(1, 1, 1, 0.8f);
    return ps;
  }

  kolvex_test::ScratchFolder dir;
  engine::Application app;
  DesktopLook look;
  ParticleField field;
};

TEST_F(SceneEffectsTest, ParticlesSpawnWhatTheEmitterCountGrewByAndDieAtTheirLifetime) {
  engine::ParticleSystem& dirt = Emitter("SmokeDirt");
  engine::ParticleSystem& other = Emitter("SmokeElsewhere");
  app.Frame(0.02f);
  field.Step(0.02f, look);
  EXPECT_EQ(field.liveCount(), 0u);
  dirt.Emit(5);
  other.Emit(2);
  field.Step(0.02f, look);
  ASSERT_EQ(field.liveCount(), 7u);
  // A look per emitter: dust brown on dirt, times the emitter's start colour.
  int brown = 0;
  for (const ParticleField::Particle& p : field.particles()) {
    if (p.color.r < 0.6f && p.color.b < 0.3f) {
      ++brown;
      EXPECT_FLOAT_EQ(p.color.a, 0.8f);
    }
  }
  EXPECT_EQ(brown, 5);
  // Nothing more emitted: nothing more spawned; the count is not spawned twice.
  field.Step(0.02f, look);
  EXPECT_EQ(field.liveCount(), 7u);
  // Past the longest lifetime (1 s, up to a fifth longer) they are gone.
  for (int i = 0; i < 7; ++i) field.Step(0.2f, look);
  EXPECT_EQ(field.liveCount(), 0u);
  // A cleared emitter counts from its new start.
  dirt.Clear();
  field.Step(0.02f, look);
  dirt.Emit(3);
  field.Step(0.02f, look);
  EXPECT_EQ(field.liveCount(), 3u);
}

TEST_F(SceneEffectsTest, AtMostTheLimitLiveTheOldestGivingWay) {
  look.maxParticles = 2000;
  engine::ParticleSystem& smoke = Emitter("SmokeAsphalt");
  app.Frame(0.02f);
  field.Step(0.02f, look);
  smoke.main.startLifetime = 100;
  for (int i = 0; i < 5; ++i) {
    smoke.Emit(480);
    field.Step(0.01f, look);
  }
  EXPECT_EQ(field.liveCount(), 2000u);
  // The survivors are the youngest: the first step's are gone.
  float oldest = 0;
  for (const ParticleField::Particle& p : field.particles()) oldest = std::max(oldest, p.age);
  EXPECT_LT(oldest, 0.045f);
}

TEST_F(SceneEffectsTest, ParticlesFollowTheEmittersPathAndTheCameraSeesThemFarToNear) {
  engine::ParticleSystem& smoke = Emitter("SmokeAsphalt", {0, 0, 10});
  look.defaultParticles.spread = 0;
  look.defaultParticles.rise = 0;
  app.Frame(0.02f);
  field.Step(0.02f, look);
  smoke.transform().SetPosition({0, 0, 20});
  smoke.Emit(10);
  field.Step(0.0f, look);
  float nearest = 1e9f, farthest = 0;
  for (const ParticleField::Particle& p : field.particles()) {
    nearest = std::min(nearest, p.position.z);
    farthest = std::max(farthest, p.position.z);
  }
  EXPECT_NEAR(nearest, 11, 0.01f) << "spread along the way it moved";
  EXPECT_NEAR(farthest, 20, 0.01f);
  GameObject& cam = GameObject::Create("Camera");
  auto& camera = cam.AddComponent<engine::Camera>();
  std::vector<float> quads;
  field.Build(camera, quads);
  ASSERT_EQ(quads.size(), 10u * 6 * kFxVertexFloats);
  EXPECT_GT(quads[2], quads[quads.size() - 7]) << "the first quad drawn is the farthest";
  camera.cullingMask = 0;
  field.Build(camera, quads);
  EXPECT_TRUE(quads.empty()) << "a camera that does not see the emitter's layer";
}

// What a cloud of `count` puffs at `z` in front of the camera lets through where they all overlap,
// and how many quads are drawn, for a fill budget.
struct CloudShot {
  size_t quads = 0;
  float through = 1;  // the product of (1 - alpha) over the quads drawn
  float coverage = 0;
  float kept = 1;
};

TEST_F(SceneEffectsTest, ACloudDeeperThanTheFillBudgetIsThinnedToItKeepingItsLookAndItsPuffs) {
  look.defaultParticles.spread = 0;
  look.defaultParticles.rise = 0;
  look.defaultParticles.grow = 0;
  engine::ParticleSystem& smoke = Emitter("SmokeAsphalt", {0, 0, 6});
  smoke.main.startLifetime = 100;
  smoke.main.startSize = 2;
  smoke.main.startColor = Color(1, 1, 1, 0.3f);
  app.Frame(0.02f);
  field.Step(0.02f, look);
  smoke.Emit(400);
  field.Step(0.0f, look);
  field.Step(1.0f, look);  // past their fade-in, all at one age
  GameObject& cam = GameObject::Create("Camera");
  auto& camera = cam.AddComponent<engine::Camera>();
  auto shot = [&](float budget) {
    std::vector<float> quads;
    const ParticleField::Cloud cloud = field.Build(camera, quads, budget);
    CloudShot s;
    s.quads = quads.size() / (6 * kFxVertexFloats);
    for (size_t q = 0; q < s.quads; ++q) s.through *= 1 - quads[q * 6 * kFxVertexFloats + 8];
    s.coverage = cloud.screens;
    s.kept = cloud.kept;
    return s;
  };
  const CloudShot full = shot(0);
  ASSERT_EQ(full.quads, 400u);
  // A 2 m puff 6 m away covers about a twentieth of a 16:9 view: the cloud is some nineteen views
  // deep.
  EXPECT_GT(full.coverage, 15);
  // Within a budget it covers: drawn as it is.
  const CloudShot roomy = shot(1000);
  EXPECT_EQ(roomy.quads, 400u);
  EXPECT_FLOAT_EQ(roomy.through, full.through);
  // Over a budget of 4 views: about 4 views' worth of puffs, the cloud letting the same through.
  const CloudShot thin = shot(4);
  EXPECT_NEAR(thin.kept, 4 / full.coverage, 1e-4f);
  EXPECT_NEAR(static_cast<float>(thin.quads), 400 * thin.kept, 400 * thin.kept * 0.35f);
  EXPECT_LT(thin.quads, 100u);
  EXPECT_NEAR(std::log(thin.through), std::log(full.through), std::abs(std::log(full.through)) * 0.35f);
  // The same puffs frame after frame; a bigger share keeps those and adds more.
  std::vector<float> a, b;
  field.Build(camera, a, 4);
  field.Build(camera, b, 4);
  EXPECT_EQ(a, b);
  EXPECT_GE(shot(8).quads, thin.quads);

  // Puffs wholly beside the view are neither drawn nor counted.
  smoke.Clear();
  field.Step(200.0f, look);
  smoke.transform().SetPosition({40, 0, 6});
  field.Step(0.0f, look);
  smoke.Emit(50);
  field.Step(1.0f, look);
  ASSERT_EQ(field.liveCount(), 50u);
  const CloudShot beside = shot(4);
  EXPECT_EQ(beside.quads, 0u);
  EXPECT_EQ(beside.coverage, 0.0f);
}

TEST_F(SceneEffectsTest, MarkStripsLinkEachMarkToTheOneBeforeAndRebuildOnlyOnChange) {
  GameObject& o = GameObject::Create("SkidMarks");
  auto& marks = o.AddComponent<engine::TireMarks>(64);
  const Vector3 up(0, 1, 0);
  int last = marks.AddMark({0, 0, 0}, up, 1, 1.0f, 0.2f, -1);
  last = marks.AddMark({0, 0, 1}, up, 1, 0.5f, 0.2f, last);
  last = marks.AddMark({0, 0, 2}, up, 1, 0.5f, 0.2f, last);
  marks.AddMark({5, 0, 0}, up, 1, 1.0f, 0.2f, -1);  // a strip of one mark: nothing to draw yet
  MarkStrips strips;
  strips.Update(look);
  ASSERT_EQ(strips.strips().size(), 1u);
  const std::vector<float>& v = strips.strips().begin()->second.vertices;
  ASSERT_EQ(v.size(), 2u * 6 * kFxVertexFloats) << "two quads between three linked marks";
  // The first corner lies across the first mark, lifted, at its intensity times the mark colour.
  EXPECT_NEAR(std::abs(v[0]), 0.1f, 1e-5f);
  EXPECT_NEAR(v[1], look.markLift, 1e-6f);
  EXPECT_NEAR(v[8], look.markColor.a * 1.0f, 1e-6f);
  EXPECT_NEAR(v[2 * kFxVertexFloats + 8], look.markColor.a * 0.5f, 1e-6f);
  EXPECT_EQ(strips.rebuilds(), 1u);
  strips.Update(look);
  EXPECT_EQ(strips.rebuilds(), 1u) << "no new mark, no rebuild";
  marks.AddMark({0, 0, 3}, up, 1, 0.5f, 0.2f, last);
  strips.Update(look);
  EXPECT_EQ(strips.rebuilds(), 2u);
  marks.Clear();
  strips.Update(look);
  EXPECT_TRUE(strips.strips().begin()->second.vertices.empty());
  engine::DestroyImmediate(o);
  strips.Update(look);
  EXPECT_TRUE(strips.strips().empty()) << "a strip whose marks are gone is dropped";
}

TEST(EffectTextures, MissingPicturesAreDrawnHereByName) {
  const auto flame = EffectTextures::Make("ExhaustFlame");
  ASSERT_EQ(flame->width(), 256);
  ASSERT_EQ(flame->height(), 256);
  // Cell 0 (top left) holds a long hot flame from its bottom edge; cell 15 a faint short one.
  auto alphaSum = [&](int cell) {
    const int cx = (cell % 4) * 64, cy = (3 - cell / 4) * 64;
    float sum = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) sum += flame->GetPixel(cx + x, cy + y).a;
    }
    return sum;
  };
  EXPECT_GT(alphaSum(0), 3 * alphaSum(15));
  EXPECT_GT(alphaSum(15), 0);
  EXPECT_GT(flame->GetPixel(32, 192 + 4).a, 0.3f) << "the base of cell 0, at its bottom";
  const auto glow = EffectTextures::Make("Glow");
  EXPECT_GT(glow->GetPixel(32, 32).a, 0.9f);
  EXPECT_LT(glow->GetPixel(0, 0).a, 0.01f);
  const auto noise = EffectTextures::Make("Noise");
  EXPECT_NE(noise->GetPixel(3, 3), noise->GetPixel(90, 40));
  EXPECT_EQ(noise->GetPixel(5, 5).a, 1.0f);
  EXPECT_EQ(EffectTextures::Make("Unknown")->width(), 1);
}

}  // namespace
}  // namespace kolvex::app
