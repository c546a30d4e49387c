// Seed runs: valid bodies along the course, fixed by their inputs, and a committed set that
// covers every track the devbackend's tours race on.

#include "devbackend/seed_generator.h"

#include <gtest/gtest.h>

#include <set>

#include "devbackend/rules.h"
#include "devbackend/service_util.h"
#include "engine/paths.h"
#include "race/track_scene.h"
#include "support/scratch_folder.h"

namespace kolvex::devbackend {
namespace {

using kolvex_test::ScratchFolder;

// Serialises the run with Replay::Write and copies the bytes into a string, the form CheckRun
// takes. The iterator-range constructor keeps zero bytes, which a C-string copy would stop at.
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
      // CheckRun answers std::nullopt for a run it accepts and a value for one it refuses, so
      // equality with nullopt means accepted.
      EXPECT_EQ(CheckRun(course.key, 1, run.time, Body(run)), std::nullopt);

      // Read back, the body is what was made.
      Replay read;
      // The span below only borrows these bytes, so data() and size() must come from one named
      // string that stays alive during Read.
      const std::string body = Body(run);
      read.Read(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
      EXPECT_EQ(read.points, run.points);
      // The times are optional and get dereferenced from here on. ASSERT leaves the test function
      // at once, so a missing list fails cleanly instead of being read.
      ASSERT_TRUE(read.checkpointTimes.has_value());
      ASSERT_EQ(read.checkpointTimes->size(), course.checkpoints.size());
      EXPECT_TRUE(std::is_sorted(read.checkpointTimes->begin(), read.checkpointTimes->end()));
      EXPECT_GT(read.checkpointTimes->front(), driver.reactionTime);
      EXPECT_LT(read.checkpointTimes->back(), read.time);

      // Samples at the game's rate, the car standing until the driver reacts, the last one
      // on the finish at the run's time.
      for (size_t i = 1; i + 1 < run.points.size(); ++i) {
        // The loop ends before the last point, because a finish time need not fall on the 0.05 s
        // grid and the final gap may be shorter. The tolerance covers float subtraction: near 60 s
        // neighbouring floats are about 4e-6 apart.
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
  // The order of Drivers() matters here: front() has to be slower than back(). Course, role and
  // last argument are equal in both calls, so only the driver can cause the difference.
  const float slow = SeedGenerator::MakeRun(course, drivers.front(), true, 1).time;
  const float fast = SeedGenerator::MakeRun(course, drivers.back(), true, 1).time;
  EXPECT_LT(fast, slow);
  EXPECT_GT(SeedGenerator::MakeRun(course, drivers.front(), false, 1).time, slow);
}

// A small track: a 14 m road ribbon (two vertices a row, 5 m apart) bending right over 300 m,
// its rows listed in two pieces (the second first, to be chained), a 19 m ramp top on the way.
kolvex::TrackData BendTrack() {
  kolvex::TrackData track;
  track.key = "009";
  // Starts at the origin and gains 60 points, so centre[i] lies 5 * i metres along the road. The
  // indexes used further down are distances in this sense: centre[20] is 100 m in.
  std::vector<engine::Vector3> centre = {engine::Vector3(0.0f)};
  for (int i = 1; i <= 60; ++i) {
    // The heading turns right ever faster: half a radian by the end.
    const float t = static_cast<float>(i) / 60.0f;
    // Squaring t keeps the beginning almost straight along +z. Halfway, at t = 0.5, the heading is
    // 0.125 rad; at t = 1 it is 0.5 rad. Positive headings turn towards +x.
    const float heading = 0.5f * t * t;
    centre.push_back(centre.back() +
                     5.0f * engine::Vector3(std::sin(heading), 0.0f, std::cos(heading)));
  }
  // Builds one mesh piece from the rows from..to, both ends included, with the left edge vertex
  // first and the right one second in each row.
  auto ribbon = [&](const std::string& name, int from, int to) {
    kolvex::TrackPiece piece;
    piece.name = name;
    piece.kind = kolvex::TrackPieceKind::Mesh;
    for (int i = from; i <= to; ++i) {
      // The direction at a row comes from its two neighbours. Clamping to 0 and 60 makes the end
      // rows use themselves and one neighbour, so the difference is never zero and can be
      // normalised.
      const engine::Vector3 next = centre[static_cast<size_t>(std::min(i + 1, 60))];
      const engine::Vector3 back = centre[static_cast<size_t>(std::max(i - 1, 0))];
      const engine::Vector3 forward = engine::Normalized(next - back);
      // A quarter turn in the ground plane: forward (0, 0, 1) gives right (1, 0, 0).
      const engine::Vector3 right(forward.z, 0.0f, -forward.x);
      piece.vertices.push_back(centre[static_cast<size_t>(i)] - 7.0f * right);
      piece.vertices.push_back(centre[static_cast<size_t>(i)] + 7.0f * right);
    }
    return piece;
  };
  // Rows 31 to 60 and rows 0 to 30 share no row, so chaining has to bridge the 5 m between rows 30
  // and 31 and must not drop or double a point.
  track.ground.push_back(ribbon("Road01", 31, 60));
  track.ground.push_back(ribbon("Road00", 0, 30));
  kolvex::TrackPiece kicker;
  kicker.name = "Kicker00";
  kicker.kind = kolvex::TrackPieceKind::Box;
  // The box is 1 m high and centred at y = 1, so its top is at 1.5 m. Its 19 m length reaches from
  // about 90 m to 110 m along the road.
  kicker.pose.position = centre[20] + engine::Vector3(0.0f, 1.0f, 0.0f);
  kicker.size = engine::Vector3(12.0f, 1.0f, 19.0f);
  kicker.pose.rotation = engine::Euler(0.0f, 0.0f, 0.0f);
  track.ground.push_back(kicker);
  for (int c = 0; c < 3; ++c) {
    kolvex::TrackCheckpoint checkpoint;
    // c = 0 gives index 2 at centre[45], c = 1 index 1 at centre[30], and c = 2 index 0 at
    // centre[15]. Indexes rise along the road while list positions fall.
    checkpoint.index = 2 - c;  // listed last first
    checkpoint.reset.position =
        centre[static_cast<size_t>(45 - 15 * c)] + engine::Vector3(0, 0.6f, 0);
    track.checkpoints.push_back(checkpoint);
  }
  // The finish stands 290 m along, two rows before the ribbon ends, and 2.5 m up. Its height is
  // not the car's, which is why the distance to it is measured flat.
  track.finish.pose.position = centre[58] + engine::Vector3(0.0f, 2.5f, 0.0f);
  track.markers["StartPosition1"].pose.position = centre[2] + engine::Vector3(-3.0f, 0.6f, 0.0f);
  track.markers["StartPosition2"].pose.position = centre[2] + engine::Vector3(3.0f, 0.6f, 0.0f);
  return track;
}

// The sample nearest a race time.
const kolvex::ReplayPoint& At(const Replay& run, float t) {
  // Scans all points and returns a reference into run.points, so the run must have points and
  // outlive the result. With two equally near samples the earlier one wins.
  return *std::min_element(run.points.begin(), run.points.end(),
                           [t](const kolvex::ReplayPoint& a, const kolvex::ReplayPoint& b) {
                             return std::fabs(a.time - t) < std::fabs(b.time - t);
                           });
}

// Distance on the ground plane, ignoring height, since checkpoints and the finish are placed above
// the road surface.
float Flat(const engine::Vector3& a, const engine::Vector3& b) {
  return engine::Distance(engine::Vector3(a.x, 0.0f, a.z), engine::Vector3(b.x, 0.0f, b.z));
}

TEST(SeedGeneratorTest, ACourseFollowsTheRoadThroughTheCheckpoints) {
  const kolvex::TrackData track = BendTrack();
  const std::vector<engine::Vector3> line = SeedGenerator::CentreLine(track, engine::Vector3(0.0f));
  // Each row's two edge vertices give one centre point: 31 rows and 30 rows make 61. The kicker
  // check below also needs this count and order, because it takes line[20] as the kicker's place.
  ASSERT_EQ(line.size(), 61u) << "both ribbons, chained in road order";
  EXPECT_LT(Flat(line.front(), engine::Vector3(0.0f)), 0.01f);

  const std::optional<SeedCourse> course = SeedGenerator::CourseFromTrack(track);
  ASSERT_TRUE(course.has_value());
  EXPECT_TRUE(course->fromTrackFile);
  ASSERT_EQ(course->checkpoints.size(), 3u);
  const SeedDriver driver = SeedGenerator::Drivers()[1];
  for (const bool lead : {true, false}) {
    SCOPED_TRACE(lead ? "Head" : "Tail");
    const Replay run = SeedGenerator::MakeRun(*course, driver, lead, 1);
    // Each role starts on its own marker.
    const auto& start = track.markers.at(lead ? "StartPosition1" : "StartPosition2").pose.position;
    EXPECT_LT(engine::Distance(run.points.front().position, start), 0.01f);
    // At each checkpoint time the car is at that checkpoint, in index order (the list is not).
    ASSERT_EQ(run.checkpointTimes->size(), 3u);
    for (int index = 0; index < 3; ++index) {
      // BendTrack gives every index from 0 to 2 exactly once, so the search always finds an
      // element to dereference.
      const auto& checkpoint = *std::find_if(track.checkpoints.begin(), track.checkpoints.end(),
                                             [index](const auto& c) { return c.index == index; });
      const kolvex::ReplayPoint& sample =
          At(run, (*run.checkpointTimes)[static_cast<size_t>(index)]);
      // The nearest sample can be up to 0.025 s away from the checkpoint time. At 40 m/s, for
      // example, that is 1 m, which the 2 m limit leaves room for.
      EXPECT_LT(Flat(sample.position, checkpoint.reset.position), 2.0f) << index;
    }
    // The run ends on the finish line and never leaves the road after the starts merge.
    EXPECT_LT(Flat(run.points.back().position, track.finish.pose.position), 0.5f);
    for (const kolvex::ReplayPoint& point : run.points) {
      // Measures to the nearest centre point, not to the line between points, so it reads slightly
      // high. A car 3 m to the side and midway between two points gets about 3.9 m, still under
      // the 7 m half width.
      float offRoad = 1e9f;
      for (const engine::Vector3& c : line) offRoad = std::min(offRoad, Flat(point.position, c));
      EXPECT_LT(offRoad, 7.0f) << "at " << point.time << " s";
    }
    // Over the kicker the car rides on its top (1.5 m up), elsewhere 0.6 m over the road.
    const auto over =
        std::min_element(run.points.begin(), run.points.end(), [&](const auto& a, const auto& b) {
          return Flat(a.position, line[20]) < Flat(b.position, line[20]);
        });
    EXPECT_NEAR(over->position.y, 1.5f + 0.6f, 0.2f);
    // The finish pose is 2.5 m up, yet the car has to end at its ride height over the road.
    EXPECT_NEAR(At(run, run.time).position.y, 0.6f, 0.01f);
  }

  // Each copy loses just one thing, the ground or the start markers, and either loss alone must
  // yield no course.
  kolvex::TrackData noRoad = track;
  noRoad.ground.clear();
  EXPECT_FALSE(SeedGenerator::CourseFromTrack(noRoad).has_value());
  kolvex::TrackData noStart = track;
  noStart.markers.clear();
  EXPECT_FALSE(SeedGenerator::CourseFromTrack(noStart).has_value());
}

TEST(SeedGeneratorTest, RunsOnTheAuthoredTracksStayOffTheWalls) {
  const std::filesystem::path folder = engine::Paths::ResourceFolder() / "tracks";
  // Counts the tracks checked, so that an empty folder cannot pass by running no checks.
  int tracks = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string error;
    std::optional<kolvex::TrackData> track = kolvex::LoadTrackFile(entry.path(), &error);
    ASSERT_TRUE(track.has_value()) << error;
    SCOPED_TRACE(track->key);
    const std::optional<SeedCourse> course = SeedGenerator::CourseFromTrack(*track);
    ASSERT_TRUE(course.has_value());
    ++tracks;
    for (const bool lead : {true, false}) {
      const Replay run = SeedGenerator::MakeRun(*course, SeedGenerator::Drivers()[0], lead, 1);
      EXPECT_EQ(CheckRun(track->key, 1, run.time, Body(run)), std::nullopt);
      EXPECT_EQ(run.checkpointTimes->size(), track->checkpoints.size());
      EXPECT_LT(Flat(run.points.back().position, track->finish.pose.position), 0.5f);
      for (const kolvex::ReplayPoint& point : run.points) {
        for (const kolvex::TrackPiece& wall : track->obstacles) {
          if (wall.kind != kolvex::TrackPieceKind::Box) continue;
          // Moves the point into the wall's own frame, first subtracting the centre and then
          // undoing the rotation. The comparisons along the axes then hold for turned walls too.
          const engine::Vector3 local =
              glm::inverse(wall.pose.rotation) * (point.position - wall.pose.position);
          // Sizes are full extents, hence the halves. Height gets 1 m extra: for a wall 2 m high,
          // a point within 2 m of its centre height counts.
          const bool inside = std::fabs(local.x) < wall.size.x / 2 &&
                              std::fabs(local.z) < wall.size.z / 2 &&
                              std::fabs(local.y) < wall.size.y / 2 + 1.0f;
          EXPECT_FALSE(inside) << "inside " << wall.name << " at " << point.time << " s";
        }
      }
    }
  }
  EXPECT_GE(tracks, 4);
}

TEST(SeedGeneratorTest, WritingTwiceGivesTheSameFiles) {
  ScratchFolder first;
  ScratchFolder second;
  const auto courses = SeedGenerator::LoadCourses(engine::Paths::ResourceFolder() / "tracks");
  ASSERT_GE(courses.size(), 4u);
  for (const SeedCourse& course : courses) EXPECT_TRUE(course.fromTrackFile) << course.key;
  // A stale run of an earlier generation goes.
  std::filesystem::create_directories(first / "lead");
  // The lead folder was made by hand because WriteAll has not run yet. The name has the form of a
  // real run file.
  kolvex_test::WriteText(first / "lead" / "Old_001_40_00_1.rep", "stale");
  const int written = SeedGenerator::WriteAll(first.path(), courses);
  // One file for each course, driver and role; 4 courses and 3 drivers would give 24. The removed
  // stale file does not count.
  EXPECT_EQ(written, static_cast<int>(courses.size() * SeedGenerator::Drivers().size() * 2));
  EXPECT_FALSE(std::filesystem::exists(first / "lead" / "Old_001_40_00_1.rep"));
  // This folder starts empty while the first held a stale file, so equal contents also show that
  // earlier contents leave no trace.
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
      EXPECT_TRUE(std::any_of(courses.begin(), courses.end(), [&](const SeedCourse& c) {
        return c.key == identity->trackName;
      })) << name;
    }
  }
}

TEST(SeedGeneratorTest, TheCommittedSeedRunsCoverEveryTrackOfTheTours) {
  const std::filesystem::path folder = engine::Paths::ResourceFolder() / "replays";
  const std::vector<std::string> boards = Rules::Default().LeaderboardTracks();
  std::set<std::string> needed(boards.begin(), boards.end());
  // LeaderboardTracks() leaves the tutorial track out, so it is added here.
  needed.insert(Rules::Default().tutorialTrack);
  for (const char* role : {"lead", "tail"}) {
    std::set<std::string> covered;
    for (const auto& entry : std::filesystem::directory_iterator(folder / role)) {
      // The name supplies the track and timestamp, the body supplies the time, and CheckRun needs
      // them all.
      const std::optional<Replay> identity = Replay::FromFileName(entry.path().filename().string());
      ASSERT_TRUE(identity.has_value()) << entry.path();
      const std::string body = kolvex_test::ReadText(entry.path());
      Replay run;
      run.Read(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
      // Cuts a name such as 051_Canyon_Night down to 051, so that covered holds the same kind of
      // key as needed.
      const std::string key(TrackKeyOf(identity->trackName));
      EXPECT_EQ(CheckRun(key, static_cast<uint64_t>(identity->timestamp), run.time, body),
                std::nullopt)
          << entry.path();
      covered.insert(key);
    }
    // The covered set is new for each role, so a lead run on a track does not make up for a
    // missing tail run.
    for (const std::string& key : needed) {
      EXPECT_TRUE(covered.count(key)) << "no " << role << " seed run on track " << key;
    }
  }
}

}  // namespace
}  // namespace kolvex::devbackend
