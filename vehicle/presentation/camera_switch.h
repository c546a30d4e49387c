#pragma once
// A track object that asks the race camera to blend into the bumper mount (or back to the chase
// pose) while the player's car is inside its sensor. The request repeats every frame the car
// stays inside; the camera's own guard makes the repeats harmless.

#include "engine/component.h"

namespace kolvex {

class Sensor;

class CameraSwitch : public engine::Component {
 public:
  engine::Ref<Sensor> sensor;
  bool toBumper = true;

  void Update() override;
};

}  // namespace kolvex
