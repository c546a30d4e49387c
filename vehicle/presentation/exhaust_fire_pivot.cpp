/*
 * Reaches the car body through the race's camera and the car it follows; a gap in that chain
 * leaves the sprite's rotation as it is.
 */
#include "vehicle/presentation/exhaust_fire_pivot.h"

#include "engine/math.h"
#include "engine/transform.h"
#include "race/race.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/follow_camera.h"

namespace kolvex {

void ExhaustFirePivot::Update() {
  // Menu scenes have no race camera: the sprite keeps its pose.
  const Race* race = Race::Latest();
  const FollowCamera* camera = race ? race->followCamera.get() : nullptr;
  const CarVisuals* target = camera ? camera->targetCar.get() : nullptr;
  const engine::Transform* body = target ? target->bodyRenderer.get() : nullptr;
  if (!body) return;
  const engine::Vector3 p = transform().position();
  const engine::Vector3 c = camera->transform().position();
  const engine::Vector3 f = body->forward();
  // The projected vector is perpendicular to f, so turning toward the camera changes the roll and
  // not the forward axis.
  transform().SetRotation(engine::LookRotation(f, engine::ProjectOnPlane(c - p, f)));
}

}  // namespace kolvex
