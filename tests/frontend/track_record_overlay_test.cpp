// The track-record pop-up on a test canvas, pressed as a player presses it: what one record
// shows (time, old record and gain, track name and picture, leaderboard standing), how Close
// walks through the records a frame apart, how a click outside drops the rest, and where the
// Leaderboard button goes.

#include "frontend/track_record_overlay.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"
#include "kolvex.pb.h"
#include "race/duel_session.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

using engine::GameObject;

// Puts the pop-up on a canvas of its own and gives it a session that belongs to the test, so no
// records or rewards come in from the shared one. Frames pass only when a test runs them, which
// lets the tests look at the state between a click and the next frame.
class TrackRecordOverlayTest : public ::testing::Test {
 protected:
  // Members are set up in the order they are declared, and each needs an earlier one: the
  // application needs the scratch folder, the overlay needs the canvas.
  TrackRecordOverlayTest()
      : app(engine::ApplicationOptions::InFolder(scratch.path())),
        canvas(engine::UiFactory::Canvas("TestCanvas")),
        overlay(CreateTrackRecordOverlay(canvas.transform())),
        ui(app) {
    overlay.duelSession = &duel;
  }

  // Switches the pop-up on with these records, as the menu does, and lets it show the first.
  void Open(std::vector<TrackBest> records) {
    // The records have to be in the session before the pop-up is switched on, because it takes
    // them over as it opens.
    duel.trackBests = std::move(records);
    overlay.gameObject().SetActive(true);
    app.Frame(1.0f / 60);
  }
  bool IsOpen() const { return overlay.gameObject().activeInHierarchy(); }
  std::string Shown(const char* field) const {
    return ui.TextOf(std::string("TrackRecordOverlay/Panel/") + field);
  }
  void SetRewards(int position, int change) {
    auto rewards = std::make_shared<MatchCompletedRewardsDto>();
    rewards->set_leaderboardposition(position);
    rewards->set_leaderboardpositionchange(change);
    // The rewards are handed over with the session's current duel id, so they belong to the duel
    // the pop-up is showing.
    duel.SetRewards(rewards, duel.duelId());
  }

  kolvex_test::ScratchFolder scratch;
  engine::Application app;
  DuelSession duel;
  GameObject& canvas;
  TrackRecordOverlay& overlay;
  mutable engine::UiDriver ui;
};

TEST_F(TrackRecordOverlayTest, ItIsBuiltSwitchedOffWithEveryWidget) {
  EXPECT_FALSE(IsOpen());
  EXPECT_TRUE(overlay.progressText);
  EXPECT_TRUE(overlay.timeText);
  EXPECT_TRUE(overlay.oldRecordText);
  EXPECT_TRUE(overlay.trackNameText);
  EXPECT_TRUE(overlay.positionText);
  EXPECT_TRUE(overlay.trackImage);
}

TEST_F(TrackRecordOverlayTest, AFirstRecordOnATrackShowsNoOldTimeAndTheWholeTimeAsTheGain) {
  // A record is the track number, the old time and the new time. An old time of 0 means there was
  // none, and the gain shown is then the whole new time with a minus.
  Open({{51, 0, 31.2f}});
  EXPECT_EQ(Shown("timeText"), "31.20s");
  EXPECT_EQ(Shown("oldRecordText"), "0.00 (-31.20)");
  EXPECT_EQ(Shown("trackNameText"), "Training Ground");
  ASSERT_TRUE(overlay.trackImage->texture());
  EXPECT_TRUE(overlay.trackImage->isActiveAndEnabled());
  EXPECT_FALSE(overlay.progressText->gameObject().activeSelf()) << "one record: no count";
  // The pop-up has moved the records out of the session into its own list, so opening it again
  // would not repeat them.
  EXPECT_TRUE(duel.trackBests.empty()) << "each record is announced once";
  EXPECT_EQ(overlay.records.size(), 1u);
}

struct RecordCase {
  TrackBest record;
  const char* time;
  const char* old;
};

TEST_F(TrackRecordOverlayTest, TimesAndGainsInTheResultsScreensFormat) {
  // Both times and the gain are rounded to two places, the gain from the unrounded times. 40.004
  // to 40.001 is a gain of 0.003 and shows "0.00" without a minus; 29.999 shows as "30.00", and
  // its gain of 1.499 as "-1.50".
  const RecordCase cases[] = {
      {{51, 0, 31.2f}, "31.20s", "0.00 (-31.20)"},
      {{1, 35.5f, 34.25f}, "34.25s", "35.50 (-1.25)"},
      {{2, 40.004f, 40.001f}, "40.00s", "40.00 (0.00)"},
      {{3, 29.999f, 28.5f}, "28.50s", "30.00 (-1.50)"},
  };
  // The pop-up is opened once and the cases then go straight to ShowRecord, which fills the
  // widgets without closing it in between.
  Open({cases[0].record});
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.time);
    overlay.ShowRecord(c.record);
    EXPECT_EQ(Shown("timeText"), c.time);
    EXPECT_EQ(Shown("oldRecordText"), c.old);
  }
}

TEST_F(TrackRecordOverlayTest, ATrackOutsideTheListShowsItsKeyAndNoPicture) {
  Open({{77, 30, 29}});
  // With no track to name, the number is shown as a key of three digits: 77 becomes "077".
  EXPECT_EQ(Shown("trackNameText"), "077");
  EXPECT_FALSE(overlay.trackImage->texture());
  // The image is switched off as well as emptied, so that no blank picture is drawn.
  EXPECT_FALSE(overlay.trackImage->isActiveAndEnabled());
  // A known track afterwards gets its picture back.
  overlay.ShowRecord({1, 30, 29});
  EXPECT_EQ(Shown("trackNameText"), "Canyon");
  EXPECT_TRUE(overlay.trackImage->texture());
  EXPECT_TRUE(overlay.trackImage->isActiveAndEnabled());
  // An empty place in the list is no track either.
  overlay.ShowRecord({5, 30, 29});
  EXPECT_EQ(Shown("trackNameText"), "005");
}

TEST_F(TrackRecordOverlayTest, ThePositionLineComesFromTheRewardsWhenThereAreAny) {
  // Read before opening, so it is the text the widget was built with.
  const std::string editorText = overlay.positionText->text();
  Open({{1, 40, 38}});
  EXPECT_EQ(Shown("positionText"), editorText) << "no rewards answer: the line keeps its text";
  struct {
    int position, change;
    const char* shown;
  } cases[] = {{12, 3, "Up by 3 places"},
               {12, 1, "Up by 1 places"},
               {12, 0, "Secured 12. position."},
               {7, -2, "Secured 7. position."}};
  for (const auto& c : cases) {
    SetRewards(c.position, c.change);
    // The line is filled in when a record is shown, so the rewards have to be set before this
    // call.
    overlay.ShowRecord({1, 40, 38});
    EXPECT_EQ(Shown("positionText"), c.shown);
  }
}

TEST_F(TrackRecordOverlayTest, CloseShowsTheNextRecordAFrameLaterUntilTheLast) {
  Open({{1, 40, 38}, {2, 50, 49.5f}, {3, 0, 41}});
  EXPECT_EQ(Shown("progressText"), "1/3");
  EXPECT_EQ(Shown("timeText"), "38.00s");

  ui.Click("TrackRecordOverlay/Panel/closeButton");
  // No frame has run since the click, so this sees the gap between two records: the pop-up
  // switches itself off and comes back in the next frame with the next one.
  EXPECT_FALSE(IsOpen()) << "closed in the frame of the click";
  app.Frame(1.0f / 60);
  ASSERT_TRUE(IsOpen()) << "open again a frame later";
  EXPECT_EQ(Shown("progressText"), "2/3");
  EXPECT_EQ(Shown("timeText"), "49.50s");
  EXPECT_EQ(Shown("trackNameText"), "Harbor");

  ui.Click("TrackRecordOverlay/Panel/closeButton");
  app.Frame(1.0f / 60);
  ASSERT_TRUE(IsOpen());
  EXPECT_EQ(Shown("progressText"), "3/3");
  EXPECT_EQ(Shown("oldRecordText"), "0.00 (-41.00)");

  ui.Click("TrackRecordOverlay/Panel/closeButton");
  // Reopening takes one frame; three are run so that a wrong return of the pop-up would be seen.
  app.RunFrames(3, 1.0f / 60);
  EXPECT_FALSE(IsOpen()) << "the last record closes the pop-up";
  // The index stays on the last record, counted from 0, and does not run past the end of the list.
  EXPECT_EQ(overlay.currentIndex, 2);
}

TEST_F(TrackRecordOverlayTest, AClickOutsideClosesThemAll) {
  Open({{1, 40, 38}, {2, 50, 49}, {3, 45, 44}});
  // The panel lies inside the overlay, so a click on it must not count as one outside.
  ui.Click("TrackRecordOverlay/Panel");
  app.Frame(1.0f / 60);
  EXPECT_TRUE(IsOpen()) << "a click on the panel is no click outside";
  engine::LogCapture log;
  // Beside the panel, near the screen's corner.
  ui.PressAt({40, 40});
  ui.Release();
  // Two records are still waiting, so these frames would bring the pop-up back if they had been
  // kept.
  app.RunFrames(3, 1.0f / 60);
  EXPECT_FALSE(IsOpen());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "On outside"));
  EXPECT_TRUE(duel.trackBests.empty()) << "the rest are dropped, not given back";
}

TEST_F(TrackRecordOverlayTest, AnEmptyListClosesThePopUp) {
  // The pop-up is switched on with nothing to show and has to switch itself off within the one
  // frame that Open runs.
  Open({});
  EXPECT_FALSE(IsOpen());
  EXPECT_TRUE(overlay.records.empty());
}

TEST_F(TrackRecordOverlayTest, LeaderboardOpensTheBoardOfTheShownTrack) {
  // A stand-in board scene, in place of the game's own while the test runs.
  const engine::SceneBuilder* game = engine::SceneRegistry::Find("scenes/LeaderBoard.scene");
  // A copy of the builder, not the pointer, because the registration below replaces the entry it
  // points to.
  const std::optional<engine::SceneBuilder> kept = game ? std::optional(*game) : std::nullopt;
  bool built = false;
  // The builder holds a reference to the local variable built, so it must be unregistered before
  // the test returns. The checks up to there are EXPECTs for that reason: an ASSERT would leave
  // early and skip the clean-up.
  engine::SceneRegistry::Register("scenes/LeaderBoard.scene",
                                  [&built](engine::Scene&) { built = true; });
  Open({{1, 40, 38}, {3, 50, 49}});
  ui.Click("TrackRecordOverlay/Panel/closeButton");
  app.Frame(1.0f / 60);
  ui.Click("TrackRecordOverlay/Panel/leaderboardButton");
  // The second record is on show after one Close, so the board must be for track 3 and not for
  // track 1, the first in the list.
  EXPECT_EQ(duel.leaderboardTrack, 3);
  // The scene is loaded in the frame after the click, so the builder has not run before this.
  app.Frame(1.0f / 60);
  EXPECT_TRUE(built);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "LeaderBoard");
  engine::SceneRegistry::Unregister("scenes/LeaderBoard.scene");
  // The game's own builder goes back only if there was one, so other tests find the registry as it
  // was.
  if (kept) engine::SceneRegistry::Register("scenes/LeaderBoard.scene", *kept);
}

}  // namespace
}  // namespace kolvex
