#include "vehicle/suspension_part.h"

#include "engine/math.h"

namespace kolvex {

void SuspensionPart::LateUpdate() {
  const engine::Transform* target = lookAt.get();
  if (!target) return;
  engine::Transform& self = transform();
  self.SetRotation(engine::LookRotation(target->position() - self.position(), target->up()));
}

}  // namespace kolvex
