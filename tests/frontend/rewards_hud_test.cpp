// The rewards pages as the duel results open them: the pages of a won and of a lost duel with
// their counters and captions, the texts of the rewards, the waiting for rewards that come late
// (or never), Back to the results, and the leave: the first of a run without an advert, then the
// interstitial advert by the period (3, and 0: every leave), the hub loaded when the advert
// starts or fails, and a second press while leaving doing nothing.

#include "frontend/rewards_hud.h"

#include <gtest/gtest.h>

#include "core/gameplay_settings.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/texture.h"
#include "engine/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_layout.h"
#include "platform/local_adverts.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

using platform::LocalAdverts;

// Walks a finished duel from the session's result and rewards through the pages to the scene
// loaded on leaving. A test puts the outcome and, if it wants them, the rewards into DuelSession,
// calls Open, then presses the buttons and steps frames with Run until fades or adverts are over.
// The session, its leave statics and the platform services are process-wide, so the fixture resets
// or restores them on both sides of a test.
constexpr float kDt = 0.02f;

class RewardsHudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Services::Reset();
    adverts->advertSeconds = 0;
    adverts->Initialize("test", true);
    platform::Services::SetAdverts(adverts);
    DuelSession& session = DuelSession::Instance();
    session.ResetDuel();
    session.duelResult.reset();
    // Static members outlive the fixture, so their values are kept for TearDown and then set to
    // those of a fresh run: no leave counted, the first still to come.
    savedCount = DuelSession::rewardsLeaveCount;
    savedFirst = DuelSession::firstRewardsLeave;
    DuelSession::rewardsLeaveCount = 0;
    DuelSession::firstRewardsLeave = true;
    // The results screen with the pages over it, as a track scene has them.
    engine::SceneRegistry::Register("scenes/RewardsPages.scene", [this](engine::Scene&) {
      // This builder runs anew at each load of the scene and captures the fixture, so TearDown
      // must unregister it.
      engine::GameObject& results = engine::UiFactory::Canvas("DuelResultsCanvas", 20);
      results.SetActive(false);
      RewardsHud& hud = BuildRewardsPages(engine::UiLayout::Load("Rewards").BuildCanvas(), &results);
      hud.gameplaySettings = settings;
    });
    // The hub is registered only if it is not there yet, and the flag makes TearDown remove just
    // what was added here.
    if (!engine::SceneRegistry::Contains("Initial")) {
      engine::SceneRegistry::Register("scenes/Initial.scene", [](engine::Scene&) {});
      registeredInitial = true;
    }
  }
  void TearDown() override {
    engine::SceneRegistry::Unregister("scenes/RewardsPages.scene");
    if (registeredInitial) engine::SceneRegistry::Unregister("scenes/Initial.scene");
    DuelSession::rewardsLeaveCount = savedCount;
    DuelSession::firstRewardsLeave = savedFirst;
    DuelSession& session = DuelSession::Instance();
    session.duelResult.reset();
    session.ResetDuel();
    platform::Services::Reset();
  }

  static void DuelEnded(DuelOutcome outcome) {
    DuelResult result;
    result.outcome = outcome;
    DuelSession::Instance().duelResult = result;
  }
  static void RewardsArrive(int trophies = 30, Part part = ENGINE) {
    // The five money parts add up to 200 + 50 + 20 + 35 + 10 = 315, the total the money page must
    // show.
    auto rewards = std::make_shared<MatchCompletedRewardsDto>();
    rewards->set_money(200);
    rewards->set_raceswonmoney(50);
    rewards->set_timediffmoney(20);
    rewards->set_checkpointswonmoney(35);
    rewards->set_perfectstartmoney(10);
    rewards->set_trophies(trophies);
    rewards->set_blueprints(4);
    rewards->set_part(part);
    DuelSession& session = DuelSession::Instance();
    // Filed under the id the session holds at this moment, so a test that resets the duel does so
    // before the rewards arrive. A failed ASSERT ends only this helper, not the calling test.
    ASSERT_TRUE(session.SetRewards(rewards, session.duelId()));
  }
  // The duel results hand over to the pages.
  void Open() {
    // The first frame brings the scene in, and the search with true finds the pages even while
    // inactive. The second frame lets them fill in before the test looks.
    engine::SceneManager::LoadScene("RewardsPages");
    app.Frame(kDt);
    engine::FindObjectOfType<RewardsHud>(true)->gameObject().SetActive(true);
    app.Frame(kDt);
  }
  // Dereferences the search result unchecked, so call it only while the rewards scene is loaded,
  // not after the hub has replaced it.
  RewardsHud& hud() { return *engine::FindObjectOfType<RewardsHud>(true); }
  static std::string Shown(const std::string& path) {
    engine::GameObject* o = engine::UiDriver::Find("RewardsCanvas/" + path);
    return o ? engine::UiDriver::TextOf(*o) : std::string();
  }
  // Tells whether the driver finds the object, not whether it can be seen: a graphic faded to
  // alpha 0 is still found, so page changes are checked with AlphaOf.
  static bool Visible(const std::string& path) { return engine::UiDriver::Find("RewardsCanvas/" + path) != nullptr; }
  static float AlphaOf(const std::string& path) {
    return engine::UiDriver::Require("RewardsCanvas/" + path).GetComponent<engine::Graphic>()->color().a;
  }
  void Next() { ui.Click("RewardsCanvas/buttonNext"); }
  void Back() { ui.Click("RewardsCanvas/buttonBack"); }
  void Run(float seconds) {
    // Steps whole frames: 0.4 s make 20. The slack keeps rounding in the summed floats from adding
    // another frame when t ends just below the target.
    for (float t = 0; t < seconds - 1e-4f; t += kDt) app.Frame(kDt);
  }
  static bool In(const char* scene) { return engine::SceneManager::GetActiveScene().name() == scene; }

  // Declared before the application, which works in this folder: members are destroyed in reverse
  // order, so the folder goes last.
  kolvex_test::ScratchFolder scratch;
  engine::Application app{engine::ApplicationOptions::InFolder(scratch.path())};
  engine::UiDriver ui{app, kDt};
  std::shared_ptr<LocalAdverts> adverts = std::make_shared<LocalAdverts>();
  // A copy, so a changed advert period stays within the test; the pages get this same object and
  // see the change.
  std::shared_ptr<GameplaySettings> settings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
  int32_t savedCount = 0;
  bool savedFirst = true;
  bool registeredInitial = false;
};

TEST_F(RewardsHudTest, AWonDuelHasThreePagesAndTheBlueprintsOfItsPart) {
  DuelEnded(DuelOutcome::PlayerWon);
  RewardsArrive(20, ENGINE);
  Open();
  EXPECT_EQ(Shown("textProgress"), "1/3");
  EXPECT_EQ(Shown("buttonNext/Text"), "NEXT");
  EXPECT_EQ(Shown("panelMoney/textMoneyTotal"), "315");
  const std::pair<const char*, const char*> parts[] = {{"textMoney", "200"},
                                                      {"textMoneyRacesWon", "50"},
                                                      {"textMoneyTimeDiff", "20"},
                                                      {"textMoneyCheckpointsWon", "35"},
                                                      {"textMoneyPerfectStart", "10"}};
  for (const auto& [path, text] : parts) EXPECT_EQ(Shown(std::string("panelMoney/") + path), text) << path;
  EXPECT_FALSE(Visible("panelTrophies"));
  EXPECT_FALSE(Visible("panelBlueprints"));
  EXPECT_FALSE(Visible("spinner"));

  Next();
  // Long enough for both fades to finish, so the alphas below can be compared with exactly 0 and
  // 1.
  Run(0.4f);
  EXPECT_EQ(Shown("textProgress"), "2/3");
  EXPECT_EQ(Shown("buttonNext/Text"), "NEXT");
  EXPECT_EQ(Shown("panelTrophies/textTrophies"), "+20");
  EXPECT_FLOAT_EQ(AlphaOf("panelTrophies/trophyImage"), 1);
  EXPECT_FLOAT_EQ(AlphaOf("panelMoney/textMoneyTotal"), 0) << "the money page faded out";

  Next();
  Run(0.4f);
  EXPECT_EQ(Shown("textProgress"), "3/3");
  EXPECT_EQ(Shown("buttonNext/Text"), "LEAVE");
  EXPECT_EQ(Shown("panelBlueprints/textBlueprints"), "x4");
  EXPECT_EQ(Shown("panelBlueprints/textBlueprintsLabel"), "Engine Blueprints");
  EXPECT_EQ(engine::UiDriver::Require("RewardsCanvas/panelBlueprints/blueprintImage").GetComponent<engine::RawImage>()->texture(),
            hud().engineBlueprints);
  EXPECT_FLOAT_EQ(AlphaOf("panelBlueprints/blueprintImage"), 1);
  EXPECT_FLOAT_EQ(AlphaOf("panelTrophies/textTrophies"), 0);

  // Back to the start, and back to the results from there.
  Back();
  Run(0.4f);
  EXPECT_EQ(Shown("textProgress"), "2/3");
  EXPECT_FLOAT_EQ(AlphaOf("panelBlueprints/textBlueprints"), 0);
  EXPECT_FLOAT_EQ(AlphaOf("panelBlueprints/blueprintImage"), 0);
  Back();
  Run(0.4f);
  EXPECT_EQ(Shown("textProgress"), "1/3");
  EXPECT_FLOAT_EQ(AlphaOf("panelMoney/textMoneyTotal"), 1);
  // Page 1 has no page before it, so this press closes the rewards at once and needs no fade time.
  Back();
  EXPECT_EQ(engine::UiDriver::Find("RewardsCanvas"), nullptr);
  EXPECT_NE(engine::GameObject::Find("DuelResultsCanvas"), nullptr) << "the results are shown again";
}

TEST_F(RewardsHudTest, ALostDuelHasTwoPagesAndLeavesFromTheSecond) {
  DuelEnded(DuelOutcome::OpponentWon);
  RewardsArrive(-15);
  Open();
  EXPECT_EQ(Shown("textProgress"), "1/2");
  Next();
  EXPECT_EQ(Shown("textProgress"), "2/2");
  EXPECT_EQ(Shown("buttonNext/Text"), "LEAVE");
  EXPECT_EQ(Shown("panelTrophies/textTrophies"), "-15");
  Back();
  EXPECT_EQ(Shown("textProgress"), "1/2");
  EXPECT_EQ(Shown("buttonNext/Text"), "NEXT");
  Next();
  // This press, on 2/2, is the leave. As the first of the run it skips the advert, so one frame is
  // enough to reach the hub.
  Next();
  app.Frame(kDt);
  EXPECT_TRUE(In("Initial"));
  EXPECT_FALSE(DuelSession::firstRewardsLeave);
  EXPECT_EQ(DuelSession::rewardsLeaveCount, 1);
}

TEST_F(RewardsHudTest, RewardTextsByTheirFormats) {
  // Covers the three signs: 20 gets a plus, -15 keeps its minus and 0 stays bare. SHOCKS is titled
  // "Suspension", unlike its enum name.
  const std::tuple<int, Part, const char*, const char*> rows[] = {
      {-15, SHOCKS, "-15", "Suspension Blueprints"},
      {20, ENGINE, "+20", "Engine Blueprints"},
      {0, GEARBOX, "0", "Gearbox Blueprints"},
  };
  DuelEnded(DuelOutcome::PlayerWon);
  for (const auto& [trophies, part, shownTrophies, title] : rows) {
    DuelSession::Instance().ResetDuel();
    RewardsArrive(trophies, part);
    Open();
    // Read from the hud's fields and not through Shown, because page 1 is open and the other
    // panels cannot be found yet.
    EXPECT_EQ(hud().textTrophies->text(), shownTrophies) << trophies;
    EXPECT_EQ(hud().textBlueprintsLabel->text(), title);
  }
}

TEST_F(RewardsHudTest, ThePagesWaitForLateRewardsAndSayWhenTheyHaveNotCome) {
  DuelEnded(DuelOutcome::PlayerWon);
  Open();
  EXPECT_TRUE(Visible("spinner"));
  EXPECT_FALSE(Visible("panelMoney"));
  EXPECT_FALSE(Visible("textProgress"));
  EXPECT_FALSE(Visible("textError"));
  // Stops 0.1 s short of the limit, then runs 0.2 s to pass it, so the test holds for other values
  // of errorTextTime too.
  Run(hud().errorTextTime - 0.1f);
  EXPECT_FALSE(Visible("textError"));
  Run(0.2f);
  EXPECT_TRUE(Visible("textError"));
  EXPECT_EQ(Shown("textError"), "Rewards could not be loaded");
  EXPECT_FALSE(Visible("spinner"));

  // The answer comes after all: the pages show it.
  RewardsArrive();
  app.Frame(kDt);
  EXPECT_FALSE(Visible("textError"));
  EXPECT_TRUE(Visible("panelMoney"));
  EXPECT_EQ(Shown("panelMoney/textMoneyTotal"), "315");
  EXPECT_EQ(Shown("textProgress"), "1/3");
}

TEST_F(RewardsHudTest, WithoutRewardsNextGoesToTheHub) {
  DuelEnded(DuelOutcome::PlayerWon);
  Open();
  engine::LogCapture log;
  Next();
  app.Frame(kDt);
  EXPECT_TRUE(In("Initial"));
  EXPECT_TRUE(log.Contains("Current page 1"));
  // The flag stays set, so a leave without rewards does not use up the run's first one, which is
  // free of adverts.
  EXPECT_TRUE(DuelSession::firstRewardsLeave) << "no rewards were left";
}

TEST_F(RewardsHudTest, AnAdvertComesOnTheLeavesThePeriodCounts) {
  struct Row {
    int period;
    std::vector<bool> adverts;  // by leave, from the first of the run
  };
  // With period 3 adverts fall on leaves 4 and 7, when 3 and 6 leaves are already counted. Periods
  // 0 and 1 both give one on each leave after the first.
  const Row rows[] = {
      {3, {false, false, false, true, false, false, true}},
      {0, {false, true, true, true}},
      {1, {false, true, true}},
  };
  DuelEnded(DuelOutcome::OpponentWon);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.period);
    settings->interstitialAdPeriod = row.period;
    DuelSession::rewardsLeaveCount = 0;
    DuelSession::firstRewardsLeave = true;
    for (size_t leave = 0; leave < row.adverts.size(); ++leave) {
      SCOPED_TRACE(leave + 1);
      DuelSession::Instance().ResetDuel();
      RewardsArrive();
      Open();
      Next();
      Next();  // leave
      int started = 0;
      // Subscribed after the press but before the advert, which waits for the overlay to fade in.
      // Declared after the counter it captures, so the subscription ends first.
      engine::Subscription counting = adverts->onStart.Subscribe([&](const std::string& placement) {
        EXPECT_EQ(placement, "InterstitialVideo");
        ++started;
      });
      if (row.adverts[leave]) {
        EXPECT_TRUE(Visible("darkOverlay"));
        EXPECT_FALSE(In("Initial"));
        Run(hud().darkOverlayFadeInTime + 0.1f);
      } else {
        app.Frame(kDt);
      }
      ASSERT_TRUE(In("Initial"));
      EXPECT_EQ(started, row.adverts[leave] ? 1 : 0);
      Run(0.1f);  // the advert, if any, ends
      EXPECT_EQ(DuelSession::rewardsLeaveCount, static_cast<int>(leave + 1));
    }
  }
}

TEST_F(RewardsHudTest, AnAdvertThatFailsStillLeadsToTheHub) {
  DuelEnded(DuelOutcome::OpponentWon);
  // Not the first leave, and a period of 0: together they make this leave ask for an advert.
  DuelSession::firstRewardsLeave = false;
  settings->interstitialAdPeriod = 0;
  RewardsArrive();
  Open();
  // The show fails before it starts, so the hub has to be loaded by the failure and not by the
  // start.
  adverts->SetNextShow(LocalAdverts::NextShow::ErrorBeforeStart);
  engine::LogCapture log;
  Next();
  Next();
  Run(hud().darkOverlayFadeInTime + 0.1f);
  EXPECT_TRUE(In("Initial"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "The interstitial advert did not play"));
}

TEST_F(RewardsHudTest, WhileLeavingThePagesTakeNoMorePresses) {
  DuelEnded(DuelOutcome::OpponentWon);
  DuelSession::firstRewardsLeave = false;
  settings->interstitialAdPeriod = 0;
  RewardsArrive();
  Open();
  int shows = 0;
  engine::Subscription counting = adverts->onStart.Subscribe([&](const std::string&) { ++shows; });
  Next();
  Next();  // leave: the overlay fades in before the advert
  ASSERT_TRUE(hud().leaving);
  Next();
  Back();
  // Pages count from 1. If the presses were taken, Back would lead to page 1 and Next would leave
  // again; the one leave was counted at its press, before the advert.
  EXPECT_EQ(hud().page, 2);
  EXPECT_EQ(DuelSession::rewardsLeaveCount, 1);
  Run(hud().darkOverlayFadeInTime + 0.1f);
  EXPECT_TRUE(In("Initial"));
  // Five more frames in which a second advert would show up in the count.
  Run(0.1f);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(DuelSession::rewardsLeaveCount, 1);
}

}  // namespace
}  // namespace kolvex
