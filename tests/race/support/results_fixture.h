#pragma once
// The screens after the races, in a track scene of their own: a race clock, a recorder and a
// race controller without cars (the test plays the races by setting the clock and announcing
// the saved runs), the HUD's surrender event, and the result screens as the game builds them.
// The backend is a scripted server that answers the match report and the player update.

#include <memory>
#include <string>

#include "backend/backend_test_support.h"
#include "core/gameplay_settings.h"
#include "engine/ui/ui_driver.h"
#include "kolvex.pb.h"
#include "platform/analytics.h"
#include "race/replay.h"
#include "support/fault_server.h"

namespace kolvex {
class DuelResultsHud;
class Race;
class RaceResultsHud;
class RaceTimer;
class RaceUI;
class ReplayRecorder;
}  // namespace kolvex

namespace kolvex_test {

class ResultsScreensFixture : public BackendClientTest {
 protected:
  static constexpr float kDt = 0.02f;
  static constexpr float kStoppage = 10;

  void SetUp() override;
  void TearDown() override;

  // Loads the track scene with the result screens (one frame: the overlay's first frame ran).
  void LoadScene();

  kolvex::RaceResultsHud& overlay() const;
  kolvex::DuelResultsHud& duelResults() const;
  kolvex::RaceTimer& timer() const;
  kolvex::ReplayRecorder& recorder() const;
  kolvex::Race& race() const;
  kolvex::RaceUI& raceUI() const;

  // A race starts: the clock at 0, both sides racing, the opponent on `run` (none: no run).
  void StartRace(std::shared_ptr<const kolvex::Replay> opponentRun);
  // The race clock jumps to `seconds` (it runs on from there with the frames).
  void ClockTo(float seconds);
  // The player crosses the finish at `seconds` (or, unfinished, stops there) and the run is saved.
  void PlayerFinishes(float seconds, bool finished = true);
  // Steps frames of kDt for this much game time.
  void Run(float seconds);
  // Ends race 1 and resets the scene for race 2 (the roles swap as the race controller does).
  void NextRace();

  // The plain text shown by a widget ("" when it is hidden).
  static std::string Shown(const std::string& path);
  static bool Visible(const std::string& path);

  // A finished or unfinished run of `time` seconds with a playable body.
  static kolvex::Replay MakeRun(const std::string& player, float time, bool finished);
  // A downloaded opponent run.
  static std::shared_ptr<const kolvex::ReplayDto> OpponentRun(const std::string& id, float lapTime, bool finished);

  testsupport::FaultServer server;
  std::shared_ptr<platform::RecordingAnalytics> analytics = std::make_shared<platform::RecordingAnalytics>();
  std::shared_ptr<kolvex::GameplaySettings> settings;
  std::unique_ptr<engine::UiDriver> ui;
};

}  // namespace kolvex_test
