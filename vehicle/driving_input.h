#pragma once
// The driver's input of one frame, as the player's car reads it. The on-screen buttons that fill
// it come with the race HUD; until they are wired up, whoever drives (a test, the developer
// autoplay) writes `lastInput` before the frame.

#include <memory>

#include "core/component_singleton.h"
#include "vehicle/car_stats.h"
#include "vehicle/execution_order.h"

namespace kolvex {

struct DrivingInputSnapshot {
  bool forward = false;
  bool backward = false;
  float steer = 0;  // -1 full left .. +1 full right

  bool operator==(const DrivingInputSnapshot&) const = default;
};

class DrivingInput : public LightComponentSingleton<DrivingInput> {
 public:
  // The snapshot of this frame.
  DrivingInputSnapshot lastInput;
  // Written by the start robot and the stopwatch; neither the input path nor the car reads them.
  bool overrideInput = false;
  DrivingInputSnapshot overridenInput;
  // Editor-set, not read by the input path.
  float fadeInButtonsDelay = 0;
  std::shared_ptr<const CarUpgradeStages> carUpgradeStages;

  // Taken before any car reads it in the same frame.
  int executionOrder() const override { return execution_order::kDrivingInput; }
};

}  // namespace kolvex
