#pragma once
// Makes the seed runs the devbackend serves as opponents before real recorded runs exist: for
// every track, two runs (one recorded as Head, one as Tail) by each of a few seed drivers, with
// valid bodies, samples at the game's rate, and checkpoint times where the course passes its
// checkpoints.
//
// The course follows the track file's start, checkpoints (in index order) and finish when a
// track file gives them; a track without a file, or a file without them, gets a made-up course
// of the same kind (a gentle S of 1.4 km with three checkpoints). A driver launches after a
// reaction time, accelerates to a top speed and slows into bends, so runs differ by driver and
// role and take 30 to 40 s.
//
// Everything is fixed by the inputs (no clock, no random source): running the generator again
// writes the same bytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math.h"
#include "race/replay.h"

namespace kolvex::devbackend {

struct SeedCourse {
  std::string key;                    // track key ("001")
  std::vector<engine::Vector3> path;  // start, the checkpoints, the finish
  std::vector<size_t> checkpoints;    // indices into `path` of the checkpoints, in order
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
  // The keys of the game's tracks when no track file tells them: three race tracks and the
  // tutorial track.
  static std::vector<std::string> DefaultKeys();

  // One course per track file ("<key>_<name>.json") in the folder; when it holds none, the
  // default keys on made-up courses.
  static std::vector<SeedCourse> LoadCourses(const std::filesystem::path& trackFolder);
  // The course of a track file's data; none when it names no finish or no checkpoint.
  static std::optional<SeedCourse> CourseFromTrack(const std::string& key,
                                                   const nlohmann::json& track);
  static SeedCourse MadeUpCourse(const std::string& key);

  // One run of a driver on a course.
  static Replay MakeRun(const SeedCourse& course, const SeedDriver& driver, bool lead,
                        int64_t timestamp);

  // Writes every run under out/lead and out/tail (replacing files of the same names); answers
  // the number of files written. Throws std::runtime_error when a file cannot be written.
  static int WriteAll(const std::filesystem::path& out, const std::vector<SeedCourse>& courses);
};

}  // namespace kolvex::devbackend
