// Exhaust flames: which rev changes fire which set, the flip-book and its lights, the pop and
// the ducking of the engine, and flames that were switched off halfway.

#include "vehicle/presentation/exhaust_fires.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "tests/vehicle/presentation/presentation_fixture.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/engine_sound_controller.h"
#include "vehicle/presentation/exhaust_sounds.h"

namespace kolvex::testing_presentation {
namespace {

// Puts one car on flat ground and keeps handles to its two flame sets, its exhaust sounds and the
// gameplay settings, so that each test can fire a set directly or feed it a rev change by hand.
class ExhaustFiresTest : public PresentationTest {
 protected:
  ExhaustFiresTest() {
    testing_vehicle::FlatGround();
    car = &bed().Spawn({0, 0.05f, 0}, 0, "Car");
    bed().Frame();
    // Only the test's rev changes reach the flames.
    car->gearbox->SetEnabled(false);
    engine::Transform& flames = *car->GetComponent<CarVisuals>()->exhaustFires;
    small = flames.Find("FlamesSmall")->gameObject().GetComponent<ExhaustFires>();
    big = flames.Find("FlamesBig")->gameObject().GetComponent<ExhaustFires>();
    sounds = car->transform().Find("Audio/ExhaustSounds")->gameObject().GetComponent<ExhaustSounds>();
    settings = bed().assets().gameplaySettings.get();
  }
  // Steps frames until the set stops burning, giving up at the limit of 2 without failing the
  // test, so a test that depends on the set being idle checks isFiring itself.
  void RunUntilIdle(ExhaustFires& f) {
    bed().RunUntil([&] { return !f.isFiring; }, 2.0f);
  }

  // Borrowed pointers into the bed's scene and assets, filled in by the constructor; nothing here
  // deletes them.
  CarMovement* car = nullptr;
  ExhaustFires* small = nullptr;
  ExhaustFires* big = nullptr;
  ExhaustSounds* sounds = nullptr;
  const GameplaySettings* settings = nullptr;
};

TEST_F(ExhaustFiresTest, TheSizeOfARevChangePicksTheSmallOrTheBigFlames) {
  const float minRevs = settings->exhaustFireMinRevs;
  const float bigRevs = settings->exhaustFireBigRevs;
  // The rows below need a gap between the two thresholds, wide enough that minRevs + 100 still
  // counts as small.
  ASSERT_LT(minRevs, bigRevs);
  int smallFires = 0, bigFires = 0;
  auto s1 = small->OnFire.Subscribe([&] { ++smallFires; });
  auto s2 = big->OnFire.Subscribe([&] { ++bigFires; });
  struct Case {
    float change;
    int small, big;
  };
  // Only the size of the change matters, not its sign. The small set takes minRevs up to and
  // including bigRevs, and the big set takes what lies above, so at bigRevs the small set fires
  // and at bigRevs + 1 the big one does.
  for (const Case c : {Case{minRevs - 1, 0, 0}, Case{minRevs, 1, 0}, Case{-minRevs - 100, 1, 0},
                       Case{bigRevs, 1, 0}, Case{bigRevs + 1, 0, 1}, Case{-bigRevs - 500, 0, 1}}) {
    smallFires = bigFires = 0;
    // Both sets hear the same change, so each row also proves that the other set keeps quiet.
    small->HandleInGearRev(c.change);
    big->HandleInGearRev(c.change);
    EXPECT_EQ(smallFires, c.small) << c.change;
    EXPECT_EQ(bigFires, c.big) << c.change;
    // Both sets must be idle before the next row: one that still burned would ignore its change
    // and leave its count at 0.
    RunUntilIdle(*small);
    RunUntilIdle(*big);
  }
  // A flame that burns ignores further rev changes.
  big->HandleInGearRev(bigRevs * 2);
  ASSERT_TRUE(big->isFiring);
  // Cleared after the first fire, so that a count of 0 can only mean the second change was
  // ignored.
  bigFires = 0;
  big->HandleInGearRev(bigRevs * 2);
  EXPECT_EQ(bigFires, 0);
}

TEST_F(ExhaustFiresTest, AFlamePlaysItsFlipBookAndLightThenGoesBackToIdle) {
  ASSERT_EQ(big->VersionCount(), 3);
  ASSERT_EQ(big->lights.size(), 1u);
  EXPECT_FLOAT_EQ(big->lights[0].light->intensity, ExhaustFires::IdleLightIntensity);
  for (const auto& o : big->variantObjects) EXPECT_FALSE(o->activeSelf());

  big->FireOnce(1);
  // The chosen variant is switched on within FireOnce itself, as no frame has run yet.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(big->variantObjects[i]->activeSelf(), i == 1);
  bed().Run(big->duration * 0.5f);
  const float t = big->duration > 0 ? 0.5f : 0;
  const auto& materials = big->variantMaterials[1];
  ASSERT_FALSE(materials.empty());
  const float frames = big->frameCounts[1][0];
  EXPECT_GT(frames, 1);
  // FramePlay counts in flip-book frames, not from 0 to 1: halfway through a book of 16 frames it
  // reads about 8. The tolerance is what the book advances in one bed frame, because the run can
  // only stop on a whole frame.
  EXPECT_NEAR(materials[0]->GetFloat(ExhaustFires::FramePlay), t * frames, frames * bed().dt() / big->duration + 1e-3f);
  EXPECT_GT(materials[0]->GetFloat(ExhaustFires::AlphaPower), 0);
  EXPECT_GT(big->lights[0].light->intensity, ExhaustFires::IdleLightIntensity);
  EXPECT_EQ(big->variantMaterials[0][0]->GetFloat(ExhaustFires::AlphaPower), 0) << "other variants stay dark";

  RunUntilIdle(*big);
  EXPECT_FALSE(big->isFiring);
  EXPECT_FALSE(big->variantObjects[1]->activeSelf());
  EXPECT_EQ(materials[0]->GetFloat(ExhaustFires::FramePlay), 0);
  EXPECT_EQ(materials[0]->GetFloat(ExhaustFires::AlphaPower), 0);
  EXPECT_FLOAT_EQ(big->lights[0].light->intensity, ExhaustFires::IdleLightIntensity);

  // The small set has no lights: it animates its materials only. A bad variant is refused.
  EXPECT_FALSE(small->lightsAnimated);
  small->FireOnce(7);
  EXPECT_FALSE(small->isFiring);
  small->FireOnce(0);
  bed().Frame();
  EXPECT_GT(small->variantMaterials[0][0]->GetFloat(ExhaustFires::AlphaPower), 0);
}

// The two sets share one audio source but draw from different clip lists: the big set from single,
// the small one from multiple.
TEST_F(ExhaustFiresTest, EveryFlamePopsAndThePopDucksTheEngine) {
  auto* engineAudio = car->transform().Find("Audio/EngineSound")->gameObject().GetComponent<EngineSoundController>();
  engine::AudioSource& source = *sounds->source;
  sounds->Alpha = 0.7f;
  big->FireOnce(0);
  ASSERT_TRUE(source.isPlaying());
  EXPECT_FLOAT_EQ(source.volume(), 0.7f);
  EXPECT_NE(std::find(sounds->single.begin(), sounds->single.end(), source.clip()), sounds->single.end());
  bed().Frame();
  // The ducking curve is read at the played fraction of the clip, not at its time in seconds: 0.3
  // s into a clip of 1.2 s gives 0.25.
  const float position = source.time() / source.clip()->length();
  EXPECT_FLOAT_EQ(engineAudio->volumeControl, sounds->engineSoundVolume.Evaluate(position));
  EXPECT_LT(engineAudio->volumeControl, 1);

  RunUntilIdle(*big);
  small->FireOnce(2);
  EXPECT_NE(std::find(sounds->multiple.begin(), sounds->multiple.end(), source.clip()), sounds->multiple.end());
  bed().RunUntil([&] { return !source.isPlaying(); }, 3.0f);
  // One more frame after the clip has ended lets the engine volume come back to exactly 1.
  bed().Frame();
  EXPECT_EQ(engineAudio->volumeControl, 1);
}

TEST_F(ExhaustFiresTest, AHiddenCarNeitherFlamesNorPopsAndAFlameCutOffHalfwayFiresAgainLater) {
  CarVisuals& visuals = *car->GetComponent<CarVisuals>();
  int fires = 0;
  auto sub = big->OnFire.Subscribe([&] { ++fires; });
  visuals.SetAlpha(0);
  big->FireOnce(0);
  EXPECT_EQ(fires, 0);
  EXPECT_FALSE(sounds->source->isPlaying());

  visuals.SetAlpha(1);
  big->FireOnce(2);
  bed().Frame();
  ASSERT_TRUE(big->isFiring);
  // The car fades out in the middle of the flame.
  visuals.SetAlpha(0);
  bed().Run(1.0f);
  // A flame cut off by the fade must end in the same idle state as one that played out. If
  // isFiring stayed set, the rev change further down would be ignored and the set would never burn
  // again.
  EXPECT_FALSE(big->isFiring);
  EXPECT_EQ(big->variantMaterials[2][0]->GetFloat(ExhaustFires::AlphaPower), 0);
  EXPECT_FLOAT_EQ(big->lights[0].light->intensity, ExhaustFires::IdleLightIntensity);
  visuals.SetAlpha(1);
  // The flame fired before the fade was counted too, so the count starts afresh here.
  fires = 0;
  big->HandleInGearRev(settings->exhaustFireBigRevs + 1);
  EXPECT_EQ(fires, 1) << "the set fires again once the car is seen";
  EXPECT_TRUE(big->isFiring);
}

TEST_F(ExhaustFiresTest, TheGearboxRevEventsReachTheFlames) {
  // The fixture switched the gearbox off. No frame runs between switching it on and raising the
  // event, so the gearbox adds no rev changes of its own.
  car->gearbox->SetEnabled(true);
  int fires = 0;
  auto s1 = small->OnFire.Subscribe([&] { ++fires; });
  auto s2 = big->OnFire.Subscribe([&] { ++fires; });
  car->gearbox->OnInGearRev.Raise(settings->exhaustFireBigRevs + 10);
  // Both sets add to the same counter. The change is above bigRevs, so only the big set answers
  // and the sum is 1.
  EXPECT_EQ(fires, 1);
}

}  // namespace
}  // namespace kolvex::testing_presentation
