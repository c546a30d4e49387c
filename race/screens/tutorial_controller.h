#pragma once
// The tutorial of the first duel (registered as TutorialController::Latest() while its scene
// lives). The car asks it how high above the ground a jump must be before releasing the throttle
// counts as the lesson's moment.

#include "core/component_singleton.h"

namespace kolvex {

class TutorialController : public LightComponentSingleton<TutorialController> {
 public:
  // World units: the throttle-release event fires only with no ground this far below the car.
  float jumpThrottleReleaseMinHeight = 0;
};

}  // namespace kolvex
