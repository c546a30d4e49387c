#pragma once
// The track's detector of the player's car: a box on a track object that, when asked, casts
// itself a short way along its forward axis against the cars' volume layer and reports the
// race's player car if it is inside. Other cars in the box are never reported.

#include <array>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/physics/physics_types.h"

namespace kolvex {

class CarMovement;

class Sensor : public engine::Component {
 public:
  static constexpr float kCastDistance = 0.1f;
  static constexpr int kMaxHits = 5;

  float width = 0;
  float height = 0;
  float depth = 0.1f;
  int layers = 0;  // set when created: "CarVolume"
  engine::Color gizmoColor = engine::Color::white;  // the box as drawn while the track is laid out
  std::array<engine::RaycastHit, kMaxHits> hits;

  void Awake() override;

  // True, with the player's car in `car` when given, when the race's player car is in the box.
  bool Sense(CarMovement** car = nullptr);
};

}  // namespace kolvex
