/*
 * Checks that particle counts follow distance, time, stopping and manual bursts, and that a
 * captured frame lists a camera's renderers by layer. Both tests build a small scene by hand under
 * a local Application. The first steps frames and reads one running count after each change, so
 * its checks depend on their order; the second captures directly, without running a frame.
 */
#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/presentation_recorder.h"
#include "engine/render/renderer.h"
#include "engine/render/visual_effect.h"
#include "engine/time.h"

namespace engine {
namespace {

TEST(EffectsTest, ParticleEmissionCountsRatesOverTimeAndDistance) {
  Application app;
  GameObject& wheel = GameObject::Create("Wheel");
  ParticleSystem& smoke = wheel.AddComponent<ParticleSystem>();
  EXPECT_TRUE(smoke.isPlaying()) << "plays on awake";
  // Time emission is switched off before the first frame, so the count below comes from distance
  // alone.
  smoke.emission.rateOverTime = 0;
  smoke.emission.rateOverDistance = 10;
  smoke.emission.rateOverDistanceMultiplier = 0.5f;
  app.Frame(0.1f);
  for (int i = 1; i <= 4; ++i) {
    wheel.transform().SetPosition({0, 0, static_cast<float>(i)});
    app.Frame(0.1f);
  }
  EXPECT_NEAR(smoke.emittedCount(), 4 * 10 * 0.5, 1e-6) << "4 m at 5 per metre";
  smoke.Stop();
  wheel.transform().SetPosition({0, 0, 10});
  // The wheel has moved another 6 m, which at 5 per metre would add 30 if a stopped system still
  // emitted by distance.
  app.Frame(0.1f);
  EXPECT_NEAR(smoke.emittedCount(), 20, 1e-6);
  smoke.Clear();
  smoke.Emit(3);
  EXPECT_EQ(smoke.emittedCount(), 3);
  smoke.Play();
  smoke.emission.rateOverTime = 30;
  Time::SetTimeScale(0);
  // At time scale 1 this frame would add 30 * 0.1 = 3 particles.
  app.Frame(0.1f);
  EXPECT_EQ(smoke.emittedCount(), 3) << "frozen time emits nothing";

  VisualEffect& dust = wheel.AddComponent<VisualEffect>();
  EXPECT_FALSE(dust.HasFloat("Spawn Rate"));
  EXPECT_EQ(dust.GetFloat("Spawn Rate"), 0);
  dust.SetFloat("Spawn Rate", 0.75f);
  EXPECT_EQ(dust.GetFloat("Spawn Rate"), 0.75f);
}

TEST(EffectsTest, RecorderSeesOnlyTheLayersACameraDraws) {
  Application app;
  GameObject& camObject = GameObject::Create("Cam");
  camObject.SetTag("MainCamera");
  Camera& cam = camObject.AddComponent<Camera>();
  cam.cullingMask = 1u << 0;
  GameObject& seen = GameObject::Create("Seen");
  seen.AddComponent<MeshRenderer>().SetSharedMaterial(Material::Create("Test/Lit", "A"));
  GameObject& hidden = GameObject::Create("OtherLayer");
  hidden.SetLayer(8);
  hidden.AddComponent<MeshRenderer>();
  GameObject& off = GameObject::Create("Off");
  off.AddComponent<MeshRenderer>().SetEnabled(false);
  const FrameRecord f = PresentationRecorder::Capture();
  ASSERT_EQ(f.cameras.size(), 1u);
  const auto& renderers = f.cameras[0].renderers;
  // Layer 8 is outside the mask, so two entries remain. A disabled renderer is still listed, with
  // its flag off.
  ASSERT_EQ(renderers.size(), 2u);
  EXPECT_EQ(renderers[0].path, "Seen");
  EXPECT_TRUE(renderers[0].enabled);
  EXPECT_EQ(renderers[0].materials[0].name, "A");
  EXPECT_EQ(renderers[1].path, "Off");
  EXPECT_FALSE(renderers[1].enabled);
}

}  // namespace
}  // namespace engine
