/*
 * Runs tables of value, pattern and expected text through ToString, and whole templates through
 * Format. ExpectAll walks a table with non-fatal checks, so a wrong row doesn't hide the rows
 * after it. The tables go by topic: custom patterns, fixed-point forms, literals and scaling, and
 * the empty pattern. The last test swaps the process-wide C++ and C locales and has to put both
 * back, since other tests in the process share them.
 */
#include "core/format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

namespace kolvex {
namespace {

struct Case {
  FormatArg value;
  const char* pattern;
  const char* expected;
};

void ExpectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so a failure names the row's pattern; the line number alone
    // would be the same for every row.
    SCOPED_TRACE(testing::Message() << "pattern \"" << c.pattern << "\"");
    EXPECT_EQ(ToString(c.value, c.pattern), c.expected);
  }
}

TEST(FormatTest, ThePatternsOfTheScreens) {
  const float split = 12.30f - 12.82f;  // a split worked out in float: -0.5200005
  // Midpoints round away from zero: 5.5 gives 6 and -3.5 gives -4. 1.005f is stored slightly below
  // 1.005 and still has to give 1.01, so rounding must work on the decimal digits and not on the
  // exact binary value. A value that rounds to zero loses its sign and takes the third section if
  // there is one: -0.004 gives 0.00, not -0.00.
  ExpectAll({
      // The speed in km/h.
      {27.8f * 3.6f, "##0", "100"},
      {0, "##0", "0"},
      {5.5f, "##0", "6"},
      {-3.5f, "##0", "-4"},
      {-0.4f, "##0", "0"},
      {1234.5, "##0", "1235"},
      // The race clock and the results' times.
      {12.3f, "##0.00", "12.30"},
      {0.0f, "##0.00", "0.00"},
      {0.125f, "##0.00", "0.13"},
      {1.005f, "##0.00", "1.01"},
      {99.995, "##0.00", "100.00"},
      {1234.567, "##0.00", "1234.57"},
      {-0.004f, "##0.00", "0.00"},
      {-0.005f, "##0.00", "-0.01"},
      {30.5f, "0.00", "30.50"},
      {61, "0.00", "61.00"},
      // Split and result differences.
      {split, "+##0.00;-##0.00;0.00", "-0.52"},
      {-split, "+##0.00;-##0.00;0.00", "+0.52"},
      {0.0f, "+##0.00;-##0.00;0.00", "0.00"},
      {0.004f, "+##0.00;-##0.00;0.00", "0.00"},
      {-0.004f, "+##0.00;-##0.00;0.00", "0.00"},
      {-0.005f, "+##0.00;-##0.00;0.00", "-0.01"},
      {123.456, "+##0.00;-##0.00;0.00", "+123.46"},
      {-10.0f, "+#0.00;-#0.00;0.00", "-10.00"},
      {0.5f, "+#0.00;-#0.00;0.00", "+0.50"},
      {-0.001, "+#0.00;-#0.00;0.00", "0.00"},
      // Track numbers in resource paths.
      {7, "000", "007"},
      {51, "000", "051"},
      {0, "000", "000"},
      {1234, "000", "1234"},
      // Trophies won or lost; upgrade gains (nothing for 0).
      {20, "+#;-#;0", "+20"},
      {-20, "+#;-#;0", "-20"},
      {0, "+#;-#;0", "0"},
      {2, "+#0.###;-#0.###;''", "+2"},
      {1.5f, "+#0.###;-#0.###;''", "+1.5"},
      {0, "+#0.###;-#0.###;''", ""},
      // Prices and fees.
      {12345, "#,0", "12,345"},
      {999, "#,0", "999"},
      {1234567, "#,0", "1,234,567"},
      {0, "#,0", "0"},
      {1500, "#,0K", "1,500K"},
      {1.23456, "0.##", "1.23"},
      {2.5f, "0.##", "2.5"},
      {2, "0.##", "2"},
      {12, "0.#", "12"},
  });
}

TEST(FormatTest, StandardFixedPoint) {
  // F without a number means two decimals, and the letter may be lower case. 1e20 is beyond the
  // range of a 64-bit integer, so its digits can't be produced by converting to one.
  ExpectAll({
      {12.3456f, "F2", "12.35"},
      {7, "F2", "7.00"},
      {7.0f, "F", "7.00"},
      {-0.001f, "F2", "0.00"},
      {0.1234f, "F3", "0.123"},
      {-0.0625f, "F3", "-0.063"},
      {100.5f, "F0", "101"},
      {-2.5, "f0", "-3"},
      {1e20, "F1", "100000000000000000000.0"},
  });
}

TEST(FormatTest, LiteralsScalingAndQuotes) {
  // A comma between digit places asks for grouping, while each comma after the last one divides by
  // 1000: "#,0,,M" takes 12345678 down to 12. In "Lap 0 of 3" the 0 is a digit place and the 3 is
  // plain text.
  ExpectAll({
      {100, "0' km/h'", "100 km/h"},
      {100, "0\" km/h\"", "100 km/h"},
      {5, "\\#0", "#5"},
      {12345, "0,", "12"},
      {12345678, "#,0,,M", "12M"},
      {0.5f, ".00", ".50"},
      {0, "#", ""},
      {3, "Lap 0 of 3", "Lap 3 of 3"},
      // An empty section stands for the first one (with its minus sign).
      {-4, "0;;zero", "-4"},
      {0, "0;;zero", "zero"},
  });
}

TEST(FormatTest, PlainFormsOfEveryKind) {
  const double inf = std::numeric_limits<double>::infinity();
  // The digits depend on the argument's own type: a third stops at 0.33333334 as a float and runs
  // to sixteen digits as a double. 1e15 and 1e-5 take the exponent form, 123456789012345 and
  // 0.0001 don't. The two integer limits fit no single 64-bit type, so signed and unsigned must
  // stay apart. Booleans and text ignore the pattern.
  ExpectAll({
      {0.1f, "", "0.1"},
      {-2.5f, "", "-2.5"},
      {1.0 / 3.0, "", "0.3333333333333333"},
      {1.0f / 3.0f, "", "0.33333334"},
      {1e15, "", "1E+15"},
      {123456789012345.0, "", "123456789012345"},
      {1e-5, "", "1E-05"},
      {0.0001, "", "0.0001"},
      {-0.0, "", "0"},
      {std::numeric_limits<int64_t>::min(), "", "-9223372036854775808"},
      {std::numeric_limits<uint64_t>::max(), "", "18446744073709551615"},
      {true, "", "True"},
      {false, "0.00", "False"},
      {"text", "0.00", "text"},
      {std::numeric_limits<float>::quiet_NaN(), "0.00", "NaN"},
      {inf, "##0", "∞"},
      {-inf, "", "-∞"},
  });
}

TEST(FormatTest, CompositeTexts) {
  EXPECT_EQ(Format("Race {0}", 2), "Race 2");
  EXPECT_EQ(Format("{0:+#0.00;-#0.00;0.00}s", 1.5f), "+1.50s");
  EXPECT_EQ(Format("TrackImages/{0:000}", 7), "TrackImages/007");
  EXPECT_EQ(Format("Dirt: {0}%", 28), "Dirt: 28%");
  EXPECT_EQ(Format("Download progress {0} {1} {2}", true, false, 0.5f), "Download progress True False 0.5");
  EXPECT_EQ(Format("{1} then {0} then {1}", "a", std::string("b")), "b then a then b");
  // A doubled brace is one literal brace, so {{0}} isn't replaced by the argument.
  EXPECT_EQ(Format("{{0}} is {0}", 1), "{0} is 1");
  EXPECT_EQ(Format("no items"), "no items");

  // With one argument given, each of these is refused: an unclosed brace, an index past the
  // arguments, a width after a comma, a lone closing brace, a missing index and an index that
  // isn't a number.
  for (const char* bad : {"{0", "{1}", "{0,5}", "x}", "{}", "{a}"}) {
    EXPECT_THROW(Format(bad, 1), std::invalid_argument) << bad;
  }
  EXPECT_THROW(ToString(1, "N2"), std::invalid_argument);
}

TEST(FormatTest, TheMachinesLocaleChangesNothing) {
  // A locale whose decimal point is "," and whose grouping is ".".
  struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Group sizes are character codes: \3 means three, whereas the digit "3" would mean 51.
    std::string do_grouping() const override { return "\3"; }
  };
  // The locale takes ownership of the new facet and deletes it with its last user, so there is no
  // delete here.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  // Copied to a string because a later setlocale call may overwrite the text this pointer leads
  // to.
  const std::string cLocale = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where installed
  // If either locale leaked into the formatting, this would read 1.234,50 or 1234,50.
  EXPECT_EQ(ToString(1234.5f, "#,0.00"), "1,234.50");
  EXPECT_EQ(ToString(0.25f), "0.25");
  EXPECT_EQ(Format("{0:F1}", 2.25), "2.3");
  std::setlocale(LC_NUMERIC, cLocale.c_str());
  std::locale::global(previous);
}

}  // namespace
}  // namespace kolvex
