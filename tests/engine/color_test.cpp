/*
 * Pins down how Color reads and writes HTML text, converts to and from the byte-based Color32, and
 * does arithmetic and blending. Computed float results mostly go through ExpectColorNear, while
 * text and Color32 results are compared exactly because they hold whole bytes. The tests share no
 * state, so they can run in any order.
 */
#include "engine/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace engine {
namespace {

// Compares channel by channel, so a failure names the channel that is off.
void ExpectColorNear(const Color& expected, const Color& actual, float tolerance = 1e-6f) {
  EXPECT_NEAR(expected.r, actual.r, tolerance);
  EXPECT_NEAR(expected.g, actual.g, tolerance);
  EXPECT_NEAR(expected.b, actual.b, tolerance);
  EXPECT_NEAR(expected.a, actual.a, tolerance);
}

TEST(ColorTest, FromHtmlReadsHexAndNames) {
  struct Case {
    std::string text;
    Color expected;
  };
  // A short form doubles each digit: the 8 in "#F80" becomes 0x88, not 0x80. Alpha is 1 when the
  // text gives none, and names match in any case.
  const std::vector<Case> cases{
      {"#FF0000", Color::red},
      {"#0048FF", Color(0, 0x48 / 255.0f, 1)},
      {"#fd5126", Color(0xFD / 255.0f, 0x51 / 255.0f, 0x26 / 255.0f)},
      {"#FF000080", Color(1, 0, 0, 128 / 255.0f)},
      {"#F80", Color(1, 0x88 / 255.0f, 0)},
      {"#F808", Color(1, 0x88 / 255.0f, 0, 0x88 / 255.0f)},
      {"red", Color::red},
      {"RED", Color::red},
      {"White", Color::white},
      {"yellow", Color::yellow},
      {"clear", Color::clear},
      {"grey", Color(0x80 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Color> parsed = Color::FromHtml(c.text);
    ASSERT_TRUE(parsed.has_value());
    ExpectColorNear(c.expected, *parsed);
  }
}

TEST(ColorTest, FromHtmlRejectsMalformedText) {
  // "#GG0000", "#FF 000" and "#-10000" have the right length of six after the #, so only a check
  // of each character turns them down.
  for (const char* text : {"", "#", "#12", "#12345", "#1234567", "#123456789", "#GG0000",
                           "#FF 000", "FF0000", "redd", "re", " red", "#-10000"}) {
    EXPECT_FALSE(Color::FromHtml(text).has_value()) << '"' << text << '"';
  }
}

TEST(ColorTest, ToHtmlIsUpperCaseBytesClampedAndRounded) {
  // 0.5 * 255 = 127.5 rounds up to 128, which is 80 in hex.
  EXPECT_EQ(Color(1, 0.5f, 0).ToHtml(), "FF8000");
  EXPECT_EQ(Color(1, 0.5f, 0, 0.25f).ToHtmlRGBA(), "FF800040");
  // 1.7 and 2 clamp to FF and -3 to 00; 0.0627451 * 255 is about 16, which is 10 in hex.
  EXPECT_EQ(Color(1.7f, -3, 0.0627451f, 2).ToHtmlRGBA(), "FF0010FF");
  EXPECT_EQ(Color::clear.ToHtmlRGBA(), "00000000");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN must be caught before the cast, since converting it to an integer is undefined in C++.
  EXPECT_EQ(Color(nan, 1, 1).ToHtml(), "00FFFF");
}

TEST(ColorTest, HtmlRoundTripKeepsEveryByte) {
  for (int v = 0; v < 256; ++v) {
    // Each channel follows its own formula, so two swapped channels would show: v = 1 gives 1,
    // 254, 0, 0x5B.
    const Color32 bytes(uint8_t(v), uint8_t(255 - v), uint8_t(v / 2), uint8_t(v ^ 0x5A));
    const std::string html = Color(bytes).ToHtmlRGBA();
    std::optional<Color> back = Color::FromHtml("#" + html);
    ASSERT_TRUE(back.has_value()) << html;
    EXPECT_EQ(Color32(*back), bytes) << html;
  }
}

TEST(ColorTest, Color32ConversionsRoundToNearest) {
  EXPECT_EQ(Color32(Color(0, 1, 0.2f, 0.5f)), Color32(0, 255, 51, 128));
  // 0.998 * 255 = 254.49 goes down to 254 and 0.001 * 255 = 0.255 to 0.
  EXPECT_EQ(Color32(Color(0.998f, 0.001f, 1.5f, -1)), Color32(254, 0, 255, 0));
  ExpectColorNear(Color(1, 0, 51 / 255.0f, 128 / 255.0f), Color(Color32(255, 0, 51, 128)));
  EXPECT_EQ(Lerp(Color32(0, 0, 0, 0), Color32(255, 100, 10, 255), 0.5f), Color32(128, 50, 5, 128));
  EXPECT_EQ(Lerp(Color32(0, 0, 0, 0), Color32(255, 100, 10, 255), 9.0f), Color32(255, 100, 10, 255));
}

TEST(ColorTest, ArithmeticIsPerChannel) {
  const Color a(0.1f, 0.2f, 0.3f, 0.4f);
  const Color b(0.5f, 0.5f, 0.5f, 0.5f);
  ExpectColorNear(Color(0.6f, 0.7f, 0.8f, 0.9f), a + b);
  // Differences may go below zero: arithmetic does not clamp.
  ExpectColorNear(Color(-0.4f, -0.3f, -0.2f, -0.1f), a - b);
  ExpectColorNear(Color(0.05f, 0.1f, 0.15f, 0.2f), a * b);
  ExpectColorNear(Color(0.2f, 0.4f, 0.6f, 0.8f), a * 2.0f);
  ExpectColorNear(Color(0.2f, 0.4f, 0.6f, 0.8f), 2.0f * a);
  ExpectColorNear(Color(0.05f, 0.1f, 0.15f, 0.2f), a / 2.0f);
  ExpectColorNear(Color(0.1f, 0.2f, 0.3f, 0.9f), a.WithAlpha(0.9f));
}

TEST(ColorTest, EqualityToleratesRoundingOnly) {
  EXPECT_EQ(Color(0.1f, 0.2f, 0.3f) * 3.0f / 3.0f, Color(0.1f, 0.2f, 0.3f));
  EXPECT_NE(Color(0.1f, 0.2f, 0.3f), Color(0.1f, 0.2f, 0.301f));
  EXPECT_NE(Color::black, Color::clear);  // alpha counts
}

TEST(ColorTest, LerpClampsTheFactor) {
  ExpectColorNear(Color(0.5f, 0.5f, 0.5f, 1), Lerp(Color::black, Color::white, 0.5f));
  ExpectColorNear(Color::white, Lerp(Color::black, Color::white, 4.0f));
  ExpectColorNear(Color::black, Lerp(Color::black, Color::white, -4.0f));
  // Unclamped, 0 + (1 - 0) * 2 gives 2 in the colour channels; alpha is 1 at both ends and stays
  // 1.
  ExpectColorNear(Color(2, 2, 2, 1), LerpUnclamped(Color::black, Color::white, 2.0f));
}

}  // namespace
}  // namespace engine
