#pragma once
// Makes a text grow for a while: the race HUD pulses its countdown digits with it, the tutorial
// its prompts. The routine runs on unscaled time, so it pulses while the game is frozen too.

#include "engine/object.h"
#include "engine/routine.h"

namespace engine {
class Text;
}

namespace kolvex {

class TextPulse {
 public:
  TextPulse() = delete;

  // A routine for the caller to start: from the text's current x scale, every frame while less
  // than `duration` seconds of unscaled time have passed, the scale grows by `scaleSpeed` x the
  // unscaled frame time x 100 as long as it is below `maxScale` (so it may pass it by one step),
  // and the text takes it as (scale, scale, 1). The scale is left as it ends; the caller resets
  // it. A text that goes away ends the routine.
  static engine::Routine PulseText(engine::Ref<engine::Text> text, float scaleSpeed, float maxScale, float duration);
};

}  // namespace kolvex
