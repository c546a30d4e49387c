// Tyre effects: skid-mark strips and when they restart, smoke and dust per surface with the
// particle level and the tyre temperature, the effect-graph variant, and sparks burning out.

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/physics/physics_types.h"
#include "engine/render/particle_system.h"
#include "engine/render/tire_marks.h"
#include "engine/render/visual_effect.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "tests/vehicle/presentation/presentation_fixture.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"
#include "vehicle/launch_control.h"
#include "vehicle/presentation/car_visual_effects.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/sparks_executioner.h"
#include "vehicle/presentation/tire_particles_shuriken.h"
#include "vehicle/presentation/tire_particles_vfx_graph.h"
#include "vehicle/wheel.h"

namespace kolvex::testing_presentation {
namespace {

using engine::PhysicMaterial;

// A car whose wheel and slip state the test writes.
class TireEffectsTest : public PresentationTest {
 protected:
  // One frame runs before the freeze so that the car's parts have started. After it, the wheel,
  // traction and wheelspin values that a test writes stay as written until the test changes them.
  TireEffectsTest() {
    testing_vehicle::FlatGround();
    car = &bed().Spawn({0, 0.05f, 0}, 0, "Car");
    bed().Frame();
    Freeze(*car);
    asphalt = PhysicMaterial::Named("Asphalt");
    grass = PhysicMaterial::Named("Grass");
  }
  // Puts all the wheels on one surface. In the air the surface is cleared too, whatever material
  // is passed, so the two fields cannot contradict each other.
  void Ground(const engine::PhysicMaterialRef& m, bool grounded = true) {
    for (const auto& w : car->wheels) {
      w->grounded = grounded;
      w->surface = grounded ? m : nullptr;
    }
  }
  CarVisualEffects& MakeEffects() {
    engine::ConstructionScope scope;
    engine::GameObject& o = engine::GameObject::Create("CarVisualEffects");
    marks = &engine::GameObject::Create("SkidMarks", o.transform()).AddComponent<engine::TireMarks>();
    trails = &engine::GameObject::Create("OffroadTrails", o.transform()).AddComponent<engine::TireMarks>();
    auto& fx = o.AddComponent<CarVisualEffects>();
    fx.asphalt = asphalt;
    fx.carStatsCommon = car->carStatsCommon;
    fx.skidMarksRenderer = *marks;
    fx.offroadTrailsRenderer = *trails;
    // A straight line from (0, 0) to (1, 1) makes mark strength equal to slip, which is 1 -
    // tractionFromSideslip. The expected intensities can then be worked out by hand: traction 0.4
    // gives 0.6.
    fx.skidMarkAlphaForSideslip = engine::AnimationCurve::Linear(0, 0, 1, 1);
    return fx;
  }

  CarMovement* car = nullptr;
  engine::PhysicMaterialRef asphalt, grass;
  engine::TireMarks* marks = nullptr;
  engine::TireMarks* trails = nullptr;
};

TEST_F(TireEffectsTest, ASlidingWheelExtendsOneStripUntilItGripsLeavesTheRoadOrTheCarIsReset) {
  CarVisualEffects& fx = MakeEffects();
  fx.SetCar(car);
  Ground(asphalt);
  car->tractionFromSideslip = 0.4f;
  bed().Frame();
  ASSERT_EQ(marks->stripCount(), 4u) << "one strip per wheel";
  // This is a copy, because the effects overwrite lastMarkIndex as the strips grow. The old
  // indices are needed to show that the new marks belong to the same strips.
  std::array<int, 4> first = fx.lastMarkIndex;
  bed().Run(0.1f);
  EXPECT_EQ(marks->stripCount(), 4u) << "the strips continue";
  for (size_t i = 0; i < 4; ++i) {
    const engine::TireMarks::Mark& m = marks->mark(fx.lastMarkIndex[i]);
    // A previous index of -1 marks the start of a strip, so any other value means that this mark
    // was joined to an earlier one.
    EXPECT_NE(m.previous, -1);
    EXPECT_EQ(m.strip, marks->mark(first[i]).strip);
    EXPECT_FLOAT_EQ(m.intensity, 0.6f);
    EXPECT_FLOAT_EQ(m.width, car->carStatsCommon->WheelWidth);
    EXPECT_EQ(m.position, car->wheels[i]->GroundContactPointVisual());
  }

  // Gripping again ends the strips; sliding again starts new ones.
  car->tractionFromSideslip = 1;
  bed().Frame();
  // An index of -1 means that the wheel has no open strip to extend, so its next mark must begin a
  // new one.
  EXPECT_EQ(fx.lastMarkIndex, (std::array<int, 4>{-1, -1, -1, -1}));
  car->tractionFromSideslip = 0.5f;
  bed().Frame();
  // The strip count includes the finished strips, so each restart adds one per wheel: 4, then 8,
  // and on up to 20 by the end of the jump.
  EXPECT_EQ(marks->stripCount(), 8u);

  // Onto the grass and back: a new strip on the return; the grass leaves no marks.
  Ground(grass);
  bed().Run(0.1f);
  EXPECT_EQ(marks->stripCount(), 8u);
  Ground(asphalt);
  bed().Frame();
  EXPECT_EQ(marks->stripCount(), 12u);

  // A reset restarts every strip; so does a jump.
  car->OnReset.Raise();
  bed().Frame();
  EXPECT_EQ(marks->stripCount(), 16u);
  EXPECT_FALSE(fx.resetPending);
  Ground(nullptr, false);
  bed().Frame();
  Ground(asphalt);
  bed().Frame();
  EXPECT_EQ(marks->stripCount(), 20u);

  // Full grip but spinning wheels mark at full strength.
  car->tractionFromSideslip = 1;
  car->wheelspin = 0.5f;
  bed().Frame();
  EXPECT_FLOAT_EQ(marks->mark(fx.lastMarkIndex[0]).intensity, 1);

  // Clear empties both renderers; no car, no marks.
  fx.Clear();
  EXPECT_EQ(marks->markCount(), 0);
  fx.SetCar(nullptr);
  bed().Frame();
  EXPECT_EQ(marks->markCount(), 0);
  EXPECT_EQ(trails->markCount(), 0) << "the off-road trails never get marks";
}

TEST_F(TireEffectsTest, AHiddenCarDrawsNothingAndItsStripsRestartOnceItIsSeen) {
  CarVisualEffects& fx = MakeEffects();
  fx.SetCar(car);
  Ground(asphalt);
  car->tractionFromSideslip = 0.3f;
  car->GetComponent<CarVisuals>()->SetAlpha(0);
  bed().Run(0.1f);
  EXPECT_EQ(marks->markCount(), 0);
  EXPECT_EQ(fx.lastMarkIndex[2], -1);
  car->GetComponent<CarVisuals>()->SetAlpha(0.5f);
  bed().Frame();
  EXPECT_EQ(marks->stripCount(), 4u);
  // Slip is 1 - 0.3 = 0.7 and the car is half transparent, so the mark is drawn at 0.35.
  EXPECT_FLOAT_EQ(marks->mark(fx.lastMarkIndex[2]).intensity, 0.7f * 0.5f);
}

class TireParticlesTest : public TireEffectsTest {
 protected:
  // Finds the emitter by the name of the wheel's child object. The result of Find is used without
  // a check, so the car must have a TireParticles child on that wheel.
  TireParticlesShuriken* Smoke(int wheel) {
    return car->wheels[wheel]->transform().Find("TireParticles")->gameObject().GetComponent<TireParticlesShuriken>();
  }
  // Returns the first entry whose surface has this name, or null when there is none. With two
  // entries for one surface it gives the earlier one, which the test with a duplicate entry relies
  // on.
  engine::ParticleSystem* System(TireParticlesShuriken& s, const std::string& surface) {
    for (auto& e : s.surfaces) {
      if (e.surface->name == surface) return e.particleSystem.get();
    }
    return nullptr;
  }
};

TEST_F(TireParticlesTest, DustOnLooseGroundFollowsSpeedAndSlipAndHardGroundSmokesOnlyFromWheelspin) {
  TireParticlesShuriken& smoke = *Smoke(0);
  // Level 4 leaves emission unscaled, so the rates below can be compared with the entry's own
  // numbers.
  ASSERT_EQ(smoke.particlesLevel, 4);
  auto dirt = PhysicMaterial::Named("Dirt");
  engine::ParticleSystem& dust = *System(smoke, "Dirt");
  engine::ParticleSystem& tyreSmoke = *System(smoke, "Asphalt");
  // This points into the surfaces list, so it stays valid only while nothing is added to or
  // removed from that list.
  const auto* entry = &smoke.surfaces[1];
  ASSERT_EQ(entry->surface, dirt);

  Ground(dirt);
  car->wheels[0]->speed = smoke.minSpeed / 2;
  // The slip is a quarter of minSlip and the speed is half of minSpeed, giving shares of 0.25 and
  // 0.5. The opacity takes the larger one.
  car->tractionFromSideslip = 1 - smoke.minSlip / 4;
  bed().Frame();
  EXPECT_FLOAT_EQ(dust.main.startColor.a, 0.5f) << "the larger of speed and slip share";
  const float s = smoke.minSlip / 4;
  // Emission uses the slip itself, not its share of minSlip. It fills the gap between speedRatio
  // and 1: with a speedRatio of 0.2 and a slip of 0.1 it would be 0.2 + 0.1 * 0.8 = 0.28 of the
  // rate.
  EXPECT_NEAR(dust.emission.rateOverDistanceMultiplier, (entry->speedRatio + s * (1 - entry->speedRatio)) * entry->rate, 1e-5f);
  EXPECT_EQ(tyreSmoke.emission.rateOverDistanceMultiplier, 0) << "other surfaces' systems are off";

  // Hard ground without wheelspin: no smoke at once, and the tyre cools.
  Ground(asphalt);
  // The tyre is set hot on purpose, so that the missing smoke below cannot be explained by a cold
  // tyre.
  smoke.tireTemperaturePercent = 0.8f;
  car->wheelspin = 0;
  car->tractionFromSideslip = 0.5f;
  bed().Frame();
  EXPECT_EQ(tyreSmoke.main.startColor.a, 0) << "a slide without wheelspin makes no smoke";
  EXPECT_EQ(tyreSmoke.emission.rateOverDistanceMultiplier, 0);
  EXPECT_EQ(dust.emission.rateOverDistanceMultiplier, 0);
  car->tractionFromSideslip = 1;
  const float before = smoke.tireTemperaturePercent;
  bed().Frame();
  EXPECT_EQ(tyreSmoke.main.startColor.a, 0);
  // One frame of cooling takes off tireCooldownSpeed times the frame time. The start value was
  // read after the previous frame, so exactly one frame lies between the two readings.
  EXPECT_NEAR(smoke.tireTemperaturePercent, before - smoke.carStatsCommon->tireCooldownSpeed * bed().dt(), 1e-5f);

  // With wheelspin the tyre warms toward what the slip allows and the smoke shows its heat.
  car->wheelspin = 1;
  car->tractionFromSideslip = 1;  // no sideslip: wheelspin counts as full slip
  smoke.tireTemperaturePercent = 0;
  bed().Run(5.0f);
  // The tyre settles at the curve's value for full slip, capped at 1 in case the curve goes
  // higher.
  EXPECT_NEAR(smoke.tireTemperaturePercent, std::min(1.0f, smoke.tireTempPerSlip.Evaluate(1)), 1e-4f);
  EXPECT_FLOAT_EQ(tyreSmoke.main.startColor.a, smoke.tireTemperaturePercent);
  // At full slip the gap above speedRatio is filled completely, so the entry's whole rate is
  // emitted.
  EXPECT_FLOAT_EQ(tyreSmoke.emission.rateOverDistanceMultiplier, smoke.surfaces[0].rate);

  // In the air everything stops and the tyre cools.
  Ground(nullptr, false);
  const float hot = smoke.tireTemperaturePercent;
  bed().Frame();
  EXPECT_EQ(tyreSmoke.emission.rateOverDistanceMultiplier, 0);
  EXPECT_LT(smoke.tireTemperaturePercent, hot);
}

// A curve set or edited while the slip stays the same takes effect at once.
TEST_F(TireParticlesTest, TheTyreHeatsTowardTheCurveAsItIsNow) {
  TireParticlesShuriken& smoke = *Smoke(0);
  Ground(asphalt);
  car->wheelspin = 1;
  car->tractionFromSideslip = 1;  // full slip
  smoke.tireTempPerSlip = engine::AnimationCurve::Constant(0, 1, 0.25f);
  bed().Run(5.0f);
  EXPECT_NEAR(smoke.tireTemperaturePercent, 0.25f, 1e-5f);
  // The slip is still 1, so a limit remembered from the last slip value would stay at 0.25. Only a
  // fresh reading of the curve lets the tyre reach 0.75.
  smoke.tireTempPerSlip.SetKeys({{0, 0.75f}, {1, 0.75f}});
  bed().Run(5.0f);
  EXPECT_NEAR(smoke.tireTemperaturePercent, 0.75f, 1e-5f);
  smoke.tireTempPerSlip.AddKey(1, 0.5f);  // a jump at the slip itself: the later key applies
  // The target is now below the current temperature, so this run also checks that the tyre comes
  // down to a lowered limit.
  bed().Run(5.0f);
  EXPECT_NEAR(smoke.tireTemperaturePercent, 0.5f, 1e-5f);
}

TEST_F(TireParticlesTest, TheParticleLevelScalesEmissionAndLevelZeroSwitchesTheEmittersOff) {
  TireParticlesShuriken& smoke = *Smoke(1);
  engine::ParticleSystem& ps = *System(smoke, "Dirt");
  smoke.SetEmission(ps, 3);
  EXPECT_FLOAT_EQ(ps.emission.rateOverDistanceMultiplier, 3);
  smoke.particlesLevel = 2;
  smoke.SetEmission(ps, 3);
  // Level 2 of 4 halves the emission: 3 * 2 / 4 = 1.5.
  EXPECT_FLOAT_EQ(ps.emission.rateOverDistanceMultiplier, 1.5f);

  // The setting has to be stored before the second car is spawned, because its emitters are
  // switched off as they are set up.
  StoredSettings::SetInt("particles", 0);
  CarMovement& other = bed().Spawn({10, 0.05f, 0}, 0, "Other");
  std::vector<TireParticlesShuriken*> found;
  // The last argument includes inactive objects. The emitters are expected to be switched off, so
  // the search would miss them without it.
  other.gameObject().GetComponentsInChildren<TireParticlesShuriken>(found, true);
  ASSERT_EQ(found.size(), 4u);
  for (TireParticlesShuriken* s : found) EXPECT_FALSE(s->gameObject().activeSelf());
}

TEST_F(TireParticlesTest, OfTwoEntriesForOneSurfaceTheLaterOneEmits) {
  TireParticlesShuriken& smoke = *Smoke(2);
  engine::GameObject& extra = engine::GameObject::Create("Extra", smoke.transform());
  auto& second = extra.AddComponent<engine::ParticleSystem>();
  smoke.surfaces.push_back({PhysicMaterial::Named("Dirt"), second, false, 0.5f, 10});
  Ground(PhysicMaterial::Named("Dirt"));
  car->wheels[2]->speed = 100;
  car->tractionFromSideslip = 1;
  bed().Frame();
  // With full traction there is no slip, so just the base share counts: 0.5 of a rate of 10 gives
  // 5. The earlier dirt entry is switched off, so the two do not add up.
  EXPECT_FLOAT_EQ(second.emission.rateOverDistanceMultiplier, 0.5f * 10);
  EXPECT_EQ(System(smoke, "Dirt")->emission.rateOverDistanceMultiplier, 0);
}

TEST_F(TireEffectsTest, TheEffectGraphVariantSpawnsFromTheTractionLossOnLooseGroundOnly) {
  engine::GameObject& o = engine::GameObject::Create("Vfx", car->wheels[3]->transform());
  auto& dustFx = engine::GameObject::Create("Dust", o.transform()).AddComponent<engine::VisualEffect>();
  auto& smokeFx = engine::GameObject::Create("Smoke", o.transform()).AddComponent<engine::VisualEffect>();
  auto& graph = o.AddComponent<TireParticlesVFXGraph>();
  graph.surfaces = {{asphalt, smokeFx, true, 0.5f, 1}, {grass, dustFx, false, 0.2f, 2}};
  // The test never assigns the wheel: the component finds it from the wheel that its object is
  // attached to.
  ASSERT_EQ(graph.wheel.get(), car->wheels[3].get());
  Ground(grass);
  car->tractionFromSideslip = 0.75f;
  bed().Frame();
  // Slip is 1 - 0.75 = 0.25, so the result is 0.2 + 2 * 0.25 * 0.8 = 0.6. Unlike in the
  // particle-system variant, the rate of 2 multiplies just the slip part and not the base of 0.2.
  EXPECT_FLOAT_EQ(dustFx.GetFloat("Spawn Rate"), 0.2f + 2 * 0.25f * 0.8f);
  EXPECT_EQ(smokeFx.GetFloat("Spawn Rate"), 0);
  Ground(asphalt);
  bed().Frame();
  EXPECT_EQ(smokeFx.GetFloat("Spawn Rate"), 0) << "hard ground spawns nothing here";
  EXPECT_EQ(dustFx.GetFloat("Spawn Rate"), 0);
}

TEST_F(TireEffectsTest, SparksRemoveThemselvesAfterTheirLifetime) {
  engine::GameObject& sparks = engine::GameObject::Create("Sparks");
  sparks.AddComponent<SparksExecutioner>().Lifetime = 0.5f;
  // The reference turns false once the object is destroyed, which can be checked safely when the
  // plain reference no longer may be used. The checks fall at 0.4 s and 0.6 s, either side of the
  // 0.5 s lifetime.
  engine::Ref<engine::GameObject> ref(&sparks);
  bed().Run(0.4f);
  EXPECT_TRUE(ref);
  bed().Run(0.2f);
  EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace kolvex::testing_presentation
