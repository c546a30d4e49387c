#pragma once
// The finish line: its sensor sees the player's car; the race timer watches it once every
// checkpoint of the lap is done.

#include "engine/component.h"

namespace kolvex {

class Sensor;

class Finish : public engine::Component {
 public:
  engine::Ref<Sensor> sensor;

  void Start() override;
  // Whether the sensor sees the player's car now.
  bool Scan();
};

}  // namespace kolvex
