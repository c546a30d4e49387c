#pragma once
// A text that grows for a while: the race HUD's countdown digits and the tutorial's prompts.
// `PulseText` returns a routine for the caller to start; it runs on unscaled time, so a frozen
// game (a tutorial lesson at time scale 0) still pulses.

#include "engine/routine.h"

namespace engine {
class Text;
}

namespace kolvex {

class TextPulse {
 public:
  TextPulse() = delete;

  // Each frame while the elapsed unscaled time is below `duration`: the elapsed time grows by the
  // frame's unscaled delta and, while the text's scale is below `maxScale`, the scale grows by
  // `scaleSpeed` × that delta × 100 and the text takes it as (scale, scale, 1). The scale starts
  // from the text's x scale, may pass `maxScale` by one step and is left as it is at the end (the
  // caller puts it back). A text destroyed meanwhile ends the routine.
  static engine::Routine PulseText(engine::Text& text, float scaleSpeed, float maxScale, float duration);
};

}  // namespace kolvex
