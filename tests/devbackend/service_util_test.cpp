// The strict parsers and the run check the devbackend puts in front of its database.

#include "devbackend/service_util.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <vector>

#include "race/replay.h"

namespace kolvex::devbackend {
namespace {

// Gives the stored form of a run as a string, which the run check test below lengthens, cuts and
// patches by byte position.
std::string Body(const Replay& replay) {
  std::vector<uint8_t> bytes;
  replay.Write(bytes);
  return std::string(bytes.begin(), bytes.end());
}

// A minimal run that CheckRun accepts. Its five samples cover only 0.2 s of the 12.5 s, so tests
// can use it without a full recording.
Replay SmallRun() {
  Replay run;
  run.samplesPerSecond = 20;
  run.sampleInterval = 0.05f;
  run.time = 12.5f;
  run.checkpointTimes = std::vector<float>{4.0f, 8.0f};
  for (int i = 0; i < 5; ++i) {
    ReplayPoint point;
    point.time = 0.05f * static_cast<float>(i);
    point.position = engine::Vector3(0.0f, 0.5f, static_cast<float>(i));
    run.points.push_back(point);
  }
  return run;
}

TEST(ServiceUtilTest, NumbersParseWholeAndWithAPointWhateverTheLocale) {
  // A locale with a decimal comma must not change what "41.25" means.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied before the next setlocale call, which may overwrite the text the returned pointer
  // refers to.
  const std::string saved = old != nullptr ? old : "C";
  // Where this locale is not installed, the call returns null and leaves the current one in place.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(ParseFloat("41.25"), std::optional<float>(41.25f));
  // Restored before the remaining checks. The check above is an EXPECT, so even its failure
  // reaches this line and later tests keep their locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(ParseFloat("-30.5"), std::optional<float>(-30.5f));
  EXPECT_EQ(ParseFloat("+2"), std::optional<float>(2.0f));
  // The whole text must be a finite number: 1e99 is beyond float's range of about 3.4e38, and
  // spaces or trailing letters are refused, not skipped.
  for (const char* bad : {"41,25", "", " 1", "1 ", "nan", "inf", "1e99", "4x"}) {
    EXPECT_FALSE(ParseFloat(bad).has_value()) << bad;
  }
  EXPECT_EQ(ParseInt64("42"), std::optional<int64_t>(42));
  EXPECT_EQ(ParseInt64("-7"), std::optional<int64_t>(-7));
  // Twenty nines exceed the int64_t maximum of about 9.2e18 and must be refused, not clamped.
  for (const char* bad : {"", "4x", "0x10", "99999999999999999999", " 1"}) {
    EXPECT_FALSE(ParseInt64(bad).has_value()) << bad;
  }
  EXPECT_EQ(ParseBool("False"), std::optional<bool>(false));
  EXPECT_EQ(ParseBool("TRUE"), std::optional<bool>(true));
  EXPECT_FALSE(ParseBool("1").has_value());
}

TEST(ServiceUtilTest, TrackKeysAreDigits) {
  EXPECT_TRUE(IsTrackKey("051"));
  EXPECT_TRUE(IsTrackKey("7"));
  EXPECT_FALSE(IsTrackKey(""));
  EXPECT_FALSE(IsTrackKey("051_Canyon"));
  // Seven digits are too many, even though each character is allowed.
  EXPECT_FALSE(IsTrackKey("1234567"));
  EXPECT_FALSE(IsTrackKey("../1"));
  EXPECT_EQ(TrackKeyOf("051_Canyon_Night"), "051");
  EXPECT_EQ(TrackKeyOf("007"), "007");
}

TEST(ServiceUtilTest, RequestIdsAreHexGroupsAnsweredInLowerCase) {
  EXPECT_EQ(NormaliseRequestId("0123ABCD-ef01-4567-89ab-CDEF01234567"),
            std::optional<std::string>("0123abcd-ef01-4567-89ab-cdef01234567"));
  // The third text is 36 characters long, like a valid id, but has a hyphen missing, so checking
  // the length alone would let it through.
  for (const char* bad :
       {"", "0123abcd-ef01-4567-89ab-cdef0123456", "0123abcdef01-4567-89ab-cdef012345678",
        "0123abcg-ef01-4567-89ab-cdef01234567", "{0123abcd-ef01-4567-89ab-cdef0123}"}) {
    EXPECT_FALSE(NormaliseRequestId(bad).has_value()) << bad;
  }
}

TEST(ServiceUtilTest, RunsAreCheckedBeforeTheyAreStored) {
  const std::string body = Body(SmallRun());
  EXPECT_EQ(CheckRun("001", 1700000000000, 12.5f, body), std::nullopt);
  // The body still holds +12.5, so a lap time may differ from it in sign.
  EXPECT_EQ(CheckRun("001", 1700000000000, -12.5f, body), std::nullopt) << "unfinished runs count";
  struct Case {
    std::string track;
    uint64_t timestamp;
    float lapTime;
    std::string body;
  };
  std::string longer = body;
  longer.push_back('\0');
  std::string cut = body.substr(0, body.size() - 10);
  std::string noRate = body;
  // Only the contents of bytes 4 to 7 change, not the length. The patch goes by position, so a new
  // layout in Replay::Write would need new offsets here.
  noRate[4] = noRate[5] = noRate[6] = noRate[7] = 0;
  // Each row spoils one input and keeps the others acceptable, so a wrong answer points to one
  // rule. The timestamp 1 << 63 is the first that no longer fits a signed 64-bit integer.
  const Case refused[] = {
      {"abc", 1, 12.5f, body},
      {"001", uint64_t{1} << 63, 12.5f, body},
      {"001", 1, 0.0f, body},
      {"001", 1, std::numeric_limits<float>::quiet_NaN(), body},
      {"001", 1, std::numeric_limits<float>::infinity(), body},
      {"001", 1, 5000.0f, body},
      {"001", 1, 12.5f, ""},
      {"001", 1, 12.5f, longer},  // the length field says less than there is
      {"001", 1, 12.5f, cut},     // and more
      {"001", 1, 12.5f, noRate},
      {"001", 1, 12.5f, std::string(40, '\xff')},
  };
  for (const Case& c : refused) {
    EXPECT_TRUE(CheckRun(c.track, c.timestamp, c.lapTime, c.body).has_value())
        << c.track << " " << c.lapTime << " " << c.body.size();
  }
}

TEST(ServiceUtilTest, UtcDaysTurnAtMidnight) {
  EXPECT_EQ(UtcDay(0), 0);
  EXPECT_EQ(UtcDay(86399999), 0);
  EXPECT_EQ(UtcDay(86400000), 1);
  // Days round down, not towards zero: plain integer division of -1 by 86400000 would give day 0.
  EXPECT_EQ(UtcDay(-1), -1);
}

}  // namespace
}  // namespace kolvex::devbackend
