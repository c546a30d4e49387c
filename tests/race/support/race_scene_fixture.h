#pragma once
// A whole track scene as the game loads it (track objects, presentation, race), headless, with a
// fresh data folder for the stored runs, the game mode of the test and a clean duel session.
// The test driver writes the driving input snapshot itself, as the buttons would (the scene's
// buttons are unhooked from the input).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/replay.h"
#include "tests/support/scratch_folder.h"
#include "vehicle/driving_input.h"

namespace kolvex::testing_race {

class RaceSceneFixture : public ::testing::Test {
 protected:
  static constexpr float kDt = 0.02f;

  void SetUp() override;
  void TearDown() override;

  // Loads a scene path (registered beforehand) with the mode; the race's first frame is not run,
  // so a test may still change the scene before it.
  void Load(const std::string& scenePath, const std::string& mode);
  // tests/fixtures/tracks/000_Flat.json as "tracks/000_Flat.scene".
  void LoadFlat(const std::string& mode);

  Race& race() const;
  RaceTimer& timer() const;
  DrivingInput& input() const;

  void Frame() { app_->Frame(kDt); }
  void Run(float seconds);
  bool RunUntil(const std::function<bool()>& done, float maxSeconds);
  // A copy of the race's tuning with changes, installed on the race.
  void Tune(const std::function<void(GameplaySettings&)>& change);

  std::unique_ptr<engine::Application> app_;
  kolvex_test::ScratchFolder data_;
  std::vector<int> extensions_;
};

// A run straight along +z at x from z0 to z1 in `time` seconds, 10 samples a second, with the
// given checkpoint times.
Replay StraightRun(float x, float z0, float z1, float time, bool finished,
                   std::vector<float> checkpointTimes = {});
// The downloaded form of a run (body bytes in data).
std::shared_ptr<const ReplayDto> ToDto(const Replay& run, bool lead);

}  // namespace kolvex::testing_race
