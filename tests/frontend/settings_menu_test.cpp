// The settings screen: what each control stores (read back from settings.json after the frame),
// when the quality is applied and stored, the tabs, the texts, the snapshot given back, log-out
// (the ten keys, the credential and the local runs gone, the start-up scene loaded) and a
// settings file that cannot be written.

#include "frontend/settings_menu.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "core/gameplay_settings.h"
#include "core/stored_settings.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/quality_settings.h"
#include "engine/render/texture.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "frontend/screen_test_support.h"
#include "frontend/widgets/rd_toggle.h"
#include "race/replay_recorder.h"
#include "support/scratch_folder.h"
#include "vehicle/presentation/music_player.h"

namespace kolvex {
namespace {

namespace fs = std::filesystem;

// Checks the settings screen by where a choice ends up: the settings file, the values in memory,
// the engine's quality level or the music. A test stores its starting values, calls OpenSettings,
// clicks controls by path and reads the file through Stored or the memory through StoredSettings.
// The two can differ, because the file is written at the end of a frame, so values set directly
// need a pumped frame before the file is read. Quality level, replay folder and showroom textures
// are static and outlive a test unless reset.
bool Shown(const std::string& path) {
  const engine::GameObject* object = engine::UiDriver::Find(path);
  return object && object->activeInHierarchy();
}

class SettingsMenuTest : public kolvex_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The level is process-wide and some tests leave it on High, so each test here starts from
    // Medium.
    engine::QualitySettings::SetQualityLevel(SettingsMenu::FindQualityLevel("Medium"));
    UserDto user;
    user.set_displayname("Ronja");
    DuelSession::Instance().SetUser(std::make_shared<UserDto>(user));
  }
  void TearDown() override {
    // The log-out test points this static at a scratch folder that is gone once that test ends.
    ReplayRecorder::replayFolder.clear();
    ScreenTest::TearDown();
  }
  void OpenSettings() {
    // On top of the hub, as the menu opens it.
    Open("Initial");
    // Loading the hub in single mode drops a settings screen left open by an earlier round;
    // additive mode then keeps the hub loaded underneath for Back.
    Open("Settings", engine::LoadSceneMode::Additive);
  }
  // Searched anew at each call, because reopening the screen builds a new menu.
  SettingsMenu* menu() { return engine::FindObjectOfType<SettingsMenu>(); }
  void Click(const std::string& path) {
    engine::UiDriver ui(*app);
    ui.Click(path);
  }
  // The settings file as written at the end of the last frame.
  nlohmann::json File() {
    const std::string text = kolvex_test::ReadText(app->settings().path());
    // An empty text is not valid JSON and parse would throw on it, so it counts as a file without
    // values.
    return text.empty() ? nlohmann::json::object() : nlohmann::json::parse(text);
  }
  // The value stored under a key in the file ({"values": {"fps": {"int": 30}}}), or null.
  nlohmann::json Stored(const std::string& key) {
    const nlohmann::json file = File();
    // A missing key gives JSON null, distinct from a stored 0 or empty string; the checks for
    // untouched and deleted keys rely on that.
    if (!file.contains("values") || !file["values"].contains(key)) return nullptr;
    const nlohmann::json& value = file["values"][key];
    if (value.contains("int")) return value["int"];
    if (value.contains("string")) return value["string"];
    return value;
  }
};

TEST_F(SettingsMenuTest, QualityLevelsAreFoundByNameAndResolutionsFillTheirBar) {
  EXPECT_EQ(SettingsMenu::FindQualityLevel("Low"), 0);
  EXPECT_EQ(SettingsMenu::FindQualityLevel("Medium"), 1);
  EXPECT_EQ(SettingsMenu::FindQualityLevel("High"), 2);
  // An unknown name falls back to level 0, the same as Low.
  EXPECT_EQ(SettingsMenu::FindQualityLevel("Ultra"), 0);
  // The steps 50, 75 and 100 fill one, two and three thirds. Values that are no step, here 60 and
  // 0, show the lowest fill.
  const std::vector<std::pair<int, float>> fills = {
      {50, 1.0f / 3}, {75, 2.0f / 3}, {100, 1.0f}, {60, 1.0f / 3}, {0, 1.0f / 3}};
  for (const auto& [value, fill] : fills)
    EXPECT_FLOAT_EQ(SettingsMenu::ResolutionToFill(value), fill) << value;
}

TEST_F(SettingsMenuTest, TheScreenOpensOnGraphicsWithTheStoredChoicesAndChangesNothing) {
  StoredSettings::SetInt(keys::kFps, 60);
  StoredSettings::SetInt(keys::kSound, 0);
  StoredSettings::SetResolution(75);
  StoredSettings::SetGameMode(kLocalMode);
  // The frame writes the four values out, so the text taken next already holds them and a later
  // difference can only come from opening the screen.
  PumpFrames(1);
  const std::string before = SettingsFileText();
  OpenSettings();
  ASSERT_TRUE(menu());
  EXPECT_TRUE(Shown("graphicsPanel"));
  EXPECT_FALSE(Shown("soundPanel"));
  EXPECT_FALSE(Shown("accountPanel"));
  EXPECT_FALSE(menu()->fpsToggle->isOn) << "60 frames a second: the 30 switch is off";
  EXPECT_FALSE(menu()->soundToggle->isOn);
  EXPECT_TRUE(menu()->musicToggle->isOn);
  EXPECT_EQ(menu()->modeDropdown->value(), 1);
  EXPECT_FLOAT_EQ(menu()->resolutionImage->fillAmount(), 2.0f / 3.0f);
  EXPECT_EQ(menu()->mediumImage->sprite(), menu()->selectedButtonSprite);
  EXPECT_EQ(menu()->lowImage->sprite(), menu()->unselectedButtonSprite);
  EXPECT_EQ(menu()->highImage->sprite(), menu()->unselectedButtonSprite);
  EXPECT_EQ(menu()->textVersion->text(), "Version: 1.2.3");
  EXPECT_EQ(menu()->textUsername->text(), "Ronja");
  EXPECT_EQ(SettingsFileText(), before) << "setting the controls up stores nothing";
}

TEST_F(SettingsMenuTest, EachControlStoresItsChoiceAtOnce) {
  engine::GameObject& player = engine::GameObject::Create("Music");
  // OpenSettings loads the hub in single mode, which would otherwise destroy this player before
  // its switch is clicked.
  engine::DontDestroyOnLoad(player);
  engine::AudioSource& source = player.AddComponent<engine::AudioSource>();
  MusicPlayer& musicPlayer = player.AddComponent<MusicPlayer>();
  musicPlayer.audioSource = &source;
  source.SetClip(engine::AudioClip::Create("Music", 60));
  source.Play();
  ASSERT_TRUE(source.isPlaying());
  OpenSettings();
  struct Row {
    const char* what;
    std::string click;
    std::string key;
    nlohmann::json stored;
  };
  // The rows build on one another and must keep their order. Resolution climbs from 50 to 75 and
  // 100, stays there, then drops to 75. The sound tab must be open before its switches can be
  // clicked; its own row expects null, as nothing has stored a sound value yet.
  const std::vector<Row> rows = {
      {"the 30-fps switch off", "graphicsPanel/fpsToggle", "fps", 60},
      {"the 30-fps switch on", "graphicsPanel/fpsToggle", "fps", 30},
      {"resolution up", "graphicsPanel/resolutionPlus", "resolution", 75},
      {"resolution up", "graphicsPanel/resolutionPlus", "resolution", 100},
      {"resolution up at the top", "graphicsPanel/resolutionPlus", "resolution", 100},
      {"resolution down", "graphicsPanel/resolutionMinus", "resolution", 75},
      {"the sound tab", "navigation/soundButton", "sound", nullptr},
      {"sound off", "soundPanel/soundToggle", "sound", 0},
      {"sound on", "soundPanel/soundToggle", "sound", 1},
      {"music off", "soundPanel/musicToggle", "music", 0},
  };
  for (const Row& row : rows) {
    Click(row.click);
    EXPECT_EQ(Stored(row.key), row.stored) << row.what;
  }
  EXPECT_FALSE(source.isPlaying()) << "the music stops at once";
  Click("soundPanel/musicToggle");
  EXPECT_EQ(Stored("music"), 1);
  EXPECT_TRUE(source.isPlaying());
  // The showroom takes the resolution now (the race, at its next camera).
  EXPECT_EQ(engine::QualitySettings::renderPipeline()->name,
            RenderPipelineSettings::Get().resolutionThreeQuartersShowroomAsset.name);
  EXPECT_FLOAT_EQ(menu()->resolutionImage->fillAmount(), 2.0f / 3.0f);

  // The game mode, from the dropdown's list.
  Click("navigation/accountButton");
  Click("accountPanel/modeDropdown");
  Click("Item 1: Local");
  EXPECT_EQ(Stored("game_mode"), "Local");
  EXPECT_TRUE(StoredSettings::IsLocalMode());
  Click("accountPanel/modeDropdown");
  Click("Item 0: Server");
  EXPECT_EQ(Stored("game_mode"), "Server");
  // The list offers no entry 5, so the handler is called directly, and a frame is pumped by hand
  // to get the file written.
  menu()->OnModeChanged(5);
  PumpFrames(1);
  EXPECT_EQ(Stored("game_mode"), "") << "any other entry stores an empty mode";
  EXPECT_FALSE(StoredSettings::IsServerMode());
  EXPECT_FALSE(StoredSettings::IsLocalMode());
}

TEST_F(SettingsMenuTest, ResolutionsBetweenTheStepsStepOntoThem) {
  // Plus goes to the next step above and minus to the next below: 60 becomes 75 or 50, and 90
  // becomes 100. With no step in that direction the value stays, so minus keeps 50 and plus keeps
  // 110, while minus takes 110 to 100.
  const std::vector<std::tuple<int, std::string, int>> cases = {
      {50, "graphicsPanel/resolutionMinus", 50},  {50, "graphicsPanel/resolutionPlus", 75},
      {60, "graphicsPanel/resolutionPlus", 75},   {60, "graphicsPanel/resolutionMinus", 50},
      {90, "graphicsPanel/resolutionPlus", 100},  {100, "graphicsPanel/resolutionPlus", 100},
      {110, "graphicsPanel/resolutionPlus", 110}, {110, "graphicsPanel/resolutionMinus", 100},
  };
  for (const auto& [stored, click, after] : cases) {
    StoredSettings::SetResolution(stored);
    OpenSettings();
    Click(click);
    EXPECT_EQ(StoredSettings::GetResolution(), after) << stored << " " << click;
  }
}

TEST_F(SettingsMenuTest, TheQualityIsAppliedOnBackAndStoredAFifthOfASecondLater) {
  // Stored Low, current Medium and chosen High all differ, so each check below shows which of the
  // three it sees.
  StoredSettings::SetString(keys::kQuality, "Low");
  OpenSettings();
  Click("graphicsPanel/highButton");
  EXPECT_EQ(menu()->highImage->sprite(), menu()->selectedButtonSprite);
  EXPECT_EQ(menu()->mediumImage->sprite(), menu()->unselectedButtonSprite);
  EXPECT_EQ(engine::QualitySettings::currentName(), "Medium") << "nothing is applied before Back";
  engine::LogCapture log;
  Click("backButton");
  EXPECT_EQ(engine::QualitySettings::currentName(), "High");
  EXPECT_TRUE(log.Contains("Set quality High"));
  EXPECT_EQ(Stored("quality"), "Low") << "stored 0.2 s later";
  // Fifty frames are a second here, so twelve make 0.24 s, just past the delay.
  PumpFrames(12);
  EXPECT_EQ(Stored("quality"), "High");
  EXPECT_FALSE(kolvex_test::SceneLoaded("Settings"));
  EXPECT_TRUE(kolvex_test::SceneLoaded("Initial")) << "the menu below stays";

  // A visit that chooses nothing leaves the stored quality alone.
  StoredSettings::SetString(keys::kQuality, "Low");
  OpenSettings();
  Click("backButton");
  // Twenty frames outlast the delay, so a late write would be seen. The engine is still on High
  // from the first visit while the file keeps Low: Back stores a quality only if one was chosen
  // during the visit.
  PumpFrames(20);
  EXPECT_EQ(Stored("quality"), "Low");
  EXPECT_EQ(engine::QualitySettings::currentName(), "High");
}

TEST_F(SettingsMenuTest, TabsShowTheirPanelInTheSelectedLook) {
  OpenSettings();
  SettingsMenu* m = menu();
  struct Tab {
    std::string button, panel;
    // Pointers to the menu's own fields, valid only while this screen stays open; the test does
    // not reopen it.
    engine::Ref<engine::Text>* text;
    engine::Ref<engine::Image>* image;
  };
  // Graphics comes last because the screen opens on it: clicked first, it would change nothing.
  const std::vector<Tab> tabs = {
      {"navigation/soundButton", "soundPanel", &m->soundText, &m->soundButtonImage},
      {"navigation/accountButton", "accountPanel", &m->accountText, &m->accountButtonImage},
      {"navigation/graphicsButton", "graphicsPanel", &m->graphicsText, &m->graphicsButtonImage}};
  for (const Tab& tab : tabs) {
    Click(tab.button);
    // All three tabs are checked after each click, so the one left must also lose its panel, bold
    // font and selected sprite.
    for (const Tab& other : tabs) {
      const bool selected = &other == &tab;
      EXPECT_EQ(Shown(other.panel), selected) << tab.button << " " << other.panel;
      EXPECT_EQ((*other.text)->font, selected ? m->semiBoldFont : m->regularFont) << tab.button;
      EXPECT_EQ((*other.image)->sprite(),
                selected ? m->selectedNavigationButtonSprite : m->unselectedNavigationButtonSprite)
          << tab.button;
    }
  }
}

TEST_F(SettingsMenuTest, TheMenusSnapshotIsShownAndGivenBackWhenTheScreenCloses) {
  auto snapshot = std::make_shared<engine::Texture2D>(64, 36);
  auto target = engine::RenderTexture::Create(64, 36);
  SettingsMenu::texture2DShowroom = snapshot;
  SettingsMenu::renderTextureShowroom = target;
  OpenSettings();
  EXPECT_EQ(menu()->showroomTextureImage->texture(), snapshot);
  Click("backButton");
  PumpFrames(2);
  EXPECT_FALSE(SettingsMenu::texture2DShowroom);
  EXPECT_FALSE(SettingsMenu::renderTextureShowroom);
  // The test's own pointer keeps the target alive, so this shows that the texture was released and
  // not merely that the static was cleared.
  EXPECT_FALSE(target->IsCreated());
}

TEST_F(SettingsMenuTest, LogOutForgetsThePlayerAndItsRunsAndStartsAgain) {
  kolvex_test::ScratchFolder runs;
  ReplayRecorder::replayFolder = runs.path();
  kolvex_test::WriteText(runs / "Ronja_001_31.5_1700000000000.rep", "run");
  kolvex_test::WriteText(runs / "Ronja_002_29.25_1700000000001.rep", "run");
  // Not a replay file, so the log-out must leave it in the folder.
  kolvex_test::WriteText(runs / "notes.txt", "kept");
  for (std::string_view key :
       {keys::kFps, keys::kResolution, keys::kSound, keys::kMusic, keys::kParticles, keys::kLead}) {
    StoredSettings::SetInt(key, 1);
  }
  StoredSettings::SetString(keys::kPlayerName, "Ronja");
  StoredSettings::SetString(keys::kQuality, "Low");
  StoredSettings::SetGameMode(kServerMode);
  StoredSettings::SetInt(keys::kTips, 7);
  StoredSettings::SetInt(keys::kControls, 1);
  ASSERT_TRUE(StoredSettings::SetAuthorization("dGVzdDpzZWNyZXQ="));
  OpenSettings();
  // Chosen but not confirmed with Back: the log-out has to apply it as well.
  Click("graphicsPanel/highButton");
  Click("navigation/accountButton");
  Click("accountPanel/logoutButton");
  PumpFrames(2);
  EXPECT_EQ(kolvex_test::ActiveScene(), "Initial");
  EXPECT_FALSE(kolvex_test::SceneLoaded("Settings"));
  EXPECT_EQ(engine::QualitySettings::currentName(), "High") << "applied";
  // A second later nothing of the player is stored: the quality was stored before the keys went.
  PumpFrames(50);
  // Checked in the file and in memory. The second pumped above outlasts the delayed quality write,
  // so a key brought back by it would be caught here.
  for (std::string_view key : {keys::kPlayerName, keys::kFps, keys::kResolution, keys::kSound, keys::kMusic,
                               keys::kQuality, keys::kGameMode, keys::kLead, keys::kParticles}) {
    EXPECT_TRUE(Stored(std::string(key)).is_null()) << key;
    EXPECT_FALSE(StoredSettings::HasKey(key)) << key;
  }
  EXPECT_FALSE(StoredSettings::GetAuthorization().has_value());
  EXPECT_EQ(StoredSettings::GetString(keys::kPlayerName), "") << "start-up asks for a name";
  EXPECT_EQ(Stored("tips"), 7) << "tips and controls survive";
  EXPECT_EQ(Stored("controls"), 1);
  EXPECT_EQ(runs.Names(), (std::vector<std::string>{"notes.txt"}));
}

TEST_F(SettingsMenuTest, AChoiceTheFileCannotTakeStaysInMemoryAndIsWrittenLater) {
  // Lets the frame write what is pending to the old file before the store is pointed elsewhere.
  PumpFrames(1);
  // The folder "gone" does not exist yet, so writing fails until it is created further down.
  const fs::path gone = scratch / "gone" / "settings.json";
  app->settings().Open(gone);
  OpenSettings();
  engine::LogCapture log;
  Click("graphicsPanel/fpsToggle");
  PumpFrames(1);
  EXPECT_EQ(StoredSettings::GetInt(keys::kFps, 0), 60) << "kept in memory";
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u) << log.Text();
  PumpFrames(10);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u) << "said once, not every frame\n" << log.Text();
  Click("graphicsPanel/fpsToggle");
  PumpFrames(3);
  EXPECT_EQ(StoredSettings::GetInt(keys::kFps, 0), 30);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u) << "tried again at the next change\n" << log.Text();
  // With the folder in place, the next change writes the values held in memory too: fps, which
  // failed to be written twice, arrives together with the new resolution.
  fs::create_directories(gone.parent_path());
  Click("graphicsPanel/resolutionPlus");
  PumpFrames(1);
  const nlohmann::json file = nlohmann::json::parse(kolvex_test::ReadText(gone));
  EXPECT_NE(file.dump().find("\"fps\""), std::string::npos) << file.dump();
  EXPECT_NE(file.dump().find("\"resolution\""), std::string::npos) << file.dump();
}

}  // namespace
}  // namespace kolvex
