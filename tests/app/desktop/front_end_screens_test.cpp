// The front end's screens in a real window under a virtual display: the tours, the track preview
// over them, the leaderboard, each tab of the settings, the local track picker, the replay history,
// a Local race with its opponent picker open, the start-up scene's name entry and error view, the
// main menu with the daily-reward panel and the customise screen. Each is drawn and read back as a PNG, which
// must show a screen (not one flat colour) and differ from every other.
//
// The drawing runs in a child run of this test binary under xvfb-run (the test
// FrontEndScreensInAWindow.DrawEach, which does nothing unless KOLVEX_SCREENSHOT_DIR names the
// folder for its PNGs). Run it by hand to look at the screens:
//   KOLVEX_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1280x720x24"
//       build/main/kolvex_tests --gtest_filter=FrontEndScreensInAWindow.DrawEach   (one line)

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/desktop/desktop_runner.h"
#include "app/desktop/png_image.h"
#include "app/game_scenes.h"
#include "backend/api_client.h"
#include "core/stored_settings.h"
#include "core/tours.h"
#include "engine/application.h"
#include "engine/paths.h"
#include "engine/scene.h"
#include "engine/ui/input_field.h"
#include "frontend/initial_scene.h"
#include "frontend/main_menu.h"
#include "frontend/settings_menu.h"
#include "frontend/tour_card.h"
#include "kolvex.pb.h"
#include "race/duel_session.h"
#include "race/screens/pick_opponent.h"
#include "race/track_loading.h"
#include "support/spawn_process.h"
#include "support/fault_server.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace kolvex::app {
namespace {

using kolvex_test::FindOnPath;
using kolvex_test::RunProcess;
using kolvex_test::XvfbRun;

namespace fs = std::filesystem;

// The screens, in the order they are drawn.
const std::vector<std::string> kScreens = {"tours",
                                           "track_preview",
                                           "leaderboard",
                                           "settings_graphics",
                                           "settings_sound",
                                           "settings_account",
                                           "track_select",
                                           "replay_history",
                                           "local_race_picker",
                                           "name_entry",
                                           "error_view",
                                           "main_menu_daily",
                                           "customize"};
// The main menu's buttons pressed in the window: the screen each one opens.
const std::vector<std::string> kMenuTransitions = {"menu_to_shop", "menu_to_upgrade", "menu_to_leaderboard",
                                                   "menu_to_settings"};



std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------------------------
// The child: one window session per screen.

UserDto Player() {
  UserDto user;
  user.set_displayname("Ronja");
  user.set_username("Ronja_0123456789abcdef0123456789abcdef");
  user.set_money(2600);
  user.set_trophies(180);
  user.set_country("Finland");
  user.set_region("Uusimaa");
  user.set_city("Espoo");
  TourProgressDto* rookie = user.add_tourprogressdto();
  rookie->set_tourid("1");
  rookie->set_trophies(170);
  TourProgressDto* pro = user.add_tourprogressdto();
  pro->set_tourid("2");
  pro->set_trophies(10);
  user.set_tokens(14);
  user.set_basictutorialdone(true);
  user.set_nextdailyrewardindex(2);
  CarDto* car = user.add_cardto();
  car->set_name("Roadster");
  car->set_performancerating(74);
  car->set_selectedskin(2);
  for (int id = 0; id < 6; ++id) {
    SkinDto* skin = car->add_skins();
    skin->set_externalid(id);
    skin->set_price(id * 500);
    skin->set_purchased(id == 0 || id == 2);
  }
  return user;
}

// Answers of the backend the leaderboard and the replay history ask.
void ScriptBackend(testsupport::FaultServer& server) {
  TrackListDto tracks;
  for (const char* key : {"001", "002", "003"}) tracks.add_track(key);
  server.Always("GET", "leaderboard/tracks", testsupport::Answer::Ok(tracks.SerializeAsString()));
  LeaderboardDto board;
  const char* names[] = {"Aino", "Bruno", "Chen", "Dana", "Emil", "Fatima", "Gus", "Hana"};
  for (int i = 0; i < 8; ++i) {
    LeaderboardEntryDto* entry = board.add_leaderboardentry();
    entry->set_position(i + 1);
    entry->set_displayname(names[i]);
    entry->set_money(9000 - 850 * i);
    entry->set_trophies(400 - 35 * i);
  }
  LeaderboardEntryDto* separator = board.add_leaderboardentry();
  separator->set_displayname("SEPARATOR");
  separator->set_username("SEPARATOR");
  separator->set_position(12);
  LeaderboardEntryDto* mine = board.add_leaderboardentry();
  mine->set_position(21);
  mine->set_displayname("Ronja");
  mine->set_username(Player().username());
  mine->set_money(1200);
  server.Always("POST", "leaderboard/get", testsupport::Answer::Ok(board.SerializeAsString()));
  ReplayDtoList runs;
  const std::vector<std::tuple<const char*, float, bool>> list = {
      {"001", 31.52f, true}, {"002", 28.07f, false}, {"003", 35.9f, true}, {"001", 32.4f, false}};
  for (const auto& [track, time, lead] : list) {
    ReplayDto* run = runs.add_replaydto();
    run->set_externalid(std::to_string(runs.replaydto_size()));
    run->set_trackid(track);
    run->set_laptime(time);
    run->set_lead(lead);
    run->mutable_player()->set_displayname("Ronja");
  }
  server.Always("GET", "replay", testsupport::Answer::Ok(runs.SerializeAsString()));
}

struct Shot {
  std::string name;
  // Once the window is open: what the screen needs, and its scene loaded.
  std::function<void()> open;
  // A few frames before the picture: what the player did on the screen.
  std::function<void()> act;
  // The real start-up scene as "Initial" (else a bare stand-in the other screens sit on).
  bool realHub = false;
};

void Draw(const fs::path& folder, const Shot& shot, const std::string& backend) {
  constexpr int kFrames = 60;
  DesktopOptions options;
  options.dataDir = (folder / ("data_" + shot.name)).string();
  options.frames = kFrames;
  options.screenshot = (folder / (shot.name + ".png")).string();
  DesktopSession session(options);
  std::string error;
  ASSERT_TRUE(session.Open(&error)) << error;
  RegisterGameScenes();
  if (!shot.realHub) engine::SceneRegistry::Unregister("scenes/Initial.scene");
  for (const char* path : {"scenes/Initial.scene", "scenes/Shop.scene", "scenes/Upgrade.scene"}) {
    if (!engine::SceneRegistry::Contains(path)) engine::SceneRegistry::Register(path, [](engine::Scene&) {});
  }
  ApiClient::Settings settings = ApiClient::settings();
  settings.backendBaseUrl = backend;
  ApiClient::Configure(settings);
  TournamentCard::ResetProcessState();
  DuelSession::Instance().SetUser(std::make_shared<UserDto>(Player()));
  DuelSession::Instance().tourDownloadSizes = {0, 0, 7};
  StoredSettings::ResetCache();
  shot.open();
  for (int frame = 0; session.Step(); ++frame) {
    if (frame == kFrames - 15 && shot.act) shot.act();
  }
  EXPECT_EQ(session.Finish(), 0) << shot.name;
  ApiClient::Configure({});
  UnregisterGameScenes();
}

TEST(FrontEndScreensInAWindow, DrawEach) {
  const char* dir = std::getenv("KOLVEX_SCREENSHOT_DIR");
  if (!dir || !*dir) GTEST_SKIP() << "drawn only in the child run under xvfb-run";
  const fs::path folder = dir;
  fs::create_directories(folder);
  testsupport::FaultServer server;
  ScriptBackend(server);
  auto onTop = [](const std::string& scene) {
    return [scene] {
      engine::SceneManager::LoadScene("Initial");
      engine::SceneManager::LoadScene(scene, engine::LoadSceneMode::Additive);
    };
  };
  const std::vector<Shot> shots = {
      {"tours", [] { engine::SceneManager::LoadScene("Tournaments"); }, {}},
      {"track_preview",
       [] {
         DuelSession::Instance().activeTour = Tours::Get().Item(0);
         DuelSession::Instance().previewTracks = Tours::Get().Item(0).tracks;
         engine::SceneManager::LoadScene("Tournaments");
         engine::SceneManager::LoadScene("TrackPreview", engine::LoadSceneMode::Additive);
       },
       {}},
      {"leaderboard", [] { engine::SceneManager::LoadScene("LeaderBoard"); }, {}},
      {"settings_graphics", onTop("Settings"), {}},
      {"settings_sound", onTop("Settings"),
       [] {
         if (SettingsMenu* menu = engine::FindObjectOfType<SettingsMenu>()) menu->OnSoundClick();
       }},
      {"settings_account", onTop("Settings"),
       [] {
         if (SettingsMenu* menu = engine::FindObjectOfType<SettingsMenu>()) menu->OnAccountClick();
       }},
      {"track_select", onTop("TrackSelect"), {}},
      {"replay_history",
       [] {
         engine::SceneManager::LoadScene("Initial");
         engine::SceneManager::LoadScene("TrackSelect", engine::LoadSceneMode::Additive);
         engine::SceneManager::LoadScene("ReplayHistory", engine::LoadSceneMode::Additive);
       },
       {}},
      {"local_race_picker",
       [] {
         // Stored runs of the track: the seed drivers' Head runs on it.
         for (const auto& entry :
              fs::directory_iterator(engine::Paths::ResourceFolder() / "replays" / "lead")) {
           const std::string name = entry.path().filename().string();
           if (name.find("_001_") != std::string::npos) {
             fs::copy_file(entry.path(), engine::Paths::DataFolder() / name,
                           fs::copy_options::overwrite_existing);
           }
         }
         StoredSettings::SetGameMode(kLocalMode);
         TrackLoading::track = "001_Canyon";
         TrackLoading::SetActiveTrack(false, "");
         engine::SceneManager::LoadScene("tracks/001_Canyon.scene");
       },
       [] {
         if (PickOpponent* picker = PickOpponent::Latest()) picker->Show();
       }},
      {"name_entry", [] { engine::SceneManager::LoadScene("Initial"); },
       [] {
         if (InitialScene* scene = engine::FindObjectOfType<InitialScene>()) scene->inputFieldPlayerName->SetText("Ronja");
       },
       true},
      // The backend answers no login: the error view after the resends.
      {"error_view",
       [] {
         StoredSettings::SetString(keys::kPlayerName, "Ronja");
         engine::SceneManager::LoadScene("Initial");
       },
       {}, true},
      {"main_menu_daily", [] { engine::SceneManager::LoadScene("MainMenu"); }, {}},
      {"customize", [] { engine::SceneManager::LoadScene("Customize"); }, {}},
  };
  ASSERT_EQ(shots.size(), kScreens.size());
  for (const Shot& shot : shots) Draw(folder, shot, server.baseUrl());
  auto fromMenu = [](void (MainMenu::*press)()) {
    return [press] {
      if (MainMenu* menu = engine::FindObjectOfType<MainMenu>()) (menu->*press)();
    };
  };
  const auto menu = [] { engine::SceneManager::LoadScene("MainMenu"); };
  const std::vector<Shot> transitions = {{"menu_to_shop", menu, fromMenu(&MainMenu::OnShopClicked)},
                                         {"menu_to_upgrade", menu, fromMenu(&MainMenu::OnUpgradeClicked)},
                                         {"menu_to_leaderboard", menu, fromMenu(&MainMenu::OnLeaderBoardClicked)},
                                         {"menu_to_settings", menu, fromMenu(&MainMenu::OnSettingsClicked)}};
  ASSERT_EQ(transitions.size(), kMenuTransitions.size());
  for (const Shot& shot : transitions) Draw(folder, shot, server.baseUrl());
}

// ---------------------------------------------------------------------------------------------
// The parent: the child under xvfb-run, then the pictures.

TEST(FrontEndScreensInAWindow, EachScreenIsDrawnAndLooksUnlikeTheOthers) {
  if (std::getenv("KOLVEX_SCREENSHOT_DIR")) GTEST_SKIP() << "the child run";
  const std::string xvfb = FindOnPath("xvfb-run");
  if (xvfb.empty()) GTEST_SKIP() << "xvfb-run is not installed";
  kolvex_test::ScratchFolder dir;
  kolvex_test::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  kolvex_test::ScopedEnv leaks("ASAN_OPTIONS", "detect_leaks=0");
  kolvex_test::ScopedEnv shots("KOLVEX_SCREENSHOT_DIR", dir.path().c_str());
  const fs::path log = dir.path() / "run.log";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const int code = RunProcess(XvfbRun(xvfb, "1280x720x24", {self, "--gtest_filter=FrontEndScreensInAWindow.DrawEach"}), log);
  const std::string output = ReadAll(log);
  ASSERT_EQ(code, 0) << output;
  std::vector<RgbImage> images;
  for (const std::string& name : kScreens) {
    std::string error;
    std::optional<RgbImage> image = ReadPng(dir.path() / (name + ".png"), &error);
    ASSERT_TRUE(image) << name << ": " << error << "\n" << output;
    EXPECT_EQ(image->width, 1280) << name;
    EXPECT_EQ(image->height, 720) << name;
    // Panels, buttons, texts: a screen, not one flat colour.
    EXPECT_GT(image->DistinctColors(), 16u) << name;
    images.push_back(std::move(*image));
  }
  for (size_t a = 0; a < images.size(); ++a) {
    for (size_t b = a + 1; b < images.size(); ++b) {
      size_t differing = 0;
      const std::vector<uint8_t>& p = images[a].pixels;
      const std::vector<uint8_t>& q = images[b].pixels;
      for (size_t i = 0; i + 2 < p.size() && i + 2 < q.size(); i += 3) {
        differing += p[i] != q[i] || p[i + 1] != q[i + 1] || p[i + 2] != q[i + 2];
      }
      EXPECT_GT(differing, p.size() / 3 / 100) << kScreens[a] << " and " << kScreens[b] << " look alike";
    }
  }
  // Each of the menu's buttons left the menu's picture for its screen's.
  const RgbImage& menu = images[static_cast<size_t>(
      std::find(kScreens.begin(), kScreens.end(), "main_menu_daily") - kScreens.begin())];
  for (const std::string& name : kMenuTransitions) {
    std::string error;
    std::optional<RgbImage> image = ReadPng(dir.path() / (name + ".png"), &error);
    ASSERT_TRUE(image) << name << ": " << error << "\n" << output;
    EXPECT_GT(image->DistinctColors(), 16u) << name;
    size_t differing = 0;
    for (size_t i = 0; i + 2 < menu.pixels.size() && i + 2 < image->pixels.size(); i += 3) {
      differing += menu.pixels[i] != image->pixels[i] || menu.pixels[i + 1] != image->pixels[i + 1] ||
                   menu.pixels[i + 2] != image->pixels[i + 2];
    }
    EXPECT_GT(differing, menu.pixels.size() / 3 / 10) << name << " still shows the menu";
  }
}

}  // namespace
}  // namespace kolvex::app
