#pragma once
// Developer aid: keeps one object turned toward another.

#include "engine/component.h"
#include "engine/log.h"
#include "engine/transform.h"

namespace kolvex {

class LookAtEditor : public engine::Component {
 public:
  engine::Ref<engine::Transform> looker;
  engine::Ref<engine::Transform> lookee;

  void Update() override {
    engine::Transform* a = looker.get();
    const engine::Transform* b = lookee.get();
    if (!a || !b) return;
    a->LookAt(b->position());
    engine::Log::Info("rotation set.");
  }
};

}  // namespace kolvex
