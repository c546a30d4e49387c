#pragma once
// A tuning tool for tracks: drops a point object every few metres along the path the player
// car drives, as children of the recorder, so a test or a tool can read the racing line back
// from the scene. Every race set-up clears the line.

#include "core/component_singleton.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/event.h"

namespace kolvex {

// One point of a recorded racing line.
class RacingLinePoint : public engine::Component {
 public:
  engine::Color gizmoColor = engine::Color::green;
};

class RacingLineRecorder : public LightComponentSingleton<RacingLineRecorder> {
 public:
  int metersBetweenPoints = 5;
  engine::Color gizmoColor = engine::Color::green;
  bool alwaysDraw = false;
  int pointCounter = 0;

  // Removes every point.
  void HandleReset();

  void Start() override;
  void Update() override;

 private:
  engine::Subscription resetSubscription_;
};

}  // namespace kolvex
