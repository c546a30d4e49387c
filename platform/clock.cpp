/*
 * Supplies the current time from the machine or from a hand-set clock, and converts local times to
 * and from a fixed text form. Both clocks turn an instant into local time by flooring it to
 * seconds and adding an offset. ManualWallClock guards its time with a mutex, so one thread may
 * advance it while another reads.
 */
#include "platform/clock.h"

#include <time.h>

#include <cstdio>

namespace platform {

namespace chr = std::chrono;

UtcTime SystemWallClock::UtcNow() const { return chr::system_clock::now(); }

LocalTime SystemWallClock::ToLocal(UtcTime instant) const {
  // Floor, not truncation: half a second before 1970 becomes -1, not 0.
  const chr::sys_seconds seconds = chr::floor<chr::seconds>(instant);
  const time_t t = static_cast<time_t>(seconds.time_since_epoch().count());
  tm local{};
  if (::localtime_r(&t, &local) == nullptr) return LocalTime(seconds.time_since_epoch());
  // With an offset of 3600, 23:30 UTC becomes 00:30 on the next day.
  return LocalTime(seconds.time_since_epoch() + chr::seconds(local.tm_gmtoff));
}

UtcTime ManualWallClock::UtcNow() const {
  std::lock_guard lock(mutex_);
  return now_;
}

LocalTime ManualWallClock::ToLocal(UtcTime instant) const {
  std::lock_guard lock(mutex_);
  return LocalTime(chr::floor<chr::seconds>(instant).time_since_epoch() + offset_);
}

void ManualWallClock::Set(UtcTime now) {
  std::lock_guard lock(mutex_);
  now_ = now;
}

void ManualWallClock::Advance(chr::system_clock::duration by) {
  std::lock_guard lock(mutex_);
  now_ += by;
}

std::string FormatLocalTime(LocalTime time) {
  const chr::local_days day = chr::floor<chr::days>(time);
  const chr::year_month_day date(day);
  // Since day is floored, the remainder runs from 0 to just under 24 hours, also before 1970.
  const chr::hh_mm_ss<chr::seconds> clock(time - day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::optional<LocalTime> ParseLocalTime(std::string_view text) {
  // Exactly "YYYY-MM-DDTHH:MM:SS".
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  // Takes digits only, so a sign or space fails; "09" goes 0, then 0 * 10 + 9 = 9.
  auto number = [&](size_t at, size_t length, int& out) {
    out = 0;
    for (size_t i = at; i < at + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) ||
      !number(11, 2, hour) || !number(14, 2, minute) || !number(17, 2, second)) {
    return std::nullopt;
  }
  const chr::year_month_day date{chr::year(year), chr::month(static_cast<unsigned>(month)),
                                 chr::day(static_cast<unsigned>(day))};
  // Checked before the conversion to days: 2026-02-30 is refused here rather than rolling into
  // March.
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return chr::local_days(date) + chr::hours(hour) + chr::minutes(minute) + chr::seconds(second);
}

}  // namespace platform
