#include "devbackend/seed_generator.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "core/tracks.h"
#include "devbackend/service_util.h"
#include "engine/log.h"
#include "race/track_scene.h"

namespace kolvex::devbackend {
namespace {

// How high the car's body rides over the road surface (the start markers and the checkpoints'
// reset points stand this high).
constexpr float kRideHeight = 0.6f;

engine::Vector3 ToWorld(const TrackPose& pose, const engine::Vector3& local) {
  return pose.position + pose.rotation * local;
}

float PathLength(const std::vector<engine::Vector3>& path, std::vector<float>* cumulative) {
  float total = 0;
  if (cumulative != nullptr) cumulative->assign(1, 0.0f);
  for (size_t i = 1; i < path.size(); ++i) {
    total += engine::Distance(path[i - 1], path[i]);
    if (cumulative != nullptr) cumulative->push_back(total);
  }
  return total;
}

// Position and heading at distance s along the path.
void Along(const std::vector<engine::Vector3>& path, const std::vector<float>& cumulative, float s,
           engine::Vector3& position, engine::Vector3& direction) {
  size_t segment = 1;
  while (segment + 1 < path.size() && cumulative[segment] < s) ++segment;
  const float start = cumulative[segment - 1];
  const float length = std::max(cumulative[segment] - start, 1e-6f);
  const float t = engine::Clamp01((s - start) / length);
  position = engine::LerpUnclamped(path[segment - 1], path[segment], t);
  direction = engine::Normalized(path[segment] - path[segment - 1]);
}

float Yaw(const engine::Vector3& direction) {
  return std::atan2(direction.x, direction.z) * 57.29578f;
}

// Nose down is a positive turn about the right axis.
float Pitch(const engine::Vector3& direction) {
  return -std::atan2(direction.y, std::hypot(direction.x, direction.z)) * 57.29578f;
}

}  // namespace

std::vector<SeedDriver> SeedGenerator::Drivers() {
  return {
      {"Mika", 47.0f, 6.5f, 0.26f}, {"Ronja", 49.0f, 7.0f, 0.19f}, {"Tavi", 51.0f, 7.5f, 0.13f}};
}

std::vector<std::string> SeedGenerator::DefaultKeys() {
  const Tracks& list = Tracks::Get();
  std::vector<std::string> keys;
  for (int index = 0; index < list.Length(); ++index) {
    if (list.Item(index).hasScene()) keys.push_back(Tracks::FormatKey(index));
  }
  return keys;
}

std::vector<engine::Vector3> SeedGenerator::CentreLine(const TrackData& track,
                                                       const engine::Vector3& from) {
  // A road ribbon lists its vertices row by row across the road; a row ends where the next
  // vertex lies closer to the row's first than the one before it.
  std::vector<std::vector<engine::Vector3>> ribbons;
  for (const TrackPiece& piece : track.ground) {
    if (piece.kind != TrackPieceKind::Mesh || piece.vertices.size() < 4) continue;
    std::vector<engine::Vector3> world;
    for (const glm::vec3& v : piece.vertices) world.push_back(ToWorld(piece.pose, v));
    size_t across = 1;
    while (across < world.size() &&
           (across < 2 || engine::Distance(world[across], world[0]) >
                              engine::Distance(world[across - 1], world[0]))) {
      ++across;
    }
    if (across < 2 || across >= world.size() || world.size() % across != 0) continue;
    std::vector<engine::Vector3> rows;
    for (size_t row = 0; row < world.size() / across; ++row) {
      engine::Vector3 sum(0.0f);
      for (size_t k = 0; k < across; ++k) sum += world[row * across + k];
      rows.push_back(sum / static_cast<float>(across));
    }
    ribbons.push_back(std::move(rows));
  }
  // Chain the ribbons: from the one that begins nearest the start, each next one the unused
  // ribbon beginning nearest where the last ended (within 20 m).
  std::vector<engine::Vector3> line;
  std::vector<bool> used(ribbons.size(), false);
  engine::Vector3 at = from;
  for (;;) {
    size_t best = ribbons.size();
    float bestDistance = line.empty() ? 1e30f : 20.0f;
    for (size_t r = 0; r < ribbons.size(); ++r) {
      const float distance = engine::Distance(ribbons[r].front(), at);
      if (!used[r] && distance < bestDistance) {
        best = r;
        bestDistance = distance;
      }
    }
    if (best == ribbons.size()) break;
    used[best] = true;
    for (const engine::Vector3& point : ribbons[best]) {
      if (line.empty() || engine::Distance(line.back(), point) > 0.5f) line.push_back(point);
    }
    at = line.back();
  }
  return line;
}

namespace {

// The top of the ground boxes (the jumps' kickers and landings) where they stand over a point,
// else the given height.
float SurfaceAt(const TrackData& track, const engine::Vector3& point, float roadHeight) {
  float height = roadHeight;
  for (const TrackPiece& piece : track.ground) {
    if (piece.kind != TrackPieceKind::Box) continue;
    const engine::Vector3 local = glm::inverse(piece.pose.rotation) * (point - piece.pose.position);
    if (std::fabs(local.x) > piece.size.x / 2 || std::fabs(local.z) > piece.size.z / 2) continue;
    const engine::Vector3 top =
        ToWorld(piece.pose, engine::Vector3(local.x, piece.size.y / 2, local.z));
    height = std::max(height, top.y);
  }
  return height;
}

size_t Nearest(const std::vector<engine::Vector3>& points, const engine::Vector3& to, size_t from,
               size_t until) {
  size_t best = from;
  for (size_t i = from; i < until; ++i) {
    if (engine::Distance(points[i], to) < engine::Distance(points[best], to)) best = i;
  }
  return best;
}

}  // namespace

std::optional<SeedCourse> SeedGenerator::CourseFromTrack(const TrackData& track) {
  if (track.checkpoints.empty()) return std::nullopt;
  std::vector<TrackCheckpoint> checkpoints = track.checkpoints;
  std::stable_sort(checkpoints.begin(), checkpoints.end(),
                   [](const auto& a, const auto& b) { return a.index < b.index; });
  auto marker = [&track](const char* kind) -> std::optional<engine::Vector3> {
    auto found = track.markers.find(kind);
    if (found == track.markers.end()) return std::nullopt;
    return found->second.pose.position;
  };
  const std::optional<engine::Vector3> headStart = marker("StartPosition1");
  if (!headStart) return std::nullopt;
  const std::vector<engine::Vector3> line = CentreLine(track, *headStart);
  if (line.size() < 4) return std::nullopt;

  // The road from 15 m past the start marker (where both starts have merged onto the middle) to
  // the row nearest the finish line.
  size_t first = Nearest(line, *headStart, 0, line.size());
  while (first + 1 < line.size() && engine::Distance(line[first], *headStart) < 15.0f) ++first;
  const engine::Vector3 finishAt = track.finish.pose.position;
  const size_t last = Nearest(line, finishAt, first, line.size());
  if (last <= first + 1) return std::nullopt;

  SeedCourse course;
  course.key = track.key;
  course.fromTrackFile = true;
  course.path.push_back(*headStart);
  for (size_t i = first; i < last; ++i) course.path.push_back(line[i]);
  course.path.push_back(engine::Vector3(finishAt.x, line[last].y, finishAt.z));
  // Over a jump the car rides on the ramps and flies from kicker to landing: the surface is the
  // top of the boxes, and between a raised stretch and the next one close ahead the height runs
  // straight across.
  std::vector<bool> raised(course.path.size(), false);
  for (size_t i = 1; i < course.path.size(); ++i) {
    const float road = course.path[i].y;
    course.path[i].y = SurfaceAt(track, course.path[i], road);
    raised[i] = course.path[i].y > road + 0.05f;
  }
  for (size_t i = 1; i + 1 < course.path.size(); ++i) {
    if (!raised[i] || raised[i + 1]) continue;
    for (size_t j = i + 2; j < std::min(course.path.size(), i + 8); ++j) {
      if (!raised[j]) continue;
      for (size_t k = i + 1; k < j; ++k) {
        const float t = static_cast<float>(k - i) / static_cast<float>(j - i);
        course.path[k].y = std::max(course.path[k].y,
                                    engine::LerpUnclamped(course.path[i].y, course.path[j].y, t));
      }
      break;
    }
  }
  for (size_t i = 1; i < course.path.size(); ++i) course.path[i].y += kRideHeight;
  // Each checkpoint's reset point takes the place of the nearest point of the road after the
  // previous checkpoint's, so the run passes the checkpoints where and in the order they are.
  size_t searchFrom = 1;
  for (const TrackCheckpoint& checkpoint : checkpoints) {
    if (searchFrom + 1 >= course.path.size()) return std::nullopt;
    const size_t at =
        Nearest(course.path, checkpoint.reset.position, searchFrom, course.path.size() - 1);
    course.path[at] = checkpoint.reset.position;
    course.checkpoints.push_back(at);
    searchFrom = at + 1;
  }
  course.tailStart = marker("StartPosition2");
  return course;
}

SeedCourse SeedGenerator::MadeUpCourse(const std::string& key) {
  SeedCourse course;
  course.key = key;
  // A gentle S of 1.4 km, a little different per track, sampled every 20 m.
  const int number = static_cast<int>(ParseInt64(key).value_or(0));
  const float amplitude = 20.0f + static_cast<float>(number % 5) * 5.0f;
  for (int i = 0; i <= 70; ++i) {
    const float z = 20.0f * static_cast<float>(i);
    course.path.emplace_back(amplitude * std::sin(z / 160.0f), 0.0f, z);
  }
  course.checkpoints = {17, 35, 52};  // about 350, 700 and 1050 m along
  return course;
}

std::vector<SeedCourse> SeedGenerator::LoadCourses(const std::filesystem::path& trackFolder) {
  std::vector<SeedCourse> courses;
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(trackFolder, error)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const std::string key(TrackKeyOf(file.stem().string()));
    if (!IsTrackKey(key)) continue;
    std::string problem;
    std::optional<SeedCourse> course;
    if (std::optional<TrackData> track = LoadTrackFile(file, &problem)) {
      track->key = key;
      course = CourseFromTrack(*track);
      if (!course) problem = "no start marker, checkpoints or road ribbon to follow";
    }
    if (!course) {
      engine::Log::Warning("Track {}: {}; a made-up course instead", key, problem);
      course = MadeUpCourse(key);
    }
    courses.push_back(std::move(*course));
  }
  if (courses.empty()) {
    for (const std::string& key : DefaultKeys()) courses.push_back(MadeUpCourse(key));
  }
  return courses;
}

Replay SeedGenerator::MakeRun(const SeedCourse& course, const SeedDriver& driver, bool lead,
                              int64_t timestamp) {
  std::vector<engine::Vector3> path = course.path;
  if (!lead && course.tailStart) path.front() = *course.tailStart;
  // A made-up course runs on the road surface itself.
  const engine::Vector3 lift(0.0f, course.fromTrackFile ? 0.0f : 0.5f, 0.0f);
  std::vector<float> cumulative;
  const float length = PathLength(path, &cumulative);
  // The Tail run is a touch slower, as a chasing driver's run often is.
  const float pace = lead ? 1.0f : 0.985f;
  const float topSpeed = driver.topSpeed * pace;
  const float acceleration = driver.acceleration * pace;
  const float dt = 1.0f / static_cast<float>(kSamplesPerSecond);

  Replay run;
  run.playerName = driver.name;
  run.trackName = course.key;
  run.timestamp = timestamp;
  run.finished = true;
  run.samplesPerSecond = kSamplesPerSecond;
  run.sampleInterval = dt;
  run.reactionTime = driver.reactionTime;
  run.checkpointTimes.emplace();

  size_t nextCheckpoint = 0;
  float s = 0;
  float speed = 0;
  float previousYaw = 0;
  engine::Vector3 position;
  engine::Vector3 direction;
  Along(path, cumulative, 0.0f, position, direction);
  previousYaw = Yaw(direction);
  for (int step = 0;; ++step) {
    const float t = static_cast<float>(step) * dt;
    const bool driving = t >= driver.reactionTime;
    Along(path, cumulative, std::min(s, length), position, direction);
    const float yaw = Yaw(direction);
    const float turn = engine::DeltaAngle(previousYaw, yaw);
    previousYaw = yaw;
    ReplayPoint point;
    point.position = position + lift;
    point.rotation = engine::Euler(Pitch(direction), yaw, 0.0f);
    point.steerAngle = engine::Clamp(turn * 4.0f, -30.0f, 30.0f);
    point.time = t;
    point.forward = driving;
    point.left = point.steerAngle < -0.5f;
    point.right = point.steerAngle > 0.5f;
    run.points.push_back(point);
    if (s >= length) break;

    // Bends slow the car: the more the course turns over the next 40 m, the lower the speed.
    engine::Vector3 aheadPosition;
    engine::Vector3 aheadDirection;
    Along(path, cumulative, std::min(s + 40.0f, length), aheadPosition, aheadDirection);
    const float bend = std::fabs(engine::DeltaAngle(yaw, Yaw(aheadDirection)));
    const float bendLimit = topSpeed * (1.0f - engine::Clamp01(bend / 45.0f) * 0.4f);
    if (driving) {
      const float target = std::min(topSpeed, bendLimit);
      speed = speed < target ? std::min(target, speed + acceleration * dt)
                             : std::max(target, speed - 2.0f * acceleration * dt);
    }
    const float before = s;
    s += speed * dt;
    while (nextCheckpoint < course.checkpoints.size() &&
           cumulative[course.checkpoints[nextCheckpoint]] <= s) {
      const float at = cumulative[course.checkpoints[nextCheckpoint]];
      run.checkpointTimes->push_back(t + dt * (at - before) / std::max(s - before, 1e-6f));
      ++nextCheckpoint;
    }
    if (s >= length) {
      // The last sample lands on the finish line at the moment it is crossed.
      run.time = t + dt * (length - before) / std::max(s - before, 1e-6f);
      Along(path, cumulative, length, position, direction);
      ReplayPoint last = point;
      last.position = position + lift;
      last.time = run.time;
      run.points.push_back(last);
      break;
    }
  }
  return run;
}

int SeedGenerator::WriteAll(const std::filesystem::path& out,
                            const std::vector<SeedCourse>& courses) {
  const std::vector<SeedDriver> drivers = Drivers();
  int written = 0;
  for (const bool lead : {true, false}) {
    const std::filesystem::path folder = out / (lead ? "lead" : "tail");
    std::filesystem::create_directories(folder);
    // Runs of an earlier generation have other names (their times are in them): clear them,
    // or the server would import both.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().extension() == ".rep") {
        std::filesystem::remove(entry.path());
      }
    }
    for (size_t c = 0; c < courses.size(); ++c) {
      for (size_t d = 0; d < drivers.size(); ++d) {
        const int64_t timestamp = kBaseTimestamp + static_cast<int64_t>(c) * 3600000 +
                                  static_cast<int64_t>(d) * 60000 + (lead ? 0 : 1000);
        const Replay run = MakeRun(courses[c], drivers[d], lead, timestamp);
        std::vector<uint8_t> body;
        run.Write(body);
        const std::filesystem::path file = run.GetFileName(folder.string());
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(body.data()),
                     static_cast<std::streamsize>(body.size()));
        if (!stream) throw std::runtime_error("cannot write " + file.string());
        ++written;
      }
    }
  }
  return written;
}

}  // namespace kolvex::devbackend
