#pragma once
// The off-road preview twin of a racing car: a second copy of the car standing on a tilt rig's
// lifters, leaning on its own springs as the real car would. Once its height has settled it
// tells how far its body rides above or below that rest height, and how its ground frame is
// turned, as the suspension height and rotation of the real car.

#include <limits>

#include "engine/component.h"
#include "engine/math.h"

namespace kolvex {

class CarMovement;

class TiltCar : public engine::Component {
 public:
  float heightTolerance = 0;        // from the real car's tiltCarHeightTolerance
  float stabilizationTimeSpan = 0;  // from the real car's tiltCarStabilizationTimeSpan
  engine::Ref<CarMovement> realCar;
  engine::Ref<CarMovement> movement;
  float groundHeight = 0;
  bool stabilized = false;
  float stabilizedHeight = 0;
  float lastHeightChangeTime = 0;
  float lastHeight = std::numeric_limits<float>::infinity();

  // 0 until the twin has settled; then its height above groundHeight minus the settled height.
  float GetSuspensionHeight() const;
  // The rotation that turns the twin's ground-frame up (in the twin's own frame) onto world up.
  engine::Quaternion GetSuspensionRotation() const;

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  float Height() const;
};

}  // namespace kolvex
