// Tilt rigs: the twin on four lifters, the lifters' bump from the real wheels' surfaces, the
// intro fade with the real car's distance from its start, one twin at a time.

#include "vehicle/tilt_simulation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "race/track_components.h"
#include "race/track_markers.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/race_track.h"
#include "vehicle/car_movement.h"
#include "vehicle/lifter.h"
#include "vehicle/surfaces.h"
#include "vehicle/tilt_car.h"
#include "vehicle/wheel.h"

namespace kolvex::testing_vehicle {
namespace {

// Gives each test the flat track with its tilt rig, a player's car at the start and a twin at its
// stand. The twin is not registered yet: each test calls Register itself and, where the twin runs
// on the rig, passes the returned height on as groundHeight.
class TiltSimulationTest : public ::testing::Test {
 protected:
  TiltSimulationTest() {
    // The flat fixture track with the race's components on it (its rigs stand off the track).
    RaceTrack track;
    std::string error;
    std::optional<TrackData> data = LoadTrackFile(FlatTrackFile(), &error);
    EXPECT_TRUE(data) << error;
    {
      engine::ConstructionScope scope;
      const TrackSceneObjects objects = BuildTrackScene(*data);
      AttachTrackComponents(*data, objects);
    }
    engine::GameObject* rig = engine::GameObject::Find("Track/TiltSimulations/TiltSimulation");
    simulation = rig ? rig->GetComponent<TiltSimulation>() : nullptr;
    start = StartPosition1::Current();
    const OffroadCarStartPosition1* stand = OffroadCarStartPosition1::Current();
    EXPECT_TRUE(simulation && start && stand);
    // The car spawns 0.55 m below the start marker, whereas MoveRealCar later places it at the
    // marker's own height.
    real = &bed.SpawnPlayer(start->Position() - engine::Vector3(0, 0.55f, 0));
    twin = Twin(*real, stand->Position(), "OffroadCar");
  }

  // Spawns a car that mirrors `source` and adds the TiltCar to it. Registering it is left to the
  // caller, which lets a test create a second twin while the first holds the rig.
  TiltCar* Twin(CarMovement& source, const engine::Vector3& at, const std::string& name) {
    CarMovement& car = bed.Spawn(at, 0, name);
    car.SetupForTilting(source);
    TiltCar& tilt = car.gameObject().AddComponent<TiltCar>();
    tilt.realCar = source;
    return &tilt;
  }
  // Indexes the lifters as front left, front right, rear left, rear right; k must be 0 to 3. The
  // wheel array in the first test uses the same order, so equal indices belong together.
  Lifter* Lifters(int k) const {
    const engine::Ref<Lifter>* all[4] = {&simulation->lifterFL, &simulation->lifterFR,
                                         &simulation->lifterRL, &simulation->lifterRR};
    return all[k]->get();
  }
  // Only z differs from the start's position, so the straight-line distance to the start is the
  // size of `metresFromStart`.
  void MoveRealCar(float metresFromStart) {
    real->SetEnabled(false);  // held in place
    real->transform().SetPosition(start->Position() + engine::Vector3(0, 0, metresFromStart));
  }

  // Declared first and therefore constructed before the fixture's constructor body runs, which
  // needs the application to build the track. The pointers below do not own their objects.
  CarTestBed bed;
  TiltSimulation* simulation = nullptr;
  IStartPosition* start = nullptr;
  CarMovement* real = nullptr;
  TiltCar* twin = nullptr;
};

TEST_F(TiltSimulationTest, NearTheStartTheLiftersStandAtTheSurfacesBaseHeight) {
  ASSERT_NE(simulation, nullptr);
  const float ground = simulation->Register(*twin, start);
  twin->groundHeight = ground;
  EXPECT_TRUE(simulation->registered);
  const float below = simulation->settings->maxLifterToWheelDistance;
  // Compared before the first frame, while the twin's wheel is still where it was when Register
  // computed the height.
  EXPECT_FLOAT_EQ(ground, twin->movement->wheelFL->transform().position().y - below);
  bed.Run(0.5f);
  const Surface& asphalt = Surfaces::Load().GetSurface(engine::PhysicMaterial::Named("Asphalt"));
  // With a base height of 0 the checks below would also pass for lifters that had not moved at
  // all.
  ASSERT_NE(asphalt.bumpBaseHeight, 0);
  Wheel* realWheels[4] = {real->wheelFL.get(), real->wheelFR.get(), real->wheelRL.get(), real->wheelRR.get()};
  for (int k = 0; k < 4; ++k) {
    Lifter* lifter = Lifters(k);
    ASSERT_NE(lifter, nullptr);
    EXPECT_TRUE(lifter->On());
    EXPECT_EQ(lifter->RealWheel(), realWheels[k]);
    // The real car is still at its start, so the fading part of the bump is 0 and only the
    // surface's base height remains.
    EXPECT_EQ(lifter->strength, 0);
    EXPECT_NEAR(lifter->transform().position().y, lifter->basePosition.y + asphalt.bumpBaseHeight, 1e-5f);
    EXPECT_NEAR(realWheels[k]->lifterOffset.y, asphalt.bumpBaseHeight, 1e-6f);
  }
  // The twin came down on the lifters, not through them.
  EXPECT_GT(twin->transform().position().y, ground - 0.2f);
}

TEST_F(TiltSimulationTest, TheTwinReportsNoSuspensionHeightUntilItHasSettledOnTheLifters) {
  twin->groundHeight = simulation->Register(*twin, start);
  bool settledOnce = false;
  // 500 frames of 0.02 s allow 10 s to settle. Up to that point the height must be exactly 0 in
  // every frame, not merely small.
  for (int frame = 0; frame < 500 && !settledOnce; ++frame) {
    bed.Frame();
    if (!twin->stabilized) {
      ASSERT_EQ(twin->GetSuspensionHeight(), 0) << "frame " << frame;
    } else {
      settledOnce = true;
    }
  }
  EXPECT_TRUE(settledOnce);
}

TEST_F(TiltSimulationTest, TheBumpStrengthFadesInOnceAndTheRacesResetStartsItAgain) {
  const float from = simulation->settings->offroadIntroStartDistance;
  const float to = simulation->settings->offroadIntroEndDistance;
  ASSERT_LT(from, to);
  twin->groundHeight = simulation->Register(*twin, start);
  struct Step {
    float distance;
    float strength;
    bool introDone;
  };
  // The order matters, since the steps share one simulation. With intro distances of 5 and 45, the
  // car would stand at 4, 25, 45 and 5 m: strength goes 0, 0.5, 1 and then stays 1, although 5 m
  // alone would give 0.
  const Step steps[] = {
      {from - 1, 0, false},
      {(from + to) / 2, 0.5f, false},
      {to, 1, true},
      {from, 1, true},  // done for this race: back near the start it stays 1
  };
  for (const Step& s : steps) {
    MoveRealCar(s.distance);
    bed.Frame();
    EXPECT_NEAR(Lifters(3)->strength, s.strength, 1e-4f) << "at " << s.distance << " m";
    EXPECT_EQ(simulation->introDone, s.introDone) << "at " << s.distance << " m";
  }
  // The car still stands at the intro's start distance, so once the reset clears introDone the
  // next frame brings the strength back to 0.
  bed.race().OnReset.Raise();
  bed.Frame();
  EXPECT_FALSE(simulation->introDone);
  EXPECT_EQ(Lifters(0)->strength, 0);
}

TEST_F(TiltSimulationTest, ASecondTwinIsRefusedAndOnlyTheRegisteredOneIsTakenOff) {
  twin->groundHeight = simulation->Register(*twin, start);
  CarMovement& other = bed.Spawn({0, 0.05f, 40}, 0, "OpponentCar");
  TiltCar* second = Twin(other, {-300, 1.2f, 60}, "OpponentOffroadCar");
  // Caught by hand and not with EXPECT_THROW, because the message is checked as well as the type.
  try {
    simulation->Register(*second, start);
    ADD_FAILURE() << "a second twin was registered";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Try to register render car while previous still registered");
  }
  // The refused call must leave the first registration intact, including the real wheels its
  // lifters follow.
  EXPECT_EQ(simulation->registeredCar.get(), twin);
  EXPECT_EQ(Lifters(0)->RealWheel(), real->wheelFL.get());

  // Taking off a twin that does not hold the rig has no effect on the one that does.
  simulation->Unregister(*second);
  EXPECT_TRUE(simulation->registered);
  EXPECT_TRUE(Lifters(2)->On());

  simulation->Unregister(*twin);
  EXPECT_FALSE(simulation->registered);
  EXPECT_EQ(simulation->registeredCar.get(), nullptr);
  EXPECT_EQ(simulation->startPoint.get(), nullptr);
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(Lifters(k)->On());
  // The twin refused above is accepted now, which shows that Unregister freed the rig.
  EXPECT_NO_THROW(simulation->Register(*second, start));
}

TEST_F(TiltSimulationTest, ATwinWhoseRealCarIsGoneCanStillBeTakenOff) {
  twin->groundHeight = simulation->Register(*twin, start);
  engine::DestroyImmediate(real->gameObject());
  // Runs the rig for one frame with the real car already destroyed, before the twin is taken off.
  bed.Frame();
  simulation->Unregister(*twin);
  EXPECT_FALSE(simulation->registered);
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(Lifters(k)->On());
}

struct IntroCase {
  float distance;
  float strength;
};

class IntroStrengthTest : public ::testing::TestWithParam<IntroCase> {};

TEST_P(IntroStrengthTest, RisesLinearlyBetweenTheIntroDistances) {
  auto settings = std::make_shared<GameplaySettings>();
  settings->offroadIntroStartDistance = 5;
  settings->offroadIntroEndDistance = 45;
  // Created without a game object: IntroStrength is called directly and the settings are all this
  // test supplies.
  TiltSimulation simulation;
  simulation.settings = settings;
  EXPECT_NEAR(simulation.IntroStrength(GetParam().distance), GetParam().strength, 1e-6f);
}

// Between the limits the value is (distance - 5) / 40, so 15 m gives 10 / 40 = 0.25. The cases at
// 0 and 500 m check that it is held at 0 and 1 outside them.
INSTANTIATE_TEST_SUITE_P(Distances, IntroStrengthTest,
                         ::testing::Values(IntroCase{0, 0}, IntroCase{5, 0}, IntroCase{15, 0.25f},
                                           IntroCase{25, 0.5f}, IntroCase{45, 1}, IntroCase{500, 1}));

}  // namespace
}  // namespace kolvex::testing_vehicle
