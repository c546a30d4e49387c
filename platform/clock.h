#pragma once
// The calendar time of the machine: "now" in UTC and in the player's local time. The game asks
// the clock in platform::Services, so a test can put a clock of its own in place (the daily
// reward's date rule, a reminder due a day later).

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An instant (UTC).
using UtcTime = std::chrono::system_clock::time_point;
// A local date and time on the wall clock of the player's time zone, to the second.
using LocalTime = std::chrono::local_seconds;

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual UtcTime UtcNow() const = 0;
  // The local wall time at an instant (its time zone's offset at that instant, summer time
  // included).
  virtual LocalTime ToLocal(UtcTime instant) const = 0;
  LocalTime LocalNow() const { return ToLocal(UtcNow()); }
};

// The machine's clock and time zone (the C library's local time).
class SystemWallClock final : public WallClock {
 public:
  UtcTime UtcNow() const override;
  LocalTime ToLocal(UtcTime instant) const override;
};

// A clock that stands still until told: the instant and a fixed offset of local time from UTC.
class ManualWallClock final : public WallClock {
 public:
  explicit ManualWallClock(UtcTime now, std::chrono::seconds utcOffset = std::chrono::seconds(0))
      : now_(now), offset_(utcOffset) {}
  UtcTime UtcNow() const override;
  LocalTime ToLocal(UtcTime instant) const override;
  void Set(UtcTime now);
  void Advance(std::chrono::system_clock::duration by);

 private:
  mutable std::mutex mutex_;
  UtcTime now_;
  std::chrono::seconds offset_;
};

// "2026-03-01T09:30:00": how a local time is written in the data files.
std::string FormatLocalTime(LocalTime time);
// The text FormatLocalTime writes back as a time; nullopt for anything else (a date that does not
// exist included).
std::optional<LocalTime> ParseLocalTime(std::string_view text);

}  // namespace platform
