/*
 * Sets up a scripted backend, a duel with two stored opponent runs and a small scene holding the
 * race clock, the recorder, the race controller and the result screens. No car drives: a test
 * loads the scene, starts a race, moves the clock by hand and announces the player's finished run,
 * and the screens react to that. The clock, the screens and the fixture share one settings object.
 * Accessors look their objects up in the loaded scene, so LoadScene has to come first.
 */
#include "tests/race/support/results_fixture.h"

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/text.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/replay_recorder.h"
#include "race/screens/duel_results.h"
#include "race/screens/race_hud.h"
#include "race/screens/race_results.h"
#include "race/screens/results_scene.h"
#include "race/tutorial_controller.h"

namespace kolvex_test {

using namespace kolvex;
using testsupport::Answer;

namespace {
constexpr const char* kScene = "scenes/ResultsTrack.scene";
}

void ResultsScreensFixture::SetUp() {
  BackendClientTest::SetUp();
  PointAt(server.baseUrl());
  platform::Services::SetAnalytics(analytics);
  StoredSettings::SetGameMode(kServerMode);
  TutorialController::isTutorialDuel = false;
  // A copy of the game's settings, so the stoppage time can be fixed for the tests without
  // changing the shared values.
  settings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
  settings->stoppageTime = kStoppage;

  MatchCompletedRewardsDto rewards;
  rewards.set_money(250);
  server.Always("POST", "race/completed", Answer::Ok(Bytes(rewards)));
  UserDto done;
  done.set_username("player");
  done.set_basictutorialdone(true);
  server.Always("PUT", "auth", Answer::Ok(Bytes(done)));

  DuelSession& session = DuelSession::Instance();
  UserDto user;
  user.set_username("player");
  user.set_basictutorialdone(true);
  session.SetUser(std::make_shared<UserDto>(user));
  OpponentDto opponent;
  opponent.set_playername("Sam");
  opponent.set_playertrackrecord(0);
  session.opponent = std::make_shared<OpponentDto>(opponent);
  session.trackRecord = 0;
  session.tourState = TourSelectionState::TourSelected;
  // The opponent needs 31.0 s in the run it leads and 30.5 s in the one it chases; a test picks
  // the player's times against these.
  session.SetOpponentLeadReplayDto(OpponentRun("lead-1", 31.0f, true));
  session.SetOpponentTailReplayDto(OpponentRun("tail-2", 30.5f, true));

  // The scene builder captures this pointer by value and does not depend on the fixture object. It
  // is still the same settings object, so a later change through the fixture's settings reaches
  // the clock and the screens.
  std::shared_ptr<GameplaySettings> tuning = settings;
  engine::SceneRegistry::Register(kScene, [tuning](engine::Scene&) {
    engine::GameObject& controller = engine::GameObject::Create("Race");
    RaceTimer& clock = controller.AddComponent<RaceTimer>();
    clock.settings = tuning;
    ReplayRecorder& recording = controller.AddComponent<ReplayRecorder>();
    // The test saves the runs itself.
    recording.SetEnabled(false);
    controller.AddComponent<Race>();
    engine::GameObject::Create("RaceUI").AddComponent<RaceUI>();
    BuildResultsScreens().settings = tuning;
  });
  // An empty scene under this path gives a test that leaves the results somewhere to go.
  engine::SceneRegistry::Register("scenes/Initial.scene", [](engine::Scene&) {});
  ui = std::make_unique<engine::UiDriver>(*app);
}

void ResultsScreensFixture::TearDown() {
  // The driver was made from the application, so it goes before the base class tears down.
  ui.reset();
  engine::SceneRegistry::Unregister(kScene);
  engine::SceneRegistry::Unregister("scenes/Initial.scene");
  TutorialController::isTutorialDuel = false;
  BackendClientTest::TearDown();
}

void ResultsScreensFixture::LoadScene() {
  engine::SceneManager::LoadScene(kScene);
  // The load is carried out at the end of the first frame; the second frame is the first one the
  // new scene's objects live through.
  app->Frame(kDt);
  app->Frame(kDt);
  ASSERT_NE(RaceTimer::Latest(), nullptr);
}

// The lookup result is dereferenced unchecked, here and in the accessors below, so they are valid
// only while the scene is loaded.
RaceResultsHud& ResultsScreensFixture::overlay() const {
  return *engine::FindObjectOfType<RaceResultsHud>(true);
}
DuelResultsHud& ResultsScreensFixture::duelResults() const {
  return *engine::FindObjectOfType<DuelResultsHud>(true);
}
RaceTimer& ResultsScreensFixture::timer() const { return *RaceTimer::Latest(); }
ReplayRecorder& ResultsScreensFixture::recorder() const { return *ReplayRecorder::Latest(); }
Race& ResultsScreensFixture::race() const { return *Race::Latest(); }
RaceUI& ResultsScreensFixture::raceUI() const { return *engine::FindObjectOfType<RaceUI>(true); }

// Puts the clock straight into a running race, with the countdown at 0 and both sides in progress.
// The finish time of an earlier race is cleared, since PlayerFinishes writes it only when the
// player comes in first.
void ResultsScreensFixture::StartRace(std::shared_ptr<const Replay> opponentRun) {
  RaceTimer& t = timer();
  t.SetReplay(std::move(opponentRun));
  t.countdown = 0;
  t.raceStarted = t.inProgress = t.opponentInProgress = true;
  t.firstFinishTime = 0;
  ClockTo(0);
}

void ResultsScreensFixture::ClockTo(float seconds) {
  RaceTimer& t = timer();
  // The start is moved back so that the clock keeps running from the new value: at level time 12
  // with 5 s asked for, the start becomes 7. The last frame time is set along with it, so the jump
  // does not look like one long frame.
  t.startTime = engine::Time::timeSinceLevelLoad() - seconds;
  t.currentTime = t.lastFrameTime = seconds;
}

void ResultsScreensFixture::PlayerFinishes(float seconds, bool finished) {
  ClockTo(seconds);
  RaceTimer& t = timer();
  t.inProgress = false;
  t.endTime = seconds;
  // While the opponent is still racing the player is the first to finish. Otherwise the time
  // already there stays.
  if (t.opponentInProgress) t.firstFinishTime = seconds;
  auto run = std::make_shared<const Replay>(MakeRun("Tester", seconds, finished));
  DuelSession::Instance().SetCurrentPlayerReplay(run);
  recorder().savedReplay = run;
  // Raised last, because listeners may read the run from the session or the recorder, and both
  // must hold it by then.
  recorder().OnReplaySaved.Raise();
}

void ResultsScreensFixture::Run(float seconds) {
  const int frames = static_cast<int>(seconds / kDt + 0.5f);
  for (int i = 0; i < frames; ++i) app->Frame(kDt);
}

void ResultsScreensFixture::NextRace() {
  DuelSession& session = DuelSession::Instance();
  // The roles are swapped before the reset is announced, so what reacts to the reset already sees
  // those of the next race.
  session.playerLeads = !session.playerLeads;
  race().OnReset.Raise();
}

std::string ResultsScreensFixture::Shown(const std::string& path) {
  const engine::GameObject* o = engine::UiDriver::Find(path);
  return o ? engine::UiDriver::TextOf(*o) : std::string();
}

bool ResultsScreensFixture::Visible(const std::string& path) { return engine::UiDriver::Find(path) != nullptr; }

Replay ResultsScreensFixture::MakeRun(const std::string& player, float time, bool finished) {
  Replay run;
  run.playerName = player;
  run.trackName = "002";
  run.time = time;
  run.finished = finished;
  run.timestamp = 1700000000000;
  run.samplesPerSecond = 20;
  run.sampleInterval = 0.05f;
  // The single checkpoint lies at half the time, 15 s for a 30 s run. The finish line times are
  // set to an empty list, which is not the same as leaving them unset.
  run.checkpointTimes = std::vector<float>{time / 2};
  run.finishLineTimes = std::vector<float>{};
  // Three samples at 0, 0.05 and 0.1 s are enough for a playable body; they do not stretch to the
  // run's time, so nothing here can be judged by positions.
  for (int i = 0; i < 3; ++i) {
    ReplayPoint point;
    point.time = 0.05f * static_cast<float>(i);
    run.points.push_back(point);
  }
  return run;
}

std::shared_ptr<const ReplayDto> ResultsScreensFixture::OpponentRun(const std::string& id, float lapTime,
                                                                   bool finished) {
  // The lap time and the finished flag go into both the body and the fields around it, so a screen
  // gets the same result from either.
  const Replay body = MakeRun("Sam", lapTime, finished);
  auto dto = std::make_shared<ReplayDto>();
  dto->set_externalid(id);
  dto->set_trackid("002");
  dto->set_laptime(lapTime);
  dto->set_racecompleted(finished);
  std::vector<uint8_t> bytes;
  body.Write(bytes);
  dto->set_data(std::string(bytes.begin(), bytes.end()));
  return dto;
}

}  // namespace kolvex_test
