/*
 * Exercises a duel session from reset to result: two races in which the player swaps between Head
 * and Tail, matched against the opponent's downloaded runs. Small builders make recordings and
 * messages, which the tests feed to a fresh session before finishing or surrendering the duel and
 * reading back its public state. The order of calls matters: the player's role is set before the
 * reset, which takes it as the role of race 1, and is flipped before the second recording. Two
 * tables drive the arithmetic, one for duel results and one for track bests. The remaining tests
 * cover surrender, role changes, resets, late answers from earlier duels and stores from a worker
 * thread.
 */
#include "race/duel_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"

namespace kolvex {
namespace {

// Builds a player's recording. The defaults describe a finished run on track key "007", so a test
// that cares about nothing but the time passes one argument. FinishDuel also updates the track
// bests, so even these short recordings need a key with a number in it.
std::shared_ptr<const Replay> Recording(float time, bool finished = true,
                                  std::string trackName = "007") {
  auto replay = std::make_shared<Replay>();
  replay->time = time;
  replay->finished = finished;
  replay->trackName = std::move(trackName);
  return replay;
}

// An opponent run as the backend serves it; nullopt: none was downloaded.
struct OpponentRun {
  // An unfinished run can carry a negative time, as the -30 and -20 cases below do. Such a value
  // must not enter the result as a lap time.
  float lapTime = 0;
  // Defaults to true so that OpponentRun{41} reads as a finished 41 s run; unfinished ones spell
  // out false.
  bool completed = true;
};

// Turns a missing run into a null message, which the session's setters are handed like any other.
// That is how the tables reach the case where no opponent run was downloaded.
std::shared_ptr<const ReplayDto> Dto(std::optional<OpponentRun> run, std::string id = "") {
  if (!run) return nullptr;
  auto dto = std::make_shared<ReplayDto>();
  dto->set_laptime(run->lapTime);
  dto->set_racecompleted(run->completed);
  dto->set_externalid(std::move(id));
  return dto;
}

// Plays a whole duel through the session as the race controller does: reset, race 1, the role
// flip, race 2.
void PlayDuel(DuelSession& session, bool playerLeadsRace1, float playerHeadTime,
              float playerTailTime, std::optional<OpponentRun> opponentHead,
              std::optional<OpponentRun> opponentTail) {
  // Must come before ResetDuel, which copies this role into playerLeadsFirst. Set afterwards, the
  // session would take the duel as being in race 2 whenever the two differ.
  session.playerLeads = playerLeadsRace1;
  session.ResetDuel();
  session.SetOpponentLeadReplayDto(Dto(opponentHead));
  session.SetOpponentTailReplayDto(Dto(opponentTail));
  for (int race = 0; race < 2; ++race) {
    // Derived from playerLeadsFirst rather than by toggling playerLeads, so race 2 has the
    // opposite role of race 1 whatever the loop did before.
    if (race == 1) session.playerLeads = !session.playerLeadsFirst;
    // The session files the recording under the current role, so the time has to be picked by the
    // same flag. With playerLeadsRace1 false, the Tail time is recorded first and the Head time
    // second.
    session.SetCurrentPlayerReplay(Recording(session.playerLeads ? playerHeadTime : playerTailTime));
  }
}

// One row of the result table. Inputs are given by role (Head, Tail) while the expected times are
// given by race (1, 2), so a row also checks the mapping between them. Rows are filled by
// position, so reordering fields silently changes their meaning.
struct ResultCase {
  // Becomes part of the test's name, so it must be unique within the table and made of letters,
  // digits or underscores, as GoogleTest requires.
  const char* name;
  bool playerLeadsRace1;
  float playerHead, playerTail;
  std::optional<OpponentRun> opponentHead, opponentTail;
  float stoppage;
  float playerTime1, playerTime2, opponentTime1, opponentTime2;
  DuelOutcome outcome;
  // Player's sum minus opponent's sum: negative means the player was faster. For 40 + 42 against
  // 39 + 41 it is 82 - 80 = 2.
  float totalDiff;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. Without it a failing row would be printed as raw bytes.
void PrintTo(const ResultCase& c, std::ostream* out) { *out << c.name; }

class DuelResultTable : public ::testing::TestWithParam<ResultCase> {};

TEST_P(DuelResultTable, FinishDuelComputesTimesAndOutcome) {
  const ResultCase& c = GetParam();
  DuelSession session;
  PlayDuel(session, c.playerLeadsRace1, c.playerHead, c.playerTail, c.opponentHead,
           c.opponentTail);
  ASSERT_TRUE(session.IsSecondRace());
  session.FinishDuel(c.stoppage);

  // ASSERT rather than EXPECT, because the next line dereferences the result and must not run when
  // there is none.
  ASSERT_TRUE(session.duelResult);
  const DuelResult& r = *session.duelResult;
  // NaN compares unequal to itself, so EXPECT_FLOAT_EQ would fail even where NaN is the expected
  // value. Those rows are checked with isnan instead.
  auto expectTime = [](const char* what, float actual, float expected) {
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(actual)) << what << " = " << actual;
    } else {
      EXPECT_FLOAT_EQ(actual, expected) << what;
    }
  };
  expectTime("playerTime1", r.playerTime1, c.playerTime1);
  expectTime("playerTime2", r.playerTime2, c.playerTime2);
  expectTime("opponentTime1", r.opponentTime1, c.opponentTime1);
  expectTime("opponentTime2", r.opponentTime2, c.opponentTime2);
  expectTime("TotalDiff", r.TotalDiff(), c.totalDiff);
  EXPECT_EQ(r.outcome, c.outcome);
  EXPECT_EQ(session.tourState, TourSelectionState::Completed);
}

// Serves the last row both as an input, the opponent's Head time, and as the expected value of
// that race's time and of the sum.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// In race 1 a leading player meets the opponent's Tail run and in race 2 the Head run, so the
// expected opponent times are crossed over from the inputs. An unfinished run is replaced race by
// race: in MissingOpponentRuns the stoppage of 2 gives 40 + 2 = 42 and 42 + 2 = 44, and 82 - 86 =
// -4.
INSTANTIATE_TEST_SUITE_P(
    Duels, DuelResultTable,
    ::testing::Values(
        // Player 40 s as Head and 42 s as Tail against the opponent's 41 s Head and 39 s Tail:
        // 1 s slower in each race.
        ResultCase{"WorkedCaseHeadFirst", true, 40, 42, OpponentRun{41}, OpponentRun{39}, 5,
                   40, 42, 39, 41, DuelOutcome::OpponentWon, 2},
        // The same runs with the roles the other way round put them in the other order.
        ResultCase{"WorkedCaseTailFirst", false, 40, 42, OpponentRun{41}, OpponentRun{39}, 5,
                   42, 40, 41, 39, DuelOutcome::OpponentWon, 2},
        // An opponent who never finished the Tail run gets the player's Head time plus the
        // stoppage time: the player wins that race by exactly the stoppage time.
        ResultCase{"UnfinishedOpponentTail", true, 40, 42, OpponentRun{41},
                   OpponentRun{-30, false}, 3, 40, 42, 43, 41, DuelOutcome::PlayerWon, -2},
        ResultCase{"UnfinishedOpponentHead", false, 40, 42, OpponentRun{-20, false},
                   OpponentRun{39}, 3, 42, 40, 45, 39, DuelOutcome::PlayerWon, -2},
        // Both runs missing (never downloaded) count as not finished.
        ResultCase{"MissingOpponentRuns", true, 40, 42, std::nullopt, std::nullopt, 2, 40, 42,
                   42, 44, DuelOutcome::PlayerWon, -4},
        // Only the sum counts: won race 1 by 0.5 s, lost race 2 by 0.5 s.
        ResultCase{"DrawOnEqualSum", true, 40, 42, OpponentRun{41.5f}, OpponentRun{40.5f}, 5,
                   40, 42, 40.5f, 41.5f, DuelOutcome::Draw, 0},
        // Won one race by a lot, lost the other by a little: the player wins on the sum.
        ResultCase{"SumBeatsRaceCount", true, 40, 42, OpponentRun{41}, OpponentRun{45}, 5, 40,
                   42, 45, 41, DuelOutcome::PlayerWon, -4},
        // A time that is not a number makes the sum one too, which is a draw.
        ResultCase{"NotANumberIsADraw", true, 40, 42, OpponentRun{kNaN}, OpponentRun{39}, 5, 40,
                   42, 39, kNaN, DuelOutcome::Draw, kNaN}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the per-race helpers on a bare DuelResult without a session. A time of zero or below
// stands for no finish: it loses to any real time on the opponent's side and can never win on the
// player's side, although it is numerically smaller.
TEST(DuelResultTest, RaceWinsNeedAFinishAndAreNotTies) {
  DuelResult r;
  r.playerTime1 = 40;
  r.opponentTime1 = 41;
  r.playerTime2 = 40;
  r.opponentTime2 = 40;
  EXPECT_TRUE(r.PlayerWonRace1());
  EXPECT_FALSE(r.PlayerWonRace2()) << "a tie is not a win";
  r.opponentTime2 = -1;  // the opponent did not finish
  EXPECT_TRUE(r.PlayerWonRace2());
  r.playerTime1 = 0;  // the player did not run race 1 (surrendered)
  EXPECT_FALSE(r.PlayerWonRace1());
  // The totals add the raw values, including those that mean no finish: the player has 0 + 40 and
  // the opponent 41 + -1, so both come to 40.
  EXPECT_FLOAT_EQ(r.PlayerTotalTime(), 40);
  EXPECT_FLOAT_EQ(r.OpponentTotalTime(), 40);
}

// FinishDuel has two guards: it does nothing until both roles have a recording, and nothing once a
// result exists. The first call below meets the one guard and the last call the other.
TEST(DuelSessionTest, FinishDuelRunsOnceAndOnlyWithBothRecordings) {
  DuelSession session;
  session.ResetDuel();
  session.SetOpponentLeadReplayDto(Dto(OpponentRun{41}));
  session.SetOpponentTailReplayDto(Dto(OpponentRun{39}));
  session.SetCurrentPlayerReplay(Recording(40));
  session.FinishDuel(5);
  EXPECT_FALSE(session.duelResult) << "race 2 was not recorded yet";
  EXPECT_EQ(session.tourState, TourSelectionState::None);

  session.playerLeads = false;
  session.SetCurrentPlayerReplay(Recording(42));
  // Starts after the refused call, so the single line counted at the end covers both later calls:
  // the first logs the finish and the repeat stays silent.
  engine::LogCapture log;
  session.FinishDuel(5);
  ASSERT_TRUE(session.duelResult);
  // Copies of the result and the track bests, not references, since comparing the session with
  // itself after the second call would prove nothing.
  const DuelResult first = *session.duelResult;
  const std::vector<TrackBest> bests = session.trackBests;
  ASSERT_EQ(bests.size(), 1u);

  // The results screen concludes the duel a second time, with another stoppage time and a
  // changed opponent run: nothing changes.
  session.SetOpponentTailReplayDto(Dto(OpponentRun{10}));
  // A recomputation would show up in opponentTime1: the player led race 1, so that time comes from
  // the Tail run and would drop from 39 to 10.
  session.FinishDuel(99);
  EXPECT_FLOAT_EQ(session.duelResult->opponentTime1, first.opponentTime1);
  EXPECT_EQ(session.duelResult->outcome, first.outcome);
  EXPECT_EQ(session.trackBests, bests);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Duel finished"));
}

// Surrendering before any recording leaves the player's times and the opponent's race 2 time at
// zero. Running it in both roles shows that the opponent's time is picked by the player's role and
// not by a fixed slot.
TEST(DuelSessionTest, SurrenderInRaceOneKeepsOnlyTheOpponentTimeOfThatRace) {
  for (bool asHead : {true, false}) {
    SCOPED_TRACE(asHead ? "as Head" : "as Tail");
    DuelSession session;
    session.playerLeads = asHead;
    session.ResetDuel();
    session.SetOpponentLeadReplayDto(Dto(OpponentRun{41}));
    session.SetOpponentTailReplayDto(Dto(OpponentRun{39}));
    session.Surrender();
    ASSERT_TRUE(session.duelResult);
    const DuelResult& r = *session.duelResult;
    EXPECT_EQ(r.outcome, DuelOutcome::Surrendered);
    // As Head the player races the opponent's Tail run.
    EXPECT_FLOAT_EQ(r.opponentTime1, asHead ? 39 : 41);
    EXPECT_FLOAT_EQ(r.playerTime1, 0);
    EXPECT_FLOAT_EQ(r.playerTime2, 0);
    EXPECT_FLOAT_EQ(r.opponentTime2, 0);
    // The player's 0 is less than the opponent's time, yet it must not count as a win.
    EXPECT_FALSE(r.PlayerWonRace1());
    EXPECT_EQ(session.tourState, TourSelectionState::Completed);
  }
}

TEST(DuelSessionTest, SurrenderInRaceTwoKeepsRaceOneAndTheOpponentTimeOfRaceTwo) {
  for (bool ledRace1 : {true, false}) {
    SCOPED_TRACE(ledRace1 ? "led race 1" : "chased in race 1");
    DuelSession session;
    session.playerLeads = ledRace1;
    session.ResetDuel();
    session.SetOpponentLeadReplayDto(Dto(OpponentRun{41}));
    session.SetOpponentTailReplayDto(Dto(OpponentRun{39}));
    // Recorded before the role flips, so it lands in the slot of race 1's role. The two roles have
    // different times, which makes a mix-up of slots visible in playerTime1.
    session.SetCurrentPlayerReplay(Recording(ledRace1 ? 40.0f : 42.0f));
    session.playerLeads = !ledRace1;
    ASSERT_TRUE(session.IsSecondRace());
    session.Surrender();
    ASSERT_TRUE(session.duelResult);
    const DuelResult& r = *session.duelResult;
    EXPECT_EQ(r.outcome, DuelOutcome::Surrendered);
    EXPECT_FLOAT_EQ(r.playerTime1, ledRace1 ? 40 : 42);
    EXPECT_FLOAT_EQ(r.opponentTime1, ledRace1 ? 39 : 41);
    // The opponent's time for the abandoned race is still filled in, from the run opposite to the
    // player's new role: a player who led race 1 now chases the 41 s Head run.
    EXPECT_FLOAT_EQ(r.opponentTime2, ledRace1 ? 41 : 39);
    EXPECT_FLOAT_EQ(r.playerTime2, 0);
  }
}

TEST(DuelSessionTest, SurrenderIsIgnoredWhileWatchingAndAfterTheResult) {
  DuelSession session;
  session.ResetDuel();
  session.watchingReplay = true;
  session.Surrender();
  EXPECT_FALSE(session.duelResult);
  EXPECT_EQ(session.tourState, TourSelectionState::None);

  // Leaving during the linger after race 2 must not turn the finished duel into a surrender.
  session.watchingReplay = false;
  // No opponent runs were set, so finishing takes the path for missing runs and the duel still
  // gets an ordinary outcome, which the later Surrender must leave alone.
  session.SetCurrentPlayerReplay(Recording(40));
  session.playerLeads = false;
  session.SetCurrentPlayerReplay(Recording(42));
  session.FinishDuel(5);
  ASSERT_TRUE(session.duelResult);
  session.Surrender();
  EXPECT_NE(session.duelResult->outcome, DuelOutcome::Surrendered);
}

// Follows one session through several duels. A reset takes whatever role the player holds at that
// moment as the next duel's first role, so alternation comes from the flip before race 2 and not
// from the reset itself.
TEST(DuelSessionTest, RolesAlternateAcrossResets) {
  DuelSession session;
  // Tests that record a Head run without setting a role rely on this default.
  EXPECT_TRUE(session.playerLeads);
  EXPECT_FALSE(session.IsSecondRace()) << "a session that never had a reset is in race 1";

  // Duel 1: Head first.
  session.ResetDuel();
  auto head = Dto(OpponentRun{41}, "head");
  auto tail = Dto(OpponentRun{39}, "tail");
  session.SetOpponentLeadReplayDto(head);
  session.SetOpponentTailReplayDto(tail);
  EXPECT_EQ(session.RecordedRaceCount(), 0);
  EXPECT_EQ(session.GetCurrentOpponentReplayDto(), tail) << "Head races the Tail run";
  session.SetCurrentPlayerReplay(Recording(40));
  EXPECT_TRUE(session.playerLeadReplay);
  EXPECT_EQ(session.RecordedRaceCount(), 1);
  session.playerLeads = false;  // the race controller flips the role for race 2
  EXPECT_TRUE(session.IsSecondRace());
  // Flipping the role alone switches the opponent's run; nothing has to be stored again between
  // the races.
  EXPECT_EQ(session.GetCurrentOpponentReplayDto(), head);
  EXPECT_FLOAT_EQ(session.GetCurrentOpponentLapTime(), 41);
  session.SetCurrentPlayerReplay(Recording(42));
  EXPECT_EQ(session.GetCurrentPlayerReplay(), session.playerTailReplay);
  EXPECT_EQ(session.RecordedRaceCount(), 2);

  // Duel 2 starts with the role race 2 ended on: Tail first.
  session.ResetDuel();
  EXPECT_FALSE(session.playerLeadsFirst);
  EXPECT_FALSE(session.IsSecondRace());
  EXPECT_EQ(session.RecordedRaceCount(), 0);
  session.SetCurrentPlayerReplay(Recording(42));
  EXPECT_TRUE(session.playerTailReplay);
  EXPECT_FALSE(session.playerLeadReplay);

  // Left during race 1: the next duel starts with the same role again.
  session.ResetDuel();
  EXPECT_FALSE(session.playerLeadsFirst);
  EXPECT_FALSE(session.playerLeads);
}

// Fills the session with both kinds of state before the reset: what belongs to one duel, and what
// belongs to the player, the track or the tour. A new field on the session needs a decision about
// which group it joins, and a line here.
TEST(DuelSessionTest, ResetDuelClearsTheDuelAndKeepsThePlayer) {
  DuelSession session;
  auto user = std::make_shared<UserDto>();
  user->set_displayname("a");
  session.SetUser(user);
  session.trackRecord = 33;
  session.trackBests.push_back(TrackBest{7, 0, 30});
  session.watchingReplay = true;
  session.activeTour.serverId = "tour";
  session.opponent = std::make_shared<OpponentDto>();
  session.SetOpponentLeadReplayDto(Dto(OpponentRun{41}));
  session.SetOpponentTailReplayDto(Dto(OpponentRun{39}));
  session.SetPersonalBestReplayDto(Dto(OpponentRun{30}));
  session.SetCurrentPlayerReplay(Recording(40));
  session.race1Start = PERFECT_START;
  session.race2Start = GOOD_START;
  session.watchingOpponent = true;
  session.tourState = TourSelectionState::TourSelected;
  session.Surrender();
  // The rewards carry the current duel's id, so they are accepted. The assertion makes sure there
  // is something stored for the reset to clear.
  ASSERT_TRUE(session.SetRewards(std::make_shared<MatchCompletedRewardsDto>(), session.duelId()));

  session.ResetDuel();
  EXPECT_EQ(session.tourState, TourSelectionState::None);
  EXPECT_FALSE(session.opponentLeadReplayDto());
  EXPECT_FALSE(session.opponentTailReplayDto());
  EXPECT_FALSE(session.personalBestReplayDto());
  EXPECT_FALSE(session.playerLeadReplay);
  EXPECT_FALSE(session.opponent);
  EXPECT_FALSE(session.duelResult);
  EXPECT_FALSE(session.rewards()) << "last duel's rewards must not show as this duel's";
  EXPECT_FALSE(session.watchingOpponent);
  EXPECT_EQ(session.race1Start, BAD);
  EXPECT_EQ(session.race2Start, BAD);

  EXPECT_EQ(session.user(), user);
  EXPECT_FLOAT_EQ(session.trackRecord, 33);
  EXPECT_EQ(session.trackBests.size(), 1u);
  EXPECT_TRUE(session.watchingReplay);
  EXPECT_EQ(session.activeTour.serverId, "tour");
}

// A reset gives the duel a new id, and a setter given an id stores the message only if it matches
// the current one, returning whether it did. A request should therefore remember the id from when
// it was sent, not read it when the answer arrives.
TEST(DuelSessionTest, AnAnswerForAnEarlierDuelIsDropped) {
  DuelSession session;
  session.ResetDuel();
  const DuelSession::DuelId first = session.duelId();
  session.ResetDuel();
  const DuelSession::DuelId second = session.duelId();
  ASSERT_NE(first, second);

  auto lateRewards = std::make_shared<MatchCompletedRewardsDto>();
  lateRewards->set_money(100);
  EXPECT_FALSE(session.SetRewards(lateRewards, first));
  EXPECT_FALSE(session.rewards());
  EXPECT_FALSE(session.SetOpponentLeadReplayDto(Dto(OpponentRun{1}, "late"), first));
  EXPECT_FALSE(session.opponentLeadReplayDto());

  // This duel's answers are kept, and a late one cannot replace them afterwards either.
  auto current = Dto(OpponentRun{2}, "current");
  EXPECT_TRUE(session.SetOpponentLeadReplayDto(current, second));
  // Repeated with a message already stored, because the check has to rest on the id and not on the
  // slot being empty.
  EXPECT_FALSE(session.SetOpponentLeadReplayDto(Dto(OpponentRun{1}, "late"), first));
  EXPECT_EQ(session.opponentLeadReplayDto(), current);
  auto rewards = std::make_shared<MatchCompletedRewardsDto>();
  EXPECT_TRUE(session.SetRewards(rewards, second));
  EXPECT_FALSE(session.SetRewards(lateRewards, first));
  EXPECT_EQ(session.rewards(), rewards);
}

// One thread replaces the messages while the main thread reads them. The writer builds a new
// message for each store and does not touch it again after handing it over, and the reader's
// shared pointer keeps the old one alive while its two fields are compared.
TEST(DuelSessionTest, WorkerStoresAreWholeMessages) {
  // Readers on the main thread see the old message or the new one, never a mix: each stored
  // message carries a consistent pair of fields.
  DuelSession session;
  session.ResetDuel();
  const DuelSession::DuelId duel = session.duelId();
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 1; i <= 5000; ++i) {
      auto dto = std::make_shared<ReplayDto>();
      dto->set_externalid(std::to_string(i));
      // Whole numbers up to 5000 are exact in a float, so converting back to int and then to text
      // must reproduce the external id.
      dto->set_laptime(static_cast<float>(i));
      session.SetOpponentTailReplayDto(dto, duel);
      auto shop = std::make_shared<ShopDto>();
      shop->add_moneypacks()->set_moneytoobtain(i);
      shop->add_tokenpacks()->set_tokencount(i);
      session.SetShop(shop);
    }
    // Set after the last store, so the reading loop runs alongside the writes and ends once they
    // are finished.
    done = true;
  });
  // A plain int is enough, as the writer never touches it. Counting gives one failure at the end
  // instead of one for each bad read.
  int mismatches = 0;
  while (!done) {
    // The slot is null until the writer's first store. Holding the pointer in a local makes both
    // fields come from the same message; calling the getter twice could return two different ones.
    if (auto dto = session.opponentTailReplayDto()) {
      if (dto->externalid() != std::to_string(static_cast<int>(dto->laptime()))) ++mismatches;
    }
    if (auto shop = session.shop()) {
      if (shop->moneypacks_size() != 1 || shop->tokenpacks_size() != 1 ||
          shop->moneypacks(0).moneytoobtain() != shop->tokenpacks(0).tokencount()) {
        ++mismatches;
      }
    }
  }
  // Joined before the final checks, so the last message read below is certainly the 5000th.
  writer.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(session.opponentTailReplayDto()->externalid(), "5000");
}

TEST(DuelSessionTest, SetCurrentOpponentLapTimeReplacesACopy) {
  DuelSession session;
  session.ResetDuel();
  auto tail = Dto(OpponentRun{-30, false}, "tail");
  session.SetOpponentTailReplayDto(tail);
  // The player leads by default, so the current opponent run is the Tail. The setter stores a
  // changed copy with the same external id, because others may still hold the old message.
  session.SetCurrentOpponentLapTime(45);
  EXPECT_FLOAT_EQ(session.GetCurrentOpponentLapTime(), 45);
  EXPECT_EQ(session.opponentTailReplayDto()->externalid(), "tail");
  EXPECT_FLOAT_EQ(tail->laptime(), -30) << "a reader holding the old message keeps it intact";

  session.playerLeads = false;  // no Head run was downloaded
  engine::LogCapture log;
  // With the role flipped the target is the Head run, which is null. The call warns and creates
  // nothing, and the lap time of a missing run reads as 0.
  session.SetCurrentOpponentLapTime(12);
  EXPECT_FALSE(session.opponentLeadReplayDto());
  EXPECT_FLOAT_EQ(session.GetCurrentOpponentLapTime(), 0);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
}

// One row of the track best table: the record before the duel, the player's two runs and the
// expected entry.
struct TrackBestCase {
  const char* name;
  // Zero means there is no record yet, so any finished run beats it; it is not a time of 0 s that
  // nothing could beat.
  float trackRecord;
  float leadTime;
  bool leadFinished;
  float tailTime;
  bool tailFinished;
  std::optional<float> bestTime;  // nullopt: no entry
};

void PrintTo(const TrackBestCase& c, std::ostream* out) { *out << c.name; }

class TrackBestTable : public ::testing::TestWithParam<TrackBestCase> {};

TEST_P(TrackBestTable, KeepsTheBestFinishedRun) {
  const TrackBestCase& c = GetParam();
  DuelSession session;
  session.trackRecord = c.trackRecord;
  session.ResetDuel();
  // The recordings are stored directly under their roles instead of through
  // SetCurrentPlayerReplay, so no role flip is needed and UpdateTrackBest can be tested without
  // finishing a duel.
  session.playerLeadReplay = Recording(c.leadTime, c.leadFinished, "051_Canyon");
  session.playerTailReplay = Recording(c.tailTime, c.tailFinished, "051_Canyon");
  session.UpdateTrackBest();
  if (!c.bestTime) {
    EXPECT_TRUE(session.trackBests.empty());
    return;
  }
  ASSERT_EQ(session.trackBests.size(), 1u);
  EXPECT_EQ(session.trackBests[0].trackId, 51) << "the key's number, leading zeros dropped";
  // The entry keeps the record as it stood before the duel, which is 0 when the track had none.
  EXPECT_FLOAT_EQ(session.trackBests[0].previousRecord, c.trackRecord);
  EXPECT_FLOAT_EQ(session.trackBests[0].bestTime, *c.bestTime);
}

// The faster of the finished runs is compared with the record. In UnfinishedTailIsNoRecord the 20
// s run is ignored and 40.5 beats 41; in the last row the 30 s run is ignored and 42 does not beat
// 41, so no entry appears.
INSTANTIATE_TEST_SUITE_P(
    Duels, TrackBestTable,
    ::testing::Values(
        TrackBestCase{"FirstRecordIsTheFasterRun", 0, 42, true, 40, true, 40.0f},
        TrackBestCase{"HeadBeatsTheRecord", 41, 40, true, 43, true, 40.0f},
        TrackBestCase{"NeitherBeatsTheRecord", 39, 40, true, 42, true, std::nullopt},
        // An unfinished run is never a record, however short its time.
        TrackBestCase{"UnfinishedHeadIsNoRecord", 0, 30, false, 44, true, 44.0f},
        TrackBestCase{"UnfinishedTailIsNoRecord", 41, 40.5f, true, 20, false, 40.5f},
        TrackBestCase{"NothingFinished", 0, 30, false, 20, false, std::nullopt},
        TrackBestCase{"UnfinishedUnderTheRecordIsIgnored", 41, 30, false, 42, true,
                      std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry is found again by track number, so later duels on the same track change it in place
// instead of adding a second one. Bad keys come last, when there is an entry they could damage.
TEST(DuelSessionTest, TrackBestEntryImprovesAndBadKeysAreRefused) {
  DuelSession session;
  session.ResetDuel();
  session.playerLeadReplay = Recording(40, true, "007");
  session.playerTailReplay = Recording(42, true, "007");
  session.UpdateTrackBest();
  ASSERT_EQ(session.trackBests.size(), 1u);
  // A later duel on the same track: a better time improves the entry, a worse one leaves it.
  session.playerLeadReplay = Recording(38, true, "007");
  session.UpdateTrackBest();
  session.playerLeadReplay = Recording(39, true, "007");
  session.UpdateTrackBest();
  ASSERT_EQ(session.trackBests.size(), 1u);
  EXPECT_FLOAT_EQ(session.trackBests[0].bestTime, 38);
  EXPECT_EQ(session.trackBests[0].trackId, 7);

  engine::LogCapture log;
  // The 10 s runs from here on would beat the stored 38 s, so a wrongly accepted key would add or
  // change an entry.
  session.playerLeadReplay = Recording(10, true, "");
  session.UpdateTrackBest();
  EXPECT_TRUE(log.Contains("Empty track id in replay"));
  session.playerLeadReplay = Recording(10, true, "Canyon");
  session.UpdateTrackBest();
  // Fourteen digits, beyond the range of a 32-bit integer: a key can consist of digits alone and
  // still be refused.
  session.playerLeadReplay = Recording(10, true, "99999999999999");
  session.UpdateTrackBest();
  EXPECT_EQ(session.trackBests.size(), 1u);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2u);
}

}  // namespace
}  // namespace kolvex
