#pragma once
// A tuning tool for cars: from the start signal it samples the player car's speed and distance
// and logs when it passes 100, 200 ... 600 km/h, when it passes the drag-strip distance, and how
// long engine braking takes from a chosen speed to standstill. It can drive the car itself (full
// throttle, released for the braking test). Not part of a normal race.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/math.h"

namespace kolvex {

struct SpeedEntry {
  float time = 0;      // seconds since the start signal
  float speed = 0;     // km/h
  float distance = 0;  // metres from the start position, straight line

  bool operator==(const SpeedEntry&) const = default;
};

class Stopwatch : public engine::Component {
 public:
  // The export's file name, inside the data folder.
  static constexpr const char* FileName = "Assets\\Resources\\acceleration.json";

  bool controlInputs = false;
  float timeStep = 0.1f;
  bool engineBrakeTest = false;
  float engineBrakeTestSpeed = 100;  // km/h; only 100, 200 ... 600 start the test
  bool dragTiming = false;
  float dragTimingDistance = 402.336f;
  std::vector<SpeedEntry> entries;
  bool running = false;
  bool done = false;
  bool brakeTestRunning = false;
  float startTime = 0;
  float lastEntryTime = 0;
  float brakeStartTime = 0;
  engine::Vector3 originPosition = engine::kZero;

  void HandleReset();
  void HandleRaceStart();
  // Writes `entries` as pretty-printed JSON to FileName in the data folder (or `folder`);
  // returns the file written, empty (logged) on failure.
  std::filesystem::path Export() const;
  std::filesystem::path Export(const std::filesystem::path& folder) const;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void StartBrakeTest();

  engine::Subscription raceStartSubscription_;
  engine::Subscription resetSubscription_;
  engine::Subscription launchSubscription_;
};

}  // namespace kolvex
