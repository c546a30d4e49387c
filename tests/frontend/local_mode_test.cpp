// The Local mode's tools, end to end: the track picker (its buttons in the list's order, the lead
// flag), a race driven by the autoplay's hands that stores the run under its file name, the
// opponent picker listing the stored runs of the running track (a damaged or deleted one races
// without an opponent, said in the log with its file), the run uploaded to the devbackend, the
// replay history's rows and Watch, which loads the track once however often it is pressed, and
// the end of the watch back at the hub. And a disk that takes no more bytes: the run stays in
// memory and the old best file stays, as do the settings.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <regex>

#include "app/autoplay.h"
#include "core/format.h"
#include "core/stored_settings.h"
#include "core/tracks.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "frontend/screen_test_support.h"
#include "frontend/track_select.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/replay.h"
#include "race/replay_recorder.h"
#include "race/screens/pick_opponent.h"
#include "race/screens/replay_history.h"
#include "race/track_loading.h"
#include "vehicle/car_movement.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

namespace fs = std::filesystem;
using kolvex_test::ActiveScene;
using kolvex_test::SceneLoaded;

constexpr float kFrame = 1.0f / 30.0f;

std::vector<std::string> RepFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".rep") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// No file may grow while one lives (as on a full disk: writes fail, the process goes on).
class FullDisk {
 public:
  FullDisk() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

class TrackSelectTest : public kolvex_test::ScreenTest {
 protected:
  void OpenPicker() {
    Open("Initial");
    Open("TrackSelect", engine::LoadSceneMode::Additive);
  }
};

TEST_F(TrackSelectTest, ATrackWithASceneGetsAButtonInTheListsOrder) {
  OpenPicker();
  TrackSelect* picker = engine::FindObjectOfType<TrackSelect>();
  ASSERT_TRUE(picker && picker->buttonContainer);
  std::vector<std::string> expected;
  std::vector<std::string> labels;
  for (const Tracks::Track& track : Tracks::Get().tracks) {
    if (!track.hasScene()) continue;
    expected.push_back(track.SceneName());
    labels.push_back(track.Name());
  }
  ASSERT_GE(expected.size(), 3u);
  ASSERT_LT(expected.size(), Tracks::Get().tracks.size()) << "the list holds tracks without a scene";
  engine::Transform& buttons = *picker->buttonContainer;
  ASSERT_EQ(buttons.childCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < buttons.childCount(); ++i) {
    EXPECT_EQ(buttons.GetChild(i).gameObject().name(), expected[static_cast<size_t>(i)]);
    EXPECT_EQ(engine::UiDriver::TextOf(buttons.GetChild(i).gameObject()), labels[static_cast<size_t>(i)]);
  }
  engine::UiDriver ui(*app);
  ui.Click("buttonContainer/002_Harbor");
  PumpFrames(1);
  EXPECT_EQ(TrackLoading::track, "002_Harbor");
  EXPECT_EQ(ActiveScene(), "TrackLoading");
  EXPECT_FALSE(SceneLoaded("Initial")) << "the loading screen replaces every scene";
}

TEST_F(TrackSelectTest, TheLeadToggleShowsTheStoredFlagAndStoresAChangeAtOnce) {
  StoredSettings::SetLead(false);
  PumpFrames(1);
  const std::string before = SettingsFileText();
  OpenPicker();
  TrackSelect* picker = engine::FindObjectOfType<TrackSelect>();
  ASSERT_TRUE(picker && picker->toggle);
  EXPECT_FALSE(picker->toggle->isOn());
  EXPECT_EQ(SettingsFileText(), before) << "setting the toggle up stores nothing";
  engine::UiDriver ui(*app);
  ui.Click("TrackSelectCanvas/leadToggle");
  EXPECT_TRUE(StoredSettings::GetLead());
  EXPECT_NE(SettingsFileText().find("\"lead\": {\n      \"int\": 1"), std::string::npos)
      << SettingsFileText();
  ui.Click("TrackSelectCanvas/leadToggle");
  EXPECT_FALSE(StoredSettings::GetLead());
}

TEST_F(TrackSelectTest, BackClosesThePickerAndReplaysOpensTheHistoryOnTop) {
  OpenPicker();
  engine::UiDriver ui(*app);
  ui.Click("TrackSelectCanvas/replaysButton");
  PumpFrames(2);
  EXPECT_TRUE(SceneLoaded("ReplayHistory"));
  EXPECT_TRUE(SceneLoaded("TrackSelect"));
  ui.Click("ReplayHistoryCanvas/backButton");
  PumpFrames(2);
  EXPECT_FALSE(SceneLoaded("ReplayHistory"));
  ui.Click("TrackSelectCanvas/backButton");
  PumpFrames(2);
  EXPECT_FALSE(SceneLoaded("TrackSelect"));
  EXPECT_TRUE(SceneLoaded("Initial")) << "the menu below stays";
}

TEST_F(TrackSelectTest, APickerWithNoRunOfTheTrackIsEmptyAndItsButtonsStillClose) {
  StoredSettings::SetGameMode(kLocalMode);
  kolvex_test::WriteText(scratch / "Mika_001_30_50_1700000000000.rep", "a run of another track");
  TrackLoading::track = "002_Harbor";
  TrackLoading::SetActiveTrack(false, "");
  Open("tracks/002_Harbor.scene");
  PickOpponent* picker = PickOpponent::Latest();
  ASSERT_TRUE(picker && Race::Latest());
  Race::Latest()->opponentReplayId = "Mika_001_30_50_1700000000000.rep";
  picker->Show();
  PumpFrames(1);
  EXPECT_TRUE(picker->shown());
  EXPECT_EQ(picker->content->childCount(), 0);
  engine::UiDriver ui(*app);
  ui.Click("PickOpponentCanvas/panel/list/personalBestButton");
  EXPECT_FALSE(picker->shown());
  EXPECT_TRUE(Race::Latest()->opponentReplayId.empty()) << "the best stored run races next";
  // A tap beside the list closes it and changes nothing.
  Race::Latest()->opponentReplayId = "kept";
  picker->Show();
  PumpFrames(1);
  ui.PressAt(engine::Vector2(10, 10));
  ui.Release();
  EXPECT_FALSE(picker->shown());
  EXPECT_EQ(Race::Latest()->opponentReplayId, "kept");
  // A tap on the list itself does not.
  picker->Show();
  PumpFrames(1);
  ui.Click("PickOpponentCanvas/panel/list/title");
  EXPECT_TRUE(picker->shown());
}

// ---------------------------------------------------------------------------------------------

class LocalModeTest : public kolvex_test::DevbackendScreenTest {
 protected:
  void SetUp() override {
    DevbackendScreenTest::SetUp();
    LogIn();
    StoredSettings::SetGameMode(kLocalMode);
    StoredSettings::SetLead(true);
  }

  // From the picker's track button to the end of the player's run, the autoplay's hands driving.
  std::shared_ptr<const Replay> RaceFromThePicker(const std::string& sceneName) {
    Open("Initial");
    Open("TrackSelect", engine::LoadSceneMode::Additive);
    engine::UiDriver ui(*app);
    ui.Click("buttonContainer/" + sceneName);
    if (!PumpUntil([] { return Race::Latest() && RaceTimer::Latest(); })) return nullptr;
    return DriveToTheEnd();
  }
  // Drives the race set up now to the end of the player's run; the run saved, or null.
  std::shared_ptr<const Replay> DriveToTheEnd() {
    ReplayRecorder* recorder = ReplayRecorder::Latest();
    if (!recorder) return nullptr;
    const std::shared_ptr<const Replay> before = recorder->savedReplay;
    app::AutoplayPilot pilot(*app);
    for (int frame = 0; frame < 120 * 30; ++frame) {
      pilot.Step();
      app->Frame(kFrame);
      if (recorder->savedReplay && recorder->savedReplay != before) break;
    }
    pilot.ReleaseAll();
    app->Frame(kFrame);
    return recorder->savedReplay != before ? recorder->savedReplay : nullptr;
  }
  // The picker's list as buttons read.
  std::vector<std::string> PickerList() {
    std::vector<std::string> names;
    PickOpponent* picker = PickOpponent::Latest();
    if (!picker || !picker->content) return names;
    for (int i = 0; i < picker->content->childCount(); ++i) {
      engine::GameObject& button = picker->content->GetChild(i).gameObject();
      if (button.activeSelf()) names.push_back(engine::UiDriver::TextOf(button));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(LocalModeTest, ARunIsStoredPickedUploadedListedAndWatched) {
  const std::shared_ptr<const Replay> run = RaceFromThePicker("001_Canyon");
  ASSERT_TRUE(run) << "the race ended";
  ASSERT_TRUE(run->finished);
  EXPECT_EQ(run->trackName, "001");
  const std::vector<std::string> stored = RepFiles(scratch.path());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(std::regex_match(stored[0], std::regex(R"(Tester_001_\d+_\d\d_\d+\.rep)"))) << stored[0];
  EXPECT_EQ(stored[0], run->GetFileName());

  // Other stored runs: one of another track, one of this track whose body is damaged.
  kolvex_test::WriteText(scratch / "Mika_002_30_50_1700000000000.rep", "not a run");
  const std::string damaged = "Mika_001_28_50_1700000000001.rep";
  kolvex_test::WriteText(scratch / damaged, "not a run");

  // The HUD's pick-opponent button: the stored runs of this track only.
  PickOpponent* picker = PickOpponent::Latest();
  ASSERT_TRUE(picker);
  EXPECT_FALSE(picker->shown());
  picker->Show();
  EXPECT_TRUE(picker->shown());
  EXPECT_EQ(PickerList(), (std::vector<std::string>{damaged, stored[0]}));
  PumpFrames(1);
  engine::UiDriver ui(*app);
  ui.Click("panel/list/content/" + damaged);
  EXPECT_FALSE(picker->shown());
  Race* race = Race::Latest();
  ASSERT_TRUE(race);
  EXPECT_EQ(race->opponentReplayId, damaged);
  // The next race (the HUD's reset): the damaged run is said, with its file, and raced without.
  engine::LogCapture log;
  race->Reset();
  PumpFrames(2);
  EXPECT_FALSE(race->opponentCar) << "no opponent car";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, damaged)) << log.Text();

  // A run picked and deleted before the race: raced without, said with its file.
  picker->Show();
  PumpFrames(1);
  ui.Click("PickOpponentCanvas/panel/list/personalBestButton");
  EXPECT_TRUE(race->opponentReplayId.empty());
  race->opponentReplayId = "Mika_001_27_50_1700000000002.rep";
  race->Reset();
  PumpFrames(2);
  EXPECT_FALSE(race->opponentCar);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Mika_001_27_50_1700000000002.rep")) << log.Text();
  // The personal best again: the stored run drives the opponent car.
  race->opponentReplayId = stored[0];
  race->Reset();
  PumpFrames(2);
  EXPECT_TRUE(race->opponentCar);

  // The HUD's upload button, with the stored lead flag.
  ApiClient::UploadReplay(*run, StoredSettings::GetLead());
  ASSERT_TRUE(PumpUntil([] { return ApiClient::RequestsInFlight() == 0; })) << "the upload answered";

  // The replay history lists it from the backend.
  engine::LogCapture history;
  Open("Initial");
  Open("TrackSelect", engine::LoadSceneMode::Additive);
  ui.Click("TrackSelectCanvas/replaysButton");
  ASSERT_TRUE(PumpUntil([] { return engine::UiDriver::Find("rootPanel/Row0") != nullptr; }))
      << history.Text();
  EXPECT_TRUE(history.Contains("Replays fetched"));
  EXPECT_EQ(engine::UiDriver::TextOf("Row0/Number"), "1.");
  EXPECT_EQ(engine::UiDriver::TextOf("Row0/TrackName"), "Canyon");
  EXPECT_EQ(engine::UiDriver::TextOf("Row0/LapTime"), ToString(run->time, "F2"));
  EXPECT_EQ(engine::UiDriver::TextOf("Row0/Player"), "Tester");
  EXPECT_EQ(engine::UiDriver::TextOf("Row0/Lead"), "lead");
  EXPECT_FALSE(engine::UiDriver::Find("rootPanel/Row1")) << "one run uploaded";

  // Watch, twice (the second while the download is out, unless it was back within the first
  // click's frames and the scene already loading): one scene load.
  ui.Click("Row0/Watch");
  if (engine::UiDriver::Find("Row0/Watch")) ui.Click("Row0/Watch");
  ASSERT_TRUE(PumpUntil([] { return ActiveScene() == "001_Canyon" && Race::Latest(); })) << history.Text();
  EXPECT_TRUE(history.Contains("Replay data loaded"));
  size_t loads = 0;
  for (const engine::LogLine& line : history.Lines())
    loads += line.text.find("Loading scene 001_Canyon") != std::string::npos;
  EXPECT_EQ(loads, 1u) << history.Text();
  DuelSession& session = DuelSession::Instance();
  EXPECT_TRUE(session.watchingReplay);
  EXPECT_TRUE(session.playerLeads);
  ASSERT_TRUE(session.playerLeadReplay);
  EXPECT_FALSE(session.playerTailReplay);
  EXPECT_FLOAT_EQ(session.playerLeadReplay->time, run->time);
  EXPECT_FALSE(session.opponent);
  EXPECT_TRUE(ReplayHistory::WatchingFromHistory());
  PumpFrames(30);
  ASSERT_TRUE(Race::Latest()->car);
  EXPECT_TRUE(Race::Latest()->car->replay) << "the player's car plays the watched run";

  // The HUD's "Done watching" (the one run of the watch): back at the hub, the watch state
  // cleared.
  EXPECT_EQ(engine::UiDriver::TextOf("watchNextReplay"), "Done watching");
  ui.Click("watchNextReplay");
  PumpFrames(2);
  EXPECT_EQ(ActiveScene(), "Initial");
  EXPECT_FALSE(session.watchingReplay);
  EXPECT_FALSE(session.playerLeadReplay);
  EXPECT_FALSE(ReplayHistory::WatchingFromHistory());
}

TEST_F(LocalModeTest, AFullDiskKeepsTheRunInMemoryTheOldBestFileAndTheSettings) {
  const std::shared_ptr<const Replay> first = RaceFromThePicker("001_Canyon");
  ASSERT_TRUE(first);
  // The stored best made slower than any run, so the next one replaces it.
  const std::vector<std::string> stored = RepFiles(scratch.path());
  ASSERT_EQ(stored.size(), 1u);
  const std::string slow = "Tester_001_99_99_1600000000000.rep";
  fs::rename(scratch / stored[0], scratch / slow);
  const std::string bytes = kolvex_test::ReadText(scratch / slow);

  engine::LogCapture log;
  std::shared_ptr<const Replay> second;
  {
    FullDisk full;
    Race::Latest()->Reset();
    second = DriveToTheEnd();
    StoredSettings::SetInt(keys::kSound, 0);
    PumpFrames(2);
  }
  ASSERT_TRUE(second) << "the run ended";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Saving replay")) << log.Text();
  EXPECT_EQ(ReplayRecorder::Latest()->savedReplay, second) << "the run is kept in memory";
  EXPECT_EQ(RepFiles(scratch.path()), (std::vector<std::string>{slow})) << "the old best stays, whole";
  EXPECT_EQ(kolvex_test::ReadText(scratch / slow), bytes);
  EXPECT_EQ(StoredSettings::GetInt(keys::kSound, 1), 0) << "the setting is kept in memory";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "settings.json")) << log.Text();
  // With room again the next change writes the settings.
  StoredSettings::SetInt(keys::kMusic, 0);
  PumpFrames(1);
  const std::string file = SettingsFileText();
  EXPECT_NE(file.find("\"sound\""), std::string::npos) << file;
}

}  // namespace
}  // namespace kolvex
