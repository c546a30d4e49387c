// The loading screen: one tip per load (every tip once in order, then random ones), the track of
// the opponent's Head run (or of the picker), the shaders made ready only where memory allows,
// the tutorial track loaded built in and every other track from the catalogue, each let in no
// earlier than the tip's minimum time; a track that can't be loaded leaves the screen up.

#include "race/screens/track_loading_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>

#include "core/stored_settings.h"
#include "engine/application.h"
#include "engine/asset_loader.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render/resources.h"
#include "engine/render/shader_variant_collection.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "engine/time.h"
#include "engine/ui/ui_driver.h"
#include "platform/device.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "race/screens/loading_tips.h"
#include "race/track_loading.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

// A device whose answers are fixed except for its memory. Tests choose the megabytes to land on
// one side or the other of settings.lowLevelRam, which decides whether shaders are warmed.
class MemoryDevice final : public platform::Device {
 public:
  explicit MemoryDevice(int megabytes) : megabytes_(megabytes) {}
  std::string uniqueIdentifier() const override { return "0123456789abcdef0123456789abcdef"; }
  std::string appVersion() const override { return "1.2.3"; }
  std::string platformName() const override { return "Test"; }
  int systemMemorySize() const override { return megabytes_; }
  bool internetReachable() const override { return true; }

 private:
  int megabytes_;
};

TEST(LoadingTipsTest, TheTwentyOneTipsKeepTheirTypographicApostrophesAndQuotes) {
  ASSERT_EQ(LoadingTips::tips.size(), 21u);
  // The three UTF-8 bytes are spelled out so that the search works on bytes, whatever encoding the
  // source file is read in.
  const std::string_view apostrophe = "\xE2\x80\x99";  // U+2019
  auto count = [](std::string_view text, std::string_view part) {
    size_t n = 0;
    // Each search restarts one byte after the last match, so the loop ends once find runs out of
    // text and returns npos.
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  for (size_t i = 0; i < LoadingTips::tips.size(); ++i) {
    const std::string_view tip = LoadingTips::tips[i];
    SCOPED_TRACE(i);
    // By position in the list: tip 14 has two apostrophes, tips 6 and 8 have one each, and the
    // others have none. Reordering the tips means changing these indices and those in the quote
    // check below.
    const size_t expected = i == 14 ? 2 : (i == 6 || i == 8) ? 1 : 0;
    EXPECT_EQ(count(tip, apostrophe), expected);
    EXPECT_EQ(tip.find('\''), std::string_view::npos) << "no straight apostrophe";
    const bool quoted = i == 18 || i == 20;
    // The whole tip is in quotes or has none: the first and last characters are compared here, and
    // the count below rules out further quotes inside.
    EXPECT_EQ(tip.front() == '"' && tip.back() == '"', quoted) << tip;
    EXPECT_EQ(count(tip, "\""), quoted ? 2u : 0u);
    // Nothing but ASCII besides the apostrophes.
    for (size_t at = 0; at < tip.size(); ++at) {
      // An apostrophe is stepped over as a unit: 2 is added here and the loop adds 1 more, which
      // makes its 3 bytes. Any other byte from 0x80 up fails the check below.
      if (tip.compare(at, apostrophe.size(), apostrophe) == 0) {
        at += apostrophe.size() - 1;
        continue;
      }
      EXPECT_LT(static_cast<unsigned char>(tip[at]), 0x80) << "byte " << at;
    }
  }
  EXPECT_EQ(LoadingTips::tips[0], "When you are Head, your opponent gets slowed if they overlap you.");
  EXPECT_EQ(LoadingTips::tips[14],
            "When you are Head it\u2019s about the track. When you are Tail it\u2019s about the opponent.");
  EXPECT_EQ(LoadingTips::tips[18], "\"Speed is nothing without control.\"");
  EXPECT_EQ(LoadingTips::tips[20], "\"Skill comes to those who appreciate it.\"");
}

TEST(LoadingTipsTest, EachTipOnceInOrderThenRandomOnes) {
  // The settings live in a scratch folder because this test writes and deletes the stored tip
  // index.
  kolvex_test::ScratchFolder data;
  engine::Application app(engine::ApplicationOptions::InFolder(data.path()));
  StoredSettings::ResetCache();
  struct Case {
    const char* what;
    std::optional<int> stored;
    std::optional<int> tip;  // none: a random one
    int storedAfter;
  };
  // Each row gives the stored index, the tip expected and the index stored afterwards. A negative
  // index counts as 0, so -5 shows tip 0 and stores 1. From 21 on, the tip is random and the index
  // stays as it was, so 1000 remains 1000.
  const Case cases[] = {
      {"a fresh install", std::nullopt, 0, 1},
      {"below 0", -5, 0, 1},
      {"the middle", 7, 7, 8},
      {"the last", 20, 20, 21},
      {"past the last", 21, std::nullopt, 21},
      {"far past", 1000, std::nullopt, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stored) {
      StoredSettings::SetTipIndex(*c.stored);
    } else {
      // The key is deleted directly in the settings, past StoredSettings, so its cache has to be
      // dropped as well or the next read could still give an older value.
      app.settings().DeleteKey(std::string(keys::kTips));
      StoredSettings::ResetCache();
    }
    const std::string tip = LoadingTips::NextTip();
    if (c.tip) {
      EXPECT_EQ(tip, LoadingTips::tips[static_cast<size_t>(*c.tip)]);
    } else {
      // A random tip can't be predicted, so it is enough that the text is one from the list.
      EXPECT_NE(std::find(LoadingTips::tips.begin(), LoadingTips::tips.end(), tip), LoadingTips::tips.end());
    }
    EXPECT_EQ(StoredSettings::GetTipIndex(), c.storedAfter);
  }

  // Whole runs: 0 to 20 in order, then random tips that reach across the list.
  StoredSettings::SetTipIndex(0);
  // The 21 calls move the index from 0 to 21, which leaves the store in the random range for the
  // draws that follow.
  for (size_t i = 0; i < LoadingTips::tips.size(); ++i) EXPECT_EQ(LoadingTips::NextTip(), LoadingTips::tips[i]);
  std::set<std::string> seen;
  // With even draws, the chance that 400 of them miss one of the 21 tips is below one in a
  // million, so the full set can be expected without fixing the random seed.
  for (int i = 0; i < 400; ++i) seen.insert(LoadingTips::NextTip());
  EXPECT_EQ(seen.size(), LoadingTips::tips.size());
  StoredSettings::ResetCache();
}

TEST(TrackShadersTest, EveryTracksShaderCollectionLoads) {
  engine::Application app;
  int collections = 0;
  for (const Tracks::Track& track : Tracks::Get().tracks) {
    // A track may name no collection, and then there is nothing to load for it.
    if (track.shaderVariantCollection.empty()) continue;
    EXPECT_TRUE(engine::ShaderVariantCollection::Load(track.shaderVariantCollection)) << track.scene.scenePath;
    ++collections;
  }
  // Without this, a list in which no track names a collection would pass with nothing checked.
  EXPECT_GT(collections, 0);
}

// The screen over a small track list of test scenes: 002 and 052 (plain scenes that record when
// they come in) and 009 (a path no scene is registered under).
class TrackLoadingScreenTest : public ::testing::Test {
 protected:
  // Settings, services and the duel session are shared by the whole process, so each is put into a
  // known state here before a test changes it. The 4096 MB device is above the 2048 MB mark, so
  // shaders are warmed unless a test sets a smaller device.
  void SetUp() override {
    StoredSettings::ResetCache();
    platform::Services::Reset();
    platform::Services::SetDevice(std::make_shared<MemoryDevice>(4096));
    RegisterTrackLoadingScene();
    for (const char* path : {"tests/002_Loaded.scene", "tests/052_Tutorial.scene"}) {
      // The builder captures the fixture to note the engine time at which the scene comes in. The
      // object it creates is what TrackSceneIn looks for.
      engine::SceneRegistry::Register(path, [this](engine::Scene&) {
        engine::GameObject::Create("TrackSceneObject");
        activatedAt = engine::Time::time();
      });
    }
    // The list is indexed by track number, so 53 entries are needed to reach 52. The entries not
    // filled in below keep an empty scene path, which the test of track 044 uses.
    tracks.tracks.resize(53);
    tracks.tracks[2].scene.scenePath = "tests/002_Loaded.scene";
    tracks.tracks[2].name = "Loaded";
    tracks.tracks[2].shaderVariantCollection = "TrackShaders";
    tracks.tracks[9].scene.scenePath = "tests/009_Missing.scene";
    tracks.tracks[52].scene.scenePath = "tests/052_Tutorial.scene";
    settings.tipsPresentationMinTime = 3;
    settings.lowLevelRam = 2048;
    // This is a prefix and not a whole key: "052" starts with "05" and counts as the tutorial,
    // while "002" does not.
    settings.tutorialTrackNumber = "05";
    DuelSession& session = DuelSession::Instance();
    session.ResetDuel();
    session.watchingReplay = false;
    StoredSettings::SetGameMode(kServerMode);
  }

  // The registered builders hold a pointer to this fixture, so they must be unregistered before it
  // is destroyed; a later load of those paths would otherwise write through a dangling pointer.
  void TearDown() override {
    for (const char* path : {"tests/002_Loaded.scene", "tests/052_Tutorial.scene"}) engine::SceneRegistry::Unregister(path);
    engine::SceneRegistry::Unregister("scenes/TrackLoading.scene");
    DuelSession::Instance().watchingReplay = false;
    platform::Services::Reset();
    StoredSettings::ResetCache();
  }

  // In Server mode the screen takes its track from the opponent's Head run, so a replay carrying
  // nothing but the track id is enough to choose one.
  void ServeTrack(const std::string& key) {
    auto lead = std::make_shared<ReplayDto>();
    lead->set_trackid(key);
    DuelSession::Instance().SetOpponentLeadReplayDto(lead);
  }

  // Opens the screen with the test's tracks and settings; the next frame starts it.
  TrackLoadingScreen& Open() {
    engine::SceneManager::LoadScene("TrackLoading");
    // This frame brings the loading scene in. The screen itself starts in the following frame,
    // which leaves room to replace its track list and settings first.
    app.Frame(kFrame);
    TrackLoadingScreen* screen = engine::FindObjectOfType<TrackLoadingScreen>();
    EXPECT_NE(screen, nullptr);
    // The screen gets a copy, so a change to the fixture's list after Open does not reach it.
    screen->tracks = std::make_shared<Tracks>(tracks);
    screen->gameplaySettings = std::make_shared<GameplaySettings>(settings);
    // The screen starts one frame from now, so the minimum time of the tip is counted from there.
    startedAt = engine::Time::time() + kFrame;
    return *screen;
  }

  // The case loops rely on Open having replaced the previous track scene: an object left over from
  // it would end the next wait at once.
  bool TrackSceneIn() const { return engine::GameObject::Find("TrackSceneObject") != nullptr; }

  static constexpr float kFrame = 0.1f;
  kolvex_test::ScratchFolder data;
  // Members are constructed in the order they are declared, so data must stay above app, which
  // takes its path. They are destroyed in reverse, so the application goes before its folder.
  engine::Application app{engine::ApplicationOptions::InFolder(data.path())};
  Tracks tracks;
  GameplaySettings settings;
  float startedAt = 0;
  std::optional<float> activatedAt;
};

TEST_F(TrackLoadingScreenTest, ShowsTheTipAndLoadsTheOpponentsTrackFromTheCatalogue) {
  ServeTrack("002");
  StoredSettings::SetTipIndex(3);
  // A texture nothing holds any more is gone before the track loads.
  engine::Resources::LoadTexture("TrackImages/001");
  ASSERT_TRUE(engine::Resources::IsLoaded("TrackImages/001"));
  engine::LogCapture log;
  Open();
  // The screen starts in this frame: it takes tip 3, stores 4 as the next index and unloads the
  // unused texture.
  app.Frame(kFrame);
  EXPECT_EQ(engine::UiDriver::TextOf("textTips"), "TIP: " + std::string(LoadingTips::tips[3]));
  EXPECT_EQ(StoredSettings::GetTipIndex(), 4);
  EXPECT_FALSE(engine::Resources::IsLoaded("TrackImages/001"));

  // Sixty frames of 0.1 s give 6 s, twice the tip's minimum time, so a load that hangs fails the
  // test instead of looping forever.
  for (int i = 0; i < 60 && !TrackSceneIn(); ++i) app.Frame(kFrame);
  ASSERT_TRUE(TrackSceneIn()) << log.Text();
  EXPECT_EQ(TrackLoading::activeTrackSceneNumber, "002");
  EXPECT_TRUE(log.Contains("Active track scene index 002"));
  // This message marks the catalogue route. The next test uses its absence to recognise a built-in
  // load.
  EXPECT_TRUE(log.Contains("Scene location loaded tests/002_Loaded.scene")) << "from the catalogue";
  EXPECT_EQ(engine::SceneManager::GetActiveScene().path(), "tests/002_Loaded.scene");
}

TEST_F(TrackLoadingScreenTest, TheTutorialPrefixLoadsBuiltInEverythingElseFromTheCatalogue) {
  struct Case {
    const char* what;
    const char* mode;
    const char* key;  // the served track (Server) or the picked scene name (Local)
    bool builtIn;
  };
  const Case cases[] = {
      {"the tutorial track", "Server", "052", true},
      {"another track", "Server", "002", false},
      // A plain prefix test: "05" also takes track 052 picked as "052_Tutorial".
      {"picked in Local mode", "Local", "052_Tutorial", true},
      {"picked in Local mode, not the tutorial", "Local", "002_Loaded", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoredSettings::SetGameMode(c.mode);
    if (std::string_view(c.mode) == "Server") {
      ServeTrack(c.key);
    } else {
      // The replay served by an earlier case is still in the session here, so the key check below
      // also shows that Local mode takes the picked track over the opponent's.
      TrackLoading::track = c.key;
    }
    engine::LogCapture log;
    TrackLoadingScreen& screen = Open();
    for (int i = 0; i < 60 && !TrackSceneIn(); ++i) {
      app.Frame(kFrame);
    }
    ASSERT_TRUE(TrackSceneIn()) << log.Text();
    (void)screen;
    // The key is kept as it was given: three digits from a served run, or the full scene name when
    // picked, such as "052_Tutorial".
    EXPECT_EQ(TrackLoading::activeTrackSceneNumber, c.key);
    EXPECT_EQ(log.Contains("Scene location loaded"), !c.builtIn) << log.Text();
  }
}

TEST_F(TrackLoadingScreenTest, TheSceneComesInNoEarlierThanTheTipsMinimumTime) {
  // Catalogue loads made slow by a download of so many frames (0.1 s each).
  struct Case {
    const char* what;
    int downloadFrames;
  };
  for (const Case& c : {Case{"loaded in 0.5 s", 5}, Case{"loaded in 4 s", 40}}) {
    SCOPED_TRACE(c.what);
    auto source = std::make_shared<engine::ScriptedContentSource>();
    // The size is the frame count times 1000 and 1000 arrives per frame, so 5 frames take 0.5 s
    // and 40 frames take 4 s.
    source->SetRemote("tests/002_Loaded.scene", c.downloadFrames * 1000, 1000);
    engine::AssetLoader::SetContentSource(source);
    ServeTrack("002");
    // The value from the previous case must go, since the wait below ends as soon as it is set.
    activatedAt.reset();
    Open();
    for (int i = 0; i < 100 && !activatedAt; ++i) app.Frame(kFrame);
    ASSERT_TRUE(activatedAt);
    const float shown = *activatedAt - startedAt;
    const float download = static_cast<float>(c.downloadFrames) * kFrame;
    // A download of 0.5 s is shorter than the 3 s minimum, so the scene comes in at about 3 s,
    // give or take one frame. A download of 4 s is longer, so the time must lie between 4.0 and
    // 4.4 s.
    if (download < settings.tipsPresentationMinTime) {
      EXPECT_NEAR(shown, settings.tipsPresentationMinTime, kFrame + 1e-3f) << "held for the tip";
    } else {
      // Let in as soon as it is there: the download, the lookup and the load take a few frames.
      EXPECT_GE(shown, download);
      EXPECT_LE(shown, download + 4 * kFrame) << "not held any longer";
    }
    // The content source is shared by all loads, so the bundled one is put back; otherwise the
    // slow one would still serve later tests.
    engine::AssetLoader::SetContentSource(std::make_shared<engine::BundledContentSource>());
  }

  // The built-in tutorial track is held the same way.
  ServeTrack("052");
  activatedAt.reset();
  Open();
  for (int i = 0; i < 100 && !activatedAt; ++i) app.Frame(kFrame);
  ASSERT_TRUE(activatedAt);
  EXPECT_NEAR(*activatedAt - startedAt, settings.tipsPresentationMinTime, kFrame + 1e-3f);
}

TEST_F(TrackLoadingScreenTest, ShadersAreMadeReadyOnlyAboveTheLowMemoryMark) {
  struct Case {
    int megabytes;
    const char* key;
    bool warmed;
  };
  // The comparison is strict: exactly 2048 MB counts as low memory. Track 052 stays cold even with
  // 4096 MB, as the fixture gives it no shader collection.
  const Case cases[] = {{4096, "002", true}, {2048, "002", false}, {512, "002", false}, {4096, "052", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.megabytes) + " MB, track " + c.key);
    platform::Services::SetDevice(std::make_shared<MemoryDevice>(c.megabytes));
    ServeTrack(c.key);
    TrackLoadingScreen& screen = Open();
    // Two frames take the screen past its start and the warm-up. At 0.2 s it is still held by the
    // 3 s minimum, so the reference to it is valid; after the wait for the track scene it must not
    // be used.
    app.Frame(kFrame);
    app.Frame(kFrame);
    if (c.warmed) {
      ASSERT_TRUE(screen.warmedShaders);
      EXPECT_EQ(screen.warmedShaders->name(), "TrackShaders");
      EXPECT_EQ(screen.warmedShaders->warmUpCount(), 1);
      EXPECT_GT(screen.warmedShaders->shaderCount(), 0);
    } else {
      EXPECT_FALSE(screen.warmedShaders);
    }
    for (int i = 0; i < 60 && !TrackSceneIn(); ++i) app.Frame(kFrame);
    EXPECT_TRUE(TrackSceneIn()) << "loaded either way";
  }
}

TEST_F(TrackLoadingScreenTest, WatchingAReplayLeftAtRaceTwoStartsFromTheFirstRacesRole) {
  DuelSession& session = DuelSession::Instance();
  session.playerLeads = true;
  // The reset has to come while playerLeads is true, because it fixes the role of the first race.
  // Setting the flag to false afterwards imitates a duel left in its second race.
  session.ResetDuel();  // race 1 as Head
  session.playerLeads = false;  // left at race 2
  session.watchingReplay = true;
  ServeTrack("002");
  Open();
  app.Frame(kFrame);
  app.Frame(kFrame);
  // The screen has put back the first race's role, so the replay starts with the player as Head.
  EXPECT_TRUE(session.playerLeads);
}

TEST_F(TrackLoadingScreenTest, ATrackThatCannotBeLoadedLeavesTheScreenUp) {
  struct Case {
    const char* key;
    const char* logged;
  };
  // The two keys fail at different points: entry 044 exists but has no scene path, while 009 has a
  // path that no scene is registered under.
  for (const Case& c : {Case{"044", "Failed to load resource location 044"},
                        Case{"009", "Failed to load resource location "}}) {
    SCOPED_TRACE(c.key);
    ServeTrack(c.key);
    engine::LogCapture log;
    Open();
    // Forty frames make 4 s, past the 3 s minimum, so the screen is still up because of the failed
    // load and not because the tip is holding it.
    for (int i = 0; i < 40; ++i) app.Frame(kFrame);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.logged)) << log.Text();
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "TrackLoading");
    EXPECT_FALSE(TrackSceneIn());
  }
}

}  // namespace
}  // namespace kolvex
