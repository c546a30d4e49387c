#include "core/screen_aspect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kolvex {
namespace {

TEST(ScreenAspectTest, NearestReferenceRatioWins) {
  struct Case {
    int w, h;
    ScreenAspect expected;
  };
  const Case cases[] = {
      {1920, 1080, ScreenAspect::Ratio16x9},
      {2400, 1080, ScreenAspect::Ratio21x9},  // 2.22: nearer 2.33 than 2.0
      {2340, 1080, ScreenAspect::Ratio21x9},  // 2.1667: 0.1633 from 2.33, 0.1667 from 2.0
      {2560, 1080, ScreenAspect::Ratio21x9},
      {2160, 1080, ScreenAspect::Ratio18x9},
      {2052, 1080, ScreenAspect::Ratio18x9},  // 1.9
      {1024, 768, ScreenAspect::Ratio16x9},   // narrower than all: the nearest is 16:9
      {800, 0, ScreenAspect::Ratio16x9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScreenAspects::Nearest(c.w, c.h), c.expected) << c.w << "x" << c.h;
  }
  // Exactly half-way between two references: the earlier one.
  const float half = (1.77f + 2.0f) / 2;
  EXPECT_EQ(ScreenAspects::Nearest(half), ScreenAspect::Ratio16x9);
  EXPECT_EQ(ScreenAspects::Nearest(std::nanf("")), ScreenAspect::Ratio16x9);
}

}  // namespace
}  // namespace kolvex
