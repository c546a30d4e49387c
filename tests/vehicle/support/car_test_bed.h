#pragma once
// A headless race for one or more cars: the application, the race and its clock, the driver's
// input (written by the test before each frame, as the on-screen buttons would), the tuning of
// resources/tuning, and helpers to run frames and start the race.

#include <functional>
#include <memory>

#include "engine/application.h"
#include "engine/math.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "vehicle/car_factory.h"
#include "vehicle/car_movement.h"
#include "vehicle/driving_input.h"

namespace kolvex::testing_vehicle {

class CarTestBed {
 public:
  // dt: the frame length the helpers step with.
  explicit CarTestBed(float dt = 0.02f, const std::string& carName = "Kestrel");
  ~CarTestBed();

  engine::Application& app() { return *app_; }
  Race& race() { return *race_; }
  RaceTimer& timer() { return *timer_; }
  DrivingInput& input() { return *input_; }
  const CarAssets& assets() const { return assets_; }
  float dt() const { return dt_; }

  // A player's car (SetupForDriving, registered as the race's car) at rest pose `position`
  // (slightly above the road, so it settles) facing `yawDegrees` about +y.
  CarMovement& SpawnPlayer(const engine::Vector3& position, float yawDegrees = 0);
  // A car of the same template, not set up for any mode.
  CarMovement& Spawn(const engine::Vector3& position, float yawDegrees, const std::string& name);

  void Hold(bool forward, bool backward = false, float steer = 0);
  void Release() { Hold(false); }

  void Frame() { app_->Frame(dt_); }
  void Run(float seconds);
  // Runs until the predicate holds (checked after every frame) or `maxSeconds` passed.
  bool RunUntil(const std::function<bool()>& done, float maxSeconds);
  // Resets the clock with this countdown and runs to the start signal (frames stop in the one
  // that gave it). The countdown must cover the launch control's activation (2 s here).
  void StartRace(float countdown = 3.0f);
  // Starts the race and runs until the car's launch is done (throttle held from the green light).
  void StartRaceAndLaunch(CarMovement& car, float countdown = 3.0f);

 private:
  float dt_;
  std::unique_ptr<engine::Application> app_;
  CarAssets assets_;
  Race* race_ = nullptr;
  RaceTimer* timer_ = nullptr;
  DrivingInput* input_ = nullptr;
};

// km/h of a speed in m/s.
inline float Kmh(float metresPerSecond) { return metresPerSecond * 3.6f; }

}  // namespace kolvex::testing_vehicle
