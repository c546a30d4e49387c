// The customise screen: prices with three significant digits, browsing the enabled skins by
// their order with wrap-around, every enabled skin loaded behind the loading view (which goes
// even when a skin fails to load), buying with exactly the money it costs and putting the skin on
// against the devbackend, too little money (the overlay, no request), a selected skin outside the
// catalogue, and every skin but the one in use given back when the screen goes.

#include "frontend/customize.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/skins.h"
#include "engine/asset_loader.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_driver.h"
#include "frontend/screen_test_support.h"
#include "race/duel_session.h"
#include "support/fault_server.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex {
namespace {

using kolvex_test::ActiveScene;

constexpr const char* kCanvas = "CustomizeCanvas/";

// True when the widget exists and it and its parents are active. A widget that is not found counts
// as not shown, so false covers both hidden and absent.
bool Shown(const std::string& widget) {
  const engine::GameObject* o = engine::UiDriver::Find(kCanvas + widget);
  return o && o->activeInHierarchy();
}

TEST(CustomizeFormatPrice, ThreeSignificantDigitsThenMillionsAndBillions) {
  struct Case {
    int64_t price;
    const char* text;
  };
  // Digits past the third are cut, not rounded: 12345 gives "12,300", and 999999 stays at
  // "999,000" instead of turning into a million. From a million on, the same three digits carry a
  // suffix and lose trailing zeros, so 2500000000 is "2.5B" and 1000000 is "1M".
  for (const Case& c : {Case{950, "950"}, Case{12345, "12,300"}, Case{999999, "999,000"}, Case{1234567, "1.23M"},
                        Case{2500000000, "2.5B"}, Case{0, "0"}, Case{1000, "1,000"}, Case{1000000, "1M"},
                        Case{999, "999"}, Case{7, "7"}}) {
    EXPECT_EQ(Customize::FormatPrice(c.price), c.text) << c.price;
  }
}

// A skin of the catalogue's materials: one component, or none.
std::shared_ptr<Skin> MakeSkin(const std::string& name, int order, const std::string& paint = "CarPaint_Lime") {
  auto skin = std::make_shared<Skin>();
  skin->skinName = name;
  skin->order = order;
  // A skin made with an empty paint has no components and so no materials to load, which suits the
  // tests that are about order alone.
  if (!paint.empty()) {
    SkinComponent c;
    // The component names the car's original material and its two replacements: for
    // "CarPaint_Lime" these are "CarPaint_Lime_Low" and "CarPaint_Lime_High".
    c.originalReference = "CarPaint";
    c.lowResSkinReference = paint + "_Low";
    c.highResSkinReference = paint + "_High";
    skin->skinComponents.push_back(std::move(c));
  }
  return skin;
}

// A player with one car that lists six skins, ids 0 to 5. A price is the id times 500, so skin 1
// costs 500 and skin 2 costs 1000; an id is bought when it is in `purchased`.
std::shared_ptr<UserDto> Owner(int selectedSkin, std::vector<int> purchased, int money = 500) {
  auto user = std::make_shared<UserDto>();
  user->set_money(money);
  user->set_tokens(3);
  CarDto* car = user->add_cardto();
  car->set_name("Roadster");
  car->set_selectedskin(selectedSkin);
  for (int id = 0; id < 6; ++id) {
    SkinDto* skin = car->add_skins();
    skin->set_externalid(id);
    skin->set_price(id * 500);
    skin->set_purchased(std::find(purchased.begin(), purchased.end(), id) != purchased.end());
  }
  return user;
}

// A customise screen over a catalogue of the test's, without the scene's layout.
class CustomizeCatalogueTest : public ::testing::Test {
 protected:
  Customize& Make(std::shared_ptr<Skins> catalogue) {
    // The scope stays open until the return, so the catalogue and the loading view are set while
    // it is still in force.
    engine::ConstructionScope scope;
    engine::GameObject& object = engine::GameObject::Create("Customize");
    Customize& screen = object.AddComponent<Customize>();
    screen.skins = std::move(catalogue);
    screen.loadingView = &engine::GameObject::Create("loadingView");
    return screen;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app.Frame(0.02f);
  }
  void SetUp() override {
    // The session is shared by the whole process. Clearing the user and the skin keeps one test's
    // player out of the next.
    DuelSession::Instance().SetUser(nullptr);
    DuelSession::Instance().playerSkin.reset();
  }
  void TearDown() override { DuelSession::Instance().SetUser(nullptr); }
  engine::Application app;
};

TEST_F(CustomizeCatalogueTest, TheEnabledSkinsAreBrowsedByTheirOrderAndWrapAround) {
  auto catalogue = std::make_shared<Skins>();
  // Sorted by order without the disabled entry, the catalogue indices 0 to 3 become 1, 3, 0: One,
  // Three, Five. viewedSkinIndex is an index into the catalogue, browsePosition one into this
  // sorted list; the checks below follow both.
  catalogue->skins = {MakeSkin("Five", 5, ""), MakeSkin("One", 1, ""), MakeSkin("Off", 0, ""), MakeSkin("Three", 3, "")};
  catalogue->skins[2]->enabled = false;
  DuelSession::Instance().SetUser(Owner(0, {0}));
  Customize& screen = Make(catalogue);
  Frames(2);
  EXPECT_EQ(screen.enabledSkinCount, 3);
  ASSERT_EQ(screen.sortedSkins.size(), 3u);
  EXPECT_EQ(screen.sortedSkins[0]->skinName, "One");
  EXPECT_EQ(screen.sortedSkins[2]->skinName, "Five");
  EXPECT_EQ(screen.viewedSkinIndex, 0);
  EXPECT_EQ(screen.browsePosition, 2) << "the skin of order 5 is the last one";
  // Position 2 is the last of three, so next goes to position 0, which is catalogue index 1.
  screen.OnNextSkinClicked();
  EXPECT_EQ(screen.browsePosition, 0);
  EXPECT_EQ(screen.viewedSkinIndex, 1) << "next after order 5 wraps to order 1";
  screen.OnNextSkinClicked();
  EXPECT_EQ(screen.viewedSkinIndex, 3);
  // From position 1 the first step back reaches 0 and the second wraps to 2, which is catalogue
  // index 0.
  screen.OnPrevSkinClicked();
  screen.OnPrevSkinClicked();
  EXPECT_EQ(screen.viewedSkinIndex, 0) << "back from order 1 wraps to order 5";
}

TEST_F(CustomizeCatalogueTest, EveryEnabledSkinLoadsAndAFailedOneStillEndsTheLoadingView) {
  auto catalogue = std::make_shared<Skins>();
  // "CarPaint_Nowhere" is there to make the load fail, and Cobalt belongs to the disabled entry.
  // That leaves three enabled skins, one of them broken.
  catalogue->skins = {MakeSkin("Factory", 0, ""), MakeSkin("Lime", 1, "CarPaint_Lime"),
                      MakeSkin("Broken", 2, "CarPaint_Nowhere"), MakeSkin("Off", 3, "CarPaint_Cobalt")};
  catalogue->skins[3]->enabled = false;
  DuelSession::Instance().SetUser(Owner(1, {0, 1}));
  // Capturing starts before the screen is made so that the error logged during loading is not
  // missed.
  engine::LogCapture log;
  Customize& screen = Make(catalogue);
  Frames(1);
  EXPECT_TRUE(screen.loadingView->activeSelf()) << "while the skins load";
  Frames(10);
  // The count goes up for a failed skin as well: Factory, Lime and Broken make three. If a failure
  // were not counted, the loading view would wait for it for good.
  EXPECT_EQ(screen.loadedSkinCount, 3);
  EXPECT_FALSE(screen.loadingView->activeSelf());
  EXPECT_TRUE(catalogue->skins[1]->loaded());
  EXPECT_FALSE(catalogue->skins[2]->loaded());
  EXPECT_FALSE(catalogue->skins[3]->loaded()) << "a disabled skin is not loaded";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Skin loading error"));

  // Going: every skin but the one in use is given back.
  engine::DestroyImmediate(screen.gameObject());
  EXPECT_TRUE(catalogue->skins[1]->loaded()) << "the skin in use stays";
  // One reference is left, the one held for the skin in use; a higher count would mean that the
  // screen kept one of its own.
  EXPECT_EQ(engine::AssetLoader::ReferenceCount("CarPaint_Lime_Low"), 1);
}

TEST_F(CustomizeCatalogueTest, ASelectedSkinOutsideTheCatalogueShowsSkinZeroFromTheFirstPosition) {
  auto catalogue = std::make_shared<Skins>();
  // By order, One (1) comes before Factory (4), so skin 0 stands at position 1, the second of the
  // two. Falling back to skin 0 must set both numbers, or the next click would start from the
  // wrong place.
  catalogue->skins = {MakeSkin("Factory", 4, ""), MakeSkin("One", 1, "")};
  DuelSession::Instance().SetUser(Owner(9, {0}));
  engine::LogCapture log;
  Customize& screen = Make(catalogue);
  Frames(2);
  EXPECT_EQ(screen.viewedSkinIndex, 0);
  EXPECT_EQ(screen.browsePosition, 1) << "where skin 0 stands in the order";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Skin 9 of the player's car is not in the catalogue"));
}

// The scene against the devbackend: a new player has 500 money and skin 0.
class CustomizeDevbackendTest : public kolvex_test::DevbackendScreenTest {};

TEST_F(CustomizeDevbackendTest, MoneyEqualToThePriceBuysTheSkinAndApplyPutsItOn) {
  // A fatal assertion inside a helper only leaves the helper; the wrapper makes it end this test
  // too.
  ASSERT_NO_FATAL_FAILURE(LogIn());
  DuelSession& session = DuelSession::Instance();
  ASSERT_EQ(session.user()->money(), 500);
  Open("Customize");
  // The widgets are read once the loading view has gone.
  ASSERT_TRUE(PumpUntil([] { return !Shown("loadingView"); }));
  Customize* screen = engine::FindObjectOfType<Customize>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "skinPanel/skinName"), "Factory");
  EXPECT_TRUE(Shown("skinPanel/usingSkin")) << "the skin in use";
  EXPECT_FALSE(Shown("skinPanel/applyButton"));
  EXPECT_FALSE(Shown("skinPanel/unlockButton"));
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "balances/moneyText"), "500");

  // To skin 1 (Cobalt, order 2): Lime (order 1) comes first.
  engine::UiDriver ui(*app, 0.02f);
  ui.Click(std::string(kCanvas) + "nextButton");
  // Catalogue indices do not follow the browsing order: the first click shows index 2, the second
  // index 1.
  EXPECT_EQ(screen->viewedSkinIndex, 2);
  ui.Click(std::string(kCanvas) + "nextButton");
  ASSERT_EQ(screen->viewedSkinIndex, 1);
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "skinPanel/skinName"), "Cobalt");
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "skinPanel/price/skinPriceText"), "500");
  EXPECT_TRUE(Shown("skinPanel/unlockButton"));
  EXPECT_TRUE(Shown("skinPanel/applyButton"));
  // Before the purchase both buttons are visible, but apply cannot be pressed.
  EXPECT_FALSE(screen->applyButton->interactable()) << "not bought yet";
  // The car on the stand wears the skin on show.
  ASSERT_TRUE(screen->carVisuals && screen->carVisuals->meshRenderer);
  // The stand uses the low-resolution material of the skin, in the first material slot.
  EXPECT_EQ(screen->carVisuals->meshRenderer->sharedMaterials().at(0)->name(), "CarPaint_Cobalt_Low");

  ui.Click(std::string(kCanvas) + "skinPanel/unlockButton");
  // The purchase is answered some frames later; the unlock button going away is the sign that it
  // went through.
  ASSERT_TRUE(PumpUntil([] { return !Shown("skinPanel/unlockButton"); }));
  EXPECT_TRUE(screen->applyButton->interactable());
  // 500 - 500 leaves 0: a price equal to the money is affordable, so the overlay must stay away.
  EXPECT_EQ(session.user()->money(), 0);
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "balances/moneyText"), "0");
  EXPECT_FALSE(Shown("noMoneyOverlay"));

  ui.Click(std::string(kCanvas) + "skinPanel/applyButton");
  ASSERT_TRUE(PumpUntil([] { return Shown("skinPanel/usingSkin"); }));
  EXPECT_FALSE(Shown("skinPanel/applyButton"));
  EXPECT_EQ(session.user()->cardto(0).selectedskin(), 1);
  const Skins& catalogue = *PresentationAssets::Current().skins;
  // Compares pointers: the session holds the catalogue's own entry, not a copy of it.
  EXPECT_EQ(session.playerSkin, catalogue.skins[1]);

  // Leaving gives back every skin but the one in use; Exit opens the menu.
  ui.Click(std::string(kCanvas) + "exitButton");
  // One frame for the scene change, which happens at its end, and one for the new scene to start.
  PumpFrames(2);
  EXPECT_EQ(ActiveScene(), "MainMenu");
  EXPECT_TRUE(catalogue.skins[1]->loaded());
  for (size_t i = 2; i < catalogue.skins.size(); ++i) EXPECT_FALSE(catalogue.skins[i]->loaded()) << i;
}

class CustomizeScriptedTest : public kolvex_test::ScreenTest {
 protected:
  void SetUp() override {
    // The base set-up comes first; the client is then pointed at the scripted server, which
    // records what is asked of it.
    ScreenTest::SetUp();
    PointAt(server.baseUrl());
  }
  testsupport::FaultServer server;
};

TEST_F(CustomizeScriptedTest, TooLittleMoneyShowsTheOverlayAndAsksNothing) {
  // 999 is one less than the 1000 that skin 2 costs, the closest case that must be refused.
  DuelSession::Instance().SetUser(Owner(0, {0}, 999));
  Open("Customize");
  ASSERT_TRUE(PumpUntil([] { return !Shown("loadingView"); }));
  Customize* screen = engine::FindObjectOfType<Customize>();
  ASSERT_TRUE(screen);
  screen->browsePosition = 1;  // Lime, skin 2, 1000
  // SyncSkinIndex turns the browse position into a catalogue index, and ShowSkin then draws that
  // skin. Setting the position by itself changes neither.
  screen->SyncSkinIndex();
  screen->ShowSkin(screen->viewedSkinIndex);
  ASSERT_EQ(screen->viewedSkinIndex, 2);
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "skinPanel/price/skinPriceText"), "1,000");
  engine::UiDriver ui(*app, 0.02f);
  ui.Click(std::string(kCanvas) + "skinPanel/unlockButton");
  EXPECT_TRUE(Shown("noMoneyOverlay"));
  // A request would go out over the next frames, so a few pass before the server's list is
  // checked.
  PumpFrames(5);
  EXPECT_TRUE(server.Requests().empty());
  ui.Click(std::string(kCanvas) + "noMoneyOverlay/closeButton");
  EXPECT_FALSE(Shown("noMoneyOverlay"));
  // A refused buy (Cobalt, 500) is only logged; the buttons stay.
  screen->browsePosition = 2;
  screen->SyncSkinIndex();
  screen->ShowSkin(screen->viewedSkinIndex);
  // 999 covers the 500 for Cobalt, so this time a request does go out and the server answers it
  // with a refusal.
  server.Always("POST", "car/*", testsupport::Answer::Status(409));
  engine::LogCapture log;
  screen->OnUnlockClicked();
  // The log line marks the arrival of the refusal; the unlock button is checked after it, so its
  // presence is not just the state before the answer.
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("Error while buying skin: "); }));
  EXPECT_TRUE(Shown("skinPanel/unlockButton"));
}

}  // namespace
}  // namespace kolvex
