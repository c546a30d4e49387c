// The tutorial's lessons and the rematch offer drawn in a real window (under a virtual display
// when there is none): the first balloon over the frozen countdown, the controls with their
// labels, the finger over the throttle at the frozen GO, the 3-2-1 resume after the overlap
// lesson, the outcome balloon over the duel results, the opponent asking for a rematch and the
// rematch countdown. Each picture must be a drawn screen unlike the others, and every balloon
// must show white balloon over the upper middle of the screen.
//
// The pictures are kept in KOLVEX_SCREENSHOT_DIR when it is set:
//   KOLVEX_SCREENSHOT_DIR=/tmp/shots build/main/kolvex_tests --gtest_filter='TutorialScreens*'

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/png_image.h"
#include "app/desktop/window_test.h"
#include "app/game_scenes.h"
#include "backend/api_client.h"
#include "bench/seed_runs.h"
#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "kolvex.pb.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/screens/race_results.h"
#include "race/screens/rematch_controller.h"
#include "race/track_loading.h"
#include "race/tutorial_controller.h"
#include "support/fault_server.h"
#include "support/scratch_folder.h"
#include "vehicle/car_movement.h"

namespace kolvex {
namespace {

namespace fs = std::filesystem;
using testsupport::Answer;

constexpr float kDt = 0.05f;

class TutorialScreensTest : public kolvex_test::WindowTest {
 protected:
  TutorialScreensTest() {
    width = 1280;
    height = 720;
  }
  ~TutorialScreensTest() override {
    if (app) {
      engine::Time::SetTimeScale(1);
      ApiClient::Configure({});
      app::UnregisterGameScenes();
    }
    TutorialController::isTutorialDuel = false;
    platform::Services::Reset();
  }

  fs::path Folder() const {
    const char* kept = std::getenv("KOLVEX_SCREENSHOT_DIR");
    return kept && *kept ? fs::path(kept) : scratch.path();
  }

  void Prepare() {
    app::RegisterGameScenes();
    ApiClient::Settings settings = ApiClient::settings();
    settings.backendBaseUrl = server.baseUrl();
    ApiClient::Configure(settings);
    StoredSettings::SetGameMode(kServerMode);
    StoredSettings::SetString(keys::kPlayerName, "Tester");
    UserDto saved;
    saved.set_displayname("Tester");
    server.Always("PUT", "auth", Answer::Ok(saved.SerializeAsString()));
    server.Always("POST", "race/started", Answer::Ok());
    OpponentDto again;
    again.set_playername("Mika");
    again.set_leadreplay("lead-7");
    again.set_tailreplay("tail-8");
    server.Always("GET", "v2/race/*", Answer::Ok(again.SerializeAsString()));
  }

  // Race 1 of a duel on the tutorial track, for a player who has or has not done the tutorial.
  void LoadDuel(bool tutorialDone) {
    DuelSession& session = DuelSession::Instance();
    UserDto user;
    user.set_displayname("Tester");
    user.set_money(1000);
    user.set_basictutorialdone(tutorialDone);
    session.SetUser(std::make_shared<UserDto>(user));
    session.playerLeads = false;
    session.ResetDuel();
    OpponentDto opponent;
    opponent.set_playername("Mika");
    opponent.set_userid(5);
    session.opponent = std::make_shared<const OpponentDto>(opponent);
    session.SetOpponentLeadReplayDto(kolvex_bench::SeedRun(kolvex_bench::SeedFile("lead", "Mika", "051"), "lead-1"));
    session.SetOpponentTailReplayDto(kolvex_bench::SeedRun(kolvex_bench::SeedFile("tail", "Ronja", "051"), "tail-2"));
    TrackLoading::activeTrackSceneNumber = "051";
    engine::SceneManager::LoadScene("tracks/051_TrainingGround.scene");
    app->Frame(kDt);
    app->Frame(kDt);
  }

  bool Until(const std::function<bool()>& done, int frames = 400) {
    for (int i = 0; i < frames && !done(); ++i) app->Frame(kDt);
    return done();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app->Frame(kDt);
  }

  // Draws the frame and keeps its picture under `name`.
  void Shoot(const std::string& name, bool balloon) {
    const app::RgbImage& image = Draw(kDt);
    std::string error;
    ASSERT_TRUE(app::WritePng(Folder() / (name + ".png"), image, &error)) << error;
    EXPECT_GT(image.DistinctColors(), 16u) << name;
    if (balloon) {
      EXPECT_GT(WhiteInTheUpperMiddle(image), 2000) << name << ": no balloon";
    }
    shots.emplace_back(name, image);
  }
  // Near-white pixels in the band where the balloons stand.
  static int WhiteInTheUpperMiddle(const app::RgbImage& image) {
    int white = 0;
    for (int y = image.height / 8; y < image.height / 2; ++y) {
      for (int x = image.width / 4; x < image.width * 3 / 4; ++x) {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 3;
        white += image.pixels[i] > 225 && image.pixels[i + 1] > 225 && image.pixels[i + 2] > 225;
      }
    }
    return white;
  }

  static TutorialController& tutorial() { return *TutorialController::Latest(); }
  static bool BalloonOpen() {
    const TutorialController* t = TutorialController::Latest();
    return t && t->overlayPanel && t->overlayPanel->activeInHierarchy();
  }

  // The duel results of a duel just played, opened as the race results open them.
  void OpenDuelResults(float totalDiff) {
    DuelSession& session = DuelSession::Instance();
    session.playerTailReplay = std::make_shared<Replay>();
    session.playerLeadReplay = std::make_shared<Replay>();
    DuelResult result;
    result.playerTime1 = 24.3f;
    result.playerTime2 = 25.1f;
    result.opponentTime1 = 23.9f;
    result.opponentTime2 = 25.1f - totalDiff + 0.4f;
    result.outcome = totalDiff < 0 ? DuelOutcome::PlayerWon : DuelOutcome::OpponentWon;
    session.duelResult = result;
    session.tourState = TourSelectionState::Completed;
    engine::FindObjectOfType<RaceResultsHud>(true)->ShowDuelResults();
  }

  testsupport::FaultServer server;
  kolvex_test::ScratchFolder scratch;
  std::vector<std::pair<std::string, app::RgbImage>> shots;
};

TEST_F(TutorialScreensTest, TheLessonsAndTheRematchOfferAreDrawn) {
  if (!InWindow()) return;
  Prepare();
  LoadDuel(/*tutorialDone=*/false);
  ASSERT_NE(TutorialController::Latest(), nullptr);

  // The welcome over the frozen countdown, then the controls with their labels.
  ASSERT_TRUE(Until(BalloonOpen));
  ASSERT_NO_FATAL_FAILURE(Shoot("tutorial_balloon", true));
  tutorial().OnGotItClicked();
  ASSERT_TRUE(Until(BalloonOpen));
  ASSERT_NO_FATAL_FAILURE(Shoot("tutorial_controls", true));
  tutorial().OnGotItClicked();  // the perfect start opens at once
  tutorial().OnGotItClicked();

  // The frozen GO: the finger over the throttle after 0.4 s of real time.
  ASSERT_TRUE(Until([] { return RaceTimer::Latest()->raceStarted && engine::Time::timeScale() == 0; }));
  ASSERT_TRUE(Until(BalloonOpen, 20));
  ASSERT_NO_FATAL_FAILURE(Shoot("tutorial_finger", true));
  tutorial().OnGotItClicked();  // as the throttle does

  // In the race: the overlap lesson, closed: the 3-2-1 resume.
  Frames(40);
  Race::Latest()->opponentCar->OnOpponentOverlap.Raise();
  ASSERT_TRUE(BalloonOpen());
  tutorial().OnGotItClicked();
  Frames(2);
  ASSERT_NO_FATAL_FAILURE(Shoot("tutorial_countdown", true));
  ASSERT_TRUE(Until([] { return engine::Time::timeScale() != 0; }, 200));

  // The outcome balloon over the duel results.
  OpenDuelResults(0.4f);
  ASSERT_TRUE(Until([] { return BalloonOpen() && tutorial().phase == TutorialStep::Outcome; }, 200));
  Frames(10);
  ASSERT_NO_FATAL_FAILURE(Shoot("tutorial_outcome", true));

  // A duel after the tutorial: the opponent asks for a rematch, then the countdown.
  LoadDuel(/*tutorialDone=*/true);
  OpenDuelResults(-0.3f);
  Frames(1);
  RematchController& rematch = *engine::FindObjectOfType<RematchController>(true);
  rematch.opponentRequestRematchProbability = 1;
  rematch.minOpponentRematchTime = rematch.maxOpponentRematchTime = 1;
  ASSERT_TRUE(Until([&] { return rematch.hasStarted(); }, 200));
  ASSERT_TRUE(Until([&] { return rematch.opponentRequested; }, 200)) << "the opponent was not found again";
  Frames(3);
  ASSERT_NO_FATAL_FAILURE(Shoot("rematch_offer", false));
  rematch.OnRematchClicked();
  Frames(12);
  ASSERT_NO_FATAL_FAILURE(Shoot("rematch_countdown", false));

  for (size_t a = 0; a < shots.size(); ++a) {
    for (size_t b = a + 1; b < shots.size(); ++b) {
      const std::vector<uint8_t>& p = shots[a].second.pixels;
      const std::vector<uint8_t>& q = shots[b].second.pixels;
      size_t differing = 0;
      for (size_t i = 0; i + 2 < p.size() && i + 2 < q.size(); i += 3) {
        differing += p[i] != q[i] || p[i + 1] != q[i + 1] || p[i + 2] != q[i + 2];
      }
      EXPECT_GT(differing, p.size() / 3 / 200) << shots[a].first << " and " << shots[b].first << " look alike";
    }
  }
}

}  // namespace
}  // namespace kolvex
