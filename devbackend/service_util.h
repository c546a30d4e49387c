#pragma once
// Checks shared by the BackendService sources: strict number parsing, track keys, run bodies,
// the clock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kolvex::devbackend {

// The whole text as a decimal integer (an optional leading '-'), or none.
std::optional<int64_t> ParseInt64(std::string_view text);
// The whole text as a finite float written with '.', whatever the locale, or none.
std::optional<float> ParseFloat(std::string_view text);
// "True"/"False" in any case, or none.
std::optional<bool> ParseBool(std::string_view text);

// A track key as the server stores it: 1 to 6 decimal digits ("051").
bool IsTrackKey(std::string_view key);
// The part of a track name before its first '_' ("051_Canyon" -> "051").
std::string_view TrackKeyOf(std::string_view trackName);

// Why a run cannot be stored, or none when it can: the key must be a track key, the lap time
// finite, not zero and within the limit, the timestamp must fit a signed 64-bit integer, and the
// body must be a replay body whose length field is its size.
std::optional<std::string> CheckRun(std::string_view trackKey, uint64_t timestamp, float lapTime,
                                    std::string_view body);

// A request id of the advert reward: 8-4-4-4-12 hexadecimal digits; answered in lower case.
std::optional<std::string> NormaliseRequestId(std::string_view text);

// The wall clock: milliseconds since the Unix epoch.
int64_t NowMs();
// Milliseconds since the epoch to the UTC day number.
inline int64_t UtcDay(int64_t ms) { return ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000; }

}  // namespace kolvex::devbackend
