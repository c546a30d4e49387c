/*
 * Starts a headless application on a scratch data folder, registers the track presentation and
 * race extensions, and loads a track scene into it. Test time then advances in frames of kDt,
 * either for a set time or until a condition holds. The duel session and other static state are
 * cleared before and after a test, because they outlive the application. Two free functions build
 * straight opponent runs and pack them into their downloaded form.
 */
#include "tests/race/support/race_scene_fixture.h"

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/paths.h"
#include "engine/scene.h"
#include "kolvex.pb.h"
#include "race/duel_session.h"
#include "race/race_scene.h"
#include "race/track_loading.h"
#include "race/track_scene.h"
#include "race/tutorial_controller.h"
#include "vehicle/presentation/car_presentation.h"

namespace kolvex::testing_race {

namespace {

// Called from both SetUp and TearDown, so a test starts clean whatever ran before it and leaves
// nothing behind for tests that do not use this fixture.
void CleanDuel() {
  DuelSession& duel = DuelSession::Instance();
  duel.ResetDuel();
  duel.SetUser(nullptr);
  duel.tourState = TourSelectionState::None;
  duel.playerLeads = duel.playerLeadsFirst = true;
  duel.watchingReplay = false;
  duel.watchingOpponent = false;
  duel.playerSkin.reset();
  duel.opponentSkin.reset();
  TutorialController::forceOpponentFade = false;
  TrackLoading::activeTrackSceneNumber.clear();
}

}  // namespace

void RaceSceneFixture::SetUp() {
  engine::Paths::SetDataFolder(data_.path());
  // The cache goes after the folder has changed, so that values cached from another folder are not
  // carried into this one.
  StoredSettings::ResetCache();
  CleanDuel();
  app_ = std::make_unique<engine::Application>();
  extensions_.push_back(RegisterTrackPresentation());
  extensions_.push_back(RegisterRaceScene());
}

void RaceSceneFixture::TearDown() {
  for (int id : extensions_) RemoveTrackSceneExtension(id);
  app_.reset();
  CleanDuel();
  StoredSettings::ResetCache();
  engine::Paths::SetDataFolder({});
}

void RaceSceneFixture::Load(const std::string& scenePath, const std::string& mode) {
  StoredSettings::SetGameMode(mode);
  engine::SceneManager::LoadScene(scenePath);
  Frame();  // the load happens at the end of this frame
  // A failed assertion returns from Load alone; the calling test goes on unless it checks for a
  // fatal failure.
  ASSERT_NE(Race::Latest(), nullptr);
  input().drivingButtons = nullptr;
}

void RaceSceneFixture::LoadFlat(const std::string& mode) {
  // The key the loading screen would have opened the scene under (the scene is not in the list).
  TrackLoading::activeTrackSceneNumber = "000_Flat";
  RegisterTrackScene("tracks/000_Flat.scene",
                     std::filesystem::path(KOLVEX_TEST_FIXTURES) / "tracks" / "000_Flat.json");
  Load("tracks/000_Flat.scene", mode);
}

Race& RaceSceneFixture::race() const { return *Race::Latest(); }
RaceTimer& RaceSceneFixture::timer() const { return *RaceTimer::Latest(); }
DrivingInput& RaceSceneFixture::input() const { return *DrivingInput::Latest(); }

void RaceSceneFixture::Run(float seconds) {
  // Adding 0.5 rounds to the nearest frame. 0.3 s is 15 frames, and a float quotient slightly
  // under 15 would otherwise be cut to 14.
  const int frames = static_cast<int>(seconds / kDt + 0.5f);
  for (int i = 0; i < frames; ++i) Frame();
}

bool RaceSceneFixture::RunUntil(const std::function<bool()>& done, float maxSeconds) {
  const int frames = static_cast<int>(maxSeconds / kDt + 0.5f);
  for (int i = 0; i < frames; ++i) {
    // The condition is tested after a frame, so at least one frame runs even if it already held on
    // entry.
    Frame();
    if (done()) return true;
  }
  return false;
}

void RaceSceneFixture::Tune(const std::function<void(GameplaySettings&)>& change) {
  // The installed settings are const, so a changed copy replaces them. Whoever took the old
  // pointer earlier keeps the old values.
  GameplaySettings s = *race().settings;
  change(s);
  race().settings = std::make_shared<const GameplaySettings>(s);
}

Replay StraightRun(float x, float z0, float z1, float time, bool finished,
                   std::vector<float> checkpointTimes) {
  Replay r;
  r.playerName = "Rival";
  r.trackName = "000";
  r.finished = finished;
  r.time = time;
  r.samplesPerSecond = 10;
  r.sampleInterval = 0.1f;
  // One sample is added past the end: 2 s gives n = 21, so points run from 0 to 2.1 s. The min
  // below holds the extra ones at z1. The time must be above zero, as the position divides by it.
  const int n = static_cast<int>(time * 10.0f) + 1;
  for (int i = 0; i <= n; ++i) {
    ReplayPoint p;
    p.time = static_cast<float>(i) * 0.1f;
    p.position = {x, 0.05f, z0 + (z1 - z0) * std::min(1.0f, p.time / time)};
    p.forward = true;
    r.points.push_back(p);
  }
  // With no times given the field keeps the default of a fresh Replay instead of being set to an
  // empty list.
  if (!checkpointTimes.empty()) r.checkpointTimes = std::move(checkpointTimes);
  return r;
}

std::shared_ptr<const ReplayDto> ToDto(const Replay& run, bool lead) {
  auto dto = std::make_shared<ReplayDto>();
  std::vector<uint8_t> bytes;
  // The body holds the whole run, and the fields set below repeat parts of it, so both are taken
  // from the same run to agree.
  run.Write(bytes);
  dto->set_data(std::string(bytes.begin(), bytes.end()));
  dto->set_laptime(run.time);
  dto->set_racecompleted(run.finished);
  dto->set_lead(lead);
  dto->set_trackid(run.trackName);
  return dto;
}

}  // namespace kolvex::testing_race
