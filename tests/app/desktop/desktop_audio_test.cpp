/*
 * Checks the conversion of a float mix to 16-bit samples: 0.5 * 32767 = 16383.5 rounds to 16384,
 * and NaN becomes 0.
 */
#include "app/desktop/desktop_audio.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kolvex::app {
namespace {

TEST(ToS16, ClampsToFullScaleAndSilencesWhatIsNotANumber) {
  const std::vector<float> mix = {0.0f, 0.5f, -1.0f, 3.0f, -7.0f, std::nanf(""), 0.891f, -0.891f};
  std::vector<int16_t> pcm;
  ToS16(mix, pcm);
  const std::vector<int16_t> expected = {0, 16384, -32767, 32767, -32767, 0, 29195, -29195};
  EXPECT_EQ(pcm, expected);
}

}  // namespace
}  // namespace kolvex::app
