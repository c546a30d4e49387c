// Which frames the window's screenshot series pictures: each scene 1 s after it loaded, or its
// last drawn frame when it leaves sooner; the race at countdown step 2 and 10 s in; the race
// results once their final line is up and the duel results once their opening ran; each name
// once.

#include "app/desktop/screenshot_series.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui/graphic.h"
#include "race/race_timer.h"
#include "race/screens/duel_results.h"
#include "race/screens/race_results.h"
#include "support/scratch_folder.h"

namespace kolvex::app {
namespace {

class ScreenshotSeriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* path : {"scenes/ShotA.scene", "scenes/ShotB.scene"}) {
      engine::SceneRegistry::Register(path, [](engine::Scene&) { engine::GameObject::Create("Screen"); });
    }
    series.Attach();
  }
  void TearDown() override {
    for (const char* path : {"scenes/ShotA.scene", "scenes/ShotB.scene"}) engine::SceneRegistry::Unregister(path);
  }

  // One frame of the window at real time `now`: what is pictured before it and after it.
  std::pair<std::string, std::string> Frame(double now) {
    std::string before = series.DueBefore(now);
    app.Frame(1.0f / 60.0f);
    return {before, series.DueAfter(now)};
  }

  kolvex_test::ScratchFolder data;
  engine::Application app{engine::ApplicationOptions::InFolder(data.path())};
  ScreenshotSeries series{data.path() / "shots"};
};

TEST_F(ScreenshotSeriesTest, ASceneIsPicturedOneSecondAfterItLoadedAndOnlyOnce) {
  engine::SceneManager::LoadScene("ShotA");
  Frame(0.0);  // the load ends with this frame
  EXPECT_TRUE(series.AwaitingScene());
  EXPECT_EQ(Frame(0.5).first, "");
  EXPECT_EQ(Frame(0.99).first, "");
  EXPECT_EQ(Frame(1.0).first, "ShotA");
  EXPECT_FALSE(series.AwaitingScene());
  EXPECT_EQ(Frame(2.0).first, "");
  // Loaded again: pictured already.
  engine::SceneManager::LoadScene("ShotA");
  Frame(3.0);
  EXPECT_EQ(Frame(4.5).first, "");
}

TEST_F(ScreenshotSeriesTest, ASceneLeavingSoonerIsPicturedWithItsLastFrame) {
  engine::SceneManager::LoadScene("ShotA");
  Frame(0.0);
  EXPECT_EQ(Frame(0.2), (std::pair<std::string, std::string>{"", ""}));
  engine::SceneManager::LoadScene("ShotB");
  // A is drawn once more, then leaves at the end of the frame: that frame is its picture.
  EXPECT_EQ(Frame(0.3), (std::pair<std::string, std::string>{"", "ShotA"}));
  EXPECT_TRUE(series.AwaitingScene()) << "B's turn";
  EXPECT_EQ(Frame(1.2).first, "");
  EXPECT_EQ(Frame(1.3).first, "ShotB");
}

TEST_F(ScreenshotSeriesTest, TheRaceIsPicturedAtCountdownStepTwoAndTenSecondsIn) {
  RaceTimer& timer = engine::GameObject::Create("Race").AddComponent<RaceTimer>();
  // The series reads the clock after each frame; the frame after a due reading is pictured.
  timer.countdown = 2.5f;
  EXPECT_EQ(series.DueAfter(0), "");
  EXPECT_EQ(series.DueBefore(0), "");
  timer.countdown = 1.9f;
  series.DueAfter(0);
  EXPECT_EQ(series.DueBefore(0), "race-start");
  timer.countdown = 1.5f;
  series.DueAfter(0);
  EXPECT_EQ(series.DueBefore(0), "") << "once";
  timer.countdown = 0;
  timer.raceStarted = true;
  timer.currentTime = 9.9f;
  series.DueAfter(0);
  EXPECT_EQ(series.DueBefore(0), "");
  timer.currentTime = 10.0f;
  series.DueAfter(0);
  EXPECT_EQ(series.DueBefore(0), "mid-race");
  // The second race of a duel gives no new pictures.
  timer.raceStarted = false;
  timer.countdown = 2.0f;
  series.DueAfter(0);
  EXPECT_EQ(series.DueBefore(0), "");
  EXPECT_TRUE(series.Taken("race-start") && series.Taken("mid-race"));
}

TEST_F(ScreenshotSeriesTest, TheResultsArePicturedOnceFilledIn) {
  engine::GameObject::Create("Race").AddComponent<RaceTimer>().raceStarted = true;
  RaceResultsHud& race = engine::GameObject::Create("RaceResults").AddComponent<RaceResultsHud>();
  engine::GameObject& duelObject = engine::GameObject::Create("DuelResults");
  duelObject.SetActive(false);
  DuelResultsHud& duel = duelObject.AddComponent<DuelResultsHud>();
  EXPECT_EQ(Frame(0.0).first, "");
  race.HandleRaceFinished();  // the final line is up
  EXPECT_EQ(Frame(0.5).first, "");
  EXPECT_EQ(Frame(1.6).first, "");
  EXPECT_EQ(Frame(1.7).first, "race-results") << "a second after it showed";
  EXPECT_EQ(Frame(3.0).first, "") << "once";

  // The duel results: pictured by the frame their Rewards button has faded in, as drawn.
  engine::GameObject& rewards = engine::GameObject::Create("buttonRewards", duelObject.transform());
  duel.buttonRewards = &rewards.AddComponent<engine::Image>();
  duel.buttonRewards->SetColor(engine::Color(1, 1, 1, 0.5f));
  EXPECT_FALSE(series.AwaitingScene());
  duelObject.SetActive(true);
  EXPECT_EQ(Frame(4.0).second, "");
  EXPECT_TRUE(series.AwaitingScene()) << "each frame's drawn items are kept meanwhile";
  duel.buttonRewards->gameObject().SetActive(true);
  duel.buttonRewards->SetColor(engine::Color::white);
  EXPECT_EQ(Frame(4.5), (std::pair<std::string, std::string>{"", "duel-results"}));
  EXPECT_EQ(Frame(5.0), (std::pair<std::string, std::string>{"", ""})) << "once";
  EXPECT_FALSE(series.AwaitingScene());
}

}  // namespace
}  // namespace kolvex::app
