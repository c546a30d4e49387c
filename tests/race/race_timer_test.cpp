// The race clock: the countdown steps and the start, the player's checkpoints, laps and finish,
// the opponent's splits from its recorded run and the stoppage time.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "race/checkpoint.h"
#include "race/duel_session.h"
#include "race/race_timer.h"

namespace kolvex {
namespace {

class RaceTimerTest : public ::testing::Test {
 protected:
  RaceTimerTest() {
    timer = &engine::GameObject::Create("Timer").AddComponent<RaceTimer>();
    auto settings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
    settings->stoppageTime = 1.0f;
    timer->settings = settings;
  }
  // Checkpoints that the test completes by raising their event, as their sensors would.
  std::vector<Checkpoint*> Checkpoints(int count) {
    std::vector<Checkpoint*> out;
    for (int i = count - 1; i >= 0; --i) {  // registered out of order on purpose
      auto& c = engine::GameObject::Create("Checkpoint" + std::to_string(i)).AddComponent<Checkpoint>();
      c.index = i;
      out.insert(out.begin(), &c);
    }
    app.Frame(kDt);  // they register in their first frame
    return out;
  }
  void Complete(Checkpoint& c) {
    c.OnComplete.Raise(c.index);
    c.completed = true;
  }
  static constexpr float kDt = 0.02f;
  engine::Application app;
  RaceTimer* timer = nullptr;
};

// The clock is negative while the countdown runs, whatever the frame length: the countdown is
// counted down by frame times and the clock is level time minus the start time, and the two
// sums round apart, which let the clock show a hair above 0 a frame before the start. The
// recorder's sample at the start signal carries that clock, and a run whose times go down is
// refused by playback.
TEST(RaceTimerClockTest, TheClockNeverRisesAboveZeroBeforeTheStart) {
  int roundedAbove = 0;
  for (const float frame : {1.0f / 30.0f, 1.0f / 60.0f, 0.02f, 1.0f / 24.0f}) {
    for (const float countdown : {3.0f, 4.25f, 5.5f, 6.7f, 7.05f, 8.1f}) {
      for (const float lead : {0.0f, 0.013f, 0.31f}) {
        engine::Application app;
        RaceTimer& timer = engine::GameObject::Create("Timer").AddComponent<RaceTimer>();
        timer.settings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
        app.Frame(lead > 0 ? lead : frame);
        timer.Reset(countdown);
        float seenAtStart = -1;
        auto start = timer.OnRaceStart.Subscribe([&] { seenAtStart = timer.currentTime; });
        float last = -countdown;
        while (!timer.raceStarted) {
          app.Frame(frame);
          const float raw = engine::Time::timeSinceLevelLoad() - timer.startTime;
          if (!timer.raceStarted && raw > 0) ++roundedAbove;
          if (!timer.raceStarted) {
            EXPECT_LE(timer.currentTime, 0.0f) << frame << " " << countdown << " " << lead;
          }
          EXPECT_GE(timer.currentTime, last);
          last = timer.currentTime;
        }
        EXPECT_LE(seenAtStart, 0.0f) << frame << " " << countdown << " " << lead;
        EXPECT_EQ(timer.currentTime, 0.0f);
      }
    }
  }
  // The table holds cases where the sums do round apart.
  EXPECT_GT(roundedAbove, 0);
}

TEST_F(RaceTimerTest, TheCountdownStepsOncePerWholeSecondAndStartsTheRaceAtZero) {
  std::vector<int> steps;
  float timeSeenAtStart = 1;
  auto a = timer->OnCountdownStep.Subscribe([&](int n) { steps.push_back(n); });
  auto b = timer->OnRaceStart.Subscribe([&] {
    timeSeenAtStart = timer->currentTime;
    steps.push_back(100);
  });
  timer->Reset(5.5f);
  EXPECT_EQ(timer->currentTime, -5.5f);
  app.RunUntil([&] { return timer->raceStarted; }, 1000, kDt);
  EXPECT_EQ(steps, (std::vector<int>{5, 4, 3, 2, 1, 0, 100}));
  EXPECT_TRUE(timer->inProgress);
  EXPECT_FALSE(timer->RaceEnded());
  // Handlers of the start still read the clock of the frame before (counted down in steps of
  // the frame time, so it may already have reached 0).
  EXPECT_LE(timeSeenAtStart, 0.0f);
  EXPECT_GE(timeSeenAtStart, -kDt - 1e-4f);
  EXPECT_NEAR(timer->currentTime, 0.0f, kDt);
  app.RunFrames(50, kDt);
  EXPECT_NEAR(timer->currentTime, 1.0f, kDt + 1e-3f);
}

TEST_F(RaceTimerTest, CheckpointsAreDoneInOrderAndTheFinishCountsOnlyAfterAllOfThem) {
  std::vector<Checkpoint*> cps = Checkpoints(3);
  std::vector<int> completed;
  int ended = 0;
  auto a = timer->OnCheckpointComplete.Subscribe([&](int i) { completed.push_back(i); });
  auto b = timer->OnRaceEnd.Subscribe([&] { ++ended; });
  timer->Reset(0.1f);
  app.RunUntil([&] { return timer->raceStarted; }, 100, kDt);
  EXPECT_TRUE(cps[0]->shouldSense);
  EXPECT_FALSE(cps[1]->shouldSense);
  EXPECT_EQ(timer->firstUncompletedCheckpoint.get(), cps[0]);

  // A crossing before the checkpoints is neither counted nor remembered.
  timer->finishCrossed = true;
  app.Frame(kDt);
  EXPECT_EQ(ended, 0);
  EXPECT_FALSE(timer->finishCrossed);

  for (Checkpoint* c : cps) {
    Complete(*c);
    app.Frame(kDt);
  }
  EXPECT_EQ(completed, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(timer->lastCompletedCheckpoint.get(), cps[2]);
  EXPECT_EQ(timer->firstUncompletedCheckpoint.get(), nullptr);
  ASSERT_TRUE(timer->checkpointTimes.has_value());
  EXPECT_LT((*timer->checkpointTimes)[0], (*timer->checkpointTimes)[2]);
  EXPECT_TRUE(timer->finishReady);
  EXPECT_THROW(timer->EndTime(), std::logic_error);

  timer->finishCrossed = true;
  app.Frame(kDt);
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(timer->RaceEnded());
  EXPECT_FLOAT_EQ(timer->EndTime(), timer->endTime);
}

TEST_F(RaceTimerTest, EveryLapButTheLastEndsAtTheFinishLine) {
  std::vector<Checkpoint*> cps = Checkpoints(2);
  timer->lapCount = 3;
  std::vector<int> lines;
  std::vector<int> completed;
  int ended = 0;
  auto a = timer->OnPlayerFinishLine.Subscribe([&](int lap) { lines.push_back(lap); });
  auto b = timer->OnCheckpointComplete.Subscribe([&](int i) { completed.push_back(i); });
  auto c = timer->OnRaceEnd.Subscribe([&] { ++ended; });
  timer->Reset(0.1f);
  app.RunUntil([&] { return timer->raceStarted; }, 100, kDt);
  for (int lap = 0; lap < 3; ++lap) {
    for (Checkpoint* cp : cps) {
      Complete(*cp);
      app.Frame(kDt);
    }
    timer->finishCrossed = true;
    app.Frame(kDt);
  }
  EXPECT_EQ(lines, (std::vector<int>{0, 1}));
  EXPECT_EQ(completed, (std::vector<int>{0, 1, 2, 3, 4, 5}));  // index + lap × count
  EXPECT_EQ(ended, 1);
}

TEST_F(RaceTimerTest, TheOpponentsSplitsComeFromItsRunAndTheStoppageEndsItsRace) {
  auto run = std::make_shared<Replay>();
  run->checkpointTimes = std::vector<float>{0.05f, 0.06f, 0.5f};
  run->time = 0.8f;
  run->finished = true;
  timer->SetReplay(run);
  std::vector<int> splits;
  int opponentEnded = 0, stoppage = 0;
  auto a = timer->OnOpponentCheckpointComplete.Subscribe([&](int i) { splits.push_back(i); });
  auto b = timer->OnOpponentRaceEnd.Subscribe([&] { ++opponentEnded; });
  auto c = timer->OnStoppageTimeEnd.Subscribe([&] { ++stoppage; });
  timer->Reset(0.1f);
  app.RunUntil([&] { return timer->raceStarted; }, 100, kDt);
  // One long frame covers two split times: only the higher one is announced.
  app.Frame(0.1f);
  app.RunFrames(60, kDt);
  EXPECT_EQ(splits, (std::vector<int>{1, 2}));
  EXPECT_EQ(opponentEnded, 1);
  EXPECT_FALSE(timer->opponentInProgress);
  EXPECT_TRUE(timer->inProgress);
  // The player still runs: the stoppage time after the opponent's finish closes it once.
  app.RunFrames(100, kDt);
  EXPECT_EQ(stoppage, 1);
  EXPECT_TRUE(timer->inProgress);  // the race controller closes the player's side
  EXPECT_NEAR(timer->StoppageTime(), timer->currentTime - timer->firstFinishTime, 1e-6f);
}

TEST_F(RaceTimerTest, ThePlayersCheckpointTimesFollowTheTrackWhateverTheOpponentsRunHolds) {
  std::vector<Checkpoint*> cps = Checkpoints(3);
  timer->lapCount = 2;
  // A run recorded with fewer splits than this track has.
  auto run = std::make_shared<Replay>();
  run->checkpointTimes = std::vector<float>{0.5f};
  run->time = 100;
  run->finished = true;
  timer->SetReplay(run);
  EXPECT_EQ(timer->CheckpointCount(), 1);
  std::vector<int> completed;
  auto a = timer->OnCheckpointComplete.Subscribe([&](int i) { completed.push_back(i); });
  timer->Reset(0.1f);
  app.RunUntil([&] { return timer->raceStarted; }, 100, kDt);
  app.RunFrames(2, kDt);
  for (int lap = 0; lap < 2; ++lap) {
    for (Checkpoint* c : cps) {
      Complete(*c);
      app.Frame(kDt);
    }
    timer->finishCrossed = true;
    app.Frame(kDt);
  }
  EXPECT_EQ(completed, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  ASSERT_TRUE(timer->checkpointTimes.has_value());
  ASSERT_EQ(timer->checkpointTimes->size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_GT((*timer->checkpointTimes)[i], 0.0f) << i;
    if (i > 0) {
      EXPECT_GT((*timer->checkpointTimes)[i], (*timer->checkpointTimes)[i - 1]) << i;
    }
  }
}

TEST_F(RaceTimerTest, SplitsTheOpponentsRunNeverReachedAreNeverPassed) {
  auto run = std::make_shared<Replay>();
  // The run gave up after its first checkpoint: the others hold no time.
  run->checkpointTimes = std::vector<float>{0.1f, 0.0f, -1.0f};
  run->finishLineTimes = std::vector<float>{0.0f};
  run->time = 0.6f;
  run->finished = false;
  timer->SetReplay(run);
  std::vector<int> splits, lines;
  auto a = timer->OnOpponentCheckpointComplete.Subscribe([&](int i) { splits.push_back(i); });
  auto b = timer->OnOpponentFinishLine.Subscribe([&](int i) { lines.push_back(i); });
  timer->Reset(0.1f);
  app.RunUntil([&] { return timer->raceStarted; }, 100, kDt);
  app.RunFrames(50, kDt);
  EXPECT_EQ(splits, (std::vector<int>{0}));
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(timer->opponentInProgress) << "an unfinished run never ends by itself";
}

TEST_F(RaceTimerTest, AResetLeavesOnlyTheFirstCheckpointSensingAtTheStart) {
  std::vector<Checkpoint*> cps = Checkpoints(3);
  timer->Reset(0.1f);
  app.RunUntil([&] { return timer->raceStarted; }, 100, kDt);
  Complete(*cps[0]);
  app.Frame(kDt);
  ASSERT_TRUE(cps[1]->shouldSense);
  // The race is set up again before the player got further.
  for (Checkpoint* c : cps) c->completed = false;
  timer->Reset(0.1f);
  for (Checkpoint* c : cps) EXPECT_FALSE(c->shouldSense);
  app.RunUntil([&] { return timer->raceStarted; }, 100, kDt);
  EXPECT_TRUE(cps[0]->shouldSense);
  EXPECT_FALSE(cps[1]->shouldSense);
  EXPECT_FALSE(cps[2]->shouldSense);
}

TEST_F(RaceTimerTest, AWatchedRecordingEndsThePlayersRaceAtItsTime) {
  DuelSession& session = DuelSession::Instance();
  const bool watching = session.watchingReplay;
  const bool leads = session.playerLeads;
  const auto leadReplay = session.playerLeadReplay;
  auto watched = std::make_shared<Replay>();
  watched->time = 0.3f;
  session.watchingReplay = true;
  session.playerLeads = true;
  session.playerLeadReplay = watched;
  int ended = 0;
  auto a = timer->OnRaceEnd.Subscribe([&] { ++ended; });
  timer->Reset(0.1f);
  app.RunUntil([&] { return timer->raceStarted; }, 100, kDt);
  app.RunUntil([&] { return ended > 0; }, 100, kDt);
  session.watchingReplay = watching;
  session.playerLeads = leads;
  session.playerLeadReplay = leadReplay;
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(timer->inProgress);
  EXPECT_GE(timer->endTime, 0.3f);
  EXPECT_LT(timer->endTime, 0.3f + kDt + 1e-4f);
}

}  // namespace
}  // namespace kolvex
