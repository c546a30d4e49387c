/*
 * Turns the player car's movement into a list of samples and reads timings out of neighbouring
 * pairs of them. Start hooks the race timer and the race: a reset prepares input and reaction
 * logging, the race start empties the list and stores the origin, and from then on Update adds a
 * sample once more than timeStep has passed. Crossings are tested between the last two samples, so
 * a logged time is that of the later one and as coarse as the step. The flags running, done and
 * brakeTestRunning decide whether Update does nothing, looks for crossings or waits for
 * standstill.
 */
#include "race/stopwatch.h"

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/paths.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "vehicle/car_movement.h"
#include "vehicle/driving_input.h"
#include "vehicle/launch_control.h"

namespace kolvex {
namespace {

constexpr std::array<int, 6> kThresholds = {100, 200, 300, 400, 500, 600};

CarMovement* PlayerCar() {
  Race* race = Race::Latest();
  return race ? race->car.get() : nullptr;
}

void Override(bool throttle) {
  if (DrivingInput* input = DrivingInput::Latest()) {
    input->overrideInput = true;
    input->overridenInput = DrivingInputSnapshot{throttle, false, 0.0f};
  }
}

}  // namespace

void Stopwatch::Start() {
  if (RaceTimer* timer = RaceTimer::Latest()) {
    raceStartSubscription_ = timer->OnRaceStart.Subscribe([this] { HandleRaceStart(); });
  }
  if (Race* race = Race::Latest()) {
    resetSubscription_ = race->OnReset.Subscribe([this] { HandleReset(); });
  }
}

void Stopwatch::OnDestroy() {
  raceStartSubscription_.Reset();
  resetSubscription_.Reset();
  launchSubscription_.Reset();
}

void Stopwatch::HandleReset() {
  if (controlInputs) Override(true);
  // Drops the subscription of the previous reset first, so a car without launch control leaves
  // none behind and a launch isn't logged twice.
  launchSubscription_.Reset();
  CarMovement* car = PlayerCar();
  if (LaunchControl* launch = car ? car->launchControl.get() : nullptr) {
    launchSubscription_ = launch->OnLaunch.Subscribe([this](float reaction) {
      engine::Log::Info("reaction time: {}", reaction);
      launchSubscription_.Reset();
    });
  }
}

void Stopwatch::HandleRaceStart() {
  brakeTestRunning = false;
  done = false;
  running = true;
  CarMovement* car = PlayerCar();
  originPosition = car ? car->transform().position() : engine::kZero;
  startTime = lastEntryTime = engine::Time::timeSinceLevelLoad();
  entries.clear();
  // The entry at time 0 gives the first sample of Update a predecessor; without it a mark passed
  // within the first step would go unnoticed.
  entries.push_back({0.0f, car ? car->speed * 3.6f : 0.0f, 0.0f});
}

void Stopwatch::StartBrakeTest() {
  brakeTestRunning = true;
  brakeStartTime = engine::Time::timeSinceLevelLoad();
  if (controlInputs) Override(false);  // the car slows by engine braking alone
}

void Stopwatch::Update() {
  if (!running || done) return;
  const float now = engine::Time::timeSinceLevelLoad();
  if (!(now - lastEntryTime > timeStep)) return;
  CarMovement* car = PlayerCar();
  // Leaves lastEntryTime as it is, so the next frame tries again.
  if (!car) return;
  entries.push_back({now - startTime, car->speed * 3.6f,
                     engine::Distance(car->transform().position(), originPosition)});
  lastEntryTime = now;
  if (entries.size() < 2) return;
  const SpeedEntry p = entries[entries.size() - 2];
  const SpeedEntry n = entries.back();

  if (brakeTestRunning) {
    // At or below 1 km/h counts as standstill: samples of 1.8 and then 0.7 end the test.
    if (p.speed > 0 && n.speed <= 1) {
      engine::Log::Info("{:.0f}-0: {:.2f}s", engineBrakeTestSpeed, now - brakeStartTime);
      done = true;
      brakeTestRunning = false;
    }
    return;
  }
  if (dragTiming && p.distance < dragTimingDistance && dragTimingDistance < n.distance) {
    engine::Log::Info("{}m: {:.3f}", dragTimingDistance, lastEntryTime - startTime);
    StartBrakeTest();
  }
  for (int x : kThresholds) {
    const float threshold = static_cast<float>(x);
    // With samples of 96 and 103 km/h the 100 mark is logged with the time of the 103 sample;
    // nothing is interpolated. One step may pass several marks, so the loop goes on after a hit.
    if (p.speed < threshold && threshold < n.speed) {
      engine::Log::Info("0-{}: {:.2f}s", x, lastEntryTime - startTime);
      if (engineBrakeTest && engineBrakeTestSpeed == threshold) StartBrakeTest();
    }
  }
}

std::filesystem::path Stopwatch::Export() const { return Export(engine::Paths::DataFolder()); }

std::filesystem::path Stopwatch::Export(const std::filesystem::path& folder) const {
  nlohmann::json list = nlohmann::json::array();
  for (const SpeedEntry& e : entries) {
    list.push_back({{"time", e.time}, {"speed", e.speed}, {"distance", e.distance}});
  }
  const nlohmann::json document = {{"entries", std::move(list)}};
  const std::filesystem::path path = folder / FileName;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << document.dump(2) << '\n';
  // Closing before the test flushes the buffer, so a failure of the last write is noticed too.
  out.close();
  if (!out) {
    engine::Log::Error("Can't write the acceleration export {}", path.string());
    return {};
  }
  engine::Log::Info("Acceleration export written to {}", path.string());
  return path;
}

}  // namespace kolvex
