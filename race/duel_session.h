#pragma once
// The one shared state of a running game: the logged-in player's record and looks, the duel being
// played (tour, opponent, roles, the opponent's two runs, the player's two recordings, start
// grades), its result and rewards, the track records beaten in it, and a few front-end caches.
//
// A duel is two races on one track. In one the player leads ("Head") and the opponent's Tail run
// chases; in the other the player chases ("Tail") the opponent's Head run. The race being run is
// the second race of the duel exactly when `playerLeads` != `playerLeadsFirst`.
//
// Threads: everything is read and written on the main thread, except the messages that backend
// answers store from the HTTP worker thread: `user`, `shop`, `rewards` and the three downloaded
// runs. Each of those is one whole-message reference swapped atomically, so the main thread sees
// the previous message or the new one, never a half-built one; they are reached through the
// accessors below instead of plain fields.
//
// Answers that belong to a duel (the rewards and the downloaded runs) carry the duel they were
// asked for (`duelId()` when the request was made). An answer that lands after `ResetDuel` started
// another duel is dropped: it must never show up as the new duel's rewards or opponent.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/tours.h"
#include "kolvex.pb.h"
#include "race/replay.h"

namespace kolvex {

struct Skin;  // core/skins.h
struct Skins;

enum class TourSelectionState { None = 0, TourSelected = 1, Completed = 2 };

enum class DuelOutcome { PlayerWon = 0, OpponentWon = 1, Draw = 2, Surrendered = 3 };

// The result of a finished or surrendered duel. Index 1 is the first race played.
class DuelResult {
 public:
  float playerTime1 = 0;
  float playerTime2 = 0;
  float opponentTime1 = 0;
  float opponentTime2 = 0;
  DuelOutcome outcome = DuelOutcome::PlayerWon;

  float Race1Diff() const { return playerTime1 - opponentTime1; }
  float Race2Diff() const { return playerTime2 - opponentTime2; }
  // Negative: the player was faster over both races.
  float TotalDiff() const { return Race1Diff() + Race2Diff(); }
  float PlayerTotalTime() const { return playerTime1 + playerTime2; }
  float OpponentTotalTime() const { return opponentTime1 + opponentTime2; }
  // A tie is not a win; an opponent time below 0 means the opponent did not finish.
  bool PlayerWonRace1() const {
    return playerTime1 > 0 && (opponentTime1 < 0 || playerTime1 < opponentTime1);
  }
  bool PlayerWonRace2() const {
    return playerTime2 > 0 && (opponentTime2 < 0 || playerTime2 < opponentTime2);
  }
};

// A track record beaten in a duel.
struct TrackBest {
  int32_t trackId = 0;  // the track key read as a decimal number ("051" -> 51)
  float previousRecord = 0;
  float bestTime = 0;

  bool operator==(const TrackBest&) const = default;
};

class DuelSession {
 public:
  // Tells duels apart; changes at every ResetDuel.
  using DuelId = uint64_t;

  // The process's session, made on first use and kept until the process ends.
  static DuelSession& Instance();

  // A fresh session (the process uses Instance(); tests make their own).
  DuelSession();
  DuelSession(const DuelSession&) = delete;
  DuelSession& operator=(const DuelSession&) = delete;

  // ---------------------------------------------------------------------------------------------
  // Messages stored from worker threads. Any thread may read or store them.

  // The logged-in player's record; replaced by every answer that carries one.
  std::shared_ptr<const UserDto> user() const { return user_.load(); }
  void SetUser(std::shared_ptr<const UserDto> user) { user_.store(std::move(user)); }

  // The last shop contents fetched.
  std::shared_ptr<const ShopDto> shop() const { return shop_.load(); }
  void SetShop(std::shared_ptr<const ShopDto> shop) { shop_.store(std::move(shop)); }

  // The duel being played now.
  DuelId duelId() const { return duelId_.load(); }

  // The rewards answered for the duel just finished; null from ResetDuel until they arrive.
  std::shared_ptr<const MatchCompletedRewardsDto> rewards() const { return rewards_.Load(); }
  // Stores the rewards of duel `duel`; false (and nothing stored) when another duel has begun.
  bool SetRewards(std::shared_ptr<const MatchCompletedRewardsDto> rewards, DuelId duel) {
    return rewards_.Store(std::move(rewards), duel);
  }

  // The opponent's run as Head: it drives the opponent car when the player is Tail.
  std::shared_ptr<const ReplayDto> opponentLeadReplayDto() const { return opponentLead_.Load(); }
  // The opponent's run as Tail: it drives the opponent car when the player is Head.
  std::shared_ptr<const ReplayDto> opponentTailReplayDto() const { return opponentTail_.Load(); }
  // The player's best run on the duel's track.
  std::shared_ptr<const ReplayDto> personalBestReplayDto() const { return personalBest_.Load(); }
  // Each stores the run for duel `duel` (the current duel when not given); false (and nothing
  // stored) when another duel has begun since.
  bool SetOpponentLeadReplayDto(std::shared_ptr<const ReplayDto> dto, DuelId duel) {
    return opponentLead_.Store(std::move(dto), duel);
  }
  bool SetOpponentTailReplayDto(std::shared_ptr<const ReplayDto> dto, DuelId duel) {
    return opponentTail_.Store(std::move(dto), duel);
  }
  bool SetPersonalBestReplayDto(std::shared_ptr<const ReplayDto> dto, DuelId duel) {
    return personalBest_.Store(std::move(dto), duel);
  }
  bool SetOpponentLeadReplayDto(std::shared_ptr<const ReplayDto> dto) {
    return SetOpponentLeadReplayDto(std::move(dto), duelId());
  }
  bool SetOpponentTailReplayDto(std::shared_ptr<const ReplayDto> dto) {
    return SetOpponentTailReplayDto(std::move(dto), duelId());
  }
  bool SetPersonalBestReplayDto(std::shared_ptr<const ReplayDto> dto) {
    return SetPersonalBestReplayDto(std::move(dto), duelId());
  }

  // ---------------------------------------------------------------------------------------------
  // Main-thread fields, in the order the game reads them.

  // The catalogue entries of the player's selected skin and of the opponent's.
  std::shared_ptr<Skin> playerSkin;
  std::shared_ptr<Skin> opponentSkin;
  std::shared_ptr<const OpponentDto> opponent;
  TourSelectionState tourState = TourSelectionState::None;
  // The player is Head in the race being run.
  bool playerLeads = true;
  // `playerLeads` as it was at the last ResetDuel: the player's role in race 1. Equal to
  // `playerLeads` before the first reset too, so a session that never had one is in race 1.
  bool playerLeadsFirst = true;
  std::shared_ptr<const Replay> playerLeadReplay;
  std::shared_ptr<const Replay> playerTailReplay;
  // The player's record on the duel's track before the duel, seconds; 0 = none.
  float trackRecord = 0;
  ReactionTime race1Start = BAD;
  ReactionTime race2Start = BAD;
  SerializedTour activeTour;
  std::vector<std::string> previewTracks;
  float downloadSizeCheckStart = 0;
  std::vector<int64_t> tourDownloadSizes;
  // A stored replay is being watched instead of raced: duel logic is off.
  bool watchingReplay = false;
  bool watchingOpponent = false;
  // Null while the duel runs.
  std::optional<DuelResult> duelResult;
  // Track records beaten since the list was last taken.
  std::vector<TrackBest> trackBests;
  std::optional<int32_t> leaderboardTrack;

  // How often the rewards screen was left, and whether it is yet to be left the first time.
  static inline int32_t rewardsLeaveCount = 0;
  static inline bool firstRewardsLeave = true;

  // ---------------------------------------------------------------------------------------------
  // Operations (main thread).

  // Starts a new duel's bookkeeping: roles, runs, opponent, result and rewards are cleared; the
  // player record, skins, tour, track record, track bests and the watching flag stay.
  void ResetDuel();
  // Computes `duelResult` once both races are recorded; `stoppageTime` is added to the player's
  // time of a race whose opponent run did not finish (or is missing). A second call, or one before
  // both recordings exist, does nothing.
  void FinishDuel(float stoppageTime);
  // Records that the player left a running race. Nothing while watching a replay, or when the
  // duel already has its result.
  void Surrender();

  // True while the second race of the duel is being run.
  bool IsSecondRace() const { return playerLeads != playerLeadsFirst; }

  // The player's recording and the opponent's run of the race being run (by `playerLeads`).
  void SetCurrentPlayerReplay(std::shared_ptr<const Replay> replay);
  std::shared_ptr<const Replay> GetCurrentPlayerReplay() const;
  std::shared_ptr<const ReplayDto> GetCurrentOpponentReplayDto() const;
  // The current opponent run's `lapTime`; 0 when there is none.
  float GetCurrentOpponentLapTime() const;
  // Replaces the current opponent run with a copy whose `lapTime` is `time` (nothing, logged,
  // when there is no current run).
  void SetCurrentOpponentLapTime(float time);
  // How many of the player's two recordings are present.
  int RecordedRaceCount() const;

  // Adds or improves this duel's track entry in `trackBests` when a finished run of the duel beat
  // `trackRecord` (or there was none). Unfinished runs are never records.
  void UpdateTrackBest();

  // The player's car in a record: `carDto[selectedCar]`; car 0 (logged) when the index lies
  // outside the list; null (logged) when the record has no car.
  static const CarDto* SelectedCar(const UserDto& user);
  // Loads the materials of the player's selected skin (the catalogue entry of the selected car's
  // `selectedSkin`, skin 0 when it lies outside) and makes that entry `playerSkin` once they are
  // in; `done` follows either way. Nothing (but `done`) without a record or a car. The start-up
  // scene loads the skin after the login; until it has, the duel screen asks for it here.
  void LoadPlayerSkin(const Skins& catalogue, std::function<void()> done = {});

 private:
  // One message reference tagged with the duel it belongs to. A store for an older duel than the
  // one held is refused, so a late answer can neither appear in a newer duel nor overwrite what the
  // newer duel stored.
  template <class T>
  class DuelSlot {
   public:
    std::shared_ptr<const T> Load() const {
      std::shared_ptr<const Entry> entry = entry_.load();
      return entry ? entry->value : nullptr;
    }
    bool Store(std::shared_ptr<const T> value, DuelId duel) {
      auto next = std::make_shared<const Entry>(Entry{duel, std::move(value)});
      std::shared_ptr<const Entry> current = entry_.load();
      do {
        if (current && current->duel > duel) return false;
      } while (!entry_.compare_exchange_weak(current, next));
      return true;
    }

   private:
    struct Entry {
      DuelId duel;
      std::shared_ptr<const T> value;
    };
    std::atomic<std::shared_ptr<const Entry>> entry_;
  };

  std::atomic<std::shared_ptr<const UserDto>> user_;
  std::atomic<std::shared_ptr<const ShopDto>> shop_;
  std::atomic<DuelId> duelId_{1};
  DuelSlot<MatchCompletedRewardsDto> rewards_;
  DuelSlot<ReplayDto> opponentLead_;
  DuelSlot<ReplayDto> opponentTail_;
  DuelSlot<ReplayDto> personalBest_;
};

}  // namespace kolvex
