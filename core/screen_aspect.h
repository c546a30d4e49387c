#pragma once
// The game's three screen shapes and the rule that picks one for a screen: the reference ratio
// (1.77 for 16:9, 2.0 for 18:9, 2.33 for 21:9, single precision) nearest to width / height wins,
// the first in that order on a tie. The steering layout, the background images and the loading
// picture all choose by it, so a 2340 x 1080 phone (2.17) gets 21:9 everywhere.

namespace kolvex {

enum class ScreenAspect { Ratio16x9 = 0, Ratio18x9 = 1, Ratio21x9 = 2 };

class ScreenAspects {
 public:
  ScreenAspects() = delete;
  static constexpr float kRatios[3] = {1.77f, 2.0f, 2.33f};

  static ScreenAspect Nearest(float aspect);
  // A screen without height counts as 16:9.
  static ScreenAspect Nearest(int width, int height);
  // The current screen's.
  static ScreenAspect Current();
};

}  // namespace kolvex
