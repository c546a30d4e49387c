#include "devbackend/seed_generator.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "devbackend/service_util.h"
#include "engine/log.h"

namespace kolvex::devbackend {
namespace {

// A point written as [x, y, z] or {"x":..,"y":..,"z":..}.
std::optional<engine::Vector3> PointOf(const nlohmann::json& value) {
  if (value.is_array() && value.size() == 3 && value[0].is_number() && value[1].is_number() &&
      value[2].is_number()) {
    return engine::Vector3(value[0].get<float>(), value[1].get<float>(), value[2].get<float>());
  }
  if (value.is_object() && value.contains("x") && value.contains("y") && value.contains("z") &&
      value["x"].is_number() && value["y"].is_number() && value["z"].is_number()) {
    return engine::Vector3(value["x"].get<float>(), value["y"].get<float>(),
                           value["z"].get<float>());
  }
  return std::nullopt;
}

// Where an object of a track file stands: its "position", "center", or the position of its
// "resetPose" or "pose".
std::optional<engine::Vector3> PlaceOf(const nlohmann::json& object) {
  if (!object.is_object()) return PointOf(object);
  for (const char* key : {"position", "center"}) {
    if (object.contains(key)) {
      if (auto point = PointOf(object[key])) return point;
    }
  }
  for (const char* key : {"resetPose", "pose"}) {
    if (object.contains(key)) {
      if (auto point = PlaceOf(object[key])) return point;
    }
  }
  return std::nullopt;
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
void Along(const std::vector<engine::Vector3>& path, const std::vector<float>& cumulative,
           float s, engine::Vector3& position, engine::Vector3& direction) {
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

}  // namespace

std::vector<SeedDriver> SeedGenerator::Drivers() {
  return {{"Mika", 47.0f, 6.5f, 0.26f}, {"Ronja", 49.0f, 7.0f, 0.19f},
          {"Tavi", 51.0f, 7.5f, 0.13f}};
}

std::vector<std::string> SeedGenerator::DefaultKeys() { return {"001", "002", "003", "051"}; }

std::optional<SeedCourse> SeedGenerator::CourseFromTrack(const std::string& key,
                                                         const nlohmann::json& track) {
  if (!track.is_object()) return std::nullopt;
  std::optional<engine::Vector3> start;
  for (const char* name : {"start", "startMarker"}) {
    if (!start && track.contains(name)) start = PlaceOf(track[name]);
  }
  if (!start && track.contains("markers") && track["markers"].is_object()) {
    for (auto it = track["markers"].begin(); it != track["markers"].end(); ++it) {
      std::string name = it.key();
      std::transform(name.begin(), name.end(), name.begin(), ::tolower);
      if (name.find("start") != std::string::npos) {
        start = PlaceOf(it.value());
        if (start) break;
      }
    }
  }
  std::optional<engine::Vector3> finish;
  if (track.contains("finish")) finish = PlaceOf(track["finish"]);
  if (!track.contains("checkpoints") || !track["checkpoints"].is_array() || !finish) {
    return std::nullopt;
  }
  std::vector<std::pair<int, engine::Vector3>> checkpoints;
  int order = 0;
  for (const auto& checkpoint : track["checkpoints"]) {
    std::optional<engine::Vector3> place = PlaceOf(checkpoint);
    if (!place) return std::nullopt;
    int index = order++;
    if (checkpoint.is_object() && checkpoint.contains("index") &&
        checkpoint["index"].is_number_integer()) {
      index = checkpoint["index"].get<int>();
    }
    checkpoints.emplace_back(index, *place);
  }
  if (checkpoints.empty()) return std::nullopt;
  std::stable_sort(checkpoints.begin(), checkpoints.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  SeedCourse course;
  course.key = key;
  course.fromTrackFile = true;
  // Without a start marker the run begins 20 m before the first checkpoint, facing it.
  const engine::Vector3 first = checkpoints.front().second;
  const engine::Vector3 toward = engine::Normalized(
      (checkpoints.size() > 1 ? checkpoints[1].second : *finish) - first);
  course.path.push_back(start ? *start : first - toward * 20.0f);
  for (const auto& [index, place] : checkpoints) {
    course.checkpoints.push_back(course.path.size());
    course.path.push_back(place);
  }
  course.path.push_back(*finish);
  if (PathLength(course.path, nullptr) < 50.0f) return std::nullopt;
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
    std::optional<SeedCourse> course;
    try {
      std::ifstream in(file);
      course = CourseFromTrack(key, nlohmann::json::parse(in));
    } catch (const std::exception& e) {
      engine::Log::Warning("Track file {} is not JSON: {}", file.string(), e.what());
    }
    if (!course) {
      engine::Log::Warning("Track {}: no start, checkpoints and finish found; made-up course",
                           key);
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
  std::vector<float> cumulative;
  const float length = PathLength(course.path, &cumulative);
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
  Along(course.path, cumulative, 0.0f, position, direction);
  previousYaw = Yaw(direction);
  for (int step = 0;; ++step) {
    const float t = static_cast<float>(step) * dt;
    const bool driving = t >= driver.reactionTime;
    Along(course.path, cumulative, std::min(s, length), position, direction);
    const float yaw = Yaw(direction);
    const float turn = engine::DeltaAngle(previousYaw, yaw);
    previousYaw = yaw;
    ReplayPoint point;
    point.position = position + engine::Vector3(0.0f, 0.5f, 0.0f);
    point.rotation = engine::Euler(0.0f, yaw, 0.0f);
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
    Along(course.path, cumulative, std::min(s + 40.0f, length), aheadPosition, aheadDirection);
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
      Along(course.path, cumulative, length, position, direction);
      ReplayPoint last = point;
      last.position = position + engine::Vector3(0.0f, 0.5f, 0.0f);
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
