#pragma once
// Makes the seed runs the devbackend serves as opponents before real recorded runs exist: for
// every track, two runs (one recorded as Head, one as Tail) by each of a few seed drivers, with
// valid bodies, samples at the game's rate, and checkpoint times where the course passes its
// checkpoints.
//
// The course follows the track file's road: its centre line (the middle of each row of the road
// ribbons, the ground meshes, chained from the start), lifted over the jumps' ramps, from the
// start marker of the run's role (Head StartPosition1, Tail StartPosition2) through every
// checkpoint's reset point (in index order) to the finish. A track without a file, or with a
// file that cannot be read, gets a made-up course (a gentle S of 1.4 km with three checkpoints).
// A driver launches after a reaction time, accelerates to a top speed and slows into bends, so
// runs differ by driver and role and take 20 to 40 s on the authored tracks.
//
// Everything is fixed by the inputs (no clock, no random source): running the generator again
// writes the same bytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "race/replay.h"

namespace kolvex {
struct TrackData;
}

namespace kolvex::devbackend {

struct SeedCourse {
  std::string key;  // track key ("001")
  // Where the car's body goes: the Head run's start, then the road up to the finish.
  std::vector<engine::Vector3> path;
  std::vector<size_t> checkpoints;  // indices into `path` of the checkpoints, in order
  // The Tail run's start, when it differs from the Head run's (path[0]).
  std::optional<engine::Vector3> tailStart;
  bool fromTrackFile = false;
};

struct SeedDriver {
  std::string name;
  float topSpeed = 0;      // m/s
  float acceleration = 0;  // m/s^2
  float reactionTime = 0;  // s
};

class SeedGenerator {
 public:
  static constexpr int kSamplesPerSecond = 20;  // TechnicalSettings.replaySamplesPerSecond
  // 2025-01-01 00:00 UTC: the seed runs' time stamps count on from here.
  static constexpr int64_t kBaseTimestamp = 1735689600000;

  static std::vector<SeedDriver> Drivers();
  // The keys of the game's tracks when no track file tells them: every track of the game's
  // track list (resources/tuning/Tracks.json) that has a scene.
  static std::vector<std::string> DefaultKeys();

  // One course per track file ("<key>_<name>.json") in the folder; when it holds none, the
  // default keys on made-up courses.
  static std::vector<SeedCourse> LoadCourses(const std::filesystem::path& trackFolder);
  // The course of a track's data; none when it has no checkpoint or no road to follow.
  static std::optional<SeedCourse> CourseFromTrack(const TrackData& track);
  // The middle of the road: the row centres of the ground meshes, chained from the piece that
  // begins nearest `from`. Empty when the ground has no mesh ribbon.
  static std::vector<engine::Vector3> CentreLine(const TrackData& track,
                                                 const engine::Vector3& from);
  static SeedCourse MadeUpCourse(const std::string& key);

  // One run of a driver on a course.
  static Replay MakeRun(const SeedCourse& course, const SeedDriver& driver, bool lead,
                        int64_t timestamp);

  // Writes every run under out/lead and out/tail, removing the runs (*.rep) already there;
  // answers the number of files written. Throws std::runtime_error (or a filesystem error)
  // when a file cannot be written.
  static int WriteAll(const std::filesystem::path& out, const std::vector<SeedCourse>& courses);
};

}  // namespace kolvex::devbackend
