#include "vehicle/start_robot.h"

#include <cmath>

#include "engine/application.h"
#include "engine/time.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "vehicle/driving_input.h"

namespace kolvex {

void StartRobot::Awake() { input = GetComponent<DrivingInput>(); }

void StartRobot::Start() {
  // Without a target frame rate the frames come at the pace of the physics.
  const int fps = engine::Application::targetFrameRate();
  frameStep = fps > 0 ? 1.0f / static_cast<float>(fps) : engine::Time::fixedDeltaTime();
  if (Race* race = Race::Latest()) {
    resetSubscription_ = race->OnReset.Subscribe([this] { HandleRaceReset(); });
  }
}

void StartRobot::HandleRaceReset() {
  done = false;
  if (DrivingInput* di = input.get()) {
    di->overrideInput = false;
    di->overridenInput = {};
  }
}

void StartRobot::Update() {
  if (done) return;
  const RaceTimer* timer = RaceTimer::Latest();
  DrivingInput* di = input.get();
  if (!timer || !di) return;
  // The press falls on the frame whose end is nearest to the target time.
  const float a = timer->currentTime + frameStep;
  if (std::abs(a - targetReactionTime) < frameStep || targetReactionTime <= a) {
    di->overrideInput = true;
    di->overridenInput = {true, false, 0.0f};
    done = true;
  }
}

}  // namespace kolvex
