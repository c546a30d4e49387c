#pragma once
// The overlay of the track scene shown when a race of the duel ends (`RaceResultsHud`). Here: the
// timeline that closes the duel after its second race and the match report it sends.
//
// Per race it waits for the player's run to be saved and for the opponent's time to be known
// (the opponent's recorded run finished, or the stoppage time ran out); that is the race's end.
// After the second race's end it concludes the duel `duelFinishedDelay` + `resultsViewDelay` - 1
// seconds later: `DuelSession.FinishDuel`, then `SendMatchCompleted`, which reports both of the
// player's runs with the result to the backend (the rewards answer lands in the duel session).
//
// Idle in "Local" mode and while a stored replay is watched.

#include <memory>
#include <optional>
#include <string>

#include "core/gameplay_settings.h"
#include "engine/component.h"
#include "engine/event.h"
#include "kolvex.pb.h"

namespace kolvex {

class DuelSession;
class Replay;

// Checkpoints of one race won by the player: each index of the player's checkpoint times counts
// when the player reached it (time > 0) and the opponent did not (no entry, or an entry <= 0: an
// unreached checkpoint), or reached it strictly later. A checkpoint the player never reached is
// never won; ties are not won. `opponent` may be null (no readable run): every reached
// checkpoint is then won.
int CountCheckpointsWon(const Replay& player, const Replay* opponent);

// The match report of a finished duel, from the session's two player runs, the opponent's two
// runs and the result. None (and `problem` set) when something it needs is missing or a player
// run cannot be written.
std::optional<MatchCompletedDto> BuildMatchCompleted(const DuelSession& session,
                                                     std::string* problem = nullptr);

class RaceResultsHud : public engine::Component {
 public:
  // Timings in seconds, read from resources/tuning/RaceResultsHud.json by the track scene's
  // builder (LoadRaceResultsTuning).
  float timeAnimationDuration = 0.3f;
  float resultsViewDelay = 4.0f;
  int finalResultsDelay = 5;
  float duelFinishedDelay = 3.0f;
  float waitingForDelay = 1.0f;
  std::shared_ptr<const GameplaySettings> settings;

  // ----- Run-time state.
  float playerTime = 0;
  bool waitingForOpponent = false;
  bool stoppageEnded = false;
  bool differenceFilled = false;
  // The race-finished step ran for the race being shown.
  bool raceFinishedShown = false;
  // 0 until the first race has finished, then 1; a new duel loads the scene again.
  int racesFinished = 0;

  // Raised after the match report has been sent (or skipped): the duel is concluded.
  engine::Event<> OnDuelConcluded;

  void HandleReplaySaved();
  void HandleStoppageTimeEnd();
  void HandleOpponentRaceEnd();
  void HandleRaceReset();
  void HandleRaceFinished();
  void HandleDuelFinished();
  void ConcludeDuel();
  // Sends the match report; logs "Replays won't be uploaded to server" instead in Local mode or
  // when uploads are off.
  void SendMatchCompleted();

  void Start() override;

 private:
  float OpponentTime() const;
  void ShowDifference();
  void FillOpponentTime();

  engine::SubscriptionSet subscriptions_;
};

// Loads the overlay's timings from resources/tuning/RaceResultsHud.json (the defaults above for
// a missing file).
void LoadRaceResultsTuning(RaceResultsHud& hud);

}  // namespace kolvex
