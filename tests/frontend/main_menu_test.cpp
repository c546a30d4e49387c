// The main menu: the player's first car and balances, the daily-reward panel by the UTC date of
// the last claim and its five tiles, the claim against the devbackend (and a failed one), the
// track-record pop-up only once the reward is dealt with, the reminder cancelled, the music faded
// in, the download sizes measured tour by tour (-1 while unknown or after a failure), Race by the
// game mode, Settings over a snapshot of the showroom, Customize behind the loading view.

#include "frontend/main_menu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/notification_scheduler.h"
#include "core/stored_settings.h"
#include "engine/asset_loader.h"
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/quality_settings.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "engine/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_driver.h"
#include "frontend/customize.h"
#include "frontend/daily_rewards.h"
#include "frontend/leader_board.h"
#include "frontend/screen_test_support.h"
#include "frontend/settings_menu.h"
#include "frontend/shop.h"
#include "frontend/track_record_overlay.h"
#include "frontend/upgrade_menu.h"
#include "platform/clock.h"
#include "platform/notifications.h"
#include "race/duel_session.h"
#include "vehicle/presentation/car_presentation.h"
#include "vehicle/presentation/car_stand.h"
#include "vehicle/presentation/music_player.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex {
namespace {

using kolvex_test::ActiveScene;
using kolvex_test::SceneLoaded;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::sys_days;

// Ends in a slash so a widget path can be appended directly. Two character pointers can't be
// added, so joining it to a literal needs std::string(kCanvas) first, as the tests below do.
constexpr const char* kCanvas = "MainMenuCanvas/";

// 2026-03-01 12:00 UTC.
platform::UtcTime Noon() { return sys_days(std::chrono::year(2026) / 3 / 1) + hours(12); }

// Gives milliseconds since the clock's epoch, the unit Player stores as the last claim. The cast
// drops anything finer than a millisecond, so expected values should be built from whole
// milliseconds or coarser steps.
int64_t Ms(platform::UtcTime t) {
  return std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count();
}

// Takes a path below the canvas, without the prefix. The result is false both when no such widget
// is found and when the widget or one of its parents is inactive, so a misspelled path also reads
// as hidden.
bool Shown(const std::string& widget) {
  const engine::GameObject* o = engine::UiDriver::Find(kCanvas + widget);
  return o && o->activeInHierarchy();
}

// The rule compares calendar dates, not elapsed time. With now at noon, 23:59 yesterday is just 12
// h 1 min ago and still counts as unclaimed, while the last millisecond of today lies almost 12
// hours ahead and counts as claimed. Midnight itself already belongs to the next day, and zero or
// negative timestamps mean no claim.
TEST(MainMenuDailyDate, TodaysRewardIsClaimedOnlyOnTheSameUtcDate) {
  const platform::UtcTime now = Noon();
  const sys_days today = sys_days(std::chrono::year(2026) / 3 / 1);
  struct Case {
    const char* what;
    int64_t timestamp;
    bool claimed;
  };
  const std::vector<Case> cases = {
      {"never", 0, false},
      {"negative", -1, false},
      {"23:59 yesterday", Ms(today - minutes(1)), false},
      {"00:01 today", Ms(today + minutes(1)), true},
      {"the last millisecond of today", Ms(today + hours(24) - milliseconds(1)), true},
      {"tomorrow", Ms(today + hours(24)), false},
  };
  for (const Case& c : cases) EXPECT_EQ(MainMenu::ClaimedToday(c.timestamp, now), c.claimed) << c.what;
}

// 1,572,864 bytes are 1.5 times 1,048,576 and give 1; 1,048,575 bytes are one short of a megabyte
// and give 0. Rounding to nearest would turn both into the next number up.
TEST(MainMenuDownloadSize, WholeMegabytesTruncated) {
  EXPECT_EQ(MainMenu::ToMegabytes(1572864), 1);
  EXPECT_EQ(MainMenu::ToMegabytes(1048575), 0);
  EXPECT_EQ(MainMenu::ToMegabytes(0), 0);
  EXPECT_EQ(MainMenu::ToMegabytes(int64_t{5} * 1048576), 5);
}

// A tile holds received, locked, the day label and the money. Tiles below the index are received,
// the tile at the index is neither received nor locked and can be claimed, and those above are
// locked. With index 2, days 1 and 2 are received, day 3 is open, days 4 and 5 are locked. An
// index past the end stays on the last tile, so 7 gives the same ladder as 4.
TEST(DailyRewardsLadder, TheTilesForTheDayIndex) {
  using Tile = DailyRewards::Tile;
  struct Case {
    int index;
    std::array<Tile, 5> tiles;
  };
  const std::vector<Case> cases = {
      {0, {{{false, false, "1", "100"}, {false, true, "2", "150"}, {false, true, "3", "200"}, {false, true, "4", "250"},
            {false, true, "5", "300"}}}},
      {2, {{{true, false, "1", "100"}, {true, false, "2", "150"}, {false, false, "3", "200"}, {false, true, "4", "250"},
            {false, true, "5", "300"}}}},
      {4, {{{true, false, "1", "100"}, {true, false, "2", "150"}, {true, false, "3", "200"}, {true, false, "4", "250"},
            {false, false, "5", "300"}}}},
      {7, {{{true, false, "1", "100"}, {true, false, "2", "150"}, {true, false, "3", "200"}, {true, false, "4", "250"},
            {false, false, "5", "300"}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(DailyRewards::Ladder(c.index), c.tiles) << c.index;
}

// A player of two cars (the second selected), past the tutorial.
std::shared_ptr<UserDto> Player(int64_t lastClaim, int dayIndex = 0) {
  // The two cars differ in name and rating so that a test can tell which one the menu shows. No
  // tour progress record is added, and the size tests rely on that: such a player has just the
  // first tour unlocked.
  auto user = std::make_shared<UserDto>();
  user->set_displayname("Ronja");
  user->set_trophies(180);
  user->set_money(2600);
  user->set_tokens(12);
  user->set_basictutorialdone(true);
  CarDto* first = user->add_cardto();
  first->set_name("Roadster");
  first->set_performancerating(120);
  CarDto* second = user->add_cardto();
  second->set_name("Coupe");
  second->set_performancerating(150);
  // A zero-based index, so this selects Coupe. The menu is expected to show Roadster all the same.
  user->set_selectedcar(1);
  // Zero stands for a player who has never claimed, which opens the reward panel.
  user->set_lastdailyrewardstimestamp(lastClaim);
  // Also zero-based: index 2 makes day 3 the reward to claim.
  user->set_nextdailyrewardindex(dayIndex);
  return user;
}

class MainMenuTest : public kolvex_test::ScreenTest {
 protected:
  // The fakes go in before a test opens the menu, so the date checks see the fixed noon and
  // reminder calls are recorded. The session is a singleton that outlives a test, so records left
  // by an earlier one are cleared here; they would otherwise bring up the record overlay.
  void SetUp() override {
    ScreenTest::SetUp();
    platform::Services::SetClock(clock);
    platform::Services::SetNotifications(notifications);
    DuelSession::Instance().trackBests.clear();
  }
  // The showroom textures are static members of SettingsMenu and survive the scene that made them.
  // They are released before the base class tears down, so a later test can't mistake an old
  // snapshot for its own.
  void TearDown() override {
    DuelSession::Instance().trackBests.clear();
    SettingsMenu::renderTextureShowroom.reset();
    SettingsMenu::texture2DShowroom.reset();
    ScreenTest::TearDown();
  }
  // Call this just while the MainMenu scene is loaded: the expectation reports a missing menu but
  // doesn't stop the test before the pointer is dereferenced. Opening the scene again makes a new
  // menu, so don't keep the reference across an Open.
  MainMenu& Menu() {
    MainMenu* menu = engine::FindObjectOfType<MainMenu>();
    EXPECT_NE(menu, nullptr);
    return *menu;
  }

  // The fixture shares ownership with Services, so a test can move the clock or read the recorded
  // calls after handing them over. A new fixture is built for each test, which puts the time back
  // to noon.
  std::shared_ptr<platform::ManualWallClock> clock = std::make_shared<platform::ManualWallClock>(Noon());
  std::shared_ptr<platform::RecordingNotifications> notifications =
      std::make_shared<platform::RecordingNotifications>();
};

TEST_F(MainMenuTest, ItShowsTheFirstCarAndTheBalancesAndStartsTheVisit) {
  DuelSession& session = DuelSession::Instance();
  // Claimed at 10:00 on the same UTC date, so the panel stays closed and the record overlay may
  // come up at once.
  session.SetUser(Player(Ms(Noon() - hours(2))));
  // These values are deliberately the opposite of what the visit should leave behind: the watch
  // flag is on, and the live quality level is 0 while High is stored. The checks below would prove
  // nothing if they started out right.
  session.watchingReplay = true;
  session.trackBests = {{1, 0, 31.2f}};
  StoredSettings::SetString(keys::kQuality, "High");
  engine::QualitySettings::SetQualityLevel(0);
  // Puts a notification in place under the scheduler's own id, so that the empty list checked
  // below shows a real cancellation.
  notifications->Send({}, NotificationScheduler::CHANNEL_ID, NotificationScheduler::NOTIFICATION_ID);
  Open("MainMenu");

  // Car 0 whichever car is selected.
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "carInfo/carName"), "Roadster");
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "carInfo/performanceRatingText"), "PR 120 / 162");
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "balances/trophiesText"), "180");
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "balances/moneyText"), "2600");
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "balances/tokensText"), "12");
  EXPECT_FALSE(session.watchingReplay);
  EXPECT_EQ(engine::QualitySettings::currentName(), "High");
  EXPECT_FALSE(Shown("popUpMessage"));
  EXPECT_FALSE(Shown("loadingView"));
  // Claimed today: no panel, and the records are announced at once.
  EXPECT_FALSE(Shown("dailyRewards"));
  EXPECT_FALSE(Shown("darkOverlay"));
  ASSERT_TRUE(Menu().trackRecordOverlay);
  EXPECT_TRUE(Menu().trackRecordOverlay->gameObject().activeInHierarchy());
  // The reminder is off while the player is in the game.
  EXPECT_TRUE(notifications->Scheduled().empty());
  // Looking at the last recorded call also shows that nothing was sent again after the cancel.
  EXPECT_EQ(notifications->calls.back(), "Cancel 10000");
  // The showroom: the stand wearing the player's skin, the menu camera on.
  ASSERT_TRUE(Menu().carStand && Menu().camera);
  EXPECT_TRUE(Menu().camera->isActiveAndEnabled());
}

TEST_F(MainMenuTest, ThePanelOpensOnAnotherDayAndTheRecordsWaitForTheReward) {
  DuelSession& session = DuelSession::Instance();
  // The last claim at 23:59 yesterday, day index 2.
  session.SetUser(Player(Ms(sys_days(std::chrono::year(2026) / 3 / 1) - minutes(1)), 2));
  session.trackBests = {{1, 0, 31.2f}};
  Open("MainMenu");
  EXPECT_TRUE(Shown("dailyRewards"));
  EXPECT_TRUE(Shown("darkOverlay"));
  EXPECT_FALSE(Menu().trackRecordOverlay->gameObject().activeInHierarchy()) << "after the reward";

  // The tiles of day index 2: days 1-2 received, 3 today's, 4-5 locked.
  auto tile = [](int day, const char* part) {
    // Builds a complete path, canvas included. Days count from 1 as in the object names, one more
    // than the ladder index.
    return std::string(kCanvas) + "dailyRewards/rewardDay" + std::to_string(day) + "/" + part;
  };
  // Unlike Shown, this takes the complete path that tile returns; passing that to Shown would put
  // the canvas prefix in twice.
  auto shown = [](const std::string& path) {
    const engine::GameObject* o = engine::UiDriver::Find(path);
    return o && o->activeInHierarchy();
  };
  const RewardDay* first = engine::UiDriver::Require(std::string(kCanvas) + "dailyRewards/rewardDay1").GetComponent<RewardDay>();
  ASSERT_TRUE(first);
  EXPECT_EQ(engine::UiDriver::TextOf(tile(1, "textDay")), "Day 1");
  EXPECT_EQ(engine::UiDriver::TextOf(tile(1, "textMoney")), "100");
  EXPECT_TRUE(shown(tile(1, "imageReceived")));
  // Colours and sprites are compared with the tile's own fields rather than fixed values, so
  // restyling the scene doesn't break the test.
  EXPECT_EQ(first->textDay->color(), first->textColorDisabled);
  EXPECT_EQ(first->imageBackground->sprite(), first->backgroundReceived);
  const RewardDay* third = engine::UiDriver::Require(std::string(kCanvas) + "dailyRewards/rewardDay3").GetComponent<RewardDay>();
  EXPECT_EQ(third->imageBackground->sprite(), third->backgroundDefault);
  EXPECT_FALSE(shown(tile(3, "darkOverlay")));
  EXPECT_FALSE(shown(tile(3, "imageLock")));
  EXPECT_FALSE(shown(tile(3, "imageReceived")));
  // The plus appears on the widget, not in the ladder's label, which is plain 5. It matches the
  // ladder keeping this tile open for later indexes.
  EXPECT_EQ(engine::UiDriver::TextOf(tile(5, "textDay")), "Day 5+");
  EXPECT_EQ(engine::UiDriver::TextOf(tile(5, "textMoney")), "300");
  EXPECT_TRUE(shown(tile(5, "imageLock")));
  EXPECT_TRUE(shown(tile(5, "darkOverlay")));
  const RewardDay* fifth = engine::UiDriver::Require(std::string(kCanvas) + "dailyRewards/rewardDay5").GetComponent<RewardDay>();
  EXPECT_EQ(fifth->imageBackground->sprite(), fifth->backgroundLocked);
}

// This fixture doesn't log in or use the devbackend, unlike the claim test at the end, so the
// claim fails. The player then keeps the old balance and the records stay hidden although one is
// waiting: closing the panel alone doesn't announce them.
TEST_F(MainMenuTest, AFailedClaimClosesThePanelSilentlyAndTheButtonStaysOff) {
  DuelSession& session = DuelSession::Instance();
  session.SetUser(Player(0));
  session.trackBests = {{1, 0, 31.2f}};
  Open("MainMenu");
  ASSERT_TRUE(Shown("dailyRewards"));
  engine::UiDriver(*app, 0.02f).Click(std::string(kCanvas) + "dailyRewards/claimRewardButton");
  // Checked before waiting for the answer, so the button must go off with the click and not with
  // the reply. The same check at the end shows that the failure doesn't turn it on again.
  EXPECT_FALSE(Menu().claimRewardButton->interactable()) << "no second claim";
  ASSERT_TRUE(PumpUntil([] { return !Shown("dailyRewards"); }));
  EXPECT_FALSE(Shown("darkOverlay"));
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "balances/moneyText"), "2600");
  EXPECT_FALSE(Menu().trackRecordOverlay->gameObject().activeInHierarchy());
  EXPECT_FALSE(Menu().claimRewardButton->interactable());
}

TEST_F(MainMenuTest, RaceFollowsTheGameMode) {
  struct Case {
    const char* mode;
    const char* active;
    bool trackSelectOnTop;
  };
  // An empty mode, as when none was chosen, behaves like Server. An unknown mode such as x opens
  // nothing and leaves the menu as it was.
  for (const Case& c : {Case{"Server", "Tournaments", false}, Case{"", "Tournaments", false},
                        Case{"Local", "MainMenu", true}, Case{"x", "MainMenu", false}}) {
    SCOPED_TRACE(c.mode);
    StoredSettings::SetGameMode(c.mode);
    // Claimed at the current time, so the reward panel doesn't open over the Race button.
    DuelSession::Instance().SetUser(Player(Ms(Noon())));
    Open("MainMenu");
    engine::UiDriver(*app, 0.02f).Click(std::string(kCanvas) + "RaceButton");
    PumpFrames(2);
    // TrackSelect loads additively, so MainMenu stays the active scene in Local mode. That is why
    // the scene on top needs a check of its own.
    EXPECT_EQ(ActiveScene(), c.active);
    EXPECT_EQ(SceneLoaded("TrackSelect"), c.trackSelectOnTop);
    if (std::string(c.active) == "MainMenu") {
      EXPECT_TRUE(SceneLoaded("MainMenu"));
    }
  }
}

TEST_F(MainMenuTest, SettingsOpenOnTopOverASnapshotOfTheShowroom) {
  // A fixed screen size gives the snapshot known dimensions to be compared with.
  engine::Screen::SetSize(1280, 720);
  DuelSession::Instance().SetUser(Player(Ms(Noon())));
  Open("MainMenu");
  // A small target, unlike the snapshot in size, is made active first. Taking the snapshot has to
  // switch the active target, and leaving it switched would send later rendering into the wrong
  // texture.
  const auto before = engine::RenderTexture::Create(16, 16);
  engine::RenderTexture::SetActive(before);
  engine::UiDriver(*app, 0.02f).Click(std::string(kCanvas) + "SettingsButton");
  ASSERT_TRUE(SettingsMenu::renderTextureShowroom);
  EXPECT_EQ(SettingsMenu::renderTextureShowroom->width(), 1280);
  EXPECT_EQ(SettingsMenu::renderTextureShowroom->height(), 720);
  EXPECT_EQ(SettingsMenu::renderTextureShowroom->depth(), 32);
  EXPECT_EQ(SettingsMenu::renderTextureShowroom->antiAliasing, 2);
  ASSERT_TRUE(SettingsMenu::texture2DShowroom);
  EXPECT_EQ(SettingsMenu::texture2DShowroom->width(), 1280);
  EXPECT_EQ(SettingsMenu::texture2DShowroom->applyCount(), 1);
  EXPECT_EQ(engine::RenderTexture::active(), before) << "the active target is put back";
  EXPECT_FALSE(Menu().carStand->camera->isActiveAndEnabled()) << "the stand's camera is off again";
  // The Settings scene needs frames to load, while the snapshot was already checked before them.
  // The additive load keeps MainMenu active underneath.
  PumpFrames(2);
  EXPECT_TRUE(SceneLoaded("Settings"));
  EXPECT_EQ(ActiveScene(), "MainMenu");
}

TEST_F(MainMenuTest, CustomizeLoadsBehindTheLoadingView) {
  DuelSession::Instance().SetUser(Player(Ms(Noon())));
  Open("MainMenu");
  // The handler is called directly because a driver click runs frames of its own, in which the
  // scene could already change. This way the loading view is seen before Customize replaces the
  // menu.
  Menu().OnCustomizeClicked();
  EXPECT_TRUE(Shown("loadingView"));
  ASSERT_TRUE(PumpUntil([] { return ActiveScene() == "Customize"; }));
}

TEST_F(MainMenuTest, TheMusicFadesInAndTheButtonsOpenTheirScreens) {
  PresentationAssets& assets = PresentationAssets::Current();
  MusicPlayer& music = CreateMusicPlayer(assets);
  ASSERT_EQ(MusicPlayer::Instance(), &music);
  // Starts from silence, so reaching full volume must come from the fade the menu begins.
  music.audioSource->SetVolume(0);
  DuelSession::Instance().SetUser(Player(Ms(Noon())));
  Open("MainMenu");
  // Runs the whole fade at 0.02 s a frame plus five spare frames: a fade of 1 s would take about
  // 50 frames, so 55 are pumped. The spare ones also show that the volume stops at 1 instead of
  // climbing past it.
  PumpFrames(static_cast<int>(music.fadeTime / 0.02f) + 5);
  EXPECT_FLOAT_EQ(music.audioSource->volume(), 1);
  // Each button opens its real screen in place of the menu.
  struct Case {
    const char* button;
    const char* scene;
    // A function per case, since each screen is a different component type and the lookup takes
    // that type as a template argument.
    std::function<bool()> screenUp;
  };
  const std::vector<Case> cases = {
      {"ShopButton", "Shop", [] { return engine::FindObjectOfType<Shop>() != nullptr; }},
      {"LeaderBoardButton", "LeaderBoard", [] { return engine::FindObjectOfType<LeaderBoard>() != nullptr; }},
      {"UpgradeButton", "Upgrade", [] { return engine::FindObjectOfType<UpgradeMenu>() != nullptr; }},
      {"CustomizeButton", "Customize", [] { return engine::FindObjectOfType<Customize>() != nullptr; }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Open("MainMenu");
    engine::UiDriver(*app, 0.02f).Click(std::string(kCanvas) + c.button);
    // The load may take several frames, so this waits for the scene instead of counting. Capturing
    // the case by reference is fine because the wait ends before the loop moves on.
    ASSERT_TRUE(PumpUntil([&] { return ActiveScene() == c.scene; }));
    PumpFrames(1);
    EXPECT_TRUE(c.screenUp());
    EXPECT_EQ(engine::FindObjectOfType<MainMenu>(), nullptr) << "the menu was replaced";
  }
  // Settings open on top, over the menu.
  Open("MainMenu");
  engine::UiDriver(*app, 0.02f).Click(std::string(kCanvas) + "SettingsButton");
  PumpFrames(2);
  EXPECT_NE(engine::FindObjectOfType<SettingsMenu>(), nullptr);
  EXPECT_NE(engine::FindObjectOfType<MainMenu>(), nullptr);
}

TEST_F(MainMenuTest, TheMenuCancelsTheReminderAndTheNextPauseSchedulesANewOne) {
  CreateNotificationScheduler();
  PumpFrames(1);
  // Pausing schedules the reminder and resuming leaves it in place, so the single entry is still
  // there for the menu to cancel.
  app->Pause(true);
  app->Pause(false);
  ASSERT_EQ(notifications->Scheduled().size(), 1u);
  clock->Advance(hours(1));
  DuelSession::Instance().SetUser(Player(Ms(Noon())));
  Open("MainMenu");
  EXPECT_TRUE(notifications->Scheduled().empty());
  clock->Advance(hours(1));
  app->Pause(true);
  ASSERT_EQ(notifications->Scheduled().size(), 1u);
  // The second pause comes two hours after the first. Measuring the fire time from the present
  // moment tells a new reminder from the old one, which would be two hours too early.
  EXPECT_EQ(notifications->Scheduled()[0].notification.fireTime, clock->LocalNow() + std::chrono::days(1));
}

// The bundled content, but one key that has no content (its size cannot be known).
class MissingKeySource final : public engine::ContentSource {
 public:
  explicit MissingKeySource(std::string missing) : missing_(std::move(missing)) {}
  // Withholds a location for the one missing key and passes the others on to the scripted source,
  // which is public so that tests can set remote sizes on it.
  std::optional<engine::ResourceLocation> Locate(std::string_view key) override {
    if (key == missing_) return std::nullopt;
    return scripted.Locate(key);
  }
  int64_t DownloadSize(const engine::ResourceLocation& l) override { return scripted.DownloadSize(l); }
  engine::FetchProgress Fetch(const engine::ResourceLocation& l) override { return scripted.Fetch(l); }
  engine::ScriptedContentSource scripted;

 private:
  std::string missing_;
};

class MainMenuSizesTest : public MainMenuTest {
 protected:
  void SetUp() override {
    MainMenuTest::SetUp();
    // The loader is given the pointer, not the fixture's member. A test that wants another source
    // must assign the member and call SetContentSource again, as the next but one test does.
    engine::AssetLoader::SetContentSource(source);
  }
  // Clears the old sizes first so the result belongs to this visit, then runs ten frames for the
  // measuring to finish. What it returns is a copy, unaffected by later visits.
  std::vector<int64_t> SizesAfterTheVisit(const std::shared_ptr<UserDto>& user) {
    DuelSession::Instance().tourDownloadSizes.clear();
    DuelSession::Instance().SetUser(user);
    Open("MainMenu");
    PumpFrames(10);
    return DuelSession::Instance().tourDownloadSizes;
  }
  std::shared_ptr<MissingKeySource> source = std::make_shared<MissingKeySource>("tracks/002_Harbor.scene");
};

TEST_F(MainMenuSizesTest, EachUnlockedTourIsMeasuredAndAFailureLeavesTheRestUnknown) {
  // Tour 0 races 001, 002 and 003; 002 has no content: its size fails, the chain stops.
  std::vector<int64_t> sizes = SizesAfterTheVisit(Player(Ms(Noon())));
  // The list has an entry for each tour even after a failure. Track 001 of the first tour can be
  // located, but no partial sum is kept: the tour stays at -1 like the rest.
  ASSERT_EQ(sizes.size(), static_cast<size_t>(Tours::Get().Length()));
  for (int64_t size : sizes) EXPECT_EQ(size, -1);
}

TEST_F(MainMenuSizesTest, SizesAreWholeMegabytesAndLockedToursAreNotMeasured) {
  // No track is called none, so nothing is withheld and the whole chain can be measured.
  source = std::make_shared<MissingKeySource>("none");
  engine::AssetLoader::SetContentSource(source);
  // Together 1,048,576 + 524,288 = 1,572,864 bytes, or 1.5 megabytes, stored as 1. Track 002 has
  // no remote size set and adds nothing.
  source->scripted.SetRemote("tracks/001_Canyon.scene", 1048576, 1048576);
  source->scripted.SetRemote("tracks/003_Quarry.scene", 524288, 524288);
  // Only tour 0: the second tour has no progress record.
  std::vector<int64_t> sizes = SizesAfterTheVisit(Player(Ms(Noon())));
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[0], 1) << "1,572,864 bytes";
  EXPECT_EQ(sizes[1], -1);
  EXPECT_EQ(sizes[2], -1);

  // Tours 0 and 1 unlocked (tour 1 is "2"): both measured, tour 2 not.
  std::shared_ptr<UserDto> user = Player(Ms(Noon()));
  // A progress record unlocks its tour. Ids and list positions differ by one here: id 2 is the
  // entry at index 1.
  user->add_tourprogressdto()->set_tourid("2");
  // One byte less makes the first tour 1,572,863 bytes, which still truncates to 1.
  source->scripted.SetRemote("tracks/003_Quarry.scene", 524287, 524287);
  sizes = SizesAfterTheVisit(user);
  EXPECT_EQ(sizes[0], 1);
  EXPECT_EQ(sizes[1], 1);
  EXPECT_EQ(sizes[2], -1);
  EXPECT_GT(DuelSession::Instance().downloadSizeCheckStart, 0);

  // Under a megabyte counts as nothing to download.
  source->scripted.SetRemote("tracks/001_Canyon.scene", 1, 1);
  // 1 + 1,048,574 is one byte short of a megabyte, so the size is 0. That is a known result,
  // distinct from the -1 of a tour not measured.
  source->scripted.SetRemote("tracks/003_Quarry.scene", 1048574, 1048574);
  sizes = SizesAfterTheVisit(Player(Ms(Noon())));
  EXPECT_EQ(sizes[0], 0) << "1,048,575 bytes";
}

// The claim against the devbackend.
class MainMenuClaimTest : public kolvex_test::DevbackendScreenTest {};

TEST_F(MainMenuClaimTest, AClaimCreditsTheRewardThenTheRecordsAreShownAndTheNextVisitHasNoPanel) {
  // A fatal assertion inside LogIn returns from LogIn alone; the wrapper ends the test as well,
  // before it reads a user who isn't there.
  ASSERT_NO_FATAL_FAILURE(LogIn());
  DuelSession& session = DuelSession::Instance();
  // The balance before the claim is the baseline, so the test doesn't depend on what a new account
  // starts with.
  const int64_t money = session.user()->money();
  session.trackBests = {{1, 0, 31.2f}};
  Open("MainMenu");
  ASSERT_TRUE(Shown("dailyRewards")) << "a new player has never claimed";
  // This fixture doesn't derive from MainMenuTest and so has no Menu helper. The pointer stays
  // good through the claim, which updates the menu in place, but not past the second Open below.
  MainMenu* menu = engine::FindObjectOfType<MainMenu>();
  ASSERT_TRUE(menu);
  engine::UiDriver(*app, 0.02f).Click(std::string(kCanvas) + "dailyRewards/claimRewardButton");
  EXPECT_FALSE(menu->claimRewardButton->interactable());
  ASSERT_TRUE(PumpUntil([] { return !Shown("dailyRewards"); }));
  // The first day's reward is 100, as in the ladder for index 0. Session and label are both
  // checked, since the balance on screen has to be refreshed after the claim, and the index moves
  // on from 0 to 1.
  EXPECT_EQ(session.user()->money(), money + 100);
  EXPECT_EQ(engine::UiDriver::TextOf(std::string(kCanvas) + "balances/moneyText"), std::to_string(money + 100));
  EXPECT_EQ(session.user()->nextdailyrewardindex(), 1);
  EXPECT_TRUE(menu->trackRecordOverlay->gameObject().activeInHierarchy()) << "the records after the reward";

  // With no records left, the second visit has nothing to announce and tests just the panel. The
  // session keeps the user updated by the claim, whose timestamp now falls on today.
  session.trackBests.clear();
  Open("MainMenu");
  EXPECT_FALSE(Shown("dailyRewards")) << "claimed today";
}

}  // namespace
}  // namespace kolvex
