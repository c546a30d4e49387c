#pragma once
// The "Loading" text with dots that cycle every 0.3 s: "Loading." "Loading.." "Loading..."
// "Loading" and round again.

#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace engine {
class Text;
}

namespace kolvex {

class LoadingText : public engine::Component {
 public:
  engine::Ref<engine::Text> text;

  void Start() override;
  engine::Routine AnimateDots();
};

}  // namespace kolvex
