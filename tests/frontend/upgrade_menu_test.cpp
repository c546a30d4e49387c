// The upgrade screen through its widgets, against the real kolvex-devbackend: a new player's
// suspension tab (blueprints, price, gains, the bars on the scale of the backend's values) and
// its upgrade; the refusals (a stale record's 402, the top level's 409, an unknown car's 404) in
// the error panel; too little money; the level bar at 17 and 18; the figures; a part that costs
// speed; the tab switch's title, arrow and picture animations, cut short by a quick second
// switch; the car's snapshot; Back and Shop.

#include "frontend/upgrade_menu.h"

#include <gtest/gtest.h>

#include "core/skins.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "frontend/widgets/animated_part_image.h"
#include "frontend/widgets/animated_progress_image.h"
#include "platform/analytics.h"
#include "tests/frontend/support/menu_fixture.h"
#include "vehicle/presentation/car_stand.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex {
namespace {

// Drives the whole upgrade screen frame by frame: a login puts the player's record in DuelSession,
// opening the scene builds the screen from it, and clicks on the widgets send real requests to the
// backend. Two copies of the player matter here, the client's record and the server's tables, and
// most tests work by changing just one of them. Record changes made before Open show in the opened
// screen. Answers arrive while frames are pumped, so a test waits for a visible result before it
// counts requests or reads the new figures.
constexpr float kW = 420 - 4;  // the bars' frame less 4

class UpgradeMenuTest : public kolvex_test::MenuScreenTest {
 protected:
  // The base sets itself up first, and the recorder goes in last, so that it is the one in place
  // when a test opens the screen.
  void SetUp() override {
    MenuScreenTest::SetUp();
    UseScene("Upgrade", [] { RegisterUpgradeScene(); });
    platform::Services::SetAnalytics(analytics);
  }

  // Loads the scene anew and runs two frames before anything is read. Tests call it again after
  // changing the record, and the screen then shows the record as it stands at that moment.
  void Open() {
    engine::SceneManager::LoadScene("Upgrade");
    app->Frame(0.02f);
    app->Frame(0.02f);
  }
  // Throws where a null would otherwise be dereferenced, so a test whose screen is gone fails with
  // a message.
  static UpgradeMenu& menu() {
    UpgradeMenu* m = engine::FindObjectOfType<UpgradeMenu>();
    if (!m) throw std::runtime_error("no upgrade menu");
    return *m;
  }
  // The player record with its car changed.
  template <class Change>
  static void CarIs(Change change) {
    // The stored record is const and shared, so a copy is edited and put in its place. This
    // touches the client's record only: the server keeps its own values, which is how a test
    // brings the two into disagreement.
    UserDto user = *DuelSession::Instance().user();
    change(*user.mutable_cardto(0));
    DuelSession::Instance().SetUser(std::make_shared<const UserDto>(user));
  }
  // Like CarIs, changes the amount the client believes in, not the account on the server.
  static void MoneyIs(int money) {
    UserDto user = *DuelSession::Instance().user();
    user.set_money(money);
    DuelSession::Instance().SetUser(std::make_shared<const UserDto>(user));
  }
  // Reads the text component directly, for the labels whose sprite tag or line break is part of
  // what is expected.
  static std::string Raw(const std::string& path) {
    return engine::UiDriver::Require("UpgradeCanvas/" + path).GetComponent<engine::Text>()->text();
  }
  static std::string Shown(const std::string& path) { return TextOf("UpgradeCanvas/" + path); }
  static bool On(const std::string& path) { return Visible("UpgradeCanvas/" + path); }
  static float Fill(const std::string& path) {
    return engine::UiDriver::Require("UpgradeCanvas/" + path).GetComponent<engine::Image>()->fillAmount();
  }
  // The stat bars grow by the width of their rectangle, whereas the blueprint and level bars that
  // Fill reads change their fill amount.
  static float Width(AnimatedProgressImage* bar) { return bar->image->rectTransform()->sizeDelta().x; }
  // The small tolerance absorbs the rounding error of adding 0.02 again and again, which could
  // otherwise add a frame: Run(0.8f) is 40 frames.
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += 0.02f) app->Frame(0.02f);
  }

  // Made anew with each test's fixture, so the event counts start from zero.
  std::shared_ptr<platform::RecordingAnalytics> analytics = std::make_shared<platform::RecordingAnalytics>();
};

TEST_F(UpgradeMenuTest, ANewPlayersSuspensionIsUpgradedForItsMoneyAndBlueprints) {
  LogIn();
  Open();
  UpgradeMenu& m = menu();
  // The name on the screen comes from the selected skin, so the expectation is read from the
  // catalogue's first entry and follows it if it is renamed.
  const std::string factory = PresentationAssets::Current().skins->skins[0]->skinName;
  EXPECT_EQ(Shown("carNameText"), "Tester's " + factory);
  EXPECT_EQ(Shown("prText"), "PR 60");
  // The promised gain must agree with the result: PR 60 with +2 here, and PR 62 once the upgrade
  // is through. Handling does the same with 112, +1 and 113.
  EXPECT_EQ(Shown("prUpgradeText"), "+2");
  EXPECT_EQ(Shown("balances/moneyText"), "500");
  EXPECT_EQ(Shown("balances/tokensText"), "10");
  EXPECT_EQ(Shown("stats/accelerationText"), "80");
  EXPECT_EQ(Shown("stats/topSpeedText"), "576");
  EXPECT_EQ(Shown("stats/handlingText"), "112");
  EXPECT_EQ(Shown("partPanel/upgradeTypeText"), "Suspension");
  EXPECT_EQ(Shown("partPanel/blueprintsText"), "5/5");
  EXPECT_FALSE(On("partPanel/blueprintsRequiredText"));
  EXPECT_FLOAT_EQ(Fill("partPanel/blueprintsProgressImage"), 1.0f);
  EXPECT_EQ(Shown("partPanel/levelText"), "1");
  // Below the top level the fill stops a hundredth short of the level's mark: 1/18 - 0.01 is about
  // 0.046.
  EXPECT_FLOAT_EQ(Fill("partPanel/levelProgress"), 1.0f / 18 - 0.01f);
  EXPECT_EQ(Raw("upgradePriceText"), "Upgrade\n100 <sprite index=0>");
  EXPECT_TRUE(On("upgradeButton"));
  EXPECT_FALSE(On("upgradeButtonDisabled"));
  EXPECT_FALSE(On("errorPanel"));
  EXPECT_FALSE(On("loadingImage"));
  EXPECT_EQ(Shown("stats/handlingUpgradeText"), "+1");
  // The suspension adds to handling alone, so the other two gains are empty texts, not "+0".
  EXPECT_EQ(Shown("stats/accelerationUpgradeText"), "");
  EXPECT_EQ(Shown("stats/topSpeedUpgradeText"), "");
  EXPECT_EQ(engine::UiDriver::Require("UpgradeCanvas/stats/handlingUpgradeText").GetComponent<engine::Text>()->material,
            m.greenFontMaterial);
  EXPECT_EQ(analytics->Count(platform::Analytics::kScreenVisit), 1);
  // Reading the last event also shows that nothing else was reported after the visit.
  EXPECT_EQ(analytics->events().back().parameters["screen_name"], "Upgrade");

  // The bars move after the title's slide: the front bar at the car's value, the back bar one
  // level further when the next level adds to the stat.
  EXPECT_FLOAT_EQ(m.statBarWidth, kW);
  Run(0.8f);
  EXPECT_FLOAT_EQ(Width(m.handlingFrontImage.get()), 0.2f * kW);
  // The lowest value already takes 0.2 of the frame and the other 0.8 is divided among 18 levels.
  // With 416 to fill, the front bar is 83.2 wide and the back bar about 101.7, so the green strip
  // between them is one level.
  EXPECT_FLOAT_EQ(Width(m.handlingBackImage.get()), (0.2f + 0.8f / 18) * kW);
  EXPECT_FLOAT_EQ(Width(m.accelerationFrontImage.get()), 0.2f * kW);
  // No gain for this stat, so the back bar has the front bar's width and nothing of it shows.
  EXPECT_FLOAT_EQ(Width(m.accelerationBackImage.get()), 0.2f * kW);
  EXPECT_FLOAT_EQ(Width(m.topSpeedBackImage.get()), 0.2f * kW);
  EXPECT_EQ(m.handlingBackImage->image->sprite(), m.greenProgressSprite);

  // Pressed between frames, so the answer cannot have come yet.
  m.OnUpgradeClicked();
  EXPECT_TRUE(On("loadingImage"));
  EXPECT_FALSE(On("upgradeButton"));
  // The price of 100 comes off the starting 500. Waiting for the record's money means that the
  // server has answered before the labels are read.
  ASSERT_TRUE(PumpUntil([] { return DuelSession::Instance().user()->money() == 400; }));
  EXPECT_FALSE(On("loadingImage"));
  // The five blueprints were spent, and level 2 asks for ten. With none left, the price still
  // rises to 200 but the button gives way to the disabled one and the gains disappear.
  EXPECT_EQ(Shown("partPanel/blueprintsText"), "0/10");
  EXPECT_TRUE(On("partPanel/blueprintsRequiredText"));
  EXPECT_EQ(Raw("partPanel/blueprintsRequiredText"), "Collect 10 more\nblueprints to upgrade");
  EXPECT_EQ(Shown("prText"), "PR 62");
  EXPECT_EQ(Shown("balances/moneyText"), "400");
  EXPECT_EQ(Shown("stats/handlingText"), "113");
  EXPECT_EQ(Shown("partPanel/levelText"), "2");
  EXPECT_EQ(Raw("upgradePriceText"), "Upgrade\n200 <sprite index=0>");
  EXPECT_FALSE(On("upgradeButton"));
  EXPECT_TRUE(On("upgradeButtonDisabled"));
  EXPECT_EQ(Shown("stats/handlingUpgradeText"), "");
  EXPECT_EQ(Shown("prUpgradeText"), "");
  EXPECT_EQ(Shown("partPanel/upgradeTypeText"), "Suspension");
  EXPECT_EQ(Answered("PUT", "/car/buyLevel"), 1);
  // The disabled button does nothing.
  ui->Click("UpgradeCanvas/upgradeButtonDisabled");
  // A few frames give a wrongly sent request the time to be answered, so that the unchanged count
  // means something.
  PumpFrames(5);
  EXPECT_EQ(Answered("PUT", "/car/buyLevel"), 1);
}

// Each row leaves the screen's own checks satisfied, with enough money and blueprints in the
// client's record, so that the request goes out and the refusal is the server's.
TEST_F(UpgradeMenuTest, RefusedUpgradesOpenTheErrorPanel) {
  struct Row {
    const char* name;
    std::function<void()> prepare;
    const char* error;
  };
  LogIn();
  const Row rows[] = {
      {"a car the player does not have", [] { CarIs([](CarDto& car) { car.set_name("Bus"); }); }, "NotFound"},
      {"a record older than the server's money", [this] { Sql("UPDATE accounts SET money = 50"); }, "PaymentRequired"},
      {"the top level",
       [this] {
         // Plenty of money and blueprints leave the level as the only ground for refusal. The
         // money must be raised in any case, since the row before left the account at 50.
         Sql("UPDATE accounts SET money = 5000");
         Sql("UPDATE cars SET suspensions_level = 18, suspensions_blueprints = 500");
         // Logs in again after the SQL, so that the screen opens on level 18 and not on the record
         // fetched earlier.
         LogIn();
       },
       "Conflict"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh record for each row undoes what the last one did to the client's, such as the
    // renamed car. It has to come before prepare: the second row needs a record that still says
    // 500 when the account drops to 50.
    LogIn();
    row.prepare();
    Open();
    // Starts after the screen is open, so it holds what the upgrade logs and nothing from the
    // loading.
    engine::LogCapture log;
    ui->Click("UpgradeCanvas/upgradeButton");
    ASSERT_TRUE(PumpUntil([] { return On("errorPanel"); }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, std::string("Upgrade error ") + row.error));
    EXPECT_FALSE(On("loadingImage"));
    EXPECT_TRUE(On("upgradeButton"));
    // Another try hides the panel while it runs (pressed between frames: no answer can land).
    menu().OnUpgradeClicked();
    EXPECT_FALSE(On("errorPanel"));
    EXPECT_TRUE(On("loadingImage"));
    // Waits for the second refusal too, so that its answer does not arrive in the next row's
    // screen.
    ASSERT_TRUE(PumpUntil([] { return On("errorPanel"); }));
  }
}

// The price check is made on the client's record before anything is sent: 99 against a price of
// 100 opens the overlay with no request, and 100 is enough.
TEST_F(UpgradeMenuTest, TooLittleMoneyOpensTheOverlayAndTheExactPriceBuys) {
  LogIn();
  MoneyIs(99);
  Open();
  ui->Click("UpgradeCanvas/upgradeButton");
  EXPECT_TRUE(On("noMoneyOverlay"));
  EXPECT_FALSE(On("loadingImage"));
  ui->Click("UpgradeCanvas/noMoneyOverlay/closeButton");
  EXPECT_FALSE(On("noMoneyOverlay"));
  PumpFrames(5);
  EXPECT_EQ(Answered("PUT", "/car/buyLevel"), 0);

  // The record changes while the screen is open, and the next press must go by the new amount.
  MoneyIs(100);
  ui->Click("UpgradeCanvas/upgradeButton");
  EXPECT_FALSE(On("noMoneyOverlay"));
  ASSERT_TRUE(PumpUntil([] { return Shown("partPanel/levelText") == "2"; }));
  EXPECT_EQ(Answered("PUT", "/car/buyLevel"), 1);
}

TEST_F(UpgradeMenuTest, LevelsBlueprintsAndFiguresAsTheRecordHasThem) {
  LogIn();
  struct Row {
    int level;
    int blueprints;
    int required;
    float levelFill;
    float blueprintFill;
  };
  // Level 17 fills 17/18 - 0.01, about 0.934, while level 18 fills the bar completely, without the
  // hundredth taken off. Five blueprints of ten give 0.5. The last row would be 0/0 if the share
  // were simply divided.
  const Row rows[] = {
      {17, 85, 85, 17.0f / 18 - 0.01f, 1.0f}, {18, 90, 90, 1.0f, 1.0f}, {3, 5, 10, 3.0f / 18 - 0.01f, 0.5f},
      {1, 0, 0, 1.0f / 18 - 0.01f, 1.0f},  // nothing required: the bar is full
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.level);
    CarIs([&](CarDto& car) {
      car.set_suspensionslevel(row.level);
      car.set_suspensionsblueprints(row.blueprints);
      car.set_suspensionsblueprintsrequired(row.required);
    });
    Open();
    EXPECT_EQ(Shown("partPanel/levelText"), std::to_string(row.level));
    EXPECT_FLOAT_EQ(Fill("partPanel/levelProgress"), row.levelFill);
    EXPECT_FLOAT_EQ(Fill("partPanel/blueprintsProgressImage"), row.blueprintFill);
    // Having exactly the required number is enough, as in 85 of 85. Level 18 with 90 of 90 keeps
    // its upgrade button as well: the screen does not stop at the top level, and the refusal comes
    // from the server.
    const bool enough = row.blueprints >= row.required;
    EXPECT_EQ(On("upgradeButton"), enough);
    EXPECT_EQ(On("upgradeButtonDisabled"), !enough);
    EXPECT_EQ(On("partPanel/blueprintsRequiredText"), !enough);
    if (!enough) {
      // The number is the shortage, 10 - 5, and fits the one row that falls short. Another such
      // row would need its own text.
      EXPECT_EQ(Raw("partPanel/blueprintsRequiredText"), "Collect 5 more\nblueprints to upgrade");
      EXPECT_EQ(Shown("stats/handlingUpgradeText"), "");
      EXPECT_EQ(Shown("prUpgradeText"), "");
    }
  }
  // The figures follow the levels: acceleration the gearbox's, top speed the engine's.
  CarIs([](CarDto& car) {
    car.set_gearboxlevel(3);
    car.set_enginelevel(1);
    car.set_suspensionslevel(5);
  });
  Open();
  // Counted from level 1, each gearbox level adds 2 to 80, so level 3 gives 84. Each suspension
  // level adds 1 to 112, so level 5 gives 116. The three levels differ so that a stat tied to the
  // wrong part would show.
  EXPECT_EQ(Shown("stats/accelerationText"), "84");
  EXPECT_EQ(Shown("stats/topSpeedText"), "576");
  EXPECT_EQ(Shown("stats/handlingText"), "116");
}

TEST_F(UpgradeMenuTest, APartThatCostsSpeedShowsItInRedAndTheBarsStayInTheirFrame) {
  LogIn();
  CarIs([](CarDto& car) {
    car.set_topspeed(66.0f);
    car.mutable_engineupgradestats()->set_topspeed(-0.5f);
    car.mutable_engineupgradestats()->set_acceleration(0.3f);
    car.set_acceleration(20.0f);  // beyond the scale's end
  });
  Open();
  ui->Click("UpgradeCanvas/partButtons/engineButton");
  // Long enough for the title's slide and for the bars that move after it.
  Run(0.7f);
  UpgradeMenu& m = menu();
  EXPECT_EQ(Shown("partPanel/upgradeTypeText"), "Engine");
  // A loss has no figure: the label stays empty though it takes the red material, and the red bar
  // alone shows it.
  EXPECT_EQ(Shown("stats/topSpeedUpgradeText"), "");
  EXPECT_EQ(engine::UiDriver::Require("UpgradeCanvas/stats/topSpeedUpgradeText").GetComponent<engine::Text>()->material,
            m.redFontMaterial);
  EXPECT_EQ(Shown("stats/accelerationUpgradeText"), "+2");
  EXPECT_EQ(m.topSpeedBackImage->image->sprite(), m.redProgressSprite);
  // The scale starts at 62 and spans 8.5, so 66 lies at 0.2 + 4/8.5 * 0.8, about 0.576 of the
  // frame.
  const float base = 0.2f + (66.0f - 62.0f) / 8.5f * 0.8f;
  EXPECT_NEAR(Width(m.topSpeedBackImage.get()), base * kW, 1e-3f);
  // With a loss the bars change roles: the back one, in red, stays at the present value and the
  // front one shrinks to the value after the upgrade. The change of -0.5 is a share of the frame,
  // so the widths are about 239.8 and 31.8.
  EXPECT_NEAR(Width(m.topSpeedFrontImage.get()), (base - 0.5f) * kW, 1e-3f);
  // A value past the scale fills the frame and no more.
  EXPECT_FLOAT_EQ(Width(m.accelerationFrontImage.get()), kW);
  // The engine's gain of 0.3 cannot push the back bar out of the frame either.
  EXPECT_FLOAT_EQ(Width(m.accelerationBackImage.get()), kW);
}

// A switch takes two durations for the title, one out to the right with the old text and one in
// from the left with the new, but the arrow needs only the first. The test looks after one frame,
// after one duration and after the end.
TEST_F(UpgradeMenuTest, ATabSwitchSlidesTheTitleTheArrowAndThePictureAndAQuickSecondOneCutsThemShort) {
  LogIn();
  Open();
  UpgradeMenu& m = menu();
  AnimatedPartImage& part = *m.animatedPartImage;
  auto* title = m.upgradeTypeText.get();
  const engine::Vector2 home = m.titleHomePosition;
  const float offset = m.arrowButtonsAnimationOffset;
  auto arrowX = [&](int i) { return m.arrowButtonImages[i]->rectTransform()->anchoredPosition().x; };
  // The resting places are read before any switch, because a sliding arrow is away from its own.
  const float suspensionArrowHome = arrowX(0);
  const float engineArrowHome = arrowX(1);
  // The same tab again does nothing.
  ui->Click("UpgradeCanvas/partButtons/suspensionsButton");
  EXPECT_FALSE(m.titleAnimating);
  EXPECT_FALSE(part.isAnimating);

  ui->Click("UpgradeCanvas/partButtons/engineButton");
  app->Frame(0.02f);  // a tween's first step is its start
  EXPECT_TRUE(m.titleAnimating);
  EXPECT_TRUE(part.isAnimating);
  EXPECT_GT(title->rectTransform()->anchoredPosition().x, home.x);
  EXPECT_LT(title->color().a, 1.0f);
  EXPECT_EQ(Shown("partPanel/upgradeTypeText"), "Suspension") << "until it is out";
  EXPECT_FALSE(m.arrowButtonImages[0]->gameObject().activeSelf());
  EXPECT_TRUE(m.arrowButtonImages[1]->gameObject().activeSelf());
  EXPECT_LT(arrowX(1), engineArrowHome);
  EXPECT_EQ(m.partButtons[1]->gameObject().GetComponent<engine::Image>()->sprite(), m.buttonSelectedSprite);
  EXPECT_EQ(m.partButtons[0]->gameObject().GetComponent<engine::Image>()->sprite(), m.buttonUnselectedSprite);
  // By now the title has gone out, taken its new text and started again from the left, while the
  // arrow has arrived.
  Run(m.animationDurationSeconds);
  EXPECT_EQ(Shown("partPanel/upgradeTypeText"), "Engine");
  EXPECT_LT(title->rectTransform()->anchoredPosition().x, home.x) << "coming in from the left";
  EXPECT_FLOAT_EQ(arrowX(1), engineArrowHome);
  Run(m.animationDurationSeconds + 0.1f);
  EXPECT_FALSE(m.titleAnimating);
  EXPECT_FALSE(part.isAnimating);
  EXPECT_FLOAT_EQ(title->rectTransform()->anchoredPosition().x, home.x);
  EXPECT_FLOAT_EQ(title->color().a, 1.0f);
  // The picture swaps its two images with each switch, so it is read through shownImage and not
  // through a fixed one.
  EXPECT_EQ(part.shownImage->sprite(), m.engineSprite);
  EXPECT_EQ(m.sketchImage->sprite(), m.engineSprite);

  // Gearbox, then suspension two frames later: the title comes back in from the left, the
  // arrows stand where they belong, no tab stays dimmed, the picture shows the suspension.
  ui->Click("UpgradeCanvas/partButtons/gearboxButton");
  ui->Click("UpgradeCanvas/partButtons/suspensionsButton");
  // The limit is two offsets left of home. A slide that began from wherever the last one was cut
  // off could drift further with each quick switch.
  EXPECT_GE(title->rectTransform()->anchoredPosition().x, home.x - 2 * offset - 1e-3f);
  Run(1.0f);
  EXPECT_EQ(Shown("partPanel/upgradeTypeText"), "Suspension");
  EXPECT_FALSE(m.titleAnimating);
  EXPECT_FLOAT_EQ(title->rectTransform()->anchoredPosition().x, home.x);
  EXPECT_FLOAT_EQ(title->color().a, 1.0f);
  EXPECT_FALSE(part.isAnimating);
  EXPECT_EQ(part.shownImage->sprite(), m.shocksSprite);
  EXPECT_FLOAT_EQ(part.shownImage->color().a, 1.0f);
  EXPECT_FLOAT_EQ(part.shownImage->rectTransform()->anchoredPosition().x, part.homeX);
  // Goes through all three tabs, since the gearbox's was selected for a moment and must have given
  // up its arrow and regained its full opacity.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m.arrowButtonImages[i]->gameObject().activeSelf(), i == 0) << i;
    EXPECT_FLOAT_EQ(m.partButtons[i]->gameObject().GetComponent<engine::Image>()->color().a, 1.0f) << i;
  }
  EXPECT_FLOAT_EQ(arrowX(0), suspensionArrowHome);
  EXPECT_EQ(Shown("partPanel/blueprintsText"), "5/5");
}

TEST_F(UpgradeMenuTest, TheCarIsShownInASnapshotOfItsStand) {
  LogIn();
  Open();
  UpgradeMenu& m = menu();
  ASSERT_TRUE(m.carStandLeft);
  ASSERT_TRUE(m.carSnapshot());
  const engine::Rect r = m.car->rectTransform()->worldRect();
  // The texture takes its size from the widget's rectangle, with the fraction of a pixel cut off.
  EXPECT_EQ(m.carSnapshot()->width(), static_cast<int>(r.width));
  EXPECT_EQ(m.carSnapshot()->height(), static_cast<int>(r.height));
  EXPECT_EQ(m.car->texture(), m.carSnapshot());
  EXPECT_GE(m.carSnapshot()->applyCount(), 1);
  // The camera is switched off once the picture is taken, so the stand costs no further rendering
  // while the screen is open.
  EXPECT_FALSE(m.carStandLeft->camera->gameObject().activeSelf()) << "it rendered once";
}

TEST_F(UpgradeMenuTest, ACarOrSkinOutsideTheRecordNamesTheCarByItsOwnNameAndBackAndShopLeave) {
  LogIn();
  CarIs([](CarDto& car) { car.set_selectedskin(99); });
  engine::LogCapture log;
  Open();
  EXPECT_EQ(Shown("carNameText"), "Tester's Roadster");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the selected skin 99 is not in the skin catalogue"));
  // A selected car the record does not have: its first car, named by the car's own name.
  CarIs([](CarDto& car) { car.set_selectedskin(0); });
  UserDto user = *DuelSession::Instance().user();
  // The record holds one car, so 3 is outside it. The screen then uses the first car throughout,
  // as its blueprints below show.
  user.set_selectedcar(3);
  DuelSession::Instance().SetUser(std::make_shared<const UserDto>(user));
  Open();
  EXPECT_EQ(Shown("carNameText"), "Tester's Roadster");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the selected car 3 is none of the player's 1 cars"));
  EXPECT_EQ(Shown("partPanel/blueprintsText"), "5/5");

  ui->Click("UpgradeCanvas/shopButton");
  // The scene changes in the frame after the click, so it is checked only then.
  app->Frame(0.02f);
  EXPECT_TRUE(In("Shop"));
  Open();
  ui->Click("UpgradeCanvas/backButton");
  app->Frame(0.02f);
  EXPECT_TRUE(In("Initial"));
}

}  // namespace
}  // namespace kolvex
