// The duel results screen in its track scene: the opening's timeline (title, win banner and
// confetti or the outcome line, totals, rows, buttons), the texts and colours of a won, lost,
// drawn and surrendered duel, the new-record tag, Rewards and Leave, the tutorial duel's end
// (its balloon, the player update whose body is exactly `basicTutorialDone` = true, the
// analytics, no rematch), and the plainer table of DuelResutsTimes.

#include "race/screens/duel_results.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/material.h"
#include "engine/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "race/duel_session.h"
#include "race/screens/race_results.h"
#include "race/screens/rematch_controller.h"
#include "race/tutorial_controller.h"
#include "tests/race/support/results_fixture.h"

namespace kolvex {
namespace {

using kolvex_test::ResultsScreensFixture;

constexpr const char* kBalloonText = "TutorialCanvas/overlayPanel/balloon/tutorialContainer/imageContainer/text";

// Fills the duel session by hand and opens the results screen over it, so no race has to be
// driven. The helpers take paths relative to the results canvas.
class DuelResultsTest : public ResultsScreensFixture {
 protected:
  static std::string Canvas(const std::string& path) { return "DuelResultsCanvas/" + path; }
  // Throwing names the missing widget in the test's failure, where a null pointer would crash the
  // whole run.
  static engine::GameObject& Widget(const std::string& path) {
    engine::GameObject* o = engine::GameObject::Find(Canvas(path));
    if (!o) throw std::runtime_error(path + " is not shown");
    return *o;
  }
  // The cast is to a reference, so a widget without a RectTransform throws instead of giving null.
  static float Y(const std::string& path) {
    return dynamic_cast<engine::RectTransform&>(Widget(path).transform()).anchoredPosition().y;
  }

  // A duel of two finished runs (race 1 led by the player) with this result.
  void Duel(float player1, float player2, float opponent1, float opponent2, DuelOutcome outcome) {
    DuelSession& session = DuelSession::Instance();
    // The player led race 1 and chases in race 2, which is the state after the second race. The
    // lead replay is therefore race 1 and the tail replay race 2.
    session.playerLeadsFirst = true;
    session.playerLeads = false;
    // Both runs are marked finished, which makes them candidates for the new-record tag. The
    // opponent gets times only, no replays.
    session.playerLeadReplay = std::make_shared<Replay>(MakeRun("Tester", player1, true));
    session.playerTailReplay = std::make_shared<Replay>(MakeRun("Tester", player2, true));
    DuelResult result;
    result.playerTime1 = player1;
    result.playerTime2 = player2;
    result.opponentTime1 = opponent1;
    result.opponentTime2 = opponent2;
    result.outcome = outcome;
    session.duelResult = result;
    session.tourState = TourSelectionState::Completed;
  }
  // The race results hand over to the duel results.
  void Open() {
    // The session has to be filled before this call, because the opening reads it. The single
    // frame afterwards leaves the timeline at its very beginning.
    LoadScene();
    overlay().ShowDuelResults();
    app->Frame(kDt);
  }
};

// The Run calls add up along one timeline: about 0.5 s to the outcome step, 0.9 s to the confetti,
// 1.4 s to the banner in place and 3.4 s to the finished screen. Changing one duration shifts the
// later checks.
TEST_F(DuelResultsTest, AWonDuelRaisesTheBannerWithConfettiThenTheTotalsRowsAndButtons) {
  engine::LogCapture log;
  Duel(30.0f, 30.2f, 30.5f, 31.0f, DuelOutcome::PlayerWon);
  Open();
  const DuelResultsHud& hud = duelResults();
  // At opening: only the dark cover; the title fades in from below.
  EXPECT_TRUE(Visible(Canvas("darkOverlay")));
  EXPECT_FLOAT_EQ(Widget("darkOverlay").GetComponent<engine::Image>()->color().a, 1);
  EXPECT_EQ(Shown(Canvas("duelText")), "DUEL RESULTS");
  // 420 is the title's resting height; it starts lower by the offset and rises to it.
  EXPECT_FLOAT_EQ(Y("duelText"), 420 - hud.duelTextOffset);
  for (const char* hidden : {"youWinText", "outcomeText", "playerTotalTimeText", "buttonRewards", "buttonRematch", "divider"}) {
    EXPECT_FALSE(Visible(Canvas(hidden))) << hidden;
  }

  Run(0.52f);  // the outcome step: the banner at its start scale, below its place
  ASSERT_TRUE(Visible(Canvas("youWinText")));
  EXPECT_FLOAT_EQ(Widget("youWinText").transform().localScale().x, hud.youWinInitialScale);
  // The banner rests at 300, the same height as the outcome line that takes its place when the
  // player has not won.
  EXPECT_FLOAT_EQ(Y("youWinText"), 300 - hud.youWinOffset);
  EXPECT_FALSE(Visible(Canvas("confetti")));
  Run(0.34f);
  EXPECT_TRUE(Visible(Canvas("confetti"))) << "confettiDelay after the outcome step";
  EXPECT_FLOAT_EQ(Y("duelText"), 420) << "the title rose";
  Run(0.56f);  // the banner's own delay, then its rise; the cover faded out after the title
  EXPECT_FLOAT_EQ(Y("youWinText"), 300);
  EXPECT_FLOAT_EQ(Widget("youWinText").transform().localScale().x, 1);
  EXPECT_FALSE(Visible(Canvas("darkOverlay")));
  EXPECT_FALSE(Visible(Canvas("outcomeText")));

  Run(2.0f);
  EXPECT_EQ(Shown(Canvas("opponentNameText")), "Sam");
  EXPECT_EQ(Shown(Canvas("playerTotalTimeText")), "60.20s");
  EXPECT_EQ(Shown(Canvas("opponentTotalTimeText")), "61.50s");
  // Differences are the player's time minus the opponent's: 60.20 - 61.50 = -1.30. A negative one
  // means the player was faster and is green.
  EXPECT_EQ(Shown(Canvas("diffTotalText")), "-1.30s");
  EXPECT_EQ(Widget("diffTotalText").GetComponent<engine::Text>()->material, hud.greenMaterial);
  // The rows for the single races have no unit, unlike the totals with their "s".
  EXPECT_EQ(Shown(Canvas("playerRace1TimeText")), "30.00");
  EXPECT_EQ(Shown(Canvas("opponentRace1TimeText")), "30.50");
  EXPECT_EQ(Shown(Canvas("diffRace1Text")), "-0.50");
  EXPECT_EQ(Shown(Canvas("playerRace2TimeText")), "30.20");
  EXPECT_EQ(Shown(Canvas("opponentRace2TimeText")), "31.00");
  EXPECT_EQ(Shown(Canvas("diffRace2Text")), "-0.80");
  // No record before: the faster finished run set it.
  EXPECT_TRUE(Visible(Canvas("newRecord1")));
  // 30.00 in race 1 is faster than 30.20 in race 2, and only one of the two gets the tag.
  EXPECT_FALSE(Visible(Canvas("newRecord2")));
  EXPECT_EQ(Shown(Canvas("buttonRewards/Text")), "Rewards");
  EXPECT_EQ(Widget("buttonRewards").GetComponent<engine::Image>()->color(), engine::Color::white);
  EXPECT_TRUE(Visible(Canvas("buttonRematch")));
  EXPECT_TRUE(Visible(Canvas("rematchController")));
  EXPECT_TRUE(log.Contains("Start rematch"));
  EXPECT_TRUE(log.Contains("AnimateOutcome outcome PlayerWon"));
  EXPECT_TRUE(log.Contains("Show totals"));
  // Gives a request that was wrongly sent the time to arrive; without these frames the count of 0
  // would prove little.
  PumpFrames(5);
  EXPECT_EQ(server.Attempts("PUT", "auth"), 0) << "the tutorial was done";

  // Rewards: the pages with the still banner; Back returns; Next leaves for the hub.
  ui->Click(Canvas("buttonRewards"));
  EXPECT_FALSE(Visible("DuelResultsCanvas"));
  EXPECT_TRUE(Visible("RewardsCanvas"));
  EXPECT_TRUE(Visible("RewardsCanvas/youWinTextStatic"));
  ui->Click("RewardsCanvas/buttonBack");
  EXPECT_TRUE(Visible("DuelResultsCanvas"));
  EXPECT_FALSE(Visible("RewardsCanvas"));
  EXPECT_FALSE(Visible(Canvas("youWinText"))) << "the still banner replaced it";
  ui->Click(Canvas("buttonRewards"));
  ui->Click("RewardsCanvas/buttonNext");
  // The scene change is checked after one more frame, not straight after the click.
  app->Frame(kDt);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Initial");
}

// One duel that the player did not win, with the line and the total difference it must show.
struct OutcomeCase {
  const char* name;
  float player1, player2, opponent1, opponent2;
  DuelOutcome outcome;
  const char* outcomeLine;
  const char* difference;
  char material;  // 'd' default, 'g' green, 'r' red
};

class DuelOutcomeTable : public DuelResultsTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(DuelOutcomeTable, TheOutcomeLineRisesAndTheTotalDifferenceTakesItsColour) {
  const OutcomeCase& c = GetParam();
  Duel(c.player1, c.player2, c.opponent1, c.opponent2, c.outcome);
  Open();
  Run(0.52f);
  ASSERT_TRUE(Visible(Canvas("outcomeText")));
  EXPECT_EQ(Shown(Canvas("outcomeText")), c.outcomeLine);
  // Right after the outcome step the line is still at its starting place, below 300; the longer
  // run that follows lets it rise.
  EXPECT_FLOAT_EQ(Y("outcomeText"), 300 - duelResults().opponentWinsOffset);
  Run(3.0f);
  EXPECT_FLOAT_EQ(Y("outcomeText"), 300);
  // The win banner and its confetti must stay away for the whole opening, not just at its start.
  EXPECT_FALSE(Visible(Canvas("youWinText")));
  EXPECT_FALSE(Visible(Canvas("confetti")));
  EXPECT_EQ(Shown(Canvas("diffTotalText")), c.difference);
  const DuelResultsHud& hud = duelResults();
  EXPECT_EQ(Widget("diffTotalText").GetComponent<engine::Text>()->material,
            c.material == 'g' ? hud.greenMaterial : c.material == 'r' ? hud.redMaterial : hud.defaultColorMaterial);
}

// Lost: 30.5 + 31.0 = 61.50 against 60.20 gives +1.30 in red. Draw: 61.00 on both sides although
// each race had a winner, so the difference is 0.00, without a sign and in the default colour.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, DuelOutcomeTable,
    ::testing::Values(OutcomeCase{"lost", 30.5f, 31.0f, 30.0f, 30.2f, DuelOutcome::OpponentWon, "Sam wins", "+1.30s", 'r'},
                      OutcomeCase{"draw", 30.0f, 31.0f, 31.0f, 30.0f, DuelOutcome::Draw, "draw", "0.00s", 'd'}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes the way a surrender takes in the game, through the session and the overlay, instead of
// writing a result by hand.
TEST_F(DuelResultsTest, ASurrenderInRace1ShowsNoTotalForThePlayerAndLeavesForTheHub) {
  DuelSession& session = DuelSession::Instance();
  // The scene must be up before the surrender, since the overlay that handles it belongs to the
  // scene.
  LoadScene();
  session.Surrender();
  overlay().HandleSurrender();
  Run(3.0f);
  EXPECT_EQ(Shown(Canvas("outcomeText")), "Sam wins");
  // No race was finished, so neither side has a total, and without a difference the default colour
  // stays.
  EXPECT_EQ(Shown(Canvas("playerTotalTimeText")), "N/A");
  EXPECT_EQ(Shown(Canvas("opponentTotalTimeText")), "N/A");
  EXPECT_EQ(Widget("diffTotalText").GetComponent<engine::Text>()->material, duelResults().defaultColorMaterial);
  EXPECT_FALSE(Visible(Canvas("newRecord1")));
  EXPECT_FALSE(Visible(Canvas("newRecord2")));
  // With nothing to reward, the same button changes its text and goes straight to the hub, without
  // the rewards pages.
  EXPECT_EQ(Shown(Canvas("buttonRewards/Text")), "Leave");
  ui->Click(Canvas("buttonRewards"));
  app->Frame(kDt);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Initial");
}

TEST_F(DuelResultsTest, ReplayRunsTheOpeningAgain) {
  Duel(30.5f, 31.0f, 30.0f, 30.2f, DuelOutcome::OpponentWon);
  Open();
  Run(3.0f);
  ASSERT_TRUE(Visible(Canvas("buttonRewards")));
  // Pressed once in the middle of an opening too: the first one's steps do not run on.
  ui->Click(Canvas("buttonReplay"));
  // 2.1 s into the opening the divider is shown but the rows are not. A second press here
  // interrupts a sequence that still has steps to run.
  Run(2.1f);
  ASSERT_TRUE(Visible(Canvas("divider")));
  ui->Click(Canvas("buttonReplay"));
  // Long enough for the stopped opening to have shown the rows, had it run on, and too short for
  // the new one to get there.
  Run(0.5f);
  EXPECT_FALSE(Visible(Canvas("playerRace1TimeText"))) << "the divider's end of the stopped opening";
  Run(3.0f);
  ui->Click(Canvas("buttonReplay"));
  // No frame runs between the click and these checks: the replay hides everything and lowers the
  // title at once.
  EXPECT_FALSE(Visible(Canvas("buttonRewards")));
  EXPECT_FALSE(Visible(Canvas("playerTotalTimeText")));
  EXPECT_TRUE(Visible(Canvas("darkOverlay")));
  EXPECT_FLOAT_EQ(Y("duelText"), 420 - duelResults().duelTextOffset);
  Run(3.0f);
  // 30.5 + 31.0, the same total as in the first opening.
  EXPECT_EQ(Shown(Canvas("playerTotalTimeText")), "61.50s");
  // The line starts below its place in each opening. If a replay measured its offset from the
  // lowered position, the line would end lower every time.
  EXPECT_FLOAT_EQ(Y("outcomeText"), 300) << "back in place, not below it";
  EXPECT_TRUE(Visible(Canvas("buttonRewards")));
}

TEST_F(DuelResultsTest, TheTutorialDuelEndsWithItsBalloonTheDoneFlagAndNoRematch) {
  DuelSession& session = DuelSession::Instance();
  // Changes a copy and sets it as a new user, so whoever still holds the old record keeps it
  // unchanged.
  UserDto user = *session.user();
  user.set_basictutorialdone(false);
  session.SetUser(std::make_shared<UserDto>(user));
  Duel(30.0f, 30.2f, 30.5f, 31.0f, DuelOutcome::PlayerWon);
  Open();
  // The unset flag in the user's record is what makes this a tutorial duel. The balloon waits
  // until the opening is over.
  EXPECT_TRUE(TutorialController::isTutorialDuel);
  EXPECT_FALSE(Visible("TutorialCanvas/overlayPanel"));
  Run(3.0f);

  // The balloon over the results, with its got-it button and without Skip.
  ASSERT_TRUE(Visible("TutorialCanvas/overlayPanel"));
  // TextOf gives the words without the colour tags; the check after it compares the raw text with
  // them.
  EXPECT_EQ(engine::UiDriver::TextOf(kBalloonText),
            "After both races, the driver with better total time wins.");
  const engine::Text& balloon = *engine::GameObject::Find(kBalloonText)->GetComponent<engine::Text>();
  EXPECT_EQ(balloon.text(), "After both races, the driver with <color=#0048FF>better total time wins.</color>");
  EXPECT_FALSE(Visible("TutorialCanvas/overlayPanel/skipButton"));
  EXPECT_FALSE(Visible("TutorialCanvas/overlayPanel/gradient"));
  EXPECT_FLOAT_EQ(dynamic_cast<engine::RectTransform&>(engine::GameObject::Find("TutorialCanvas/overlayPanel/balloon")->transform())
                      .anchoredPosition().y,
                  -110);
  EXPECT_EQ(TutorialController::Latest()->phase, TutorialStep::Outcome);

  // The report: a player record holding only basicTutorialDone = true (field 15, varint 1).
  ASSERT_TRUE(PumpUntil([&] { return session.user()->basictutorialdone(); }));
  // Exactly one attempt: the report is not sent again while the test waits for the flag.
  ASSERT_EQ(server.Attempts("PUT", "auth"), 1);
  // The tag byte is 15 * 8 + 0 = 120, or 0x78, for field 15 with wire type 0; the value 1 follows.
  // Any other field set in the message would add bytes, so this also proves that nothing else of
  // the player is sent.
  EXPECT_EQ(server.RequestsTo("PUT", "auth").at(0).body, std::string("\x78\x01", 2));
  // The order counts too: the start comes first, then the step, then the completion.
  EXPECT_THAT(analytics->names(), ::testing::ElementsAre("tutorial_start", "tutorial_step", "tutorial_complete"));
  EXPECT_EQ(analytics->events()[1].parameters, nlohmann::json({{"name", "Outcome"}, {"step_index", 102}}));
  EXPECT_TRUE(analytics->events()[2].parameters.empty());

  // No rematch in the tutorial duel; the flag is cleared.
  const engine::GameObject& rematch = Widget("buttonRematch");
  // The button stays on the screen but cannot be pressed, and its text is greyed to show it.
  EXPECT_FALSE(rematch.GetComponent<engine::Button>()->interactable());
  EXPECT_EQ(Widget("buttonRematch/Text").GetComponent<engine::Text>()->color(),
            (engine::Color{0.7f, 0.7f, 0.7f, 1}));
  // The flag is static, so left set it would turn the next duel into a tutorial as well. It is
  // cleared while the balloon is still up.
  EXPECT_FALSE(TutorialController::isTutorialDuel);

  ui->Click("TutorialCanvas/overlayPanel/balloon/tutorialContainer/buttonNextContainer/GotIt");
  EXPECT_FALSE(Visible("TutorialCanvas/overlayPanel"));
}

TEST_F(DuelResultsTest, OutsideTheTutorialItsLayerSwitchesItselfOff) {
  Duel(30.0f, 30.2f, 30.5f, 31.0f, DuelOutcome::PlayerWon);
  Open();
  EXPECT_FALSE(Visible("TutorialCanvas"));
  EXPECT_FALSE(TutorialController::isTutorialDuel);
  // A normal duel must not send any of the tutorial's events.
  EXPECT_TRUE(analytics->events().empty());
}

// ----- The new-record tag

struct RecordCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // 0 means that the player has no record on this track yet.
  float record;
  float time1;
  // A run that did not finish still carries a time, and that time must not count.
  bool finished1;
  float time2;
  bool finished2;
  int tag;  // 0 none, 1 race 1, 2 race 2
};

class NewRecordTable : public DuelResultsTest, public ::testing::WithParamInterface<RecordCase> {};

// The session keeps the replays by role, lead and tail, while the tag belongs to a race number.
// Running each case with both orders shows that the roles are mapped back: when the player chased
// first, race 1 is the tail replay.
TEST_P(NewRecordTable, TagsTheRaceThatSetThePlayersBestTime) {
  const RecordCase& c = GetParam();
  LoadScene();
  DuelSession& session = DuelSession::Instance();
  for (const bool ledFirst : {true, false}) {
    SCOPED_TRACE(ledFirst ? "led race 1" : "chased in race 1");
    session.playerLeadsFirst = ledFirst;
    auto race1 = std::make_shared<Replay>(MakeRun("Tester", c.time1, c.finished1));
    auto race2 = std::make_shared<Replay>(MakeRun("Tester", c.time2, c.finished2));
    session.playerLeadReplay = ledFirst ? race1 : race2;
    session.playerTailReplay = ledFirst ? race2 : race1;
    session.trackRecord = c.record;
    // The result keeps its default times, so the tag can come only from the replays and the
    // record.
    session.duelResult = DuelResult{};
    DuelResultsHud& hud = duelResults();
    // Called directly, because the choice needs no opening to run.
    hud.ChooseNewRecordTag();
    // For tag 0 the expected reference is empty, and both sides compare as null.
    const engine::Ref<engine::Text> expected = c.tag == 1 ? hud.newRecord1 : c.tag == 2 ? hud.newRecord2 : engine::Ref<engine::Text>();
    EXPECT_EQ(hud.newRecordTag.get(), expected.get());
  }
}

// With a record of 35, a time of 36 changes nothing and 30 beats it; if both runs beat it, the
// faster one gets the tag. A tie with no record tags neither race.
INSTANTIATE_TEST_SUITE_P(
    Records, NewRecordTable,
    ::testing::Values(
        // No record yet: the faster of the finished runs.
        RecordCase{"first_faster", 0, 30, true, 31, true, 1},
        RecordCase{"second_faster", 0, 31, true, 30, true, 2},
        RecordCase{"only_first_finished", 0, 31, true, 29, false, 1},
        RecordCase{"only_second_finished", 0, 29, false, 31, true, 2},
        RecordCase{"equal_times_get_no_tag", 0, 30, true, 30, true, 0},
        RecordCase{"nothing_finished", 0, 30, false, 31, false, 0},
        // A record to beat.
        RecordCase{"both_beat_it_first_faster", 35, 30, true, 31, true, 1},
        RecordCase{"both_beat_it_second_faster", 35, 31, true, 30, true, 2},
        RecordCase{"only_second_beats_it", 35, 36, true, 30, true, 2},
        RecordCase{"only_first_beats_it", 35, 30, true, 36, true, 1},
        RecordCase{"neither_beats_it", 35, 36, true, 37, true, 0},
        // An unfinished run never sets a record, however short its time.
        RecordCase{"unfinished_short_run_is_no_record", 35, 20, false, 36, true, 0},
        RecordCase{"unfinished_run_beside_a_record", 35, 20, false, 31, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DuelResultsTest, ASurrenderedDuelHasNoNewRecordTag) {
  // The same times as in the won duel, where race 1 gets the tag, so only the outcome can keep it
  // away here.
  Duel(30.0f, 30.2f, 30.5f, 31.0f, DuelOutcome::Surrendered);
  LoadScene();
  duelResults().ChooseNewRecordTag();
  EXPECT_FALSE(duelResults().newRecordTag);
}

// ----- DuelResutsTimes

class DuelTimesTableTest : public DuelResultsTest {
 protected:
  // Builds the table on a bare canvas, without the track scene. Each field starts as "-", which no
  // refresh writes in these tests, so an untouched field can be told from a filled one.
  void SetUp() override {
    DuelResultsTest::SetUp();
    engine::GameObject& canvas = engine::UiFactory::Canvas("Times");
    times = &canvas.AddComponent<DuelResutsTimes>();
    for (auto* field : {&times->totalTimeLeftText, &times->totalTimeRightText, &times->race1TimeLeftText,
                        &times->race1TimeRightText, &times->race2TimeLeftText, &times->race2TimeRightText,
                        &times->totalDiffText, &times->race1DiffText, &times->race2DiffText}) {
      *field = engine::UiFactory::Text(canvas.transform(), "t", {0, 0}, {100, 40}, "-").GetComponent<engine::Text>();
    }
    // Three separate materials, since Colour tells them apart by identity and not by their colour
    // value.
    times->defaultColorMaterial = TextFaceMaterial("d", engine::Color::white);
    times->greenMaterial = TextFaceMaterial("g", engine::Color::green);
    times->redMaterial = TextFaceMaterial("r", engine::Color::red);
  }
  // Totals left, right, difference; race 1 left, right, difference; race 2 the same.
  std::vector<std::string> Texts() const {
    // Listed in reading order, with each difference after its two times. This is not the order in
    // which SetUp creates the fields.
    std::vector<std::string> out;
    for (const auto* field : {&times->totalTimeLeftText, &times->totalTimeRightText, &times->totalDiffText,
                              &times->race1TimeLeftText, &times->race1TimeRightText, &times->race1DiffText,
                              &times->race2TimeLeftText, &times->race2TimeRightText, &times->race2DiffText}) {
      out.push_back((*field)->text());
    }
    return out;
  }
  // '-' stands for a material that is none of the table's three, so a field that was never
  // coloured fails a comparison.
  char Colour(const engine::Ref<engine::Text>& text) const {
    return text->material == times->greenMaterial ? 'g' : text->material == times->redMaterial ? 'r' : text->material == times->defaultColorMaterial ? 'd' : '-';
  }
  DuelResutsTimes* times = nullptr;
};

TEST_F(DuelTimesTableTest, FillsTotalsAndRowsOnlyOnceTheTourStepIsCompleted) {
  DuelSession& session = DuelSession::Instance();
  DuelResult result;
  result.playerTime1 = 30.0f;
  result.playerTime2 = 31.25f;
  result.opponentTime1 = 30.5f;
  result.opponentTime2 = 31.0f;
  result.outcome = DuelOutcome::PlayerWon;
  session.duelResult = result;
  // The result is already there; only the tour state holds the table back.
  session.tourState = TourSelectionState::TourSelected;
  times->Refresh();
  EXPECT_THAT(Texts(), ::testing::Each("-")) << "not before the duel is completed";

  session.tourState = TourSelectionState::Completed;
  times->Refresh();
  // 30.00 + 31.25 = 61.25 against 61.50 gives -0.25. The second race was lost by 0.25 and is red
  // although the total is green: each difference is coloured by itself.
  EXPECT_THAT(Texts(), ::testing::ElementsAre("61.25", "61.50", "-0.25", "30.00", "30.50", "-0.50", "31.25", "31.00", "+0.25"));
  EXPECT_EQ(Colour(times->totalDiffText), 'g');
  EXPECT_EQ(Colour(times->race1DiffText), 'g');
  EXPECT_EQ(Colour(times->race2DiffText), 'r');
}

TEST_F(DuelTimesTableTest, ASurrenderShowsNAForTheRacesItLeftUnraced) {
  DuelSession& session = DuelSession::Instance();
  session.tourState = TourSelectionState::Completed;
  // Only the opponent's first time is set. The times left at their defaults are the ones the table
  // shows as N/A.
  DuelResult inRace1;
  inRace1.opponentTime1 = 30.5f;
  inRace1.outcome = DuelOutcome::Surrendered;
  session.duelResult = inRace1;
  times->Refresh();
  EXPECT_THAT(Texts(), ::testing::ElementsAre("N/A", "N/A", "N/A", "N/A", "30.50", "N/A", "N/A", "N/A", "N/A"));
  // A missing difference is red in this table, while the results screen leaves it in the default
  // colour.
  EXPECT_EQ(Colour(times->totalDiffText), 'r');
  EXPECT_EQ(Colour(times->race1DiffText), 'r');
  EXPECT_EQ(Colour(times->race2DiffText), 'r');

  // The copy keeps the surrender and the opponent's first time, and adds what is known after a
  // surrender in race 2.
  DuelResult inRace2 = inRace1;
  inRace2.playerTime1 = 30.0f;
  inRace2.opponentTime2 = 31.0f;
  session.duelResult = inRace2;
  times->Refresh();
  // A total needs both of its races: the opponent has 30.5 + 31.0 = 61.50, the player lacks the
  // second time. Race 1 was run by both, so it keeps its real difference and its green.
  EXPECT_THAT(Texts(), ::testing::ElementsAre("N/A", "61.50", "N/A", "30.00", "30.50", "-0.50", "N/A", "31.00", "N/A"));
  EXPECT_EQ(Colour(times->race1DiffText), 'g');
  EXPECT_EQ(Colour(times->race2DiffText), 'r');
}

}  // namespace
}  // namespace kolvex
