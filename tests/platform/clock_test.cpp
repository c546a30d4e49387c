#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include "support/scratch_folder.h"

namespace platform {
namespace {

using namespace std::chrono;

UtcTime Utc(int y, unsigned m, unsigned d, int h, int min = 0) {
  return sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min);
}

LocalTime Local(int y, unsigned m, unsigned d, int h, int min = 0, int s = 0) {
  return local_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) + seconds(s);
}

TEST(WallClock, LocalTimesAreWrittenAndReadBackToTheSecond) {
  const LocalTime t = Local(2026, 3, 1, 9, 5, 7);
  EXPECT_EQ(FormatLocalTime(t), "2026-03-01T09:05:07");
  EXPECT_EQ(ParseLocalTime("2026-03-01T09:05:07"), t);
  EXPECT_EQ(ParseLocalTime(FormatLocalTime(Local(1999, 12, 31, 23, 59, 59))),
            Local(1999, 12, 31, 23, 59, 59));
  for (const char* bad : {"", "2026-03-01 09:05:07", "2026-02-30T10:00:00", "2026-13-01T10:00:00",
                          "2026-03-01T24:00:00", "2026-03-01T09:05:07Z", "2026-3-01T09:05:07",
                          "20x6-03-01T09:05:07"}) {
    EXPECT_EQ(ParseLocalTime(bad), std::nullopt) << bad;
  }
}

TEST(WallClock, AManualClockStandsStillUntilMovedAndKeepsItsOffset) {
  ManualWallClock clock(Utc(2026, 1, 10, 22, 30), hours(3));
  EXPECT_EQ(clock.UtcNow(), Utc(2026, 1, 10, 22, 30));
  EXPECT_EQ(clock.LocalNow(), Local(2026, 1, 11, 1, 30)) << "local time may be another day";
  clock.Advance(hours(1));
  EXPECT_EQ(clock.LocalNow(), Local(2026, 1, 11, 2, 30));
  clock.Set(Utc(2026, 6, 1, 0, 0));
  EXPECT_EQ(clock.UtcNow(), Utc(2026, 6, 1, 0, 0));
}

TEST(WallClock, TheSystemClockFollowsTheTimeZoneSummerTimeIncluded) {
  {
    // Central European time: UTC+1 in winter, UTC+2 from the last Sunday of March.
    kolvex_test::ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ::tzset();
    const SystemWallClock clock;
    EXPECT_EQ(clock.ToLocal(Utc(2026, 1, 15, 12)), Local(2026, 1, 15, 13));
    EXPECT_EQ(clock.ToLocal(Utc(2026, 7, 15, 12)), Local(2026, 7, 15, 14));
    EXPECT_LE(abs(clock.UtcNow() - system_clock::now()), seconds(5));
  }
  ::tzset();
}

}  // namespace
}  // namespace platform
