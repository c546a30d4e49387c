#pragma once
// The driver's input of one frame, as the player's car reads it: taken every frame from the
// on-screen driving buttons (and their keyboard keys). Without buttons (a test, the developer
// autoplay) `lastInput` is whatever the driver wrote before the frame.

#include <memory>

#include "core/component_singleton.h"
#include "core/execution_order.h"
#include "engine/event.h"
#include "engine/object.h"
#include "vehicle/car_stats.h"

namespace kolvex {

class DrivingButtons;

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
  // Kept for a scene builder to set; nothing reads them.
  float fadeInButtonsDelay = 0;
  std::shared_ptr<const CarUpgradeStages> carUpgradeStages;
  // The buttons this input reads, set by DrivingControlsLayout::Build.
  engine::Ref<DrivingButtons> drivingButtons;

  // Every race reset: the buttons are hidden and shown again with the layout of that moment.
  void HandleRaceReset();
  // The run was saved: in a duel the controls fade out and take no more touches.
  void HandleReplaySaved();
  // The race HUD's exit fades the controls out.
  void FadeOut();

  // Taken after the race clock and before any car reads it in the same frame.
  int executionOrder() const override { return execution_order::kDrivingInput; }
  void Start() override;
  void Update() override;

 private:
  engine::Subscription resetSubscription_;
  engine::Subscription replaySavedSubscription_;
};

}  // namespace kolvex
