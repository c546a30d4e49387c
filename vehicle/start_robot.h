#pragma once
// Developer aid for launches: at a chosen race-clock time it posts a throttle press as the
// driving input's override (on the same object), so a start can be tried without a human
// reaction. Whether the override is honoured is the input path's business.

#include "engine/component.h"
#include "engine/event.h"

namespace kolvex {

class DrivingInput;

class StartRobot : public engine::Component {
 public:
  engine::Ref<DrivingInput> input;
  float targetReactionTime = 0;  // race clock (s); negative times lie in the countdown
  float frameStep = 0;
  bool done = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  void HandleRaceReset();

 private:
  engine::Subscription resetSubscription_;
};

}  // namespace kolvex
