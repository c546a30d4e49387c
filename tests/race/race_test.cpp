// The race controller in a whole track scene: set-up by mode and role, the opponent's and the
// ghost's visibility, the end of a race and the chaining into race 2, the outro, and the cases
// where the track or the runs are missing something.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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
#include "vehicle/presentation/presentation_assets.h"
#include "vehicle/tilt_car.h"
#include "vehicle/tilt_simulation.h"

namespace kolvex::testing_race {
namespace {

using engine::GameObject;

// The opponent runs of a Server duel on the flat track: Head from the left lane, Tail from the
// right, both finishing after `time` seconds.
void FillOpponentRuns(float time = 12.0f, bool finished = true) {
  // Fill the session before the scene's first frame, because that frame does the set-up and reads
  // the runs. Both runs are needed: with just one of them the set-up races without an opponent.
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
  EXPECT_NE(GameObject::Find("Semafor"), nullptr);
  // No frame has run yet. Loading only puts the objects in place, and the set-up waits for the
  // first frame.
  EXPECT_FALSE(r.isSetUp);
}

// The first frame sets the race up and raises OnReset once. Fading starts with the second frame,
// so the alpha written between the two frames shows which of them moved it.
TEST_F(RaceTest, TheFirstFrameOnlyResetsAndVisibilityStepsFromTheSecond) {
  FillOpponentRuns();
  LoadFlat("Server");
  // Before the start the target alpha is this value, so from 0.9 a single step has to go down.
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
  // Only the direction is checked. One step moves the alpha towards 0.25 and need not reach it.
  EXPECT_LT(race().opponentCarVisuals->alpha(), 0.9f);
}

// With the session's default role the player leads race 1: the player starts from StartPosition1
// and the opponent from StartPosition2.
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
  // The timer and the controller must hold the same run, since the timer takes the opponent's
  // splits and finish from it while the car drives along it.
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
  // The player's car keeps its particle systems, which shows that the empty list above comes from
  // the set-up and not from a prefab without any.
  r.car->gameObject().GetComponentsInChildren(systems, true);
  EXPECT_FALSE(systems.empty());
}

TEST_F(RaceTest, ServerHeadOpponentVisibilityFollowsTheRace) {
  // The opponent's run lasts 8 seconds, so it ends within the 12 seconds that the wait for its
  // finish allows.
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
  // An empty result is enough: the reveal depends on a result being there, not on who won.
  DuelSession::Instance().duelResult = DuelResult{};
  EXPECT_FLOAT_EQ(r.GetOpponentTargetAlpha(), 1.0f);
  // No frame runs between setting and clearing the result, so the reveal has to stick from the one
  // alpha query in between.
  DuelSession::Instance().duelResult.reset();
  EXPECT_FLOAT_EQ(r.GetOpponentTargetAlpha(), 1.0f) << "revealed for the rest of the scene";
}

TEST_F(RaceTest, ServerTailSeesTheLeaderFadedOnlyWhileOverlapping) {
  FillOpponentRuns();
  // Both flags change together. A playerLeads that differs from playerLeadsFirst means race 2, and
  // this test wants race 1 with the player as the chaser.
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
  // The flag is set by hand on the opponent's car and no frame follows, so the next query reads
  // exactly this state.
  r.opponentCar->overlappingOpponent = true;
  EXPECT_FLOAT_EQ(r.GetOpponentTargetAlpha(), r.settings->overlapOpponentAlpha);
}

// The names of the paint and trim materials a car wears.
std::vector<std::string> LookOf(const CarMovement* car) {
  const CarVisuals* visuals = car ? car->GetComponent<CarVisuals>() : nullptr;
  // An empty list never equals the two expected names, so a car without visuals fails the
  // comparison instead of crashing the test.
  if (!visuals || !visuals->meshRenderer) return {};
  const auto slots = visuals->meshRenderer->sharedMaterials();
  return {slots.at(0)->name(), slots.at(2)->name()};
}

TEST_F(RaceTest, ServerCarsRaceInTheirSkinsInBothRaces) {
  DuelSession& duel = DuelSession::Instance();
  const Skins& catalogue = *PresentationAssets::Current().skins;
  // The skins are picked by their position in the catalogue, so reordering it breaks the material
  // names expected below.
  duel.playerSkin = catalogue.skins[2];    // Lime: the paint
  duel.opponentSkin = catalogue.skins[3];  // Carbon: paint and trim
  int loaded = 0;
  // Loading reports through a callback. The wait for both skins comes before the set-up frame, so
  // the cars are dressed from materials that are already there.
  for (const auto& skin : {duel.playerSkin, duel.opponentSkin}) skin->LoadMaterials([&] { ++loaded; });
  ASSERT_TRUE(RunUntil([&] { return loaded == 2; }, 1));
  FillOpponentRuns();
  LoadFlat("Server");
  Frame();

  // Lime brings only a paint, so the trim stays the standard CarTrim. Carbon replaces both.
  const std::vector<std::string> player = {"CarPaint_Lime_Low", "CarTrim"};
  const std::vector<std::string> opponent = {"CarPaint_Carbon_Low", "CarTrim_Carbon_Low"};
  // The expected looks are the same in both passes although the roles swap, because a skin belongs
  // to the player and not to the Head or Tail position.
  for (int raceNumber = 1; raceNumber <= 2; ++raceNumber) {
    SCOPED_TRACE(raceNumber);
    Race& r = race();
    EXPECT_EQ(LookOf(r.car.get()), player);
    EXPECT_EQ(LookOf(r.opponentCar.get()), opponent);
    ASSERT_TRUE(r.tiltCar && r.opponentTiltCar);
    EXPECT_EQ(LookOf(r.tiltCar->gameObject().GetComponent<CarMovement>()), player);
    EXPECT_EQ(LookOf(r.opponentTiltCar->gameObject().GetComponent<CarMovement>()), opponent);
    // Race 2 must not be ended here: its end would finish the duel instead of making the cars
    // again.
    if (raceNumber == 2) break;
    // The end of race 1: the cars are made again for race 2, with the roles swapped.
    timer().raceStarted = true;
    timer().inProgress = false;
    timer().opponentInProgress = false;
    // The handler schedules the change to race 2 only when both sides have stopped, so the flags
    // above are cleared first.
    r.HandleRaceEnd();
    // The half second on top of the linger time leaves room for the reset to happen.
    Run(r.settings->raceLingerTime + 0.5f);
    // Without this guard a missed swap would let the second pass check the cars of race 1 again
    // and succeed.
    ASSERT_TRUE(duel.IsSecondRace());
  }
}

// In Local mode the opponent is a stored run, and its alpha depends on how far it is from the
// player's car.
TEST_F(RaceTest, LocalOpponentAlphaFollowsTheDistance) {
  LoadFlat("Local");
  // A stored run to race: the best one of the track is picked by the set-up.
  const Replay stored = StraightRun(-3, 10, 230, 12, true);
  {
    Replay named = stored;
    // The key comes from the loaded race, so the file is written after LoadFlat, yet before the
    // first frame, whose set-up looks for stored runs.
    named.trackName = race().ActiveTrackKey();
    named.timestamp = 1;
    // The stream lives only in this block. Leaving it closes the file, so the run is completely on
    // disk when the frame below reads it.
    std::ofstream out(std::filesystem::path(data_.path()) / named.GetFileName(), std::ios::binary);
    named.Write(out);
  }
  Frame();
  Race& r = race();
  ASSERT_TRUE(r.opponentCar) << "the stored run drives the opponent";
  // The stored run starts from the Head marker, unlike a Server opponent, which takes
  // StartPosition2 when the player leads.
  EXPECT_EQ(r.opponentStartPosition.get(), StartPosition1::Current());
  const GameplaySettings& s = *r.settings;
  timer().raceStarted = true;
  struct Case {
    float distance;
    float alpha;
  };
  // Alpha rises in a straight line from opponentMinAlpha at the minimum distance to 1 at the
  // maximum. With a minimum alpha of 0.2, halfway gives 0.2 + 0.8 × 0.5 = 0.6. Just below the
  // minimum distance it drops to 0, while the minimum itself still counts as visible.
  const float mid = (s.opponentMinDistance + s.opponentMaxDistance) / 2;
  for (const Case& c : {Case{s.opponentMinDistance - 0.5f, 0.0f}, Case{s.opponentMinDistance, s.opponentMinAlpha},
                        Case{mid, s.opponentMinAlpha + (1 - s.opponentMinAlpha) * 0.5f},
                        Case{s.opponentMaxDistance + 5, 1.0f}}) {
    r.car->transform().SetPosition({0, 0, 100});
    // The cars differ only in x, so the gap between them is exactly c.distance.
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

namespace kolvex::testing_race {
namespace {

std::shared_ptr<const Replay> RunOf(float time) {
  auto r = std::make_shared<Replay>(StraightRun(0, 10, 230, time, true));
  return r;
}

// The runs differ only in their time: 10 against 12 picks the lead run, 12 against 10 the tail
// run, and 11 against 11 the tail run as well. A missing run loses to any present one.
TEST(RaceGhostPick, TheFasterOwnRecordingWinsAndATieGivesTheTailRun) {
  DuelSession& duel = DuelSession::Instance();
  struct Case {
    float lead, tail;  // 0: absent
    const char* expected;  // "lead", "tail", "none"
  };
  for (const Case& c : {Case{10, 12, "lead"}, Case{12, 10, "tail"}, Case{11, 11, "tail"}, Case{10, 0, "lead"},
                        Case{0, 10, "tail"}, Case{0, 0, "none"}}) {
    duel.playerLeadReplay = c.lead > 0 ? RunOf(c.lead) : nullptr;
    duel.playerTailReplay = c.tail > 0 ? RunOf(c.tail) : nullptr;
    const std::shared_ptr<const Replay> got = Race::GetFasterOwnReplay();
    // The null check must come first. In the 0 / 0 case the result and the lead run are both null,
    // so comparing them first would report "lead".
    const std::string which = !got ? "none" : got == duel.playerLeadReplay ? "lead" : "tail";
    EXPECT_EQ(which, c.expected) << c.lead << " / " << c.tail;
  }
  // The session is a singleton and this test has no fixture to restore it, so the runs are removed
  // by hand before other tests see them.
  duel.playerLeadReplay.reset();
  duel.playerTailReplay.reset();
}

// The local run takes 20 seconds. A download of 18 replaces it, while one of exactly 20 does not,
// and then the very same run object comes back.
TEST(RaceGhostPick, ADownloadedBestOnlyWinsWhenStrictlyFaster) {
  const std::shared_ptr<const Replay> run = RunOf(20);
  const Replay bestRun = StraightRun(0, 10, 230, 18, true);
  const std::shared_ptr<const ReplayDto> faster = ToDto(bestRun, true);
  const std::shared_ptr<const ReplayDto> equal = ToDto(StraightRun(0, 10, 230, 20, true), true);
  EXPECT_FLOAT_EQ(Race::PickFasterReplay(run, faster.get())->time, 18.0f);
  EXPECT_EQ(Race::PickFasterReplay(run, equal.get()), run);
  EXPECT_FLOAT_EQ(Race::PickFasterReplay(nullptr, faster.get())->time, 18.0f);
  EXPECT_EQ(Race::PickFasterReplay(run, nullptr), run);
  EXPECT_EQ(Race::PickFasterReplay(nullptr, nullptr), nullptr);
  // A downloaded body that cannot be read never replaces a run.
  auto broken = std::make_shared<ReplayDto>(*faster);
  // Only the body of the copy is replaced, and `faster` itself stays intact.
  broken->set_data("\x05");
  EXPECT_EQ(Race::PickFasterReplay(run, broken.get()), run);
}

class RaceGhostTest : public RaceSceneFixture {};

TEST_F(RaceGhostTest, TheGhostIsSetUpOnlyWhenEnabledForServer) {
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    FillOpponentRuns();
    DuelSession::Instance().playerLeadReplay = RunOf(15);
    LoadFlat("Server");
    // The switch has to be set before the first frame, because the ghost is made during the
    // set-up.
    Tune([&](GameplaySettings& s) { s.enableGhostForServer = enabled; });
    Frame();
    Race& r = race();
    EXPECT_EQ(static_cast<bool>(r.ghostCar), enabled);
    EXPECT_EQ(static_cast<bool>(r.ghostTiltCar), enabled);
    if (enabled) {
      EXPECT_EQ(r.ghostCar->gameObject().name(), "PersonalBest");
      EXPECT_TRUE(r.ghostCarVisuals->isGhost);
      // The ghost's sound is its own: the opponent's stays reachable.
      ASSERT_TRUE(r.ghostCarAudio);
      ASSERT_TRUE(r.opponentCarAudio);
      EXPECT_NE(r.ghostCarAudio.get(), r.opponentCarAudio.get());
      EXPECT_EQ(r.opponentCarAudio.get(), r.opponentCar->GetComponent<CarAudio>());
      EXPECT_EQ(r.opponentTransform.get(), &r.opponentCar->transform());
    }
    // Each pass needs a fresh scene and session, so the fixture is taken down and built again
    // inside the loop. The last SetUp leaves it ready for the TearDown that gtest itself runs.
    TearDown();
    SetUp();
  }
}

TEST_F(RaceGhostTest, GhostAlphaFadesInWithDistanceWithinItsBand) {
  DuelSession::Instance().playerTailReplay = RunOf(15);
  LoadFlat("Server");
  Frame();
  Race& r = race();
  ASSERT_TRUE(r.ghostCar);
  EXPECT_FALSE(r.opponentCar) << "no opponent runs in the session";
  // With no opponent in the scene the ghost takes over this reference. When both exist it points
  // at the opponent, as the test above checks.
  EXPECT_EQ(r.opponentTransform.get(), &r.ghostCar->transform());
  const GameplaySettings& s = *r.settings;
  struct Case {
    bool started;
    float distance;
    float alpha;
  };
  // Inside the band alpha is the distance divided by ghostMaxDistance, not measured from the
  // minimum. With a band from 2 to 10, the middle is 6 and gives 6 / 10 = 0.6. Closer than the
  // minimum the ghost is hidden, and so it is beyond ghostMaxDistanceToShow.
  const float inBand = (s.ghostMinDistance + s.ghostMaxDistance) / 2;
  for (const Case& c : {Case{false, inBand, 0.0f}, Case{true, s.ghostMinDistance - 1, 0.0f},
                        Case{true, inBand, inBand / s.ghostMaxDistance},
                        Case{true, s.ghostMaxDistanceToShow - 1, 1.0f},
                        Case{true, s.ghostMaxDistanceToShow + 1, 0.0f}}) {
    timer().raceStarted = c.started;
    r.car->transform().SetPosition({0, 0, 50});
    r.ghostCar->transform().SetPosition({0, 0, 50 + c.distance});
    EXPECT_NEAR(r.GetGhostTargetAlpha(), c.alpha, 1e-4f) << c.started << " " << c.distance;
  }
}

// Brings a Server race to the point where both sides have finished but no end handler has run, so
// each test decides which ending event comes first.
class RaceEndTest : public RaceSceneFixture {
 protected:
  void SetUpRace() {
    FillOpponentRuns();
    LoadFlat("Server");
    Frame();
    resets = 0;
    // Subscribing after the set-up frame keeps the set-up's own reset out of the count. The handle
    // is a member so that it outlives this method.
    resets_ = race().OnReset.Subscribe([this] { ++resets; });
    // Both sides done, as after a race.
    timer().raceStarted = true;
    // Only the flags change and no event is raised, so nothing is scheduled until a test calls a
    // handler.
    timer().inProgress = false;
    timer().opponentInProgress = false;
  }
  int resets = 0;
  engine::Subscription resets_;
};

TEST_F(RaceEndTest, EndingEventsInAnyOrderScheduleTheLingerOnce) {
  // next_permutation returns false after the last ordering, so starting from the sorted one covers
  // all 3! = 6 orders.
  std::array<int, 3> order{0, 1, 2};
  do {
    SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
    SetUpRace();
    Race& r = race();
    for (int e : order) {
      if (e == 0) r.HandleRaceEnd();
      if (e == 1) r.HandleOpponentRaceEnd();
      if (e == 2) r.HandleStoppageTimeEnd();
      // Both sides are already done, so whichever handler comes first starts the linger, and the
      // later two must leave it pending without starting another.
      EXPECT_TRUE(r.lingerPending);
    }
    Run(r.settings->raceLingerTime + 0.5f);
    // Exactly one reset shows that the three events shared a single linger. A second one would
    // flip the roles again.
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(r.lingerPending);
    EXPECT_FALSE(DuelSession::Instance().playerLeads) << "race 2 takes the other role";
    TearDown();
    SetUp();
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(RaceEndTest, NothingIsScheduledLocallyOrWhileEitherSideStillRaces) {
  SetUpRace();
  Race& r = race();
  // One side is put back into the race at a time, so each handler is called while the other side
  // still has to finish.
  timer().opponentInProgress = true;
  r.HandleRaceEnd();
  EXPECT_FALSE(r.lingerPending) << "the opponent still runs";
  timer().opponentInProgress = false;
  timer().inProgress = true;
  r.HandleOpponentRaceEnd();
  EXPECT_FALSE(r.lingerPending) << "the player still runs";
  r.gameMode = "Local";
  r.HandleStoppageTimeEnd();
  r.HandleRaceEnd();
  EXPECT_FALSE(r.lingerPending);
}

TEST_F(RaceEndTest, TheSecondRaceFinishesTheDuelAndStaysIdle) {
  SetUpRace();
  DuelSession& duel = DuelSession::Instance();
  duel.playerLeads = !duel.playerLeadsFirst;  // race 2
  // The player needs a run in each role, as the duel is decided after both races.
  duel.playerLeadReplay = RunOf(12);
  duel.playerTailReplay = RunOf(13);
  race().HandleRaceEnd();
  Run(race().settings->raceLingerTime + 0.5f);
  ASSERT_TRUE(duel.duelResult);
  EXPECT_EQ(duel.tourState, TourSelectionState::Completed);
  // After race 2 the linger leads to the result and not to another reset.
  EXPECT_EQ(resets, 0);
}

TEST_F(RaceEndTest, AnOpponentOutOfTimeGetsThePlayersTimePlusTheStoppageTime) {
  SetUpRace();
  auto saved = std::make_shared<Replay>(StraightRun(-3, 10, 230, 9.5f, true));
  // The handler takes the player's time from the recorder's saved run. With a stoppage time of 5
  // the opponent would be given 9.5 + 5 = 14.5 seconds.
  ReplayRecorder::Latest()->savedReplay = saved;
  race().HandleStoppageTimeEnd();
  EXPECT_FLOAT_EQ(DuelSession::Instance().GetCurrentOpponentLapTime(), 9.5f + race().settings->stoppageTime);
  EXPECT_FALSE(race().opponentCar->replay) << "the opponent car coasts";
  EXPECT_TRUE(race().lingerPending);
}

TEST_F(RaceEndTest, OutroSettlesTheCarsOnTheirWheelsBeforeStoppingThem) {
  SetUpRace();
  DuelResult result;
  // The opponent won, so the player's car belongs on the loser's marker and the opponent's on the
  // winner's.
  result.outcome = DuelOutcome::OpponentWon;
  DuelSession::Instance().duelResult = result;
  Race& r = race();
  r.MoveToOutroPosition();
  // Only horizontal coordinates are compared, as the cars still have to settle on their wheels.
  EXPECT_NEAR(r.car->transform().position().z, OutroPositionLooser::Current()->Position().z, 0.01f);
  EXPECT_NEAR(r.opponentCar->transform().position().x, OutroPositionWinner::Current()->Position().x, 0.01f);
  CarMovement* cars[2] = {r.car.get(), r.opponentCar.get()};
  bool stoppedEarly = false;
  ASSERT_TRUE(RunUntil([&] {
    for (CarMovement* c : cars) {
      // The condition runs again and again during the wait and doubles as a watch: a car switched
      // off with fewer than four wheels on the ground sets the flag for good, even if it looks
      // right at the end.
      if (!c->enabled() && c->groundedWheels < 4) stoppedEarly = true;
    }
    return !cars[0]->enabled() && !cars[1]->enabled();
  }, 5));
  EXPECT_FALSE(stoppedEarly);
  EXPECT_EQ(cars[0]->groundedWheels, 4);
  EXPECT_TRUE(cars[0]->body->isKinematic());
}

TEST_F(RaceEndTest, AnOutroWithoutMarkersOrResultMovesNothing) {
  SetUpRace();
  Race& r = race();
  const engine::Vector3 before = r.car->transform().position();
  engine::LogCapture log;
  r.MoveToOutroPosition();  // no result yet
  EXPECT_TRUE(log.Contains("Outro positions not set for this track"));
  // Now the other half is missing: there is a result, but one marker is gone.
  DuelSession::Instance().duelResult = DuelResult{};
  engine::DestroyImmediate(OutroPositionWinner::Current()->gameObject());
  // Without clearing, the message of the first call would satisfy the second check.
  log.Clear();
  r.MoveToOutroPosition();
  EXPECT_TRUE(log.Contains("Outro positions not set for this track"));
  EXPECT_EQ(r.car->transform().position(), before);
}

}  // namespace
}  // namespace kolvex::testing_race

namespace kolvex::testing_race {
namespace {

class RaceMissingTest : public RaceSceneFixture {};

TEST_F(RaceMissingTest, ATrackWithoutThePlayersStartMarkerRacesWithoutThatCar) {
  FillOpponentRuns();
  LoadFlat("Server");
  // The marker goes at once and before the first frame, so the set-up already finds it missing.
  engine::DestroyImmediate(StartPosition1::Current()->gameObject());
  engine::LogCapture log;
  // A whole second of frames, not just the set-up, shows that the controller keeps running without
  // the player's car.
  Run(1.0f);
  Race& r = race();
  EXPECT_TRUE(r.isSetUp);
  EXPECT_TRUE(log.Contains("StartPosition1 not set for this track"));
  EXPECT_FALSE(r.car);
  EXPECT_FALSE(r.tiltCar);
  EXPECT_TRUE(r.opponentCar) << "the opponent's marker is there";
  // Race 2: the player chases from the Tail marker, the opponent would lead from the missing one.
  r.Reset();
  EXPECT_TRUE(r.car);
  EXPECT_FALSE(r.opponentCar);
  // The log still holds the first message, so the longer text naming the opponent's car tells the
  // two apart.
  EXPECT_TRUE(log.Contains("StartPosition1 not set for this track: racing without the opponent's car"));
}

TEST_F(RaceMissingTest, ATrackWithoutTheOpponentsMarkerRacesWithoutTheOpponent) {
  FillOpponentRuns();
  LoadFlat("Server");
  engine::DestroyImmediate(StartPosition2::Current()->gameObject());
  engine::LogCapture log;
  Run(1.0f);
  EXPECT_TRUE(log.Contains("StartPosition2 not set for this track"));
  EXPECT_TRUE(race().car);
  EXPECT_FALSE(race().opponentCar);
  // The run is dropped along with the car. If the timer kept it, the race would have an opponent
  // to wait for that nobody sees.
  EXPECT_FALSE(race().opponentReplay);
  EXPECT_FALSE(timer().replay());
}

TEST_F(RaceMissingTest, ATrackWithoutPreviewMarkersRacesWithoutTwins) {
  FillOpponentRuns();
  LoadFlat("Server");
  engine::DestroyImmediate(OffroadCarStartPosition1::Current()->gameObject());
  engine::DestroyImmediate(OffroadCarStartPosition2::Current()->gameObject());
  engine::LogCapture log;
  Frame();
  EXPECT_TRUE(log.Contains("OffroadCarStartPosition1 not set for this track"));
  EXPECT_TRUE(race().car);
  EXPECT_TRUE(race().opponentCar);
  EXPECT_FALSE(race().tiltCar);
  EXPECT_FALSE(race().opponentTiltCar);
  // A simulation without a twin is not registered, while the real cars are made as usual.
  EXPECT_FALSE(race().tiltSimulation->registered);
}

TEST_F(RaceMissingTest, AnOpponentRunThatCannotDriveACarTakesTheNoOpponentPath) {
  struct Case {
    const char* what;
    std::function<void()> fill;
  };
  // In race 1 the opponent chases on its Tail run. The first case supplies just that run and still
  // gets no opponent, because both races need one. The other two start from good runs and spoil
  // only the Tail.
  const std::vector<Case> cases = {
      {"one run missing",
       [] { DuelSession::Instance().SetOpponentTailReplayDto(ToDto(StraightRun(3, 10, 230, 12, true), false)); }},
      {"unreadable",
       [] {
         FillOpponentRuns();
         auto broken = std::make_shared<ReplayDto>(*DuelSession::Instance().opponentTailReplayDto());
         // Cutting the body to its first 30 bytes leaves data that cannot be decoded.
         broken->set_data(broken->data().substr(0, 30));
         DuelSession::Instance().SetOpponentTailReplayDto(broken);
       }},
      {"unplayable",
       [] {
         FillOpponentRuns();
         Replay one = StraightRun(3, 10, 230, 12, true);
         // This run can be decoded, but its single point gives no path to drive along.
         one.points.resize(1);
         DuelSession::Instance().SetOpponentTailReplayDto(ToDto(one, false));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.fill();
    LoadFlat("Server");
    Frame();
    Race& r = race();
    EXPECT_TRUE(r.car);
    EXPECT_FALSE(r.opponentCar);
    EXPECT_FALSE(r.opponentReplay);
    EXPECT_FALSE(timer().replay());
    // The opponent's preview and effects objects are switched off too, so nothing of a missing
    // opponent stays active.
    EXPECT_FALSE(r.opponentTiltSimulation->gameObject().activeSelf());
    EXPECT_FALSE(r.opponentCarVisualEffects->gameObject().activeSelf());
    TearDown();
    SetUp();
  }
}

TEST_F(RaceMissingTest, WithoutAnOpponentRunThePlayersFinishEndsTheRace) {
  LoadFlat("Server");
  Frame();
  Race& r = race();
  ASSERT_FALSE(r.opponentReplay);
  ASSERT_TRUE(RunUntil([&] { return timer().raceStarted; }, 10));
  timer().inProgress = false;
  // The flag is cleared before the event because the handler checks who is still racing. Raising
  // the timer's event, instead of calling the handler, also shows that the controller listens to
  // it.
  timer().OnRaceEnd.Raise();
  EXPECT_TRUE(r.lingerPending) << "no opponent to wait for";
}

TEST_F(RaceMissingTest, ADamagedLocalRunIsRacedWithout) {
  LoadFlat("Local");
  Replay run = StraightRun(-3, 10, 230, 12, true);
  // Track and file name are valid, so the set-up does find the file and fails only on its content.
  run.trackName = race().ActiveTrackKey();
  run.timestamp = 1;
  {
    std::ofstream out(std::filesystem::path(data_.path()) / run.GetFileName(), std::ios::binary);
    out << "broken";
  }
  engine::LogCapture log;
  Frame();
  EXPECT_TRUE(race().car);
  EXPECT_FALSE(race().opponentCar);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "The stored run cannot be read"));
}

TEST_F(RaceMissingTest, WatchingAReplayNeverFlipsTheRole) {
  DuelSession& duel = DuelSession::Instance();
  duel.watchingReplay = true;
  // The player leads in this session, so the lead run is the one being watched, and it drives the
  // player's car in place of input.
  duel.playerLeadReplay = std::make_shared<Replay>(StraightRun(-3, 10, 230, 12, true));
  FillOpponentRuns();
  LoadFlat("Server");
  Frame();
  ASSERT_TRUE(race().car);
  EXPECT_TRUE(race().car->replay) << "the watched run drives the player's car";
  race().Reset();
  race().Reset();
  EXPECT_TRUE(duel.playerLeads);
  // While watching, the opponent is fully visible even before the start, where a leading player
  // would otherwise see opponentInvisibleAlpha.
  EXPECT_EQ(race().GetOpponentTargetAlpha(), 1.0f);
}

}  // namespace
}  // namespace kolvex::testing_race
