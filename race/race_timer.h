#pragma once
// The race clock (registered as RaceTimer::Latest()): the countdown before the start signal, the
// clock after it, the player's checkpoints, laps and finish, the opponent's progress read from
// the split times of its recorded run, and the stoppage time after the first finish. Every step
// is announced as an event.

#include <memory>
#include <optional>
#include <vector>

#include "core/component_singleton.h"
#include "core/execution_order.h"
#include "core/gameplay_settings.h"
#include "engine/event.h"
#include "race/replay.h"

namespace kolvex {

class Checkpoint;
class Finish;

class RaceTimer : public LightComponentSingleton<RaceTimer> {
 public:
  float currentTime = 0;  // negative during the countdown, 0 at the start signal
  float countdown = 0;
  bool inProgress = false;
  bool opponentInProgress = false;
  bool raceStarted = false;
  engine::Ref<Finish> finish;
  std::vector<engine::Ref<Checkpoint>> checkpoints;
  // The player's clock time at each checkpoint, index = checkpoint position + lap × checkpoint
  // count: checkpoints × lapCount entries, whatever the opponent's run holds.
  std::optional<std::vector<float>> checkpointTimes;
  engine::Ref<Checkpoint> lastCompletedCheckpoint;
  engine::Ref<Checkpoint> firstUncompletedCheckpoint;
  int lastOpponentCompletedCheckpointIndex = -1;
  int lastOpponentCompletedFinishLineIndex = -1;
  std::shared_ptr<const GameplaySettings> settings;
  int lapCount = 1;
  int currentLap = 0;
  float endTime = 0;
  float startTime = 0;
  float previousCountdown = 0;
  float lastFrameTime = 0;
  float firstFinishTime = 0;
  bool finishReady = false;
  bool finishCrossed = false;

  engine::Event<int> OnCountdownStep;
  engine::Event<> OnRaceStart;
  engine::Event<int> OnCheckpointComplete;
  engine::Event<int> OnPlayerFinishLine;
  engine::Event<> OnRaceEnd;
  engine::Event<int> OnOpponentCheckpointComplete;
  engine::Event<int> OnOpponentFinishLine;
  engine::Event<> OnOpponentRaceEnd;
  engine::Event<> OnStoppageTimeEnd;

  // The opponent's run whose split times drive the opponent's progress.
  const std::shared_ptr<const Replay>& replay() const { return replay_; }
  void SetReplay(std::shared_ptr<const Replay> replay) { replay_ = std::move(replay); }

  // Prepares a race whose start signal comes `countdownSeconds` from now.
  void Reset(float countdownSeconds);
  // Ends both sides at once, without events.
  void Stop();
  void AddCheckpoint(Checkpoint& checkpoint);
  void CompleteAllCheckpoints();
  int CheckpointCount() const;
  // The player's race time; throws std::logic_error "Race not done yet" before it finished.
  float EndTime() const;
  float StoppageTime() const;
  bool RaceEnded() const { return raceStarted && !inProgress; }
  bool OpponentInProgress() const;
  // The opponent is racing and can still arrive: in progress with a run on the clock. Without a
  // run (none could be played) it never finishes by itself, so nobody waits for it.
  bool OpponentStillComing() const { return opponentInProgress && replay_ != nullptr; }
  static float RoundTime(float t) { return t; }

  // The clock advances before the cars read it.
  int executionOrder() const override { return execution_order::kRaceTimer; }
  // Listens for the track's lap count (TrackConfiguration, core/track.h).
  void OnSingletonAwake() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  void OnCheckpointCompleted(int index);
  void SortCheckpoints();
  void UpdatePlayer();
  void FinishPlayer();
  void UpdateOpponent();
  void UpdateStoppage();

  std::shared_ptr<const Replay> replay_;
  engine::SubscriptionSet checkpointSubscriptions_;
  engine::Subscription lapCountSubscription_;
};

}  // namespace kolvex
