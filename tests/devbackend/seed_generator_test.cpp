// Seed runs: valid bodies along the course, fixed by their inputs, and a committed set that
// covers every track the devbackend's tours race on.

#include "devbackend/seed_generator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "devbackend/rules.h"
#include "devbackend/service_util.h"
#include "engine/paths.h"
#include "support/scratch_folder.h"

namespace kolvex::devbackend {
namespace {

using kolvex_test::ScratchFolder;

std::string Body(const Replay& run) {
  std::vector<uint8_t> bytes;
  run.Write(bytes);
  return std::string(bytes.begin(), bytes.end());
}

TEST(SeedGeneratorTest, RunsAreValidAndPassTheCheckpointsInOrder) {
  const SeedCourse course = SeedGenerator::MadeUpCourse("002");
  for (const SeedDriver& driver : SeedGenerator::Drivers()) {
    for (const bool lead : {true, false}) {
      const Replay run = SeedGenerator::MakeRun(course, driver, lead, 1);
      SCOPED_TRACE(driver.name + (lead ? " lead" : " tail"));
      EXPECT_GT(run.time, 25.0f);
      EXPECT_LT(run.time, 60.0f);
      EXPECT_EQ(CheckRun(course.key, 1, run.time, Body(run)), std::nullopt);

      // Read back, the body is what was made.
      Replay read;
      const std::string body = Body(run);
      read.Read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()),
                                         body.size()));
      EXPECT_EQ(read.points, run.points);
      ASSERT_TRUE(read.checkpointTimes.has_value());
      ASSERT_EQ(read.checkpointTimes->size(), course.checkpoints.size());
      EXPECT_TRUE(std::is_sorted(read.checkpointTimes->begin(), read.checkpointTimes->end()));
      EXPECT_GT(read.checkpointTimes->front(), driver.reactionTime);
      EXPECT_LT(read.checkpointTimes->back(), read.time);

      // Samples at the game's rate, the car standing until the driver reacts, the last one
      // on the finish at the run's time.
      for (size_t i = 1; i + 1 < run.points.size(); ++i) {
        EXPECT_NEAR(run.points[i].time - run.points[i - 1].time, 0.05f, 1e-4f);
      }
      EXPECT_FALSE(run.points.front().forward);
      EXPECT_EQ(run.points.front().position, run.points[1].position);
      EXPECT_FLOAT_EQ(run.points.back().time, run.time);
      EXPECT_NEAR(run.points.back().position.z, course.path.back().z, 0.01f);
    }
  }
  // Faster drivers finish sooner; the Tail run of a driver is a little slower than the Head.
  const auto drivers = SeedGenerator::Drivers();
  const float slow = SeedGenerator::MakeRun(course, drivers.front(), true, 1).time;
  const float fast = SeedGenerator::MakeRun(course, drivers.back(), true, 1).time;
  EXPECT_LT(fast, slow);
  EXPECT_GT(SeedGenerator::MakeRun(course, drivers.front(), false, 1).time, slow);
}

TEST(SeedGeneratorTest, ACourseFollowsTheTrackFilesCheckpoints) {
  // Checkpoints listed out of order, with their index; points in both forms a file may use.
  const nlohmann::json track = nlohmann::json::parse(R"({
    "start": {"position": [0, 0, 0]},
    "checkpoints": [
      {"index": 1, "resetPose": {"position": {"x": 100, "y": 2, "z": 300}}},
      {"index": 0, "position": [0, 0, 200]}
    ],
    "finish": {"center": [100, 2, 500]}
  })");
  const std::optional<SeedCourse> course = SeedGenerator::CourseFromTrack("004", track);
  ASSERT_TRUE(course.has_value());
  ASSERT_EQ(course->path.size(), 4u);
  EXPECT_EQ(course->path[1], engine::Vector3(0, 0, 200));
  EXPECT_EQ(course->path[2], engine::Vector3(100, 2, 300));
  EXPECT_EQ(course->path[3], engine::Vector3(100, 2, 500));

  const Replay run = SeedGenerator::MakeRun(*course, SeedGenerator::Drivers()[1], true, 1);
  ASSERT_EQ(run.checkpointTimes->size(), 2u);
  // At each checkpoint time the car is at that checkpoint (within one sample's travel).
  for (size_t c = 0; c < 2; ++c) {
    const float t = (*run.checkpointTimes)[c];
    const auto sample = std::min_element(run.points.begin(), run.points.end(),
                                         [t](const ReplayPoint& a, const ReplayPoint& b) {
                                           return std::fabs(a.time - t) < std::fabs(b.time - t);
                                         });
    const engine::Vector3 at = course->path[course->checkpoints[c]];
    EXPECT_LT(engine::Distance(sample->position - engine::Vector3(0, 0.5f, 0), at), 3.0f) << c;
  }

  EXPECT_FALSE(SeedGenerator::CourseFromTrack("004", nlohmann::json::parse(R"({"finish": [0,0,9]})")));
  EXPECT_FALSE(SeedGenerator::CourseFromTrack(
      "004", nlohmann::json::parse(R"({"checkpoints": [{"index": 0}], "finish": [0,0,9]})")));
}

TEST(SeedGeneratorTest, WritingTwiceGivesTheSameFiles) {
  ScratchFolder first;
  ScratchFolder second;
  ScratchFolder noTracks;
  const auto courses = SeedGenerator::LoadCourses(noTracks.path());
  ASSERT_EQ(courses.size(), SeedGenerator::DefaultKeys().size());
  const int written = SeedGenerator::WriteAll(first.path(), courses);
  EXPECT_EQ(written, static_cast<int>(courses.size() * SeedGenerator::Drivers().size() * 2));
  SeedGenerator::WriteAll(second.path(), courses);
  for (const char* role : {"lead", "tail"}) {
    const std::filesystem::path a = first / role;
    for (const auto& entry : std::filesystem::directory_iterator(a)) {
      const auto name = entry.path().filename();
      EXPECT_EQ(kolvex_test::ReadText(entry.path()), kolvex_test::ReadText(second / role / name))
          << name;
      // The name parses back to the run it holds.
      const std::optional<Replay> identity = Replay::FromFileName(name.string());
      ASSERT_TRUE(identity.has_value()) << name;
      const auto keys = SeedGenerator::DefaultKeys();
      EXPECT_NE(std::find(keys.begin(), keys.end(), identity->trackName), keys.end()) << name;
    }
  }
}

TEST(SeedGeneratorTest, TheCommittedSeedRunsCoverEveryTrackOfTheTours) {
  const std::filesystem::path folder = engine::Paths::ResourceFolder() / "replays";
  const std::vector<std::string> boards = Rules::Default().LeaderboardTracks();
  std::set<std::string> needed(boards.begin(), boards.end());
  needed.insert(Rules::Default().tutorialTrack);
  for (const char* role : {"lead", "tail"}) {
    std::set<std::string> covered;
    for (const auto& entry : std::filesystem::directory_iterator(folder / role)) {
      const std::optional<Replay> identity = Replay::FromFileName(entry.path().filename().string());
      ASSERT_TRUE(identity.has_value()) << entry.path();
      const std::string body = kolvex_test::ReadText(entry.path());
      Replay run;
      run.Read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()),
                                        body.size()));
      const std::string key(TrackKeyOf(identity->trackName));
      EXPECT_EQ(CheckRun(key, static_cast<uint64_t>(identity->timestamp), run.time, body),
                std::nullopt)
          << entry.path();
      covered.insert(key);
    }
    for (const std::string& key : needed) {
      EXPECT_TRUE(covered.count(key)) << "no " << role << " seed run on track " << key;
    }
  }
}

}  // namespace
}  // namespace kolvex::devbackend
