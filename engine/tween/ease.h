#pragma once
// Easing curves for tweens: each maps the tween's progress t in 0..1 to the share of the way from
// the start value to the end value, 0 at t = 0 and exactly 1 at t = 1 (Back and Elastic overshoot
// in between). Names as screens use them: "Linear", "InQuad", "OutCubic", "InOutSine", "OutExpo",
// ...; EaseFromName also accepts "easeOutCubic", "ease-out-cubic", "out cubic" in any case.

#include <optional>
#include <string_view>

namespace engine {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// t outside 0..1 is clamped.
float EaseValue(Ease ease, float t);
std::optional<Ease> EaseFromName(std::string_view name);
std::string_view EaseName(Ease ease);

}  // namespace engine
