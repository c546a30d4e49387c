#include "vehicle/suspension_part.h"

#include "engine/math.h"

namespace kolvex {

void SuspensionPart::LateUpdate() {
  const engine::Transform* target = lookAt.get();
  if (!target) return;
  engine::Transform& self = transform();
  const engine::Transform* frame = self.parent();
  // The target's pose in this part's parent frame, composed from the local poses between the two
  // (none when they are siblings, as the car template builds them; one when the presentation
  // gathers the wheels under their own object). This brings no world pose up to date: the car
  // has just moved, and its world poses are worked out when something draws them.
  engine::Vector3 position = target->localPosition();
  engine::Quaternion rotation = target->localRotation();
  const engine::Transform* t = target->parent();
  for (; t && t != frame; t = t->parent()) {
    position = t->localPosition() + t->localRotation() * (t->localScale() * position);
    rotation = t->localRotation() * rotation;
  }
  if (t == frame) {
    self.SetLocalRotation(
        engine::LookRotation(position - self.localPosition(), rotation * engine::kUp));
    return;
  }
  // The target lies outside this part's parent: aim in world space.
  self.SetRotation(engine::LookRotation(target->position() - self.position(), target->up()));
}

}  // namespace kolvex
