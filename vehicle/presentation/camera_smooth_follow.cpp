/*
 * Eases the camera's yaw, height and horizontal position separately after the target has moved,
 * then aims it. Reset seeds the state that LateUpdate carries from frame to frame, but does not
 * assign the target field, which LateUpdate follows.
 */
#include "vehicle/presentation/camera_smooth_follow.h"

#include <cmath>

#include "engine/time.h"

namespace kolvex {

void CameraSmoothFollow::Reset(engine::Transform* newTarget) {
  if (!newTarget) return;
  followOffset = engine::Vector3(0, height, -distance);
  // Stored with the offset added, as LateUpdate does, so the first velocity has no jump from the
  // offset.
  lastTargetPosition = newTarget->position() + followOffset;
  smoothedVelocity = newTarget->forward() * 2.0f;
  wantedYaw = newTarget->eulerAngles().y;
  currentYaw = transform().eulerAngles().y;
  currentHeight = transform().position().y;
}

void CameraSmoothFollow::LateUpdate() {
  const engine::Transform* followed = target.get();
  const float dt = engine::Time::deltaTime();
  // Without a target, or without time passing (a frozen game), nothing moves.
  if (!followed || !(dt > 0)) return;
  const engine::Vector3 t = followed->position();
  const engine::Vector3& o = followOffset;

  engine::Vector3 velocity = (t + o - lastTargetPosition) / dt;
  if (lookBehind) velocity = -velocity;
  lastTargetPosition = t + o;
  velocity.y = 0;
  // At 1 unit per second or less the direction is mostly noise, so the last wanted yaw stays.
  if (engine::Magnitude(velocity) > 1) {
    smoothedVelocity += (velocity - smoothedVelocity) * engine::Clamp01(velocityDamping * dt);
    // Yaw is measured from +z toward +x: a velocity of (1, 0, 1) gives 45 degrees.
    wantedYaw = std::atan2(smoothedVelocity.x, smoothedVelocity.z) * 57.29578f;
  }
  if (!followVelocity) wantedYaw = followed->eulerAngles().y;

  currentYaw = engine::LerpAngle(currentYaw, wantedYaw, rotationDamping * dt);
  currentHeight = engine::Lerp(currentHeight, t.y + o.y + height, heightDamping * dt);

  const engine::Vector3 direction = engine::Euler(0, currentYaw, 0) * engine::kForward;
  // The clamp keeps a long frame from carrying the camera past the wanted point.
  const float k = engine::Clamp01(horizontalDamping * dt);
  engine::Transform& self = transform();
  engine::Vector3 c = self.position();
  const engine::Vector3 wanted = o + t - distance * direction;
  c.x += k * (wanted.x - c.x);
  c.z += k * (wanted.z - c.z);
  c.y = currentHeight;
  self.SetPosition(c);
  self.LookAt(o + t + engine::kUp * height * viewHeightRatio);
}

}  // namespace kolvex
