// The shop, the upgrade screen and the rewards pages as the window draws them, read back from
// the screen: the cards' price plates in their colours with the prices written on them, the
// upgrade screen's car snapshot, bars and button, and the rewards' pages; the mouse opens and
// closes the shop's confirmation. These need a display:
// ctest runs them under xvfb-run (the "UiPixels" test); without one they are skipped. Set
// KOLVEX_UI_SHOTS to a folder to keep the pictures.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/desktop/desktop_presenter.h"
#include "app/desktop/desktop_runner.h"
#include "app/desktop/png_image.h"
#include "app/game_scenes.h"
#include "backend/store/purchaser.h"
#include "core/stored_settings.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/screen.h"
#include "engine/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layout.h"
#include "frontend/rewards_hud.h"
#include "frontend/shop.h"
#include "frontend/upgrade_menu.h"
#include "frontend/widgets/animated_progress_image.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "support/scratch_folder.h"

namespace kolvex::app {
namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
  // Every channel must be above 200, so the green, purple and gold that the tests look for can't
  // pass as white lettering.
  bool white() const { return r > 200 && g > 200 && b > 200; }
};

// A player as the devbackend makes one: 500 money, 10 tokens, a car at level 1 with 5 blueprints
// of each part.
UserDto NewPlayer() {
  UserDto user;
  user.set_displayname("Tester");
  user.set_money(500);
  user.set_tokens(10);
  CarDto* car = user.add_cardto();
  car->set_name("Roadster");
  car->set_acceleration(7.0f);
  car->set_topspeed(62.0f);
  car->set_grip(1.0f);
  car->set_performancerating(60);
  // One row of numbers serves all three parts. The 5 blueprints meet the 5 required and the
  // player's 500 money covers the cost of 100, so the upgrade screen has an upgrade within reach
  // to show.
  for (auto [level, blueprints, cost, required] : {std::tuple{1, 5, 100, 5}}) {
    car->set_suspensionslevel(level);
    car->set_suspensionsblueprints(blueprints);
    car->set_suspensionsupgradecost(cost);
    car->set_suspensionsblueprintsrequired(required);
    car->set_enginelevel(level);
    car->set_engineblueprints(blueprints);
    car->set_engineupgradecost(cost);
    car->set_engineblueprintsrequired(required);
    car->set_gearboxlevel(level);
    car->set_gearboxblueprints(blueprints);
    car->set_gearboxupgradecost(cost);
    car->set_gearboxblueprintsrequired(required);
  }
  // Each part improves one figure. The handling gain of 0.01 on a grip of 1.0 is small, yet the
  // upgrade test expects to see it as a strip of green on the handling bar.
  car->mutable_suspensionsupgradestats()->set_handling(0.01f);
  car->mutable_engineupgradestats()->set_topspeed(0.5f);
  car->mutable_gearboxupgradestats()->set_acceleration(0.1f);
  return user;
}

ShopDto Offers() {
  ShopDto shop;
  // The amount of money, its price in tokens and the pack's id. With 10 tokens the player can pay
  // for the first pack, at 5, but not for those at 25 and 50; the shop test clicks the first.
  const std::tuple<int, float, int> money[] = {{500, 5, 1}, {3000, 25, 2}, {7000, 50, 3}};
  for (auto [amount, price, id] : money) {
    MoneyPurchasePackDto* pack = shop.add_moneypacks();
    pack->set_externalid(std::to_string(id));
    pack->set_moneytoobtain(amount);
    pack->set_priceintokens(price);
  }
  // The count of tokens and the pack's id. No price is set here, and the shop test has the
  // purchaser ready before it looks for figures on these cards.
  const std::pair<int, int> tokens[] = {{10, 1}, {60, 2}, {130, 3}};
  for (auto [count, id] : tokens) {
    TokenPurchasePackDto* pack = shop.add_tokenpacks();
    pack->set_externalid(std::to_string(id));
    pack->set_tokencount(count);
  }
  return shop;
}

// Opens a real window session for each test, with a made-up player and shop in the process-wide
// DuelSession. A test loads a scene, lets frames pass with Run, takes a picture with Shot and
// counts coloured pixels in a widget's rectangle with Count; Click sends mouse events through
// SDL's own queue. Frames advance only through session->Step(), so nothing on the screen changes
// between these calls.
class MenuScreenPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp before the session is made; the test body then doesn't run, but
    // TearDown still does.
    if (!DisplayAvailable()) GTEST_SKIP() << "no display (ctest runs these under xvfb-run)";
    DesktopOptions options;
    options.dataDir = dir.path().string();
    options.width = 1280;
    options.height = 720;
    session = std::make_unique<DesktopSession>(options);
    std::string error;
    ASSERT_TRUE(session->Open(&error)) << error;
    // The settings cache, the services and the duel belong to the process, not to the window, so
    // what an earlier test left in them is dropped before this test puts in its own data.
    StoredSettings::ResetCache();
    platform::Services::Reset();
    DuelSession& duel = DuelSession::Instance();
    duel.ResetDuel();
    duel.SetUser(std::make_shared<const UserDto>(NewPlayer()));
    duel.SetShop(std::make_shared<const ShopDto>(Offers()));
    RegisterGameScenes();
  }
  void TearDown() override {
    // Without a display SetUp made no session and registered nothing, so there is nothing to undo.
    if (!session) return;
    UnregisterGameScenes();
    // Only the rewards test registers this scene; after the others there is none to remove.
    if (engine::SceneRegistry::Contains("RewardsPixels")) engine::SceneRegistry::Unregister("scenes/RewardsPixels.scene");
    DuelSession& duel = DuelSession::Instance();
    duel.SetUser(nullptr);
    duel.SetShop(nullptr);
    duel.duelResult.reset();
    duel.ResetDuel();
    // The window is closed here and not left to the fixture's destructor, so the services and the
    // settings cache are reset with no session running.
    session.reset();
    platform::Services::Reset();
    StoredSettings::ResetCache();
  }

  // Takes two frames: the first brings the screen up to date, the second is drawn with the
  // screenshot already requested, so that TakeScreenshot has a picture to hand over. Anything
  // animated therefore moves on by two frames with each call.
  RgbImage Shot(const std::string& name) {
    session->Step();
    session->presenter()->RequestScreenshot();
    session->Step();
    std::optional<RgbImage> image = session->presenter()->TakeScreenshot();
    if (!image) {
      // Marks the test as failed without stopping it; the caller goes on with an empty picture.
      ADD_FAILURE() << "no screenshot";
      return {};
    }
    std::string error;
    WritePng(dir.path() / (name + ".png"), *image, &error);
    if (const char* shots = std::getenv("KOLVEX_UI_SHOTS")) WritePng(std::filesystem::path(shots) / (name + ".png"), *image, &error);
    return *image;
  }
  static Rgb At(const RgbImage& image, int x, int y) {
    // A point outside the picture reads as black. Every colour test in this file asks for at least
    // one bright channel, so the parts of a widget that lie off the screen add nothing to a count.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return {};
    // Three bytes per pixel, rows from the top: in a picture 1280 wide, x = 10 and y = 2 start at
    // byte (2 * 1280 + 10) * 3 = 7710.
    const size_t i = (static_cast<size_t>(y) * image.width + x) * 3;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
  }
  // How many pixels of the widget's rectangle on the screen `pred` holds for.
  template <class Pred>
  static int Count(const RgbImage& shot, const std::string& path, Pred pred) {
    // The widget is looked up in the live scene, not in the picture, so count before a click or
    // more frames move or hide it.
    engine::GameObject* widget = engine::GameObject::Find(path);
    if (!widget) {
      ADD_FAILURE() << path << " is not shown";
      return 0;
    }
    const engine::Rect r = engine::RectTransform::Of(*widget)->worldRect();
    int n = 0;
    // The widget's rectangle measures y upwards from the bottom, the picture counts rows downwards
    // from the top. On a screen 720 high, a widget from y = 100 to 160 covers rows 560 to 619.
    for (int y = static_cast<int>(shot.height - r.yMax()); y < static_cast<int>(shot.height - r.yMin()); ++y) {
      for (int x = static_cast<int>(r.xMin()); x < static_cast<int>(r.xMax()); ++x) n += pred(At(shot, x, y));
    }
    return n;
  }
  // A left click of the mouse at the widget's centre, as SDL reports it to the window.
  void Click(const std::string& path) {
    engine::GameObject* widget = engine::GameObject::Find(path);
    // A failed assertion leaves only this function; the test that called Click carries on, so it
    // checks for itself what the click did.
    ASSERT_NE(widget, nullptr) << path;
    const engine::Rect r = engine::RectTransform::Of(*widget)->worldRect();
    const int x = static_cast<int>(r.xMin() + r.width / 2);
    // The mouse counts y from the top, hence the flip: a widget with yMin 300 and height 60 on a
    // screen 720 high is clicked at 720 - 330 = 390.
    const int y = static_cast<int>(engine::Screen::height() - (r.yMin() + r.height / 2));
    for (Uint32 type : {Uint32{SDL_MOUSEMOTION}, Uint32{SDL_MOUSEBUTTONDOWN}, Uint32{SDL_MOUSEBUTTONUP}}) {
      SDL_Event e{};
      e.type = type;
      if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
      } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      }
      SDL_PushEvent(&e);
      // One frame after each event, so the move, the press and the release reach the interface in
      // separate frames and not all at once.
      session->Step();
    }
    // One more frame after the release, for what the click set off to take effect before the
    // caller looks.
    session->Step();
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) session->Step();
  }

  kolvex_test::ScratchFolder dir;
  // Members are built before SetUp runs, so the dummy driver is already chosen when the session
  // opens. They are destroyed in reverse order, which puts the session before the folder that
  // holds its data.
  kolvex_test::ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
  std::unique_ptr<DesktopSession> session;
};

TEST_F(MenuScreenPixels, TheShopShowsItsCardsWithTheirPrices) {
  // The start-up's purchaser, its local store ready.
  CreatePurchaser();
  // The purchaser gets ready while frames run. The limit of 20 makes a store that never comes up
  // fail the assertion below instead of hanging the test.
  for (int i = 0; i < 20 && !Purchaser::IsInitialized(); ++i) session->Step();
  ASSERT_TRUE(Purchaser::IsInitialized());
  engine::SceneManager::LoadScene("Shop");
  Run(3);
  const RgbImage shot = Shot("shop");
  // Green plates under the money packs' prices, purple under the token packs', white figures on both.
  for (const char* card : {"CashCard1", "CashCard2", "CashCard3"}) {
    const std::string plate = std::string("ShopCanvas/") + card + "/pricePlate";
    // The two plate colours can't be mistaken for each other: this one needs green above 120, the
    // purple one below needs it under 90. The 1500 pixels ask for a filled plate, not just an
    // edge.
    EXPECT_GT(Count(shot, plate, [](Rgb c) { return c.g > 120 && c.r < 90 && c.b < 130; }), 1500) << card;
    EXPECT_GT(Count(shot, std::string("ShopCanvas/") + card + "/buttonAmount", [](Rgb c) { return c.white(); }), 20)
        << card;
  }
  for (const char* card : {"TokenCard1", "TokenCard2", "TokenCard3"}) {
    const std::string plate = std::string("ShopCanvas/") + card + "/pricePlate";
    EXPECT_GT(Count(shot, plate, [](Rgb c) { return c.b > 150 && c.r > 70 && c.g < 90; }), 1500) << card;
    EXPECT_GT(Count(shot, std::string("ShopCanvas/") + card + "/buttonAmount", [](Rgb c) { return c.white(); }), 40)
        << card;
  }
  EXPECT_GT(Count(shot, "ShopCanvas/balances/moneyText", [](Rgb c) { return c.white(); }), 30);

  // The mouse opens the confirmation: the price with the token icon in its line.
  Click("ShopCanvas/CashCard1");
  // This stops the test if the click missed, since the picture and the Cancel click below need the
  // confirmation open.
  ASSERT_TRUE(engine::GameObject::Find("ShopCanvas/popUpConfirmation")) << "the mouse pressed the card";
  const RgbImage confirm = Shot("shop-confirm");
  // Only the icon can give purple in this line: white lettering has green above 200, and here it
  // must stay under 110.
  EXPECT_GT(Count(confirm, "ShopCanvas/popUpConfirmation/message", [](Rgb c) { return c.b > 150 && c.r > 90 && c.g < 110; }),
            100)
      << "the token icon";
  EXPECT_GT(Count(confirm, "ShopCanvas/popUpConfirmation/message", [](Rgb c) { return c.white(); }), 500);
  Click("ShopCanvas/popUpConfirmation/cancelButton");
  EXPECT_FALSE(engine::GameObject::Find("ShopCanvas/popUpConfirmation")) << "the mouse pressed Cancel";
}

TEST_F(MenuScreenPixels, TheUpgradeScreenShowsTheCarTheBarsAndTheUpgradeButton) {
  engine::SceneManager::LoadScene("Upgrade");
  Run(40);  // the bars grow into place
  const RgbImage shot = Shot("upgrade");
  auto* menu = engine::FindObjectOfType<UpgradeMenu>();
  ASSERT_NE(menu, nullptr);
  // The snapshot must exist before the picture is judged; the count of colours below covers the
  // whole screen, not the car's part alone.
  ASSERT_TRUE(menu->carSnapshot());
  // The snapshot is the stand's camera picture: more than its clear colour.
  EXPECT_GT(shot.DistinctColors(), 200u);
  // The blue front bars and the green back bars behind them.
  for (const char* line : {"accelerationLine", "topSpeedLine", "handlingLine"}) {
    const std::string path = std::string("UpgradeCanvas/stats/") + line;
    // The limit on red keeps white lettering near the bar out of the count of blue.
    EXPECT_GT(Count(shot, path, [](Rgb c) { return c.b > 200 && c.r < 140; }), 200) << line;
  }
  EXPECT_GT(Count(shot, "UpgradeCanvas/stats/handlingLine", [](Rgb c) { return c.g > 180 && c.r < 120 && c.b < 170; }), 20)
      << "the handling bar's gain";
  EXPECT_GT(Count(shot, "UpgradeCanvas/upgradeButton", [](Rgb c) { return c.g > 150 && c.r < 110; }), 3000);
  EXPECT_GT(Count(shot, "UpgradeCanvas/upgradePriceText", [](Rgb c) { return c.white(); }), 100);
}

TEST_F(MenuScreenPixels, TheRewardsPagesShowTheMoneyTotal) {
  // The pages are built in a track scene; an empty scene serves here.
  engine::SceneRegistry::Register("scenes/RewardsPixels.scene", [](engine::Scene&) {});
  // The scene only gives the pages somewhere to live, so what is drawn in them comes from the code
  // below.
  engine::SceneManager::LoadScene("RewardsPixels");
  Run(1);
  DuelSession& duel = DuelSession::Instance();
  DuelResult result;
  result.outcome = DuelOutcome::PlayerWon;
  duel.duelResult = result;
  auto rewards = std::make_shared<MatchCompletedRewardsDto>();
  rewards->set_money(200);
  rewards->set_raceswonmoney(50);
  rewards->set_timediffmoney(20);
  rewards->set_checkpointswonmoney(35);
  rewards->set_perfectstartmoney(50);
  rewards->set_trophies(30);
  rewards->set_blueprints(4);
  rewards->set_part(ENGINE);
  // The id is asked from the session, so the rewards go in for whichever duel SetUp left as the
  // current one.
  duel.SetRewards(rewards, duel.duelId());
  RewardsHud& hud = BuildRewardsPages(engine::UiLayout::Load("Rewards").BuildCanvas(), nullptr);
  hud.gameObject().SetActive(true);
  Run(3);
  const RgbImage shot = Shot("rewards");
  // Gold needs strong red and green with blue under 140, which rules out white. This shows that
  // the total is drawn in its colour, not which amount it says.
  EXPECT_GT(Count(shot, "RewardsCanvas/panelMoney/textMoneyTotal", [](Rgb c) { return c.r > 200 && c.g > 170 && c.b < 140; }),
            400)
      << "the gold total";
  EXPECT_GT(Count(shot, "RewardsCanvas/buttonNext", [](Rgb c) { return c.g > 150 && c.r < 110; }), 2000);

  // The trophies, then the blueprints of the engine.
  hud.OnLeaveClicked();
  // Each OnLeaveClicked moves one page on, from money to trophies to blueprints. The 30 frames
  // give the new page time to settle before its picture is taken.
  Run(30);
  const RgbImage trophies = Shot("rewards-trophies");
  EXPECT_GT(Count(trophies, "RewardsCanvas/panelTrophies/trophyImage", [](Rgb c) { return c.r > 200 && c.g > 150 && c.b < 120; }),
            1000)
      << "the gold trophy";
  EXPECT_GT(Count(trophies, "RewardsCanvas/panelTrophies/textTrophies", [](Rgb c) { return c.white(); }), 300);
  hud.OnLeaveClicked();
  Run(30);
  const RgbImage blueprints = Shot("rewards-blueprints");
  // The limit on red separates the blueprint's blue from white lettering, which is counted on the
  // label by itself.
  EXPECT_GT(Count(blueprints, "RewardsCanvas/panelBlueprints/blueprintImage", [](Rgb c) { return c.b > 120 && c.r < 90; }),
            1000)
      << "the blueprint";
  EXPECT_GT(Count(blueprints, "RewardsCanvas/panelBlueprints/textBlueprintsLabel", [](Rgb c) { return c.white(); }), 200);
}

}  // namespace
}  // namespace kolvex::app
