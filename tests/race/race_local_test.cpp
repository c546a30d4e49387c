// Whole "Local" races on every authored track, headless: the first with no stored run (the
// countdown, the start, every checkpoint and the finish in order, the run stored under the
// replay file-name format), the second against that stored run, which the opponent car plays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "core/tracks.h"
#include "engine/paths.h"
#include "race/race_timer.h"
#include "race/replay_recorder.h"
#include "race/track_loading.h"
#include "race/track_scene.h"
#include "tests/race/support/race_scene_fixture.h"
#include "tests/vehicle/support/steering_helper.h"
#include "vehicle/car_movement.h"

namespace kolvex::testing_race {
namespace {

struct RaceLog {
  std::vector<int> countdown;
  std::vector<std::string> events;
};

class LocalRaceTest : public RaceSceneFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  // Drives the race set up by the last reset to its end; false when it does not end in time.
  bool DriveRace(const TrackData& track, RaceLog& log) {
    engine::SubscriptionSet subs;
    subs += timer().OnCountdownStep.Subscribe([&](int n) { log.countdown.push_back(n); });
    subs += timer().OnRaceStart.Subscribe([&] { log.events.push_back("start"); });
    subs += timer().OnCheckpointComplete.Subscribe([&](int i) { log.events.push_back(std::to_string(i)); });
    subs += timer().OnRaceEnd.Subscribe([&] { log.events.push_back("finish"); });
    testing_vehicle::SteeringHelper driver(testing_vehicle::SteeringHelper::RoadCentreLine(track), 25.0f);
    return RunUntil([&] {
      if (race().car) input().lastInput = driver.Steer(*race().car, timer());
      return timer().RaceEnded();
    }, 200.0f);
  }
};

TEST_P(LocalRaceTest, ARaceIsStoredAndRacedAgainst) {
  const Tracks& list = Tracks::Get();
  const Tracks::Track* listed = nullptr;
  std::string key;
  for (int i = 0; i < list.Length(); ++i) {
    if (list.Item(i).hasScene() && list.Item(i).SceneName() == GetParam()) {
      listed = &list.Item(i);
      key = Tracks::FormatKey(i);
    }
  }
  ASSERT_NE(listed, nullptr);
  std::string error;
  const std::optional<TrackData> track =
      LoadTrackFile(engine::Paths::ResourceFolder() / "tracks" / (GetParam() + ".json"), &error);
  ASSERT_TRUE(track) << error;
  RegisterTrackScenes();
  Load(listed->scene.scenePath, "Local");
  Frame();  // the race's first frame: its set-up
  ASSERT_TRUE(race().car);
  EXPECT_FALSE(race().opponentCar) << "nothing stored yet";

  RaceLog first;
  ASSERT_TRUE(DriveRace(*track, first)) << first.events.size() << " events";
  EXPECT_EQ(first.countdown, (std::vector<int>{5, 4, 3, 2, 1, 0}));
  std::vector<std::string> expected{"start"};
  for (size_t i = 0; i < track->checkpoints.size(); ++i) expected.push_back(std::to_string(i));
  expected.push_back("finish");
  EXPECT_EQ(first.events, expected);

  // The run is stored under its name, and reads back as recorded.
  const std::vector<std::string> stored = ReplayRecorder::FindAllRuns(key);
  ASSERT_EQ(stored.size(), 1u);
  const std::shared_ptr<const Replay> saved = ReplayRecorder::Latest()->savedReplay;
  ASSERT_TRUE(saved);
  EXPECT_EQ(stored[0], saved->GetFileName());
  EXPECT_EQ(saved->trackName, key);
  const Replay back = ReplayRecorder::Find(stored[0]);
  EXPECT_EQ(back.points, saved->points);
  EXPECT_FLOAT_EQ(back.time, timer().EndTime());

  // Race 2 against it: the opponent car plays the stored run.
  race().Reset();
  ASSERT_TRUE(race().opponentCar);
  ASSERT_TRUE(race().opponentReplay);
  EXPECT_EQ(race().opponentReplay->points, saved->points);
  EXPECT_EQ(timer().replay(), race().opponentReplay);
  RaceLog second;
  // Held back for two seconds after the start: slower than the stored best.
  int frames = 0;
  auto hold = timer().OnRaceStart.Subscribe([&] { frames = 1; });
  testing_vehicle::SteeringHelper driver(testing_vehicle::SteeringHelper::RoadCentreLine(*track), 25.0f);
  engine::Vector3 opponentStart = race().opponentCar->transform().position();
  bool opponentMoved = false;
  ASSERT_TRUE(RunUntil([&] {
    if (frames > 0) ++frames;
    input().lastInput = driver.Steer(*race().car, timer());
    if (frames > 0 && frames < 100) input().lastInput = {};
    if (race().opponentCar &&
        engine::Distance(race().opponentCar->transform().position(), opponentStart) > 20) {
      opponentMoved = true;
    }
    return timer().RaceEnded();
  }, 200.0f));
  EXPECT_TRUE(opponentMoved);
  EXPECT_GT(timer().EndTime(), saved->time);
  // The slower run leaves the stored best as it was.
  EXPECT_EQ(ReplayRecorder::FindAllRuns(key), stored);
  RecordProperty("first_race_s", std::to_string(saved->time));
}

std::vector<std::string> AuthoredTracks() {
  std::vector<std::string> names;
  const Tracks& list = Tracks::Get();
  for (int i = 0; i < list.Length(); ++i) {
    if (list.Item(i).hasScene()) names.push_back(list.Item(i).SceneName());
  }
  return names;
}

INSTANTIATE_TEST_SUITE_P(Tracks, LocalRaceTest, ::testing::ValuesIn(AuthoredTracks()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                           return name;
                         });

}  // namespace
}  // namespace kolvex::testing_race
