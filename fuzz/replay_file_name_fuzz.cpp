// Any text given as a replay file name is either reported as not one, or parses into an
// identity whose own file name parses back to the same identity.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/log.h"
#include "race/replay.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto replay = kolvex::Replay::FromFileName(name, &error);
  if (!replay) {
    if (error.find("Not a replay file name") == std::string::npos) std::abort();
    return 0;
  }
  if (!replay->points.empty()) std::abort();

  // Names with path separators are written differently on purpose, and times beyond a few
  // hours lose their hundredths in single precision.
  const std::string identity = replay->playerName + replay->trackName;
  if (identity.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return 0;
  if (!(std::fabs(replay->time) < 10000.0f)) return 0;

  const std::string again = replay->GetFileName();
  const auto back = kolvex::Replay::FromFileName(again);
  if (!back) std::abort();
  if (back->playerName != replay->playerName || back->trackName != replay->trackName ||
      back->timestamp != replay->timestamp ||
      kolvex::Replay::FormatTime(back->time) != kolvex::Replay::FormatTime(replay->time)) {
    std::abort();
  }
  return 0;
}
