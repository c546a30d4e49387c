/*
 * Polls the sensor each frame and passes its hit to the race camera, doing nothing while sensor,
 * race or camera is missing.
 */
#include "vehicle/presentation/camera_switch.h"

#include "race/race.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/sensor.h"

namespace kolvex {

void CameraSwitch::Update() {
  Sensor* s = sensor.get();
  Race* race = Race::Latest();
  FollowCamera* camera = race ? race->followCamera.get() : nullptr;
  if (!s || !camera) return;
  if (s->Sense()) camera->Transition(toBumper ? 1.0f : 0.0f);
}

}  // namespace kolvex
