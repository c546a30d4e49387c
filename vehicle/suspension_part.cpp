#include "vehicle/suspension_part.h"

#include "engine/math.h"

namespace kolvex {

void SuspensionPart::LateUpdate() {
  const engine::Transform* target = lookAt.get();
  if (!target) return;
  engine::Transform& self = transform();
  if (target->parent() == self.parent()) {
    // Siblings (as the car template builds them): the same turn, worked out in the parent's frame
    // without bringing either world pose up to date.
    self.SetLocalRotation(engine::LookRotation(target->localPosition() - self.localPosition(),
                                               target->localRotation() * engine::kUp));
    return;
  }
  self.SetRotation(engine::LookRotation(target->position() - self.position(), target->up()));
}

}  // namespace kolvex
