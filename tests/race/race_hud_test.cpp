// The race HUD in a whole track scene: the countdown, the clock and the gearbox display, the race
// number, the split differences (checkpoints and laps), the "Race ends in" countdown, the end of
// a run, the settings panel with its pages, leaving the race, the reset button, the tools of the
// "Local" mode and of replay watching; and that its texts are written only when they change.
// Plus the start banners shortly after the start signal and the gearbox display's own steps.

#include "race/screens/race_hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/stored_settings.h"
#include "core/tours.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/tuning.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"
#include "frontend/widgets/rd_toggle.h"
#include "race/checkpoint.h"
#include "race/duel_session.h"
#include "race/good_start.h"
#include "race/reaction_time.h"
#include "race/replay_recorder.h"
#include "race/screens/duel_screens.h"
#include "race/screens/gearbox_ui.h"
#include "race/screens/pick_opponent.h"
#include "race/start_judging.h"
#include "support/scratch_folder.h"
#include "tests/race/support/race_scene_fixture.h"
#include "vehicle/car_movement.h"
#include "vehicle/driving_buttons.h"
#include "vehicle/gearbox.h"
#include "vehicle/presentation/car_visuals.h"

namespace kolvex {
namespace {

// ------------------------------------------------------------------------------ start banners

struct StepCase {
  // The countdown step given to HandleCountdownStep. 0 and -1 are the steps from the start signal
  // on, while 1, 3 and 4 still belong to the countdown.
  int step;
  bool shown;
};

// Holds no state of its own. The test body builds its own application and HUD for each step, so no
// banner or start rating is carried from one step to the next.
class RaceHudStartBanners : public ::testing::TestWithParam<StepCase> {};

// Works without a track scene: the countdown step is handed to the HUD directly, and only frames
// of 0.02 s move the time on. 30 frames make 0.6 s, before the 0.8 s delay is over, and 20 more
// make 1.0 s, after it.
TEST_P(RaceHudStartBanners, ComeOnlyAfterTheStartSignal) {
  kolvex_test::ScratchFolder scratch;
  engine::Application app(engine::ApplicationOptions::InFolder(scratch.path()));
  engine::GameObject& canvas = engine::UiFactory::Canvas("HUD");
  StartBanners banners =
      CreateStartBanners(dynamic_cast<engine::RectTransform&>(canvas.transform()));
  ASSERT_NE(banners.goodStart, nullptr);
  ASSERT_NE(banners.reactionTime, nullptr);
  DuelSession duel;
  // The banner writes its rating into this local session, so the check of race1Start at the end
  // reads nothing that another test left in the shared one.
  banners.goodStart->duelSession = &duel;
  RaceUI& hud = engine::GameObject::Create("RaceUI").AddComponent<RaceUI>();
  // The HUD is never handed the banners here. A frame has to pass before the step, just as the
  // layout test finds goodStart and reactionTime set only after its first frame.
  app.Frame(0.02f);
  // A launch right on the signal: a perfect start.
  banners.goodStart->reactionTime = 0.0f;
  banners.reactionTime->reactionTime = 0.0f;
  hud.HandleCountdownStep(GetParam().step);
  // 1 - countdownSwitchTime (0.8 s by default) later.
  app.RunFrames(30, 0.02f);
  EXPECT_FALSE(banners.goodStart->visible()) << "not before the digit is hidden";
  app.RunFrames(20, 0.02f);
  EXPECT_EQ(banners.goodStart->visible(), GetParam().shown);
  EXPECT_EQ(banners.reactionTime->visible(), GetParam().shown);
  // The rating is stored only when the banner appears. For steps 1, 3 and 4 a reaction time of 0
  // is there as well, yet the session keeps BAD.
  EXPECT_EQ(duel.race1Start, GetParam().shown ? PERFECT_START : BAD);
  if (GetParam().shown) {
    EXPECT_EQ(banners.reactionTime->text->text(), "Reaction time: 0.000");
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, RaceHudStartBanners,
                         ::testing::Values(StepCase{0, true}, StepCase{-1, true}, StepCase{1, false},
                                           StepCase{3, false}, StepCase{4, false}));

// ------------------------------------------------------------------------------ the scene

using testing_race::RaceSceneFixture;
using testing_race::StraightRun;
using testing_race::ToDto;

// The opponent runs of a Server duel on the flat track, passing the two checkpoints at the given
// times.
void FillOpponentRuns(float time, bool finished, std::vector<float> checkpoints) {
  // Fills the shared session, so it has to be called before LoadFlat, as the tests here do.
  DuelSession& duel = DuelSession::Instance();
  // Both roles get the same finish time and checkpoint times, so the opponent's splits do not
  // depend on which role it drives.
  duel.SetOpponentLeadReplayDto(ToDto(StraightRun(-3, 10, 230, time, finished, checkpoints), true));
  duel.SetOpponentTailReplayDto(ToDto(StraightRun(3, 10, 230, time, finished, checkpoints), false));
}

// Prepares the session, the stored settings and the hub scene but loads no track. Each test calls
// LoadFlat itself, so it can first change the tour, the user, the opponent runs or the settings
// that the HUD reads while it starts.
class RaceHudTest : public RaceSceneFixture {
 protected:
  // The base class is set up first here and torn down last in TearDown, so what this fixture adds
  // lives inside the lifetime of what the base provides.
  void SetUp() override {
    RaceSceneFixture::SetUp();
    extensions_.push_back(AddDuelScreensToTracks());
    // The hub scene that leaving a Local race goes to (the game registers its own).
    if (!engine::SceneRegistry::Contains("Initial")) {
      // The leaving test looks only at the scene's name, so a scene with a single object is
      // enough.
      engine::SceneRegistry::Register("scenes/Initial.scene", [](engine::Scene&) {
        engine::GameObject::Create("InitialScreen");
      });
      // Remembered so that TearDown removes only a scene registered here and leaves one that was
      // there before.
      registeredInitial_ = true;
    }
    DuelSession& duel = DuelSession::Instance();
    // The dereference needs tour "1" to be in the tour list. Its figures are the 100 and 10
    // expected on the leave page.
    duel.activeTour = *Tours::Get().Find("1");
    OpponentDto opponent;
    // This name and the player name below turn up in the expected texts "Racing against Ronja" and
    // "Watching Tester".
    opponent.set_playername("Ronja");
    duel.opponent = std::make_shared<const OpponentDto>(opponent);
    StoredSettings::SetString(keys::kPlayerName, "Tester");
  }
  void TearDown() override {
    if (registeredInitial_) engine::SceneRegistry::Unregister("scenes/Initial.scene");
    // The session is shared by the whole test program, so the tour set above would otherwise still
    // be there for the next test.
    DuelSession::Instance().activeTour = {};
    RaceSceneFixture::TearDown();
  }

  // Looked up again at each call, so it stays right when a test loads the track more than once.
  // Call it only after LoadFlat, because the result is dereferenced at once.
  RaceUI& hud() const { return *engine::FindObjectOfType<RaceUI>(true); }
  static std::string TextOf(std::string_view path) { return engine::UiDriver::TextOf(path); }
  // Active in the hierarchy (what a player can see).
  static bool Visible(std::string_view path) { return engine::UiDriver::Find(path) != nullptr; }

  // The same gameplay record on the race, its clock and the HUD.
  void TuneAll(const std::function<void(GameplaySettings&)>& change) {
    // Tune changes the race's record; the clock and the HUD are then pointed at that same record,
    // so that all three count with the same stoppage and display times. It needs a loaded track.
    Tune(change);
    timer().settings = race().settings;
    hud().settings = race().settings;
  }

  // Runs until the start signal.
  void RunToStart() { ASSERT_TRUE(RunUntil([&] { return timer().raceStarted; }, 10)); }

  // The player's car driving straight on (the test is the driver).
  void Drive() { input().lastInput.forward = true; }

  bool registeredInitial_ = false;
};

// The widgets have to be there straight after loading, before any frame. Only the driving buttons
// and the two start banners are looked for by the HUD itself, so they are checked after the first
// frame.
TEST_F(RaceHudTest, TheLayoutGivesEveryWidgetTheHudNeeds) {
  engine::LogCapture log;
  LoadFlat("Server");
  RaceUI& h = hud();
  EXPECT_FALSE(log.Contains(engine::LogLevel::Warning, "Layout RaceUI")) << log.Text();
  EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "Race HUD")) << log.Text();
  EXPECT_TRUE(h.timeText && h.timeLabelText && h.countdownText && h.checkpointTimeText);
  EXPECT_TRUE(h.checkpointDiff && h.checkpointDiffTimeText && h.statusPanel && h.statusText);
  EXPECT_TRUE(h.raceOrdText && h.racingAgainstText && h.panelSettings);
  EXPECT_TRUE(h.settingsSoundPanel && h.settingsLeavePanel && h.soundToggle);
  EXPECT_TRUE(h.textMoneyLose && h.textTrophiesLose);
  EXPECT_TRUE(h.settingsButton && h.resetButton && h.hardResetButton && h.pickOpponentButton);
  EXPECT_TRUE(h.watchNextReplay && h.watchOpponent && h.watchNextText && h.watchOpponentText);
  EXPECT_TRUE(h.uploadReplayButton && h.gearboxUi);
  // Stops the test here when the display is missing, since the next lines dereference it.
  ASSERT_TRUE(h.gearboxUi);
  EXPECT_EQ(h.gearboxUi->rpmBackground.size(), 10u);
  EXPECT_EQ(h.gearboxUi->rpmFilled.size(), 10u);
  EXPECT_TRUE(h.gearboxUi->speedText && h.gearboxUi->gearText && h.gearboxUi->kmhText && h.gearboxUi->separator);
  // The tuning record: the lead and behind colours as given.
  EXPECT_EQ(h.CheckpointLeadColor, engine::Color32(0, 255, 0, 255));
  EXPECT_EQ(h.CheckpointBehindColor, engine::Color32(255, 0, 0, 255));
  Frame();
  EXPECT_TRUE(h.drivingButtons && h.goodStart && h.reactionTime);
}

// Watches the countdown frame by frame instead of calling the HUD's handlers, so the order of the
// digits and the moment the clock appears come from the real race.
TEST_F(RaceHudTest, TheCountdownShowsThreeTwoOneGoAndBringsInTheClockAtThree) {
  FillOpponentRuns(20, true, {6, 12});
  LoadFlat("Server");
  Frame();  // the race's set-up
  std::vector<std::string> shown;
  bool clockVisibleBeforeThree = false;
  float gearboxAlphaAtThree = -1;
  // The second condition keeps the loop going past the start signal until the text has gone;
  // otherwise "GO" could be missed.
  while (!timer().raceStarted || Visible("countdownText")) {
    Frame();
    if (Visible("countdownText")) {
      const std::string digit = TextOf("countdownText");
      // A digit stays for many frames, so it is noted only when it differs from the last one.
      if (shown.empty() || shown.back() != digit) {
        shown.push_back(digit);
        if (digit == "3") gearboxAlphaAtThree = hud().gearboxUi->speedText->color().a;
      }
    } else if (shown.empty() && hud().timeText->color().a > 0) {
      // Reached only while no digit has been seen yet, so it catches a clock that is visible
      // during steps 5 and 4.
      clockVisibleBeforeThree = true;
    }
    // Ends the test if the text is still showing 2 s into the race, instead of looping on.
    ASSERT_LT(timer().currentTime, 2.0f);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "GO"})) << "4 and 5 are not shown";
  EXPECT_FALSE(clockVisibleBeforeThree);
  // Taken in the first frame that shows "3": the gearbox display is at full strength at once,
  // whereas the clock fades in.
  EXPECT_FLOAT_EQ(gearboxAlphaAtThree, 1.0f);
  EXPECT_FLOAT_EQ(hud().timeText->color().a, 1.0f) << "faded in over 0.3 s from step 3";
  // Read after the text has been hidden: its scale stays where the growth left it.
  EXPECT_GT(hud().countdownText->transform().localScale().x, 1.0f) << "the digit grows";
}

TEST_F(RaceHudTest, TheClockRunsAndStopsAtTheFinishTime) {
  LoadFlat("Server");
  Frame();
  RunToStart();
  Run(1.0f);
  // The clock is compared with the timer's own value in the same two-decimal pattern, so the test
  // does not depend on how many frames the second took.
  EXPECT_EQ(TextOf("timeText"), ToString(timer().currentTime, "##0.00"));
  // The player's race over: the clock shows the finish time from then on.
  timer().inProgress = false;
  // About 1.0 s has been driven by now, so "1.50" can come only from endTime and not from the
  // running time. The second frame below shows that it stays.
  timer().endTime = 1.5f;
  Frame();
  EXPECT_EQ(TextOf("timeText"), "1.50");
  Frame();
  EXPECT_EQ(TextOf("timeText"), "1.50");
}

// While racing, the number is the count of recordings plus one: none gives "Race 1", one gives
// "Race 2". While watching, the recordings do not count: "Race 1" means playerLeads equals
// playerLeadsFirst, and "Race 2" means they differ.
struct RaceNumberCase {
  bool watching;
  bool playerLeads, playerLeadsFirst;
  int recorded;  // of the player's two recordings
  const char* text;
};

TEST_F(RaceHudTest, TheRaceNumberCountsTheRecordedRacesOrTheWatchedRole) {
  LoadFlat("Server");
  Frame();
  DuelSession& duel = DuelSession::Instance();
  // One run serves for both roles, since only the presence of a recording matters here, not what
  // is in it.
  const auto run = std::make_shared<const Replay>(StraightRun(0, 10, 230, 20, true));
  for (const RaceNumberCase& c : {RaceNumberCase{false, true, true, 0, "Race 1"},
                                  RaceNumberCase{false, false, true, 1, "Race 2"},
                                  RaceNumberCase{true, true, true, 2, "Race 1"},
                                  RaceNumberCase{true, false, true, 2, "Race 2"},
                                  RaceNumberCase{true, true, false, 0, "Race 2"}}) {
    SCOPED_TRACE(c.text);
    duel.watchingReplay = c.watching;
    duel.playerLeads = c.playerLeads;
    duel.playerLeadsFirst = c.playerLeadsFirst;
    // The recordings fill up in a fixed order: one means the lead run alone, two means lead and
    // tail.
    duel.playerLeadReplay = c.recorded >= 1 ? run : nullptr;
    duel.playerTailReplay = c.recorded >= 2 ? run : nullptr;
    hud().ShowRaceNumber();
    EXPECT_EQ(TextOf("raceOrdText"), c.text);
  }
  // The session outlives the scene, so the changed roles and recordings are put back.
  duel.watchingReplay = false;
  duel.playerLeads = duel.playerLeadsFirst = true;
  duel.playerLeadReplay = duel.playerTailReplay = nullptr;
}

TEST_F(RaceHudTest, TheRaceNumberComesThreeSecondsAfterTheResetInServerModeOnly) {
  LoadFlat("Server");
  Frame();  // the reset
  // 2.9 s and then 0.2 s more put the two checks on either side of the 3 s mark.
  Run(2.9f);
  EXPECT_FALSE(Visible("raceOrdText"));
  Run(0.2f);
  ASSERT_TRUE(Visible("raceOrdText"));
  EXPECT_EQ(TextOf("raceOrdText"), "Race 1");
  // Read through the HUD's pointer and not by path, because the label is filled in but hidden.
  EXPECT_EQ(hud().racingAgainstText->text(), "Racing against Ronja");
  Run(hud().settings->raceNoDisplayTime + hud().raceOrdFadeInTime);
  EXPECT_FALSE(Visible("raceOrdText")) << "hidden after raceNoDisplayTime";
  EXPECT_FALSE(Visible("racingAgainstText")) << "the label is hidden every frame";
}

TEST_F(RaceHudTest, LocalModeShowsNoRaceNumberAndItsOwnTools) {
  LoadFlat("Local");
  Frame();
  // Long enough to pass the 3 s after which Server mode would show the number.
  Run(4);
  EXPECT_FALSE(Visible("raceOrdText"));
  EXPECT_EQ(hud().racingAgainstText->text(), "Racing against the clock");
  // The tools sit in the settings panel, which is closed here. activeSelf gives the button's own
  // state, while Visible would be false for any button in a closed panel.
  EXPECT_TRUE(hud().hardResetButton->gameObject().activeSelf());
  EXPECT_TRUE(hud().pickOpponentButton->gameObject().activeSelf());
  EXPECT_FALSE(hud().watchNextReplay->gameObject().activeSelf());
}

TEST_F(RaceHudTest, ServerModeHidesTheLocalToolsAndShowsTheTourCostOnTheLeavePage) {
  LoadFlat("Server");
  Frame();
  EXPECT_FALSE(hud().hardResetButton->gameObject().activeSelf());
  EXPECT_FALSE(hud().pickOpponentButton->gameObject().activeSelf());
  EXPECT_FALSE(hud().watchOpponent->gameObject().activeSelf());
  // Tour "1" of resources/tuning/Tours.json.
  EXPECT_EQ(hud().textMoneyLose->text(), "100");
  EXPECT_EQ(hud().textTrophiesLose->text(), "10");
}

TEST_F(RaceHudTest, TheLeavePageTakesTheTourFromTheTourListByItsId) {
  // The duel knows its tour by id only: the list gives the figures.
  DuelSession::Instance().activeTour = SerializedTour{};
  // With nothing but the id set, the 500 and 15 below can come only from the entry in the list. It
  // is set before loading because the HUD fills the leave page while it starts.
  DuelSession::Instance().activeTour.serverId = "2";
  LoadFlat("Server");
  Frame();
  EXPECT_EQ(hud().textMoneyLose->text(), "500");
  EXPECT_EQ(hud().textTrophiesLose->text(), "15");
}

// ----- Split differences

struct SplitCase {
  float player, opponent;
  const char* text;
  engine::Color32 color;
};

// Calls the HUD's split handlers directly with times set by hand, so no car has to reach a
// checkpoint and the differences are exact.
class RaceHudSplits : public RaceHudTest {
 protected:
  // A race in progress whose opponent run passed checkpoint 0 at `opponent`; the timer's
  // checkpoint list as the player has it.
  void Prepare(std::vector<float> playerTimes, std::vector<float> opponentTimes) {
    // Loads the track anew at each call, so a loop over cases starts each one with a HUD that
    // shows no split.
    LoadFlat("Server");
    Frame();
    auto run = std::make_shared<Replay>(StraightRun(3, 10, 230, 40, true, std::move(opponentTimes)));
    timer().SetReplay(run);
    // Only one frame of the countdown has passed, so the race is marked as running by hand.
    timer().inProgress = true;
    timer().checkpointTimes = std::move(playerTimes);
  }
  std::string DiffText() const { return hud().checkpointDiffTimeText->text(); }
  // The text's colour is turned into bytes so that it can be compared exactly with the tuning
  // record's colours.
  engine::Color32 DiffColor() const { return engine::Color32(hud().checkpointDiffTimeText->color()); }
};

// The difference is the player's time less the opponent's: 12.30 - 12.82 = -0.52 is ahead and
// green, 12.82 - 12.30 = +0.52 is behind and red. A level split has no sign and counts as red.
TEST_F(RaceHudSplits, GreenAheadRedBehindOrLevel) {
  const engine::Color32 green(0, 255, 0, 255), red(255, 0, 0, 255);
  for (const SplitCase& c : {SplitCase{12.30f, 12.82f, "-0.52", green}, SplitCase{12.82f, 12.30f, "+0.52", red},
                             SplitCase{12.30f, 12.30f, "0.00", red}}) {
    SCOPED_TRACE(c.text);
    // A player time of 0 marks checkpoint 1 as not reached yet, while the opponent has a time of
    // 20 for it.
    Prepare({c.player, 0}, {c.opponent, 20});
    // The opponent passed the checkpoint first: the difference comes with the player's split.
    timer().lastOpponentCompletedCheckpointIndex = 0;
    hud().HandleCheckpointComplete(0);
    EXPECT_TRUE(Visible("checkpointDiff"));
    EXPECT_EQ(DiffText(), c.text);
    EXPECT_EQ(DiffColor(), c.color);
    EXPECT_TRUE(Visible("checkpointTimeText"));
    // The extra 0.1 s keeps the check clear of the frame in which the display time runs out.
    Run(hud().settings->timeDisplayTime + 0.1f);
    EXPECT_FALSE(Visible("checkpointDiff")) << "hidden after timeDisplayTime";
    EXPECT_FALSE(Visible("checkpointTimeText"));
  }
}

TEST_F(RaceHudSplits, AnOpponentBehindShowsTheDifferenceAtItsOwnSplit) {
  Prepare({12.30f, 0}, {12.82f, 20});
  // The timer has not been told of any checkpoint passed by the opponent, so the HUD can show the
  // player's own time but has to hold the difference back.
  hud().HandleCheckpointComplete(0);
  EXPECT_FALSE(Visible("checkpointDiff")) << "the opponent has not got there yet";
  EXPECT_TRUE(Visible("checkpointTimeText"));
  hud().HandleOpponentCheckpointComplete(0);
  EXPECT_TRUE(Visible("checkpointDiff"));
  EXPECT_EQ(DiffText(), "-0.52");
  // A split the player has not reached yet shows nothing.
  hud().HideCheckpointDifference();
  // The player's time for checkpoint 1 is still 0, so there is nothing to compare with. The
  // earlier difference was hidden first, so that it cannot be taken for a new one.
  hud().HandleOpponentCheckpointComplete(1);
  EXPECT_FALSE(Visible("checkpointDiff"));
}

TEST_F(RaceHudSplits, AnIndexOutsideEitherListLogsBothLengths) {
  // Index 1 lies inside the player's list of three but outside the opponent's list of one.
  Prepare({12.30f, 18.0f, 0}, {12.82f});
  engine::LogCapture log;
  // The counter holds the index of the player's last checkpoint. 1 says that checkpoint 1 has been
  // passed, so the handler goes on to the lists instead of stopping at a split not reached yet.
  hud().checkpointCounter = 1;
  hud().HandleOpponentCheckpointComplete(1);
  EXPECT_FALSE(Visible("checkpointDiff"));
  EXPECT_TRUE(log.Contains("Bad index for checkpoints, index is 1, opponentReplay length 1, "
                           "RaceTimer checkpoints length 3"))
      << log.Text();
}

TEST_F(RaceHudSplits, LapsArePairedInOrder) {
  // Lap differences use only the moments of crossing the line, so both checkpoint lists can stay
  // empty.
  Prepare({}, {});
  // The player crosses the line at 30.0 s, the opponent at 30.4 s: 0.40 ahead, shown when the
  // opponent crosses.
  timer().currentTime = 30.0f;
  // The first to cross only leaves its time in a list; the difference is worked out when the other
  // car crosses.
  hud().HandlePlayerFinishLine(0);
  EXPECT_FALSE(Visible("checkpointDiff"));
  // No frame runs between the handlers, so the clock stays exactly at the value set here.
  timer().currentTime = 30.4f;
  hud().HandleOpponentFinishLine(0);
  EXPECT_TRUE(Visible("checkpointDiff"));
  EXPECT_EQ(DiffText(), "-0.40");
  EXPECT_EQ(DiffColor(), engine::Color32(0, 255, 0, 255));
  // A pair is taken out of both lists once it has been shown. Were the 30.0 left in, the next
  // lap's crossing would be paired with it.
  EXPECT_TRUE(hud().playerFinishTimes.empty() && hud().opponentFinishTimes.empty());
  // The other way round on the next lap: the opponent first at 60.0, the player at 60.25.
  timer().currentTime = 60.0f;
  // Now the opponent's time is the one that waits. The result is still the player's time less the
  // opponent's, 60.25 - 60.0 = +0.25, whichever car crosses first.
  hud().HandleOpponentFinishLine(1);
  timer().currentTime = 60.25f;
  hud().HandlePlayerFinishLine(1);
  EXPECT_EQ(DiffText(), "+0.25");
  EXPECT_EQ(DiffColor(), engine::Color32(255, 0, 0, 255));
}

// The same set-up as for a split that is shown at once, except that the panel is open. That makes
// the panel the only reason for the missing checkpoint texts.
TEST_F(RaceHudSplits, TheStatusPanelKeepsCheckpointSplitsOffButNotLapSplits) {
  Prepare({12.30f, 0}, {12.82f, 20});
  hud().statusPanel->gameObject().SetActive(true);
  timer().lastOpponentCompletedCheckpointIndex = 0;
  hud().HandleCheckpointComplete(0);
  EXPECT_EQ(hud().checkpointCounter, 0) << "the counter still advances";
  EXPECT_FALSE(Visible("checkpointTimeText"));
  EXPECT_FALSE(Visible("checkpointDiff"));
  timer().currentTime = 30.0f;
  hud().HandlePlayerFinishLine(0);
  timer().currentTime = 30.5f;
  hud().HandleOpponentFinishLine(0);
  EXPECT_TRUE(Visible("checkpointDiff"));
}

// ----- Stoppage

TEST_F(RaceHudTest, TheRaceEndsInCountdownRunsFromEightToOneThenTheControlsGo) {
  // The opponent finishes 1 s into the race; the player stands still.
  FillOpponentRuns(1, true, {0.3f, 0.6f});
  LoadFlat("Server");
  // Called before the first frame, so the race is set up with these values. With 10 s of stoppage
  // and 2 s of split display, the first figure in the panel is 8, and the splits have gone before
  // the panel comes.
  TuneAll([](GameplaySettings& s) {
    s.stoppageTime = 10;
    s.timeDisplayTime = 2;
  });
  Frame();
  RunToStart();
  ASSERT_TRUE(RunUntil([&] { return !timer().opponentInProgress; }, 3));
  std::vector<std::string> shown;
  bool splitShownWithPanel = false;
  // Runs half a second past the 10 s of stoppage, so the panel's disappearance is seen too.
  while (timer().StoppageTime() < 10.5f) {
    Frame();
    if (Visible("statusPanel")) {
      const std::string text = TextOf("statusPanel/statusText");
      if (shown.empty() || shown.back() != text) shown.push_back(text);
      // Gathered over all frames with the panel, because a single frame with both showing already
      // breaks the rule.
      splitShownWithPanel |= Visible("checkpointTimeText") || Visible("checkpointDiff");
    }
  }
  std::vector<std::string> expected;
  // The list ends at 1: the panel goes away without ever showing "0s".
  for (int s = 8; s >= 1; --s) expected.push_back("Race ends in... " + std::to_string(s) + "s");
  EXPECT_EQ(shown, expected);
  EXPECT_FALSE(splitShownWithPanel);
  EXPECT_FALSE(Visible("statusPanel"));
  EXPECT_FALSE(hud().drivingButtons->gameObject().activeSelf()) << "the controls are gone";
}

// ----- The end of a run

TEST_F(RaceHudTest, ServerModeFadesTheHudOutWhenTheRunIsSaved) {
  LoadFlat("Server");
  Frame();
  RunToStart();
  Run(hud().fadeInButtonsDelay);
  // The settings button has to be there first, otherwise finding it hidden after the save would
  // prove nothing.
  ASSERT_TRUE(hud().settingsButton->gameObject().activeSelf());
  // Called directly, so the run does not have to be driven to the finish. The 0.4 s that follow
  // leave time for the fade.
  hud().HandleReplaySaved();
  Run(0.4f);
  EXPECT_FALSE(hud().settingsButton->gameObject().activeSelf());
  EXPECT_FALSE(hud().resetButton->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(hud().timeText->color().a, 0.0f);
  EXPECT_FLOAT_EQ(hud().gearboxUi->speedText->color().a, 0.0f);
  EXPECT_FALSE(Visible("uploadReplayButton"));
}

TEST_F(RaceHudTest, ALocalRunShowsItsDifferencesAndTheUploadButton) {
  LoadFlat("Local");
  Frame();
  RunToStart();
  // A run saved at 25.00 against a personal best of 24.50.
  auto saved = std::make_shared<Replay>(StraightRun(-3, 10, 230, 25, true));
  ReplayRecorder::Latest()->savedReplay = saved;
  // The personal best is what the saved run is measured against: 25.00 - 24.50 gives the "+0.50"
  // below.
  race().playerReplay = std::make_shared<const Replay>(StraightRun(-3, 10, 230, 24.5f, true));
  hud().HandleReplaySaved();
  EXPECT_TRUE(Visible("uploadReplayButton"));
  EXPECT_EQ(hud().checkpointDiffTimeText->text(), "+0.50");
  EXPECT_TRUE(Visible("checkpointTimeText"));
  race().playerReplay.reset();
}

// ----- Settings

TEST_F(RaceHudTest, TheSettingsPanelOpensOnTheSoundPageAndSlidesToTheLeavePageAndBack) {
  LoadFlat("Server");
  Frame();
  RunToStart();
  Run(hud().fadeInButtonsDelay);
  engine::UiDriver ui(*app_, kDt);
  ui.Click("settingsButton");
  ASSERT_TRUE(Visible("panelSettings"));
  EXPECT_FALSE(Visible("settingsButton")) << "visible exactly when the panel is hidden";
  EXPECT_TRUE(Visible("panelSettings/settingsSoundPanel"));
  EXPECT_FALSE(Visible("panelSettings/settingsLeavePanel"));

  ui.Click("LeaveMenu");
  // Allows two animation times, with 0.1 s to spare, before the pages are checked.
  Run(hud().settingsAnimationTime * 2 + 0.1f);
  EXPECT_FALSE(Visible("panelSettings/settingsSoundPanel"));
  ASSERT_TRUE(Visible("panelSettings/settingsLeavePanel"));
  EXPECT_FLOAT_EQ(hud().settingsLeavePanel->alpha(), 1.0f);
  auto x = [](engine::CanvasGroup& page) {
    return engine::RectTransform::Of(page.gameObject())->anchoredPosition().x;
  };
  EXPECT_FLOAT_EQ(x(*hud().settingsLeavePanel), 0.0f) << "slid back into place";
  // The hidden page is checked as well: if it kept its offset from sliding out, it would be out of
  // place when it is shown again.
  EXPECT_FLOAT_EQ(x(*hud().settingsSoundPanel), 0.0f) << "put back at once";

  ui.Click("Back");
  Run(hud().settingsAnimationTime * 2 + 0.1f);
  EXPECT_TRUE(Visible("panelSettings/settingsSoundPanel"));
  EXPECT_FLOAT_EQ(hud().settingsSoundPanel->alpha(), 1.0f);
  EXPECT_FALSE(Visible("panelSettings/settingsLeavePanel"));

  ui.Click("Close");
  EXPECT_FALSE(Visible("panelSettings"));
  EXPECT_TRUE(Visible("settingsButton"));
}

TEST_F(RaceHudTest, TheSoundToggleAndTheControlsButtonWriteTheirSettings) {
  // Both settings are stored before loading, so the toggle's first state shows that the HUD reads
  // them when it starts.
  StoredSettings::SetInt(keys::kSound, 1);
  StoredSettings::SetInt(keys::kControls, 0);
  LoadFlat("Server");
  Frame();
  RunToStart();
  Run(hud().fadeInButtonsDelay);
  EXPECT_TRUE(hud().soundToggle->isOn);
  engine::UiDriver ui(*app_, kDt);
  ui.Click("settingsButton");
  ui.Click("soundToggle");
  // The fallback is 1, so a toggle that wrote nothing could not pass as switched off.
  EXPECT_EQ(StoredSettings::GetInt(keys::kSound, 1), 0);
  EXPECT_FALSE(hud().soundToggle->isOn);
  ui.Click("soundToggle");
  EXPECT_EQ(StoredSettings::GetInt(keys::kSound, 1), 1);
  ui.Click("Controls");
  EXPECT_EQ(StoredSettings::GetControls(), 1);
  EXPECT_FALSE(Visible("panelSettings")) << "the controls button closes the panel";
}

TEST_F(RaceHudTest, TheSettingsButtonWaitsForTheTutorial) {
  auto user = std::make_shared<UserDto>();
  user->set_basictutorialdone(false);
  // The user has to be in the session before the track loads, since the tutorial is decided from
  // it.
  DuelSession::Instance().SetUser(user);
  LoadFlat("Server");
  Frame();
  // The tutorial duel: each balloon read and closed, the throttle pressed at GO, until the
  // buttons' time has passed in the game.
  engine::UiDriver ui(*app_, kDt);
  // Measured in game time and not in frames, so the loop does not depend on how many frames the
  // balloons take.
  const double until = engine::Time::time() + hud().fadeInButtonsDelay + 0.5f;
  // The limit of 2000 frames ends the loop if a balloon never closes; the assertion after it tells
  // the two endings apart.
  for (int frame = 0; frame < 2000 && engine::Time::time() < until; ++frame) {
    if (Visible("GotIt")) {
      ui.Click("GotIt");
    } else {
      if (timer().raceStarted) Drive();
      Frame();
    }
  }
  ASSERT_GE(engine::Time::time(), until);
  EXPECT_FALSE(hud().settingsButton->gameObject().activeSelf());
  EXPECT_TRUE(hud().resetButton->gameObject().activeSelf()) << "the reset button comes in every case";
}

// ----- Leaving

TEST_F(RaceHudTest, LeavingAServerRaceSurrendersOnce) {
  // The opponent needs 30 s, so it is still driving when the player leaves. Both progress flags
  // are therefore set before the exit and have to be cleared by it.
  FillOpponentRuns(30, true, {8, 16});
  LoadFlat("Server");
  Frame();
  RunToStart();
  Drive();
  Run(hud().fadeInButtonsDelay);
  int surrenders = 0;
  auto subscription = hud().OnSurrender.Subscribe([&] { ++surrenders; });
  engine::UiDriver ui(*app_, kDt);
  ui.Click("settingsButton");
  ui.Click("LeaveMenu");
  Run(hud().settingsAnimationTime * 2 + 0.1f);
  ui.Click("Exit");
  EXPECT_EQ(surrenders, 1);
  DuelSession& duel = DuelSession::Instance();
  ASSERT_TRUE(duel.duelResult);
  EXPECT_EQ(duel.duelResult->outcome, DuelOutcome::Surrendered);
  EXPECT_EQ(duel.tourState, TourSelectionState::Completed);
  EXPECT_FALSE(timer().inProgress);
  EXPECT_FALSE(timer().opponentInProgress);
  EXPECT_FALSE(Visible("panelSettings"));
  ASSERT_TRUE(race().opponentCar);
  EXPECT_FALSE(race().opponentCar->replay) << "the opponent stops following its run";
  // Half a second later the HUD has faded out, and ending both runs has not raised a second
  // surrender.
  Run(0.5f);
  EXPECT_EQ(surrenders, 1);
  EXPECT_FALSE(hud().settingsButton->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(hud().timeText->color().a, 0.0f);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "000_Flat") << "the results screen leads on";
}

// Takes the same way through the panel as the Server test, so only the mode makes the difference:
// no surrender, no duel result, and the scene changes at once.
TEST_F(RaceHudTest, LeavingALocalRaceGoesToTheHubWithoutASurrender) {
  LoadFlat("Local");
  Frame();
  RunToStart();
  Run(hud().fadeInButtonsDelay);
  int surrenders = 0;
  auto subscription = hud().OnSurrender.Subscribe([&] { ++surrenders; });
  engine::UiDriver ui(*app_, kDt);
  ui.Click("settingsButton");
  ui.Click("LeaveMenu");
  Run(hud().settingsAnimationTime * 2 + 0.1f);
  ui.Click("Exit");
  // The scene change takes effect in a frame, so one is run before the active scene is asked for.
  Frame();
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Initial");
  EXPECT_EQ(surrenders, 0);
  EXPECT_FALSE(DuelSession::Instance().duelResult);
}

// ----- Reset and tools

TEST_F(RaceHudTest, TheResetButtonPutsTheCarBackOnTheLastCheckpoint) {
  LoadFlat("Server");
  Frame();
  RunToStart();
  Drive();
  ASSERT_TRUE(RunUntil([&] { return timer().lastCompletedCheckpoint.get() != nullptr; }, 20));
  ASSERT_EQ(timer().lastCompletedCheckpoint->index, 0);
  // Where the car crossed the checkpoint: the soft reset puts it back there.
  const engine::Vector3 crossed = race().car->lastCheckpointPosition;
  Run(1.0f);
  // The car has to be well past the checkpoint, or standing still would look the same as being put
  // back.
  ASSERT_GT(race().car->transform().position().z, crossed.z + 5);
  ASSERT_TRUE(Visible("ResetButton"));
  // The throttle is let go so that the car does not drive away from the checkpoint before its
  // position is read.
  input().lastInput.forward = false;
  engine::UiDriver ui(*app_, kDt);
  ui.Click("ResetButton");
  Frame();
  const engine::Vector3 at = race().car->transform().position();
  EXPECT_NEAR(at.x, crossed.x, 0.3f);
  EXPECT_NEAR(at.z, crossed.z, 0.5f);
  EXPECT_TRUE(timer().inProgress) << "a soft reset, not a new race";
}

// The race counts as not in progress right after loading as well, so no run has to be driven.
// Server mode ignores the button in that state; Local mode resets exactly once.
TEST_F(RaceHudTest, TheResetButtonRestartsOnlyAFinishedLocalRace) {
  for (const char* mode : {"Server", "Local"}) {
    SCOPED_TRACE(mode);
    LoadFlat(mode);
    Frame();
    int resets = 0;
    // Subscribed again in each round, because loading the other mode replaces the race object.
    auto subscription = race().OnReset.Subscribe([&] { ++resets; });
    ASSERT_FALSE(timer().inProgress);
    hud().OnResetButtonClicked();
    EXPECT_EQ(resets, std::string(mode) == "Local" ? 1 : 0);
  }
}

TEST_F(RaceHudTest, TheHardResetAndThePickerButtonsWorkFromTheSettingsPanel) {
  LoadFlat("Local");
  // A picker in the scene, found by the HUD when it starts.
  engine::Transform& canvas = engine::GameObject::Find("RaceUICanvas")->transform();
  engine::GameObject& pickerObject = engine::UiFactory::Element(canvas, "PickOpponent", {0, 0}, {100, 100});
  PickOpponent& picker = pickerObject.AddComponent<PickOpponent>();
  engine::GameObject& panel = engine::UiFactory::Element(pickerObject.transform(), "panel", {0, 0}, {100, 100});
  picker.panel = &panel;
  // The panel starts hidden, so shown() below can be true only because of the click.
  panel.SetActive(false);
  Frame();
  Run(hud().fadeInButtonsDelay + 0.5f);
  int resets = 0;
  auto subscription = race().OnReset.Subscribe([&] { ++resets; });
  engine::UiDriver ui(*app_, kDt);
  ui.Click("settingsButton");
  ui.Click("hardResetButton");
  EXPECT_EQ(resets, 1);
  EXPECT_FALSE(Visible("panelSettings")) << "the panel closes";
  // The hard reset starts the race anew, so the settings button is given its full delay again
  // before the next click.
  Run(hud().fadeInButtonsDelay + 0.5f);
  ui.Click("settingsButton");
  ui.Click("pickOpponentButton");
  EXPECT_EQ(hud().pickOpponent.get(), &picker);
  EXPECT_TRUE(picker.shown()) << "the picker is shown";
  EXPECT_FALSE(Visible("panelSettings"));
}

TEST_F(RaceHudTest, UploadWithoutASavedRunSendsNothing) {
  LoadFlat("Local");
  Frame();
  engine::LogCapture log;
  hud().OnUploadReplayClicked();
  EXPECT_TRUE(log.Contains("Replay is null")) << log.Text();
  EXPECT_FALSE(log.Contains("Replay uploaded"));
}

// ----- Watching a replay

TEST_F(RaceHudTest, WatchingShowsTheWatchToolsAndMirrorsTheRunsInputs) {
  DuelSession& duel = DuelSession::Instance();
  // The player's own recording as Head, in which the throttle is held and the car steers left.
  Replay watched = StraightRun(-3, 10, 230, 20, true);
  // Steering is added to every point, so the moment at which the buttons are looked at does not
  // matter.
  for (ReplayPoint& p : watched.points) p.left = true;
  duel.playerLeadReplay = std::make_shared<const Replay>(watched);
  duel.watchingReplay = true;
  FillOpponentRuns(20, true, {6, 12});
  LoadFlat("Server");
  Frame();
  EXPECT_TRUE(Visible("watchNextReplay"));
  EXPECT_TRUE(Visible("watchOpponent"));
  EXPECT_EQ(TextOf("watchNextReplay"), "Race 2");
  EXPECT_EQ(hud().racingAgainstText->text(), "Watching Tester");
  EXPECT_EQ(TextOf("watchOpponent"), "Watch " + race().opponentCarVisuals->PlayerName);
  RunToStart();
  Run(0.5f);
  DrivingButtons& buttons = *hud().drivingButtons;
  // The test itself presses nothing, so pressed buttons can come only from the recording. The two
  // others show that not every button is simply lit.
  EXPECT_TRUE(buttons.goForward->isPointerIn);
  EXPECT_TRUE(buttons.steerLeft->isPointerIn);
  EXPECT_FALSE(buttons.steerRight->isPointerIn);
  EXPECT_FALSE(buttons.goBackward->isPointerIn);

  // Watching the other car: the two swap, and the caption names the car watched next.
  CarMovement* before = race().car.get();
  hud().OnWatchOpponentClicked();
  EXPECT_NE(race().car.get(), before);
  EXPECT_TRUE(duel.watchingOpponent);
  EXPECT_EQ(TextOf("watchOpponent"), "Watch " + race().opponentCarVisuals->PlayerName);

  // The next race needs the recording of the other role.
  int resets = 0;
  auto subscription = race().OnReset.Subscribe([&] { ++resets; });
  hud().OnWatchNextReplayClicked();
  // The lead run is being watched and no tail run is stored, so the click must leave the race as
  // it is.
  EXPECT_EQ(resets, 0) << "no Tail recording to watch";
  duel.playerTailReplay = std::make_shared<const Replay>(StraightRun(3, 10, 230, 21, true));
  hud().OnWatchNextReplayClicked();
  EXPECT_EQ(resets, 1);
  EXPECT_FALSE(duel.playerLeads);
  // The next race begins with the player's own car again, even though the opponent was being
  // watched.
  EXPECT_FALSE(duel.watchingOpponent);
  EXPECT_EQ(TextOf("watchNextReplay"), "Done watching");
  // In the second race it leads back to the duel screen.
  hud().OnWatchNextReplayClicked();
  duel.watchingReplay = false;
}

// ----- Texts written only when they change

TEST_F(RaceHudTest, TextsAreWrittenOnlyWhenTheyChange) {
  FillOpponentRuns(12, true, {4, 8});
  LoadFlat("Server");
  Frame();
  std::vector<engine::Text*> texts;
  // Hidden texts are collected too, so those that appear later, such as the countdown and the
  // splits, are counted from the start.
  engine::GameObject::Find("RaceUICanvas")->GetComponentsInChildren(texts, true);
  ASSERT_GT(texts.size(), 10u);
  std::map<engine::Text*, std::pair<int, std::string>> last;
  // Takes the counts after the first frame, so the writes made during set-up do not count.
  for (engine::Text* t : texts) last[t] = {t->writes(), t->text()};
  int writes = 0, changes = 0;
  Drive();
  for (int frame = 0; frame < 1500; ++frame) {
    Frame();
    for (engine::Text* t : texts) {
      auto& [count, text] = last[t];
      // A text may be written at most once per frame: two writes in one frame add 2 here but only
      // 1 to the changes, and the totals no longer match.
      writes += t->writes() - count;
      changes += t->text() != text ? 1 : 0;
      // count and text refer to the entry in the map, so these assignments set the starting point
      // for the next frame.
      count = t->writes();
      text = t->text();
    }
  }
  // Without this, a HUD that wrote nothing at all would pass with 0 equal to 0.
  EXPECT_GT(changes, 100) << "the clock and the speed ran";
  EXPECT_EQ(writes, changes) << "a text written with what it already showed";
}

// ----- The gearbox display

struct GearCase {
  int gear;
  bool shifting;
  const char* text;
};

// Sets the car's values by hand and calls Update directly, with no frame in between in which the
// car could overwrite them.
TEST_F(RaceHudTest, TheGearboxDisplayShowsSpeedGearAndRevs) {
  LoadFlat("Server");
  Frame();
  GearboxUI& display = *hud().gearboxUi;
  CarMovement& car = *race().car;
  Gearbox& gearbox = *car.gearbox;
  // 27.8 m/s times 3.6 is 100.08 km/h, shown as "100".
  car.speed = 27.8f;
  display.Update();
  EXPECT_EQ(display.speedText->text(), "100");
  car.speed = -27.8f;
  display.Update();
  EXPECT_EQ(display.speedText->text(), "100") << "backwards too";
  // A shift in progress wins over the gear number: third gear shows "3", but "-" while shifting.
  for (const GearCase& c : {GearCase{-1, false, "R"}, GearCase{0, false, "N"}, GearCase{3, false, "3"},
                            GearCase{3, true, "-"}, GearCase{1, true, "-"}}) {
    gearbox.currentGear = c.gear;
    gearbox.isShifting = c.shifting;
    display.Update();
    EXPECT_EQ(display.gearText->text(), c.text) << c.gear << (c.shifting ? " shifting" : "");
  }
  gearbox.isShifting = false;
  // The bar is full at the rev limit less the wheelspin margin.
  const CarStatsCommon& common = *car.carStatsCommon;
  // In debug mode the display takes its revs from debugRpm instead of the car, so the bar can be
  // set exactly.
  display.debug = true;
  display.debugRpm = common.maxRPM - common.WheelspinRevLimitMargin;
  display.Update();
  for (const auto& fill : display.rpmFilled) EXPECT_FLOAT_EQ(fill->fillAmount(), 1.0f);
  // Half the revs fill five of the ten segments: index 4 is the last full one and index 5 the
  // first empty one.
  display.debugRpm /= 2;
  display.Update();
  EXPECT_FLOAT_EQ(display.rpmFilled[4]->fillAmount(), 1.0f);
  EXPECT_FLOAT_EQ(display.rpmFilled[5]->fillAmount(), 0.0f);
}

// ----- The tuning record

struct TuningCase {
  const char* json;
  const char* field;  // named in the error; empty: the record loads
};

// The bad records cover a colour with three parts, a part above 255, a string for a colour, a
// string for a number and a number for a flag. The last record is good and sets only two fields.
TEST(RaceUITuning, ABadValueNamesTheFileAndTheField) {
  kolvex_test::ScratchFolder scratch;
  engine::Application app(engine::ApplicationOptions::InFolder(scratch.path()));
  for (const TuningCase& c : {TuningCase{R"({"CheckpointLeadColor": [0, 255, 0]})", "CheckpointLeadColor"},
                              TuningCase{R"({"CheckpointBehindColor": [255, 0, 0, 300]})", "CheckpointBehindColor"},
                              TuningCase{R"({"textColor": "white"})", "textColor"},
                              TuningCase{R"({"fadeInButtonsDelay": "soon"})", "fadeInButtonsDelay"},
                              TuningCase{R"({"gearboxUi": {"debug": 1}})", "gearboxUi.debug"},
                              TuningCase{R"({"countdownSwitchTime": 0.3, "raceOrdFadeInTime": 1})", ""}}) {
    SCOPED_TRACE(c.json);
    const std::filesystem::path file = scratch.path() / "RaceUI.json";
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before it is loaded. Opening it also discards the record of the previous case.
    std::ofstream(file) << c.json;
    // New objects for each case, so the default checked for the good record cannot come from an
    // earlier load.
    RaceUI& hud = engine::GameObject::Create("RaceUI").AddComponent<RaceUI>();
    GearboxUI& gearbox = engine::GameObject::Create("Gearbox").AddComponent<GearboxUI>();
    if (*c.field == 0) {
      LoadRaceUITuning(hud, &gearbox, file.string());
      EXPECT_FLOAT_EQ(hud.countdownSwitchTime, 0.3f);
      EXPECT_FLOAT_EQ(hud.raceOrdFadeInTime, 1.0f);
      EXPECT_FLOAT_EQ(hud.fadeInButtonsDelay, 5.5f) << "a field left out keeps its default";
      continue;
    }
    try {
      LoadRaceUITuning(hud, &gearbox, file.string());
      // Reached only when a bad record loads without an exception.
      ADD_FAILURE() << "loaded";
    } catch (const engine::TuningError& e) {
      EXPECT_NE(std::string(e.what()).find("RaceUI.json"), std::string::npos) << e.what();
      // The quotes make the match exact, and a field inside a nested record is named with its
      // path, as in 'gearboxUi.debug'.
      EXPECT_NE(std::string(e.what()).find(std::string("'") + c.field + "'"), std::string::npos) << e.what();
    }
  }
}

// One segment of the bar: the revs, the segment's index from 0 and the share of it that should be
// filled, from 0 to 1.
struct FillCase {
  float rpm;
  int index;
  float fill;
};

TEST(GearboxUISegments, EachSegmentFillsItsShareOfTheBar) {
  // Ten segments, full at 6000 rpm: each holds 600 rpm.
  for (const FillCase& c : {FillCase{0, 0, 0}, FillCase{300, 0, 0.5f}, FillCase{600, 0, 1}, FillCase{900, 1, 0.5f},
                            FillCase{900, 2, 0}, FillCase{6000, 9, 1}, FillCase{7000, 9, 1}, FillCase{5700, 9, 0.5f}}) {
    // The fill is the revs in segments less the index, kept between 0 and 1. For 900 rpm that is
    // 1.5: segment 1 gets 0.5 and segment 2 gets 0. 5700 rpm is 9.5, half of the last segment, and
    // 7000 rpm stays at 1.
    EXPECT_NEAR(GearboxUI::SegmentFill(c.rpm, 6000, c.index, 10), c.fill, 1e-5f)
        << c.rpm << " rpm, segment " << c.index;
  }
  // A limit of 0 would leave nothing to divide the bar by, so the result has to be a plain 0.
  EXPECT_FLOAT_EQ(GearboxUI::SegmentFill(3000, 0, 0, 10), 0.0f) << "no limit, no bar";
}

}  // namespace
}  // namespace kolvex
