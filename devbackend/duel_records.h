#pragma once
// The rows a duel reads and writes, on top of the database's sessions (database.h): matches,
// runs, and the parts of an account a duel changes (money, trophies, MMR, blueprints, tour
// progress). Every statement of the duel endpoints is a constant here; the service decides what
// happens, these only read and write.
//
//   Database::Session session = database.Begin(Database::Write);
//   DuelRecords records(session);
//   if (std::optional<MatchRecord> match = records.OpenMatch(account, runs)) ...
//   session.Commit();

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devbackend/database.h"
#include "devbackend/rules.h"

namespace kolvex::devbackend {

// Where a match is: offered (an opponent was served), started (its fee paid), completed (its
// report taken and its rewards kept).
enum class MatchState { Offered = 0, Started = 1, Completed = 2 };

// The two runs of one opponent that a duel is raced against (the opponent's Head and Tail runs),
// by their ids.
struct OpponentRuns {
  int64_t lead = 0;
  int64_t tail = 0;
};

// A row of `matches`: one player's duel against two runs of one opponent.
struct MatchRecord {
  int64_t id = 0;  // 0 until stored
  int64_t accountId = 0;
  std::string tourId;
  std::string trackId;
  int64_t opponentId = 0;
  OpponentRuns opponentRuns;
  bool tutorial = false;
  MatchState state = MatchState::Offered;
  int64_t feePaid = 0;
};

// Whose a run is and where it was driven.
struct RunOwner {
  int64_t accountId = 0;
  std::string trackId;
};

// A run to store: its player, track key, time stamp, lap time, role and body.
struct RunRecord {
  int64_t accountId = 0;
  std::string trackId;
  uint64_t timestamp = 0;
  float lapTime = 0;
  bool lead = false;
  std::string_view data;
};

class DuelRecords {
 public:
  explicit DuelRecords(Database::Session& session) : session_(session) {}

  // --- Matches
  // The player's latest match against these two runs that is not completed.
  std::optional<MatchRecord> OpenMatch(int64_t accountId, const OpponentRuns& runs);
  // Stores a new match in the state it holds; answers its id.
  int64_t InsertMatch(const MatchRecord& match);
  void MarkStarted(int64_t matchId, int64_t feePaid);
  // The player's latest tutorial match on the track that is not completed.
  std::optional<int64_t> OpenTutorialMatch(int64_t accountId, const std::string& trackId);
  // Makes a run the match's Tail run: the one the match is then reported against.
  void SetTailRun(int64_t matchId, int64_t runId);
  // The rewards kept with the completed match against these runs that the player reported with
  // these two run time stamps, if there is one (the latest).
  std::optional<std::string> CompletedRewards(int64_t accountId, const OpponentRuns& runs,
                                              uint64_t leadTimestamp, uint64_t tailTimestamp);
  void MarkCompleted(int64_t matchId, uint64_t leadTimestamp, uint64_t tailTimestamp,
                     std::string_view rewards);

  // --- Runs
  std::optional<RunOwner> OwnerOf(int64_t runId);
  // Stores a run unless the player stored it before (same track, time stamp and role); answers
  // its id either way, and tells through `added` which it was.
  int64_t StoreRun(const RunRecord& run, bool* added = nullptr);

  // --- The player's account
  bool BasicTutorialDone(int64_t accountId);
  int64_t Money(int64_t accountId);
  int64_t Trophies(int64_t accountId);
  void TakeMoney(int64_t accountId, int64_t amount);
  // What a duel pays: money (also counted as prize money earned), trophies and MMR, neither
  // going below 0.
  void PayDuel(int64_t accountId, int64_t money, int trophies, int mmr);
  // The levels of the player's car by CarPart; none without a car.
  std::optional<std::array<int64_t, 3>> PartLevels(int64_t accountId);
  void AddBlueprints(int64_t accountId, CarPart part, int count);

  // --- Tours and the trophy board
  bool HasTourProgress(int64_t accountId, const std::string& tourId);
  // Gives the player a progress record of the tour (which opens it) unless there is one.
  void OpenTour(int64_t accountId, const std::string& tourId);
  // Moves the tour's progress by `trophies`, kept between 0 and `target`.
  void MoveTourProgress(int64_t accountId, const std::string& tourId, int trophies, int target);
  // The player's place on the trophy board (from 1; seed drivers are not on it).
  int TrophyRank(int64_t accountId);

 private:
  Database::Session& session_;
};

}  // namespace kolvex::devbackend
