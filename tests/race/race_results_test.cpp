// The race results overlay: the match report of a finished duel (the checkpoints the player won,
// every field built from the session's runs and result), and the overlay's texts, colours and
// timeline in a track scene whose races the tests play by the clock: the outcome, the times and
// the difference of each race (the opponent waited for, or never coming), the personal best, the
// countdowns, the duel's conclusion with its one report, and the surrender.

#include "race/screens/race_results.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/material.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/replay.h"
#include "race/replay_recorder.h"
#include "race/screens/race_hud.h"
#include "tests/race/support/results_fixture.h"

namespace kolvex {
namespace {

// Checks how a finished duel is scored, reported and shown. The early tests call
// CountCheckpointsWon and BuildMatchCompleted on runs and a session built by hand, with no scene.
// The later ones load the track scene, start a race against an opponent run, move the race clock
// to chosen times and step frames, then read the overlay's texts, colours and log lines. Those
// scene tests share the DuelSession singleton, so a race's result carries into the next one, and
// race 1 has to be played before NextRace and race 2.
Replay RunWithCheckpoints(std::optional<std::vector<float>> times) {
  Replay run;
  run.checkpointTimes = std::move(times);
  return run;
}

// One row of the table: two checkpoint lists and the count expected from them. A time of zero or
// below stands for a checkpoint that was not reached, and an absent list differs from an empty or
// short one.
struct CheckpointCase {
  const char* name;
  std::optional<std::vector<float>> player;
  std::optional<std::vector<float>> opponent;  // none: no readable opponent run
  // False passes a null opponent to the count; true passes a run even when its list is absent.
  // Both must leave the player every checkpoint reached, so {5, 10} against a run without a list
  // gives 2.
  bool opponentRun;
  int won;
};

class CheckpointsWonTable : public ::testing::TestWithParam<CheckpointCase> {};

// A checkpoint counts when the player's time is above zero and is either strictly lower than the
// opponent's or has no reached opponent time to match. For {7, 10} against {6, -1}, 7 loses to 6
// and 10 meets an unreached checkpoint, so the count is 1.
TEST_P(CheckpointsWonTable, CountsOnlyCheckpointsThePlayerReachedFirst) {
  const CheckpointCase& c = GetParam();
  const Replay player = RunWithCheckpoints(c.player);
  const Replay opponent = RunWithCheckpoints(c.opponent);
  EXPECT_EQ(CountCheckpointsWon(player, c.opponentRun ? &opponent : nullptr), c.won) << c.name;
}

using V = std::vector<float>;
// Each row isolates one rule. In the tie row, 5 and 10 equal the opponent's times and win nothing,
// and only 15 against 16 counts. In the short-list row, 10 and 15 have no counterpart in {6} and
// still count, giving 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckpointsWonTable,
    ::testing::Values(
        CheckpointCase{"all ahead", V{5, 10, 15}, V{6, 11, 16}, true, 3},
        CheckpointCase{"all behind", V{6, 11, 16}, V{5, 10, 15}, true, 0},
        CheckpointCase{"ties are not won", V{5, 10, 15}, V{5, 10, 16}, true, 1},
        CheckpointCase{"beyond the opponent's list", V{5, 10, 15}, V{6}, true, 3},
        CheckpointCase{"player never reached them", V{5, 0, 0}, V{6, 11, 16}, true, 1},
        CheckpointCase{"player unreached against unreached", V{5, 0, -1}, V{6, 0, 0}, true, 1},
        CheckpointCase{"opponent never reached them", V{5, 10, 15}, V{6, 0, 0}, true, 3},
        CheckpointCase{"opponent negative time is unreached", V{7, 10}, V{6, -1}, true, 1},
        CheckpointCase{"no opponent run", V{5, 0, 15}, std::nullopt, false, 2},
        CheckpointCase{"opponent run without checkpoints", V{5, 10}, std::nullopt, true, 2},
        CheckpointCase{"player run without checkpoints", std::nullopt, V{6, 11}, true, 0}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, and names
      // must be unique within the suite. Spaces and apostrophes become underscores here, so two
      // rows must differ in more than punctuation.
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// A playable body with the given checkpoint times.
Replay PlayerRun(const std::string& track, float time, bool finished, int64_t timestamp,
                 std::vector<float> checkpoints) {
  // The lap time and the recorded points are independent: the points cover only 0, 0.05 and 0.1 s,
  // whatever the time argument says. Their spacing has to agree with the 20 samples per second set
  // below.
  Replay run;
  run.playerName = "Tester";
  run.trackName = track;
  run.time = time;
  run.finished = finished;
  run.timestamp = timestamp;
  run.samplesPerSecond = 20;
  run.sampleInterval = 0.05f;
  run.checkpointTimes = std::move(checkpoints);
  run.finishLineTimes = std::vector<float>{};
  for (int i = 0; i < 3; ++i) {
    ReplayPoint point;
    point.time = 0.05f * static_cast<float>(i);
    run.points.push_back(point);
  }
  return run;
}

// The lap time goes into the message and into the serialized body, so both tell the same story.
// The run is marked completed on track 002 in both places, so this helper cannot describe an
// unfinished opponent.
std::shared_ptr<ReplayDto> OpponentRun(const std::string& id, float lapTime,
                                       std::vector<float> checkpoints) {
  const Replay body = PlayerRun("002", lapTime, true, 0, std::move(checkpoints));
  auto dto = std::make_shared<ReplayDto>();
  dto->set_externalid(id);
  dto->set_trackid("002");
  dto->set_laptime(lapTime);
  dto->set_racecompleted(true);
  std::vector<uint8_t> bytes;
  body.Write(bytes);
  // Building the string from an iterator range keeps zero bytes in the body; a conversion through
  // a C string would stop at the first one.
  dto->set_data(std::string(bytes.begin(), bytes.end()));
  return dto;
}

// Holds a session of its own rather than the singleton, so these tests need no scene and leave no
// state to later ones. SetUp completes a whole duel, and each test then reads it or changes one
// part.
class MatchReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.ResetDuel();
    session.playerLeadReplay = std::make_shared<Replay>(
        PlayerRun("002", 30.0f, true, 1700000000000, {10, 20}));
    // The Tail run did not finish: it reached only its first checkpoint.
    session.playerTailReplay = std::make_shared<Replay>(
        PlayerRun("002", 36.0f, false, 1700000100000, {11, 0}));
    session.SetOpponentLeadReplayDto(OpponentRun("lead-7", 31.0f, {12, 22}));
    session.SetOpponentTailReplayDto(OpponentRun("tail-8", 32.0f, {9, 21}));
    session.race1Start = PERFECT_START;
    session.race2Start = GOOD_START;
    // The player led race 2 here (roles swapped after race 1).
    session.playerLeadsFirst = false;
    // The current role is the opposite of the first role, which is the state after the swap
    // between the races. The duel is finished from that state, once all four runs are in place.
    session.playerLeads = true;
    session.FinishDuel(5.0f);
    ASSERT_TRUE(session.duelResult);
  }

  DuelSession session;
};

TEST_F(MatchReportTest, FillsEveryFieldFromTheRunsAndTheResult) {
  std::string problem;
  const std::optional<MatchCompletedDto> match = BuildMatchCompleted(session, &problem);
  ASSERT_TRUE(match) << problem;
  EXPECT_EQ(match->trackid(), "002");
  EXPECT_EQ(match->playerleadtimestamp(), 1700000000000u);
  EXPECT_FLOAT_EQ(match->playerleadlaptime(), 30.0f);
  EXPECT_EQ(match->playertailtimestamp(), 1700000100000u);
  EXPECT_FLOAT_EQ(match->playertaillaptime(), -36.0f) << "an unfinished run is sent negative";
  EXPECT_EQ(match->opponentleadreplayid(), "lead-7");
  EXPECT_EQ(match->opponenttailreplayid(), "tail-8");

  // The bodies are the runs' own bytes, exactly GetSize long.
  Replay lead;
  lead.Read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(match->playerleadreplaydata().data()),
                                     match->playerleadreplaydata().size()));
  // The size is compared as well as the content, because a body with stray trailing bytes could
  // still be read back correctly.
  EXPECT_EQ(static_cast<int>(match->playerleadreplaydata().size()), session.playerLeadReplay->GetSize());
  EXPECT_EQ(lead.checkpointTimes, session.playerLeadReplay->checkpointTimes);
  EXPECT_EQ(static_cast<int>(match->playertailreplaydata().size()), session.playerTailReplay->GetSize());

  // Head race 30 vs the opponent's Tail 32 won; Tail race (unfinished, 36) vs Head 31 lost.
  const DuelResult& result = *session.duelResult;
  EXPECT_EQ(match->raceswon(), 1);
  // The difference and the outcome are compared with the session's own result, so this checks that
  // the report agrees with the session, not the arithmetic behind it.
  EXPECT_FLOAT_EQ(match->timediff(), result.TotalDiff());
  EXPECT_EQ(match->playerwon(), result.outcome == DuelOutcome::PlayerWon);
  // Head run {10, 20} against the opponent's Tail {9, 21}: one; Tail run {11, unreached} against
  // the opponent's Head {12, 22}: one (the unreached checkpoint is not won).
  EXPECT_EQ(match->checkpointswon(), 2);
  EXPECT_EQ(match->race1start(), PERFECT_START);
  EXPECT_EQ(match->race2start(), GOOD_START);
}

// Each player run is paired with the opponent's run in the other role: Head 28 against Tail 32,
// and Tail 29 against Head 31. Both are faster, so the total difference is negative, and two
// checkpoints are won in each race, 4 in all.
TEST_F(MatchReportTest, AWonDuelIsReportedAsWon) {
  session.ResetDuel();
  session.playerLeadReplay = std::make_shared<Replay>(PlayerRun("002", 28.0f, true, 1, {10, 20}));
  session.playerTailReplay = std::make_shared<Replay>(PlayerRun("002", 29.0f, true, 2, {10, 20}));
  session.SetOpponentLeadReplayDto(OpponentRun("a", 31.0f, {12, 22}));
  session.SetOpponentTailReplayDto(OpponentRun("b", 32.0f, {12, 22}));
  session.playerLeads = !session.playerLeadsFirst;
  session.FinishDuel(5.0f);
  const std::optional<MatchCompletedDto> match = BuildMatchCompleted(session);
  ASSERT_TRUE(match);
  EXPECT_TRUE(match->playerwon());
  EXPECT_EQ(match->raceswon(), 2);
  EXPECT_LT(match->timediff(), 0);
  EXPECT_EQ(match->checkpointswon(), 4);
}

TEST_F(MatchReportTest, AnUnreadableOpponentRunLeavesEveryReachedCheckpointWon) {
  // A copy is altered and set again, so the session receives the broken body through its setter
  // instead of having the message it holds changed underneath it.
  auto broken = std::make_shared<ReplayDto>(*session.opponentTailReplayDto());
  broken->set_data("xx");
  session.SetOpponentTailReplayDto(broken);
  const std::optional<MatchCompletedDto> match = BuildMatchCompleted(session);
  ASSERT_TRUE(match);
  // With the opponent's Tail body unreadable, both checkpoints of the Head run {10, 20} count. The
  // Tail run {11, 0} still meets the readable {12, 22} and wins one, which makes 3.
  EXPECT_EQ(match->checkpointswon(), 3);
}

// The checks run in a fixed order: the player's runs, the opponent's runs, then the result. Each
// step supplies what the previous one lacked, so the reported problem moves on to the next gap.
TEST_F(MatchReportTest, NothingIsBuiltWithoutBothRunsOrAResult) {
  std::string problem;
  session.playerTailReplay.reset();
  EXPECT_FALSE(BuildMatchCompleted(session, &problem));
  EXPECT_EQ(problem, "a run of the player is missing");

  DuelSession fresh;
  fresh.playerLeadReplay = session.playerLeadReplay;
  // The Lead run fills both places because the session's Tail run was reset above; at this point
  // only the presence of a run matters.
  fresh.playerTailReplay = session.playerLeadReplay;
  EXPECT_FALSE(BuildMatchCompleted(fresh, &problem));
  EXPECT_EQ(problem, "a run of the opponent is missing");
  fresh.SetOpponentLeadReplayDto(session.opponentLeadReplayDto());
  fresh.SetOpponentTailReplayDto(session.opponentTailReplayDto());
  EXPECT_FALSE(BuildMatchCompleted(fresh, &problem));
  EXPECT_EQ(problem, "the duel has no result");
}


// ----------------------------------------------------------------------------------------------
// The overlay in its track scene

using kolvex_test::ResultsScreensFixture;

class RaceResultsOverlayTest : public ResultsScreensFixture {
 protected:
  // The scene is loaded for every test of this fixture, so anything the overlay must find at load
  // time has to be set in a fixture that loads the scene itself, as the idle tests do.
  void SetUp() override {
    ResultsScreensFixture::SetUp();
    LoadScene();
  }
  static std::string Canvas(const std::string& path) { return "RaceResultsCanvas/" + path; }
  // A shown text of the overlay (throws when it is hidden).
  static engine::Text& Widget(const std::string& path) {
    engine::GameObject* o = engine::UiDriver::Find(Canvas(path));
    engine::Text* text = o ? o->GetComponent<engine::Text>() : nullptr;
    // An exception is used because the ASSERT macros need a function returning void. GoogleTest
    // turns it into a failure of the running test, and the path in the message tells which text
    // was hidden.
    if (!text) throw std::runtime_error(path + " is not shown");
    return *text;
  }
  // The opponent's run in this race finishes (or not) at `time`.
  void RaceAgainst(float time, bool finished) {
    // This run drives the opponent's crossing on the race clock. The lap time the session knows is
    // set separately through the opponent's Tail or Head message, and a test that changes one must
    // keep the other in step.
    auto run = std::make_shared<const Replay>(MakeRun("Sam", time, finished));
    StartRace(run);
  }
};

// Holds the two finishing times and the exact texts expected on screen. When playerFinished is
// false the player's time is not used, because the clock is then driven from the opponent's time
// alone.
struct RaceCase {
  const char* name;
  float player;
  bool playerFinished;
  float opponent;
  bool opponentFinished;
  const char* outcome;
  const char* playerTime;
  const char* opponentTime;
  const char* difference;
  char material;  // 'w' white, 'g' green, 'r' red
};

class RaceOutcomeTable : public RaceResultsOverlayTest, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(RaceOutcomeTable, ShowsTheOutcomeTimesAndTheDifferenceInItsColour) {
  const RaceCase& c = GetParam();
  // The opponent's lap time as the download gave it.
  DuelSession::Instance().SetOpponentTailReplayDto(OpponentRun("tail-2", c.opponent, c.opponentFinished));
  RaceAgainst(c.opponent, c.opponentFinished);
  if (c.playerFinished) {
    if (c.opponent <= c.player) {
      // The opponent crosses first.
      ClockTo(c.opponent - 0.1f);
      // Stepping from 0.1 s before the crossing to 0.1 s after it lets ordinary frames detect the
      // finish. In the tied row the clock goes from 29.9 to 30.1 before the player's 30.00 is
      // entered.
      Run(0.2f);
      ASSERT_FALSE(timer().opponentInProgress);
    }
    PlayerFinishes(c.player);
    EXPECT_EQ(Shown(Canvas("header/outcomeText")), c.outcome) << "at once";
    EXPECT_EQ(Shown(Canvas("header/raceNumberText")), "Race 1");
  } else {
    // Still driving when the stoppage time after the opponent's finish runs out.
    ClockTo(c.opponent - 0.1f);
    Run(0.2f);
    // The opponent has finished but the player is still within the stoppage time, so nothing may
    // cover the screen yet.
    EXPECT_FALSE(Visible("RaceResultsCanvas"));
  }
  // Both finishing late or never: the stoppage time decides (and the texts take 1.8 s to come).
  Run(kStoppage + 3);
  EXPECT_EQ(Shown(Canvas("header/outcomeText")), c.outcome);
  EXPECT_EQ(Shown(Canvas("playerTimeText")), c.playerTime);
  EXPECT_EQ(Shown(Canvas("opponentTimeLabel")), "Sam");
  EXPECT_EQ(Shown(Canvas("opponentTimeText")), c.opponentTime);
  EXPECT_EQ(Shown(Canvas("differenceText")), c.difference);
  const engine::Text& difference = Widget("differenceText");
  const std::shared_ptr<engine::Material> expected = c.material == 'g'   ? overlay().greenMaterial
                                                     : c.material == 'r' ? overlay().redMaterial
                                                                         : overlay().whiteMaterial;
  // Compares the pointers, not the colours: the text must use the overlay's own material object,
  // and a copy with the same colour would fail.
  EXPECT_EQ(difference.material, expected);
  EXPECT_EQ(difference.tintedColor(), expected->GetColor(engine::Graphic::kFaceColor)) << "drawn in its face colour";
  // Only the start of the text is checked. The race ends at a different moment in each row, so the
  // seconds left after the same fixed wait differ too.
  EXPECT_EQ(Shown(Canvas("finalResultsInText")).rfind("Race 2 starts in... ", 0), 0u);
  EXPECT_FALSE(Visible(Canvas("waitingForText")));
}

// The difference is the player's time minus the opponent's, so a minus sign is a lead. 30.50 -
// 30.00 gives +0.50 in red, and an exact tie gives 0.00 in white, without a sign. A driver who
// never finishes is given the other's time plus 10 s: 30.00 becomes 40.00, and 30.50 becomes
// 40.50.
INSTANTIATE_TEST_SUITE_P(
    Races, RaceOutcomeTable,
    ::testing::Values(
        RaceCase{"ahead", 30.00f, true, 30.50f, true, "YOU WIN", "30.00", "30.50", "-0.50", 'g'},
        RaceCase{"behind", 30.50f, true, 30.00f, true, "Sam WINS", "30.50", "30.00", "+0.50", 'r'},
        RaceCase{"tied", 30.00f, true, 30.00f, true, "DRAW", "30.00", "30.00", "0.00", 'w'},
        // The opponent's time is the player's plus the stoppage time: 10 s behind.
        RaceCase{"opponent never finishes", 30.00f, true, 31.00f, false, "YOU WIN", "30.00", "40.00", "-10.00", 'g'},
        // The race clock at the stoppage end is the player's time; the difference is clamped.
        RaceCase{"player never finishes", 0, false, 30.50f, true, "Sam WINS", "40.50", "30.50", "+10.00", 'r'}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST_F(RaceResultsOverlayTest, TheTextsComeInTurnWhileTheOpponentIsAwaitedAndAreFilledWhenItFinishes) {
  engine::LogCapture log;
  // The lap time stored here lets the header name a winner at 30.0, four seconds before the
  // opponent's car crosses. The third argument is a finished flag, not a list of checkpoint times.
  DuelSession::Instance().SetOpponentTailReplayDto(OpponentRun("tail-2", 34.0f, true));
  RaceAgainst(34.0f, true);
  PlayerFinishes(30.0f);
  EXPECT_TRUE(Visible(Canvas("waitingView")));
  EXPECT_EQ(Shown(Canvas("header/outcomeText")), "YOU WIN") << "from the opponent's known lap time";
  EXPECT_FALSE(Visible(Canvas("playerTimeText"))) << "the times follow the header";
  EXPECT_FALSE(Visible(Canvas("waitingForText")));
  // Slide and fade: the outcome starts below its place, transparent.
  auto y = [](const std::string& path) {
    return dynamic_cast<engine::RectTransform&>(Widget(path).transform()).anchoredPosition().y;
  };
  EXPECT_FLOAT_EQ(y("header/outcomeText"), -overlay().timeAnimationOffset);
  EXPECT_EQ(Widget("header/outcomeText").color(), RaceResultsHud::transparentWhite);

  Run(1.1f);  // clock 31.1
  // The remaining seconds are rounded up: at clock 31.1, 8.9 s of the ten are left and 9 is shown.
  // At 32.4 it is 7.6 s, shown as 8.
  EXPECT_EQ(Shown(Canvas("waitingForText")), "Waiting for Sam to finish... 9s");
  EXPECT_EQ(Shown(Canvas("playerTimeText")), "30.00");
  Run(0.8f);  // 31.9: the whole chain has run
  EXPECT_EQ(Shown(Canvas("opponentTimeText")), "--.--s");
  EXPECT_EQ(Shown(Canvas("differenceText")), "--.--s");
  EXPECT_EQ(Widget("differenceText").material, overlay().whiteMaterial);
  EXPECT_FALSE(Visible(Canvas("finalResultsInText")));
  // The header moved up by 1.5 x the offset; the texts reached their colours.
  EXPECT_FLOAT_EQ(y("header/outcomeText"), 1.5f * overlay().timeAnimationOffset);
  EXPECT_EQ(Widget("playerTimeText").color(), overlay().textColorSemiTransparent);
  EXPECT_EQ(Widget("differenceText").color(), overlay().textColor);
  Run(0.5f);  // 32.4
  EXPECT_EQ(Shown(Canvas("waitingForText")), "Waiting for Sam to finish... 8s");
  Run(0.7f);  // 33.1: seven seconds of the ten left
  EXPECT_EQ(Shown(Canvas("waitingForText")), "Waiting for Sam to finish... 7s");

  // The opponent crosses at 34: its time, then the difference, then the race's end.
  Run(1.0f);
  EXPECT_FALSE(timer().opponentInProgress);
  EXPECT_EQ(Shown(Canvas("opponentTimeText")), "34.00");
  // The clock stands at 34.1. The opponent's time is already filled in, while the difference
  // follows 0.3 s after the crossing and still shows its placeholder.
  EXPECT_EQ(Shown(Canvas("differenceText")), "--.--s");
  // Brings the clock to 34.42, past the 0.3 s step, so 30.00 - 34.00 can be shown.
  Run(0.32f);
  EXPECT_EQ(Shown(Canvas("differenceText")), "-4.00");
  EXPECT_EQ(Widget("differenceText").material, overlay().greenMaterial);
  EXPECT_EQ(Shown(Canvas("finalResultsInText")), "Race 2 starts in... 6s");
  EXPECT_FALSE(Visible(Canvas("waitingForText")));
  for (const char* line : {"OnOpponentRaceEnd", "ShowDifference", "FillInDiffTime", "RaceFinished"}) {
    EXPECT_TRUE(log.Contains(line)) << line;
  }
}

TEST_F(RaceResultsOverlayTest, TheCountdownToRace2RunsFromTheDelayPlusOneToZero) {
  RaceAgainst(30.5f, true);
  PlayerFinishes(30.0f);
  // The clock stops at 31.0, about 0.2 s after the race ended. The samples below are one second
  // apart and so fall clear of the moments when the number changes, where a single frame could
  // alter the text.
  Run(1.0f);  // the opponent finished at 30.5: the race ended 0.3 s later
  ASSERT_TRUE(overlay().raceFinishedShown());
  std::vector<std::string> seen{Shown(Canvas("finalResultsInText"))};
  // Eight more samples run past the end of the countdown, which shows that it holds at 0 and does
  // not go negative.
  for (int i = 0; i < 8; ++i) {
    Run(1.0f);
    seen.push_back(Shown(Canvas("finalResultsInText")));
  }
  EXPECT_THAT(seen, ::testing::ElementsAre("Race 2 starts in... 6s", "Race 2 starts in... 5s", "Race 2 starts in... 4s",
                                           "Race 2 starts in... 3s", "Race 2 starts in... 2s", "Race 2 starts in... 1s",
                                           "Race 2 starts in... 0s", "Race 2 starts in... 0s",
                                           "Race 2 starts in... 0s"));
}

TEST_F(RaceResultsOverlayTest, APersonalBestIsShownAndReplacesTheSharedRecordForRace2) {
  DuelSession& session = DuelSession::Instance();
  OpponentDto opponent = *session.opponent;
  opponent.set_playertrackrecord(31.0f);
  const auto shared = std::make_shared<const OpponentDto>(opponent);
  // The test keeps its own pointer to this object, so it can tell whether the overlay puts a new
  // record into the session or edits the shared one.
  session.opponent = shared;

  RaceAgainst(30.5f, true);
  PlayerFinishes(30.0f);
  Run(2.0f);
  EXPECT_EQ(Shown(Canvas("newPersonalBest")), "NEW PERSONAL BEST!");
  EXPECT_FLOAT_EQ(session.opponent->playertrackrecord(), 30.0f);
  EXPECT_FLOAT_EQ(shared->playertrackrecord(), 31.0f) << "the record others hold stays as it was";

  // Race 2 compares against race 1's time: 30.2 is no record any more.
  Run(5.0f);
  NextRace();
  EXPECT_FALSE(Visible("RaceResultsCanvas")) << "hidden again for race 2";
  RaceAgainst(31.0f, true);
  // 30.2 beats the old record of 31.0 but not race 1's 30.0. A comparison against the outdated
  // record would therefore show the text and fail the test.
  PlayerFinishes(30.2f);
  Run(2.0f);
  EXPECT_EQ(Shown(Canvas("header/raceNumberText")), "Race 2");
  EXPECT_FALSE(Visible(Canvas("newPersonalBest")));
  EXPECT_FLOAT_EQ(session.opponent->playertrackrecord(), 30.0f);
}

TEST_F(RaceResultsOverlayTest, WithoutARecordAnyFinishedRunIsAPersonalBestButAnUnfinishedOneNever) {
  // The unfinished run comes first, while there is still no record. In the other order the
  // finished run could leave one behind, and the unfinished run would no longer be tested without
  // a record.
  for (const bool finished : {false, true}) {
    SCOPED_TRACE(finished ? "finished" : "unfinished");
    NextRace();
    RaceAgainst(30.5f, true);
    // 45.0 is far behind the opponent's 30.5, so the race is lost: a personal best depends on the
    // player's record and not on the outcome.
    PlayerFinishes(45.0f, finished);
    Run(kStoppage + 1);
    EXPECT_EQ(Visible(Canvas("newPersonalBest")), finished);
  }
}

TEST_F(RaceResultsOverlayTest, AfterRace2TheDuelIsConcludedAndReportedOnceOnItsTimeline) {
  engine::LogCapture log;
  DuelSession& session = DuelSession::Instance();
  // Race 1: Head, against the opponent's Tail run (30.5).
  RaceAgainst(30.5f, true);
  PlayerFinishes(30.0f);
  Run(8.0f);
  NextRace();
  // Race 2: Tail, against its Head run (31.0).
  RaceAgainst(31.0f, true);
  PlayerFinishes(30.2f);
  float t0 = -1;
  // Steps single frames so that t0 is known to within one frame, as the timing checks below are
  // measured from it. The limit of 200 frames ends the loop if the race never finishes, and the
  // assertion after it then fails.
  for (int i = 0; i < 200 && t0 < 0; ++i) {
    app->Frame(kDt);
    if (overlay().raceFinishedShown()) t0 = engine::Time::time();
  }
  ASSERT_GE(t0, 0);
  EXPECT_EQ(Shown(Canvas("finalResultsInText")), "Final results in... 3s");
  float concluded = -1;
  bool faded = false;
  // Eight seconds cover the whole sequence: the fade begins at about t0 + 5.8, the duel is
  // concluded at t0 + 6, and the results take over at t0 + 7.
  while (engine::Time::time() < t0 + 8) {
    app->Frame(kDt);
    if (concluded < 0 && session.duelResult) {
      concluded = engine::Time::time();
      EXPECT_TRUE(Visible(Canvas("darkOverlayImage"))) << "the dark cover while the duel is concluded";
      EXPECT_FALSE(Visible("DuelResultsCanvas"));
    }
    // Widget throws on a hidden text, so testing faded first ends the lookups once the fade has
    // been seen. The 0.01 margin keeps a rounding error in the alpha from counting as a fade.
    if (!faded && Widget("header/outcomeText").color().a < overlay().textColorSemiTransparent.a - 0.01f) {
      faded = true;
      // The texts start fading out at resultsViewDelay - 4 x 0.3 s after the duel-finished step
      // (seen once a frame has stepped the fade: within three frames).
      EXPECT_NEAR(engine::Time::time(), t0 + 3 + 4 - 1.2f + 2 * kDt, 1.5f * kDt);
    }
  }
  EXPECT_TRUE(faded);
  const RaceResultsHud& hud = overlay();
  // The report at T0 + duelFinishedDelay + resultsViewDelay - 1.
  EXPECT_NEAR(concluded - t0, hud.duelFinishedDelay + hud.resultsViewDelay - 1, 0.05f);
  ASSERT_TRUE(PumpUntil([&] { return server.Attempts("POST", "race/completed") > 0; }));
  // Further frames give a second report time to arrive; without them, the exact count below could
  // pass too early.
  PumpFrames(20);
  ASSERT_EQ(server.Attempts("POST", "race/completed"), 1);
  const MatchCompletedDto match = kolvex_test::Parse<MatchCompletedDto>(server.RequestsTo("POST", "race/completed").at(0).body);
  EXPECT_EQ(match.trackid(), "002");
  EXPECT_TRUE(match.playerwon());
  EXPECT_EQ(match.raceswon(), 2);
  // Race 1 gives 30.0 - 30.5 = -0.5 and race 2 gives 30.2 - 31.0 = -0.8, together -1.3.
  EXPECT_NEAR(match.timediff(), -1.3f, 1e-4);
  EXPECT_EQ(match.opponentleadreplayid(), "lead-1");
  EXPECT_EQ(match.opponenttailreplayid(), "tail-2");
  ASSERT_TRUE(PumpUntil([&] { return session.rewards() != nullptr; }));
  EXPECT_EQ(session.rewards()->money(), 250);

  // A won duel drives the cars to their podium places (this track has none to drive to).
  EXPECT_TRUE(log.Contains("Outro positions not set for this track"));
  // The duel results replace the overlay at T0 + 3 + 4.
  EXPECT_TRUE(Visible("DuelResultsCanvas"));
  EXPECT_FALSE(Visible(Canvas("darkOverlayImage")));
  EXPECT_FALSE(Visible(Canvas("waitingView")));
  EXPECT_TRUE(log.Contains("DuelFinished"));
}

TEST_F(RaceResultsOverlayTest, ADrawnDuelLeavesTheCarsWhereTheyAre) {
  engine::LogCapture log;
  DuelSession& session = DuelSession::Instance();
  // The lap time in the session has to match the run raced below, or the two races would not both
  // count as ties.
  session.SetOpponentTailReplayDto(OpponentRun("tail-2", 30.0f, true));
  RaceAgainst(30.0f, true);
  ClockTo(29.9f);
  Run(0.2f);
  PlayerFinishes(30.0f);
  Run(8.0f);
  NextRace();
  RaceAgainst(31.0f, true);
  ClockTo(30.9f);
  Run(0.2f);
  PlayerFinishes(31.0f);
  Run(10.0f);
  ASSERT_TRUE(session.duelResult);
  EXPECT_EQ(session.duelResult->outcome, DuelOutcome::Draw);
  EXPECT_TRUE(log.Contains("DuelFinished"));
  // The won duel above logs this line on the same track when the outro is tried, so its absence
  // shows that the outro was not started.
  EXPECT_FALSE(log.Contains("Outro positions not set for this track")) << "no outro for a draw";
  EXPECT_TRUE(Visible("DuelResultsCanvas"));
}

TEST_F(RaceResultsOverlayTest, ASurrenderOpensTheDuelResultsAtOnceAndReportsNothing) {
  RaceAgainst(30.5f, true);
  ClockTo(12.0f);
  // The session records the surrender before the event is raised, so the overlay's handler finds
  // the duel already given up.
  DuelSession::Instance().Surrender();
  raceUI().OnSurrender.Raise();
  EXPECT_TRUE(Visible("RaceResultsCanvas"));
  app->Frame(kDt);
  EXPECT_TRUE(Visible("DuelResultsCanvas"));
  Run(6.0f);
  EXPECT_EQ(Shown("DuelResultsCanvas/buttonRewards/Text"), "Leave");
  // A report would be sent over several frames, so some are pumped before the count is taken to be
  // zero.
  PumpFrames(10);
  EXPECT_EQ(server.Attempts("POST", "race/completed"), 0);
  ui->Click("DuelResultsCanvas/buttonRewards");
  app->Frame(kDt);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Initial");
}

// Leaves the loading of the scene to each test, because the game mode or the replay flag has to be
// set before the overlay starts.
class RaceResultsIdleTest : public ResultsScreensFixture {};

TEST_F(RaceResultsIdleTest, InLocalModeTheOverlayStaysHiddenAndIdle) {
  StoredSettings::SetGameMode(kLocalMode);
  LoadScene();
  EXPECT_FALSE(Visible("RaceResultsCanvas"));
  timer().SetReplay(std::make_shared<const Replay>(MakeRun("Sam", 30.5f, true)));
  // The flags are set by hand, without StartRace, so that the player's finish comes in a running
  // race with the opponent still driving. The overlay then stays hidden because of the mode and
  // not for want of a race.
  timer().raceStarted = timer().inProgress = timer().opponentInProgress = true;
  PlayerFinishes(30.0f);
  Run(kStoppage + 1);
  EXPECT_FALSE(Visible("RaceResultsCanvas"));
  EXPECT_FALSE(overlay().raceFinishedShown());
}

TEST_F(RaceResultsIdleTest, WhileAReplayIsWatchedTheOverlayStaysHidden) {
  DuelSession::Instance().watchingReplay = true;
  LoadScene();
  timer().SetReplay(std::make_shared<const Replay>(MakeRun("Sam", 30.5f, true)));
  timer().raceStarted = timer().inProgress = timer().opponentInProgress = true;
  PlayerFinishes(30.0f);
  Run(kStoppage + 1);
  // The singleton outlives this test, so the flag is cleared for the tests that follow. No frame
  // runs between here and the checks, so the overlay cannot react to the change.
  DuelSession::Instance().watchingReplay = false;
  EXPECT_FALSE(Visible("RaceResultsCanvas"));
  EXPECT_FALSE(overlay().raceFinishedShown());
}

}  // namespace
}  // namespace kolvex
