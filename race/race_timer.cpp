/*
 * Runs the race clock in two phases: it counts down to the start signal, then measures the time
 * since it. Update moves the player on first, then the opponent, then the stoppage time, so a
 * later step sees a finish made in the same frame. FixedUpdate scans the finish line and leaves
 * the result in finishCrossed for the next Update to use up. The opponent's progress is found by
 * comparing its recorded times with the stretch between the previous and the current clock value,
 * which is why lastFrameTime is stored last.
 */
#include "race/race_timer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/track.h"
#include "engine/log.h"
#include "engine/time.h"
#include "race/checkpoint.h"
#include "race/duel_session.h"
#include "race/finish.h"

namespace kolvex {

namespace {
// Rounding up makes a countdown of 2.3 count as step 3, so a step changes when a whole second has
// been used up.
int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
}  // namespace

void RaceTimer::OnSingletonAwake() {
  // The track's configuration writes its lap count into the live timer only.
  lapCountSubscription_ = TrackConfiguration::OnLapCountConfigured.Subscribe([this](int laps) {
    if (Latest() == this) lapCount = laps;
  });
}

void RaceTimer::Reset(float countdownSeconds) {
  engine::Log::Info("Timer reset");
  countdown = countdownSeconds;
  inProgress = opponentInProgress = raceStarted = false;
  // With a countdown of 3 the clock starts at -3 and startTime lies 3 seconds ahead, so now -
  // startTime climbs towards 0.
  currentTime = -countdownSeconds;
  startTime = engine::Time::timeSinceLevelLoad() + countdownSeconds;
  checkpointTimes.reset();
  lastCompletedCheckpoint.reset();
  // Sorting also drops dead references, so the loop and the front() below can use the entries
  // unchecked.
  SortCheckpoints();
  // Only the next checkpoint senses; a race left unfinished must not leave another one sensing.
  for (const auto& c : checkpoints) c->shouldSense = false;
  firstUncompletedCheckpoint = checkpoints.empty() ? engine::Ref<Checkpoint>() : checkpoints.front();
  lastOpponentCompletedCheckpointIndex = -1;
  lastOpponentCompletedFinishLineIndex = -1;
  currentLap = 0;
  finishCrossed = finishReady = false;
}

void RaceTimer::Stop() {
  // raceStarted keeps its value: stopping a started race makes RaceEnded() true, stopping a
  // countdown does not.
  countdown = 0;
  inProgress = opponentInProgress = false;
}

void RaceTimer::AddCheckpoint(Checkpoint& checkpoint) {
  checkpoints.emplace_back(checkpoint);
  checkpointSubscriptions_ += checkpoint.OnComplete.Subscribe([this](int i) { OnCheckpointCompleted(i); });
}

void RaceTimer::CompleteAllCheckpoints() {
  for (const auto& c : checkpoints) {
    if (c) c->completed = true;
  }
}

int RaceTimer::CheckpointCount() const {
  // With a recorded run that has splits, their number is the count; otherwise 4 checkpoints over 3
  // laps give 12.
  if (replay_ && replay_->checkpointTimes) return static_cast<int>(replay_->checkpointTimes->size());
  return static_cast<int>(checkpoints.size()) * lapCount;
}

float RaceTimer::EndTime() const {
  if (!inProgress && raceStarted && currentTime > 0) return endTime;
  throw std::logic_error("Race not done yet");
}

float RaceTimer::StoppageTime() const {
  // Equal flags mean that both sides are racing or both are done, so nobody is being waited for.
  if (inProgress == opponentInProgress) return 0;
  return currentTime - firstFinishTime;
}

// Judged from the recording alone, not from the opponentInProgress field: a run that never
// finished counts as in progress at any clock time.
bool RaceTimer::OpponentInProgress() const {
  if (!replay_) return false;
  return currentTime < replay_->time || !replay_->finished;
}

void RaceTimer::SortCheckpoints() {
  // Dead references go first, because the comparison is handed the raw pointers. The stable sort
  // then keeps checkpoints that compare equal in the order they were added.
  std::erase_if(checkpoints, [](const engine::Ref<Checkpoint>& c) { return !c; });
  std::stable_sort(checkpoints.begin(), checkpoints.end(),
                   [](const engine::Ref<Checkpoint>& a, const engine::Ref<Checkpoint>& b) {
                     return CheckpointBefore(a.get(), b.get());
                   });
}

void RaceTimer::Update() {
  const float now = engine::Time::timeSinceLevelLoad();
  if (countdown > 0) {
    countdown -= engine::Time::deltaTime();
    const int n = CeilToInt(countdown);
    // Raised when the rounded-up value drops: going from 2.01 to 1.99 changes the step from 3 to 2
    // and announces 2. The step to 0 comes in the same frame as the start signal, just before
    // OnRaceStart.
    if (n < CeilToInt(previousCountdown)) OnCountdownStep.Raise(n);
    if (countdown <= 0) {
      // Moves the start to this very frame, so the clock reads exactly 0 at the signal whatever
      // the frame times added up to.
      startTime = now;
      inProgress = opponentInProgress = raceStarted = true;
      // Checkpoints may have been added since Reset, so they are sorted again before the first one
      // starts sensing.
      SortCheckpoints();
      if (!checkpoints.empty()) checkpoints.front()->shouldSense = true;
      OnRaceStart.Raise();
    }
    previousCountdown = countdown;
    // The countdown is counted down by frame times while the clock is level time minus the
    // start time; the two sums round apart, so before the start signal the clock is held at or
    // below 0 (a run recorded with a clock a hair above 0 before the start goes down in time).
    currentTime = raceStarted ? now - startTime : std::min(now - startTime, 0.0f);
  } else {
    currentTime = now - startTime;
    if (inProgress) UpdatePlayer();
    if (opponentInProgress && replay_) UpdateOpponent();
    UpdateStoppage();
  }
  lastFrameTime = currentTime;
}

void RaceTimer::UpdatePlayer() {
  // Also true for a track without checkpoints, where every crossing of the line counts.
  finishReady = std::all_of(checkpoints.begin(), checkpoints.end(),
                            [](const engine::Ref<Checkpoint>& c) { return !c || c->completed; });
  // The crossing is used up here whether it counts or not, so one made before all checkpoints are
  // complete is not saved for later.
  const bool crossed = finishCrossed;
  finishCrossed = false;
  if (crossed && finishReady) {
    // Laps count from 0. With a lapCount of 3, the first two crossings announce laps 0 and 1, and
    // the third ends the race through OnRaceEnd without a finish-line event.
    if (lapCount >= 2 && currentLap < lapCount - 1) OnPlayerFinishLine.Raise(currentLap);
    if (currentLap >= lapCount - 1) {
      FinishPlayer();
      return;
    }
    for (const auto& c : checkpoints) {
      if (c) c->completed = false;
    }
    currentLap += 1;
  }
  // A watched recording ends the player's race at its own time.
  const DuelSession& session = DuelSession::Instance();
  if (session.watchingReplay) {
    const std::shared_ptr<const Replay> watched = session.GetCurrentPlayerReplay();
    if (watched && currentTime >= watched->time) FinishPlayer();
  }
}

void RaceTimer::FinishPlayer() {
  inProgress = false;
  endTime = currentTime;
  // Only when the player arrives first; otherwise the opponent's arrival has already set the time
  // that the stoppage is measured from.
  if (opponentInProgress) firstFinishTime = currentTime;
  OnRaceEnd.Raise();
}

void RaceTimer::UpdateOpponent() {
  const Replay& run = *replay_;
  // The highest split inside this frame's window, announced once.
  auto highestIn = [&](const std::optional<std::vector<float>>& times) {
    int found = -1;
    if (!times) return found;
    // The window includes its start and excludes its end, so a split that falls exactly on a
    // frame's clock value belongs to one frame only. A split of 10.00 is found in the frame going
    // from 9.99 to 10.02.
    for (size_t i = 0; i < times->size(); ++i) {
      const float t = (*times)[i];
      // A split the run never reached is stored as 0 (or less): never passed.
      if (t > 0 && lastFrameTime <= t && t < currentTime) found = static_cast<int>(i);
    }
    return found;
  };
  const int checkpoint = highestIn(run.checkpointTimes);
  if (checkpoint >= 0 && checkpoint != lastOpponentCompletedCheckpointIndex) {
    lastOpponentCompletedCheckpointIndex = checkpoint;
    OnOpponentCheckpointComplete.Raise(checkpoint);
  }
  // Here the window includes its end instead: the arrival is announced in the first frame whose
  // clock reaches the run's time.
  if (lastFrameTime < run.time && run.time <= currentTime && run.finished) {
    opponentInProgress = false;
    firstFinishTime = currentTime;
    OnOpponentRaceEnd.Raise();
  }
  const int line = highestIn(run.finishLineTimes);
  if (line >= 0 && line != lastOpponentCompletedFinishLineIndex) {
    lastOpponentCompletedFinishLineIndex = line;
    OnOpponentFinishLine.Raise(line);
  }
}

void RaceTimer::UpdateStoppage() {
  if (inProgress == opponentInProgress) return;
  const float stoppage = settings ? settings->stoppageTime : GameplaySettings::Get().stoppageTime;
  // True only in the frame that passes the limit, so the event is raised once. With a stoppage of
  // 10 and a first finish at 60, that is the frame going from 69.99 to 70.01. The player's
  // inProgress is not changed here.
  if (lastFrameTime - firstFinishTime < stoppage && stoppage <= currentTime - firstFinishTime) {
    opponentInProgress = false;
    OnStoppageTimeEnd.Raise();
  }
}

void RaceTimer::FixedUpdate() {
  // Several physics steps may run between two Updates; once a crossing is noted, no further scan
  // can overwrite it before UpdatePlayer reads it.
  if (!finishCrossed && finishReady) {
    Finish* f = finish.get();
    finishCrossed = f && f->Scan();
  }
}

void RaceTimer::OnCheckpointCompleted(int index) {
  const int count = static_cast<int>(checkpoints.size());
  int position = -1;
  // Events carry the checkpoint's own index, while the times and the order of sensing go by its
  // position in the sorted list.
  for (int p = 0; p < count; ++p) {
    if (checkpoints[static_cast<size_t>(p)] && checkpoints[static_cast<size_t>(p)]->index == index) {
      position = p;
      break;
    }
  }
  if (position < 0) {
    engine::Log::Error("Checkpoint {} is not registered with the race timer", index);
    return;
  }
  const size_t slots = static_cast<size_t>(count) * static_cast<size_t>(std::max(lapCount, 1));
  // Sized by the track (checkpoints × laps), whatever the opponent's run holds.
  if (!checkpointTimes) checkpointTimes.emplace(slots, 0.0f);
  if (checkpointTimes->size() < slots) checkpointTimes->resize(slots, 0.0f);
  // With 4 checkpoints, position 2 in the second lap (currentLap 1) goes to slot 2 + 1 * 4 = 6.
  const size_t slot = static_cast<size_t>(position + currentLap * count);
  if (slot < checkpointTimes->size()) (*checkpointTimes)[slot] = currentTime;
  Checkpoint& done = *checkpoints[static_cast<size_t>(position)];
  lastCompletedCheckpoint = done;
  firstUncompletedCheckpoint = position + 1 < count ? checkpoints[static_cast<size_t>(position + 1)]
                                                    : engine::Ref<Checkpoint>();
  // Must come before the next one is switched on. The modulo leads from the last checkpoint back
  // to the first for the next lap, and on a track with a single checkpoint the next one is this
  // same object.
  done.shouldSense = false;
  if (Checkpoint* next = checkpoints[static_cast<size_t>((position + 1) % count)].get()) {
    next->shouldSense = true;
  }
  OnCheckpointComplete.Raise(position + currentLap * count);
}

}  // namespace kolvex
