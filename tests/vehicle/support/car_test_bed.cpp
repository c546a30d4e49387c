/*
 * Sets up a race scene and steps it by hand at one fixed frame length. The constructor creates the
 * application, the race with its timer, and the driving input; the spawn helpers then place cars
 * in that scene. The run helpers advance time through Frame, and the race starters reset the timer
 * before they step, waiting on its started flag or its countdown.
 */
#include "tests/vehicle/support/car_test_bed.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/physics/physics_world.h"
#include "vehicle/launch_control.h"

namespace kolvex::testing_vehicle {

CarTestBed::CarTestBed(float dt, const std::string& carName)
    : dt_(dt), app_(std::make_unique<engine::Application>()), assets_(CarAssets::Load(carName)) {
  engine::GameObject& raceObject = engine::GameObject::Create("Race");
  race_ = &raceObject.AddComponent<Race>();
  race_->settings = assets_.gameplaySettings;
  timer_ = &raceObject.AddComponent<RaceTimer>();
  timer_->settings = assets_.gameplaySettings;
  input_ = &engine::GameObject::Create("DrivingInput").AddComponent<DrivingInput>();
}

CarTestBed::~CarTestBed() = default;

CarMovement& CarTestBed::Spawn(const engine::Vector3& position, float yawDegrees,
                               const std::string& name) {
  return CarFactory::Create(assets_, position, engine::AngleAxis(yawDegrees, engine::kUp), name);
}

CarMovement& CarTestBed::SpawnPlayer(const engine::Vector3& position, float yawDegrees) {
  CarMovement& car = Spawn(position, yawDegrees, "Car");
  car.SetupForDriving();
  race_->car = car;
  return car;
}

void CarTestBed::Hold(bool forward, bool backward, float steer) {
  input_->lastInput = {forward, backward, steer};
}

void CarTestBed::Run(float seconds) {
  // Rounded, because 0.2 s / 0.02 s can come out just under 10 and truncation would then drop a
  // frame.
  const int frames = static_cast<int>(std::lround(seconds / dt_));
  for (int i = 0; i < frames; ++i) Frame();
}

bool CarTestBed::RunUntil(const std::function<bool()>& done, float maxSeconds) {
  const int frames = static_cast<int>(std::lround(maxSeconds / dt_));
  // The predicate is first tested after a frame, so a condition that already holds still costs
  // one.
  for (int i = 0; i < frames; ++i) {
    Frame();
    if (done()) return true;
  }
  return false;
}

void CarTestBed::StartRace(float countdown) {
  timer_->Reset(countdown);
  RunUntil([this] { return timer_->raceStarted; }, countdown + 1.0f);
}

void CarTestBed::StartRaceAndLaunch(CarMovement& car, float countdown) {
  timer_->Reset(countdown);
  // The press lands in the frame of the green light: the revs are still held at the perfect value.
  RunUntil([this] { return timer_->countdown - dt_ <= 0; }, countdown + 1.0f);
  Hold(true);
  // Without a launch control the predicate stays false and the wait uses its full 10 s.
  LaunchControl* lc = car.launchControl.get();
  RunUntil([lc] { return lc && lc->launchDone; }, 10.0f);
}

}  // namespace kolvex::testing_vehicle
