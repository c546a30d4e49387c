/*
 * Turns the steps of a duel into small SQL statements run in the caller's session, so the caller
 * decides what is committed together. A match moves by its state: InsertMatch stores it,
 * MarkStarted and MarkCompleted change the state, OpenMatch and OpenTutorialMatch look below
 * Completed, and CompletedRewards looks at Completed alone. The updates do not report a missing
 * row, so callers should look the row up first and keep both steps in one write session.
 */
#include "devbackend/duel_records.h"

#include "devbackend/service_util.h"

namespace kolvex::devbackend {

// --- Matches ------------------------------------------------------------------------------------

std::optional<MatchRecord> DuelRecords::OpenMatch(int64_t accountId, const OpponentRuns& runs) {
  // The 2 is MatchState::Completed written out, so the SQL and the enum must change together. The
  // highest id wins: with matches 7 (completed), 9 (started) and 12 (offered) on the same runs, 12
  // is returned.
  auto statement = session_.Prepare(
      "SELECT id, tour_id, track_id, opponent_id, tutorial, state, fee_paid FROM matches "
      "WHERE account_id = ?1 AND opponent_lead_run = ?2 AND opponent_tail_run = ?3 AND "
      "state < 2 ORDER BY id DESC LIMIT 1");
  statement.Bind(1, accountId).Bind(2, runs.lead).Bind(3, runs.tail);
  if (!statement.Step()) return std::nullopt;
  MatchRecord match;
  match.id = statement.Int(0);
  match.accountId = accountId;
  match.tourId = statement.Text(1);
  match.trackId = statement.Text(2);
  match.opponentId = statement.Int(3);
  match.opponentRuns = runs;
  match.tutorial = statement.Int(4) != 0;
  match.state = static_cast<MatchState>(statement.Int(5));
  match.feePaid = statement.Int(6);
  return match;
}

// match.id is ignored, as SQLite assigns the id. The time stamps and rewards stay NULL until
// MarkCompleted fills them. The session's lock keeps other threads from inserting before the new
// id is read.
int64_t DuelRecords::InsertMatch(const MatchRecord& match) {
  session_
      .Prepare(
          "INSERT INTO matches(account_id, tour_id, track_id, opponent_id, opponent_lead_run, "
          "opponent_tail_run, tutorial, state, fee_paid, created_ms) "
          "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
      .Bind(1, match.accountId)
      .Bind(2, match.tourId)
      .Bind(3, match.trackId)
      .Bind(4, match.opponentId)
      .Bind(5, match.opponentRuns.lead)
      .Bind(6, match.opponentRuns.tail)
      .Bind(7, match.tutorial)
      .Bind(8, static_cast<int>(match.state))
      .Bind(9, match.feePaid)
      .Bind(10, NowMs())
      .Run();
  return session_.LastInsertId();
}

// The state held before is not looked at: a completed match would go back to started, so call this
// only for a match known to be open.
void DuelRecords::MarkStarted(int64_t matchId, int64_t feePaid) {
  session_.Prepare("UPDATE matches SET state = ?1, fee_paid = ?2 WHERE id = ?3")
      .Bind(1, static_cast<int>(MatchState::Started))
      .Bind(2, feePaid)
      .Bind(3, matchId)
      .Run();
}

std::optional<int64_t> DuelRecords::OpenTutorialMatch(int64_t accountId,
                                                      const std::string& trackId) {
  auto statement = session_.Prepare(
      "SELECT id FROM matches WHERE account_id = ?1 AND track_id = ?2 AND tutorial = 1 AND "
      "state < 2 ORDER BY id DESC LIMIT 1");
  statement.Bind(1, accountId).Bind(2, trackId);
  if (!statement.Step()) return std::nullopt;
  return statement.Int(0);
}

// OpenMatch and CompletedRewards search by both run ids, so from here on they find the match only
// under the new one. A match stored with runs 5 and 0 and then given run 9 answers to 5 and 9.
void DuelRecords::SetTailRun(int64_t matchId, int64_t runId) {
  session_.Prepare("UPDATE matches SET opponent_tail_run = ?1 WHERE id = ?2")
      .Bind(1, runId)
      .Bind(2, matchId)
      .Run();
}

std::optional<std::string> DuelRecords::CompletedRewards(int64_t accountId,
                                                         const OpponentRuns& runs,
                                                         uint64_t leadTimestamp,
                                                         uint64_t tailTimestamp) {
  auto statement = session_.Prepare(
      "SELECT rewards FROM matches WHERE account_id = ?1 AND opponent_lead_run = ?2 AND "
      "opponent_tail_run = ?3 AND state = 2 AND lead_timestamp = ?4 AND tail_timestamp = ?5 "
      "ORDER BY id DESC LIMIT 1");
  // The casts mirror those in MarkCompleted, so even a time stamp above the signed range matches
  // itself: 2^64 - 1 is stored as -1 and searched for as -1.
  statement.Bind(1, accountId)
      .Bind(2, runs.lead)
      .Bind(3, runs.tail)
      .Bind(4, static_cast<int64_t>(leadTimestamp))
      .Bind(5, static_cast<int64_t>(tailTimestamp));
  if (!statement.Step()) return std::nullopt;
  return statement.Blob(0);
}

// State, time stamps and rewards change in one UPDATE, so CompletedRewards cannot find a completed
// match whose rewards are still to come.
void DuelRecords::MarkCompleted(int64_t matchId, uint64_t leadTimestamp, uint64_t tailTimestamp,
                                std::string_view rewards) {
  session_
      .Prepare(
          "UPDATE matches SET state = ?1, lead_timestamp = ?2, tail_timestamp = ?3, rewards = ?4 "
          "WHERE id = ?5")
      .Bind(1, static_cast<int>(MatchState::Completed))
      .Bind(2, static_cast<int64_t>(leadTimestamp))
      .Bind(3, static_cast<int64_t>(tailTimestamp))
      .BindBlob(4, rewards)
      .Bind(5, matchId)
      .Run();
}

// --- Runs ---------------------------------------------------------------------------------------

std::optional<RunOwner> DuelRecords::OwnerOf(int64_t runId) {
  auto statement = session_.Prepare("SELECT account_id, track_id FROM runs WHERE id = ?1");
  statement.Bind(1, runId);
  if (!statement.Step()) return std::nullopt;
  return RunOwner{statement.Int(0), statement.Text(1)};
}

int64_t DuelRecords::StoreRun(const RunRecord& run, bool* added) {
  session_
      .Prepare(
          "INSERT INTO runs(account_id, track_id, timestamp, lap_time, lead, data, created_ms) "
          "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
          "ON CONFLICT(account_id, track_id, timestamp, lead) DO NOTHING")
      .Bind(1, run.accountId)
      .Bind(2, run.trackId)
      .Bind(3, static_cast<int64_t>(run.timestamp))
      .Bind(4, static_cast<double>(run.lapTime))
      .Bind(5, run.lead)
      .BindBlob(6, run.data)
      .Bind(7, NowMs())
      .Run();
  // Zero changes means the conflict clause applied. The row stored first then stays as it was, and
  // the new lap time and body are dropped.
  if (added != nullptr) *added = session_.Changes() > 0;
  // The id is looked up because an insert that did nothing leaves SQLite's last insert id at some
  // earlier row. These four columns are the table's UNIQUE key, so they name exactly one run.
  auto statement = session_.Prepare(
      "SELECT id FROM runs WHERE account_id = ?1 AND track_id = ?2 AND timestamp = ?3 AND "
      "lead = ?4");
  statement.Bind(1, run.accountId)
      .Bind(2, run.trackId)
      .Bind(3, static_cast<int64_t>(run.timestamp))
      .Bind(4, run.lead);
  statement.Step();
  return statement.Int(0);
}

// --- The player's account -----------------------------------------------------------------------

bool DuelRecords::BasicTutorialDone(int64_t accountId) {
  auto statement = session_.Prepare("SELECT basic_tutorial_done FROM accounts WHERE id = ?1");
  statement.Bind(1, accountId);
  return statement.Step() && statement.Int(0) != 0;
}

int64_t DuelRecords::Money(int64_t accountId) {
  auto statement = session_.Prepare("SELECT money FROM accounts WHERE id = ?1");
  statement.Bind(1, accountId);
  statement.Step();
  return statement.Int(0);
}

int64_t DuelRecords::Trophies(int64_t accountId) {
  auto statement = session_.Prepare("SELECT trophies FROM accounts WHERE id = ?1");
  statement.Bind(1, accountId);
  statement.Step();
  return statement.Int(0);
}

// The statement sets no lower bound, so compare the amount with Money in the same write session
// first.
void DuelRecords::TakeMoney(int64_t accountId, int64_t amount) {
  session_.Prepare("UPDATE accounts SET money = money - ?1 WHERE id = ?2")
      .Bind(1, amount)
      .Bind(2, accountId)
      .Run();
}

void DuelRecords::PayDuel(int64_t accountId, int64_t money, int trophies, int mmr) {
  // The floor applies to the sum, not to the change: 12 trophies and a change of -30 give 0, and
  // the remaining 18 are forgotten. Money has no such floor.
  session_
      .Prepare(
          "UPDATE accounts SET money = money + ?1, money_earned = money_earned + ?1, "
          "trophies = MAX(0, trophies + ?2), mmr = MAX(0, mmr + ?3) WHERE id = ?4")
      .Bind(1, money)
      .Bind(2, trophies)
      .Bind(3, mmr)
      .Bind(4, accountId)
      .Run();
}

std::optional<std::array<int64_t, 3>> DuelRecords::PartLevels(int64_t accountId) {
  auto statement = session_.Prepare(
      "SELECT suspensions_level, engine_level, gearbox_level FROM cars "
      "WHERE account_id = ?1 AND position = 0");
  statement.Bind(1, accountId);
  if (!statement.Step()) return std::nullopt;
  return std::array<int64_t, 3>{statement.Int(0), statement.Int(1), statement.Int(2)};
}

void DuelRecords::AddBlueprints(int64_t accountId, CarPart part, int count) {
  // By CarPart; one constant statement per column.
  static constexpr const char* kAddBlueprints[] = {
      "UPDATE cars SET suspensions_blueprints = suspensions_blueprints + ?1 "
      "WHERE account_id = ?2 AND position = 0",
      "UPDATE cars SET engine_blueprints = engine_blueprints + ?1 "
      "WHERE account_id = ?2 AND position = 0",
      "UPDATE cars SET gearbox_blueprints = gearbox_blueprints + ?1 "
      "WHERE account_id = ?2 AND position = 0",
  };
  // The part's number is the index, so the array must follow the order of CarPart and gain an
  // entry with each new part.
  session_.Prepare(kAddBlueprints[static_cast<int>(part)])
      .Bind(1, count)
      .Bind(2, accountId)
      .Run();
}

// --- Tours and the trophy board -----------------------------------------------------------------

bool DuelRecords::HasTourProgress(int64_t accountId, const std::string& tourId) {
  auto statement =
      session_.Prepare("SELECT 1 FROM tour_progress WHERE account_id = ?1 AND tour_id = ?2");
  statement.Bind(1, accountId).Bind(2, tourId);
  return statement.Step();
}

// A tour that is already open keeps its trophies, so this may be repeated.
void DuelRecords::OpenTour(int64_t accountId, const std::string& tourId) {
  session_
      .Prepare(
          "INSERT INTO tour_progress(account_id, tour_id) VALUES(?1, ?2) "
          "ON CONFLICT(account_id, tour_id) DO NOTHING")
      .Bind(1, accountId)
      .Bind(2, tourId)
      .Run();
}

void DuelRecords::MoveTourProgress(int64_t accountId, const std::string& tourId, int trophies,
                                   int target) {
  // With a target of 10, 8 trophies and a change of 5 give 10, not 13, while 2 and a change of -5
  // give 0. Without a row from OpenTour nothing is changed.
  session_
      .Prepare(
          "UPDATE tour_progress SET trophies = MAX(0, MIN(?1, trophies + ?2)) "
          "WHERE account_id = ?3 AND tour_id = ?4")
      .Bind(1, target)
      .Bind(2, trophies)
      .Bind(3, accountId)
      .Bind(4, tourId)
      .Run();
}

int DuelRecords::TrophyRank(int64_t accountId) {
  // Counts the accounts ahead, with the lower id first on equal trophies. For account 7 with 50
  // trophies, account 4 with 60 and account 3 with 50 are ahead and account 9 with 50 is not, so
  // the rank is 3. An unknown id counts nobody and gets 1.
  auto statement = session_.Prepare(
      "SELECT COUNT(*) FROM accounts a, accounts me WHERE me.id = ?1 AND a.seed = 0 AND "
      "(a.trophies > me.trophies OR (a.trophies = me.trophies AND a.id < me.id))");
  statement.Bind(1, accountId);
  statement.Step();
  return static_cast<int>(statement.Int(0)) + 1;
}

}  // namespace kolvex::devbackend
