// The race controller in a whole track scene: set-up by mode and role, the opponent's and the
// ghost's visibility, the end of a race and the chaining into race 2, the outro, and the cases
// where the track or the runs are missing something.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <array>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/particle_system.h"
#include "kolvex.pb.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/replay_recorder.h"
#include "race/track_markers.h"
#include "tests/race/support/race_scene_fixture.h"
#include "vehicle/car_movement.h"
#include "vehicle/presentation/car_audio.h"
#include "vehicle/presentation/car_visual_effects.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/tilt_car.h"
#include "vehicle/tilt_simulation.h"

namespace kolvex::testing_race {
namespace {

using engine::GameObject;

// The opponent runs of a Server duel on the flat track: Head from the left lane, Tail from the
// right, both finishing after `time` seconds.
void FillOpponentRuns(float time = 12.0f, bool finished = true) {
  DuelSession& duel = DuelSession::Instance();
  duel.SetOpponentLeadReplayDto(ToDto(StraightRun(-3, 10, 230, time, finished, {4, 8}), true));
  duel.SetOpponentTailReplayDto(ToDto(StraightRun(3, 10, 230, time, finished, {4, 8}), false));
}

class RaceTest : public RaceSceneFixture {};

TEST_F(RaceTest, TheSceneHoldsTheRaceAndItsReferences) {
  LoadFlat("Server");
  Race& r = race();
  EXPECT_TRUE(r.carPrefab);
  EXPECT_TRUE(r.followCamera);
  EXPECT_TRUE(r.carVisualEffects);
  EXPECT_TRUE(r.opponentCarVisualEffects);
  EXPECT_TRUE(r.tiltSimulation);
  EXPECT_TRUE(r.opponentTiltSimulation);
  EXPECT_TRUE(r.ghostTiltSimulation);
  EXPECT_NE(ReplayRecorder::Latest(), nullptr);
  EXPECT_NE(GameObject::Find("HUD/DrivingButtons/Throttle"), nullptr);
  EXPECT_FALSE(r.isSetUp);
}

TEST_F(RaceTest, TheFirstFrameOnlyResetsAndVisibilityStepsFromTheSecond) {
  FillOpponentRuns();
  LoadFlat("Server");
  Tune([](GameplaySettings& s) { s.opponentInvisibleAlpha = 0.25f; });
  int resets = 0;
  auto sub = race().OnReset.Subscribe([&] { ++resets; });
  Frame();
  ASSERT_TRUE(race().isSetUp);
  EXPECT_EQ(resets, 1);
  ASSERT_TRUE(race().opponentCar);
  // Set once by the set-up, untouched by the first frame.
  race().opponentCarVisuals->SetAlpha(0.9f);
  Frame();
  EXPECT_EQ(resets, 1);
  EXPECT_LT(race().opponentCarVisuals->alpha(), 0.9f);
}

TEST_F(RaceTest, ServerHeadSetsUpBothCarsTheirTwinsAndAChaserWithoutParticles) {
  FillOpponentRuns();
  LoadFlat("Server");
  Frame();
  Race& r = race();
  ASSERT_TRUE(r.car);
  ASSERT_TRUE(r.opponentCar);
  EXPECT_EQ(r.car->gameObject().name(), "Car");
  EXPECT_EQ(r.opponentCar->gameObject().name(), "OpponentCar");
  EXPECT_TRUE(r.currentRoundOrder);
  EXPECT_EQ(r.startPosition.get(), StartPosition1::Current());
  EXPECT_EQ(r.opponentStartPosition.get(), StartPosition2::Current());
  EXPECT_NEAR(r.car->transform().position().x, -3.0f, 0.01f);
  EXPECT_EQ(timer().replay(), r.opponentReplay);
  ASSERT_TRUE(r.tiltCar);
  ASSERT_TRUE(r.opponentTiltCar);
  EXPECT_EQ(r.tiltCar->realCar.get(), r.car.get());
  EXPECT_TRUE(r.tiltSimulation->registered);
  EXPECT_TRUE(r.opponentTiltSimulation->registered);
  EXPECT_EQ(r.opponentTransform.get(), &r.opponentCar->transform());
  Frame();  // the particle systems go at the end of the set-up frame
  std::vector<engine::ParticleSystem*> systems;
  r.opponentCar->gameObject().GetComponentsInChildren(systems, true);
  EXPECT_TRUE(systems.empty());
  systems.clear();
  r.car->gameObject().GetComponentsInChildren(systems, true);
  EXPECT_FALSE(systems.empty());
}

TEST_F(RaceTest, ServerHeadOpponentVisibilityFollowsTheRace) {
  FillOpponentRuns(8.0f);
  LoadFlat("Server");
  Tune([](GameplaySettings& s) { s.opponentInvisibleAlpha = 0.25f; });
  Frame();
  Race& r = race();
  EXPECT_FLOAT_EQ(r.GetOpponentTargetAlpha(), 0.25f);  // before the start
  ASSERT_TRUE(RunUntil([&] { return timer().raceStarted; }, 10));
  Frame();
  EXPECT_FLOAT_EQ(r.GetOpponentTargetAlpha(), 0.0f);  // the chaser's run in progress
  ASSERT_TRUE(RunUntil([&] { return !timer().opponentInProgress; }, 12));
  EXPECT_FLOAT_EQ(r.GetOpponentTargetAlpha(), 0.25f);  // the chaser finished
  DuelSession::Instance().duelResult = DuelResult{};
  EXPECT_FLOAT_EQ(r.GetOpponentTargetAlpha(), 1.0f);
  DuelSession::Instance().duelResult.reset();
  EXPECT_FLOAT_EQ(r.GetOpponentTargetAlpha(), 1.0f) << "revealed for the rest of the scene";
}

TEST_F(RaceTest, ServerTailSeesTheLeaderFadedOnlyWhileOverlapping) {
  FillOpponentRuns();
  DuelSession::Instance().playerLeads = DuelSession::Instance().playerLeadsFirst = false;
  LoadFlat("Server");
  Frame();
  Race& r = race();
  ASSERT_TRUE(r.opponentCar);
  EXPECT_FALSE(r.currentRoundOrder);
  EXPECT_EQ(r.startPosition.get(), StartPosition2::Current());
  EXPECT_EQ(r.car->OpponentCollider(), r.opponentCar->bodyCollider.get());
  EXPECT_EQ(r.opponentCarVisualEffects->Car(), r.opponentCar.get());
  EXPECT_FLOAT_EQ(r.GetOpponentTargetAlpha(), 1.0f);
  r.opponentCar->overlappingOpponent = true;
  EXPECT_FLOAT_EQ(r.GetOpponentTargetAlpha(), r.settings->overlapOpponentAlpha);
}

TEST_F(RaceTest, LocalOpponentAlphaFollowsTheDistance) {
  LoadFlat("Local");
  // A stored run to race: the best one of the track is picked by the set-up.
  const Replay stored = StraightRun(-3, 10, 230, 12, true);
  {
    Replay named = stored;
    named.trackName = race().ActiveTrackKey();
    named.timestamp = 1;
    std::ofstream out(std::filesystem::path(data_.path()) / named.GetFileName(), std::ios::binary);
    named.Write(out);
  }
  Frame();
  Race& r = race();
  ASSERT_TRUE(r.opponentCar) << "the stored run drives the opponent";
  EXPECT_EQ(r.opponentStartPosition.get(), StartPosition1::Current());
  const GameplaySettings& s = *r.settings;
  timer().raceStarted = true;
  struct Case {
    float distance;
    float alpha;
  };
  const float mid = (s.opponentMinDistance + s.opponentMaxDistance) / 2;
  for (const Case& c : {Case{s.opponentMinDistance - 0.5f, 0.0f}, Case{s.opponentMinDistance, s.opponentMinAlpha},
                        Case{mid, s.opponentMinAlpha + (1 - s.opponentMinAlpha) * 0.5f},
                        Case{s.opponentMaxDistance + 5, 1.0f}}) {
    r.car->transform().SetPosition({0, 0, 100});
    r.opponentCar->transform().SetPosition({c.distance, 0, 100});
    EXPECT_NEAR(r.GetOpponentTargetAlpha(), c.alpha, 1e-4f) << "distance " << c.distance;
  }
  timer().raceStarted = false;
  EXPECT_FLOAT_EQ(r.GetOpponentTargetAlpha(), 0.0f) << "before the start";
  timer().raceStarted = true;
  r.opponentCar->replay.reset();
  EXPECT_FLOAT_EQ(r.GetOpponentTargetAlpha(), 0.0f) << "no run any more";
}

}  // namespace
}  // namespace kolvex::testing_race
