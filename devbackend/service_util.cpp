/*
 * Turns text into typed values and vets recorded runs, with no state shared between calls. The
 * parsers answer none for text they reject, while CheckRun works the other way round: it answers
 * the reason for a refusal and none for an accepted run. It goes from cheap checks on the key,
 * timestamp and lap time to the body, which it decodes once the size and the length field agree.
 */
#include "devbackend/service_util.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "devbackend/backend_service.h"
#include "race/replay.h"

namespace kolvex::devbackend {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<int64_t> ParseInt64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for 64 bits sets the error, and leftover text keeps `end` short of the
  // text's end, so "12x" is refused instead of read as 12.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> ParseFloat(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // from_chars takes no leading '+'; the game never writes one, but a hand-made query might.
  if (text.front() == '+') text.remove_prefix(1);
  float value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // A lone "+" is empty by now and gives an error here. The finite test is needed because
  // from_chars also accepts "inf" and "nan".
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<bool> ParseBool(std::string_view text) {
  auto equals = [text](std::string_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
      // Just the text is lowered, so the word passed in must already be lower case.
      char c = text[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  if (equals("true")) return true;
  if (equals("false")) return false;
  return std::nullopt;
}

bool IsTrackKey(std::string_view key) {
  if (key.empty() || key.size() > 6) return false;
  for (char c : key) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string_view TrackKeyOf(std::string_view trackName) {
  // Without a '_' find answers npos, and substr then keeps the whole name.
  return trackName.substr(0, trackName.find('_'));
}

std::optional<std::string> CheckRun(std::string_view trackKey, uint64_t timestamp, float lapTime,
                                    std::string_view body) {
  if (!IsTrackKey(trackKey)) return "the track is not a track key";
  if (timestamp > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return "the timestamp is out of range";
  }
  // A negative lap time can pass, since the limit applies to its absolute value.
  if (!std::isfinite(lapTime) || lapTime == 0.0f ||
      std::fabs(lapTime) > BackendService::kMaxLapTime) {
    return "the lap time is not a race time";
  }
  if (body.size() < static_cast<size_t>(Replay::HeaderSize()))
    return "the replay body is too short";
  int32_t length = 0;
  std::memcpy(&length, body.data(), sizeof length);  // little-endian, as the hosts we run on
  // The sign is tested first because the cast would turn a negative length into a huge size.
  if (length < 0 || static_cast<size_t>(length) != body.size()) {
    return "the replay body's length field does not match its size";
  }
  Replay replay;
  try {
    replay.Read(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  } catch (const std::exception&) {
    return "the replay body cannot be read";
  }
  if (replay.samplesPerSecond <= 0 || replay.samplesPerSecond > 1000) {
    return "the replay body has no sample rate";
  }
  return std::nullopt;
}

std::optional<std::string> NormaliseRequestId(std::string_view text) {
  static constexpr size_t kGroups[] = {8, 4, 4, 4, 12};
  if (text.size() != 36) return std::nullopt;
  std::string out;
  out.reserve(36);
  size_t at = 0;
  for (size_t g = 0; g < 5; ++g) {
    if (g > 0) {
      if (text[at] != '-') return std::nullopt;
      out.push_back('-');
      ++at;
    }
    // `at` runs on through all the groups: 32 digits and four hyphens make up the 36 characters
    // checked above, so text[at] stays in range.
    for (size_t k = 0; k < kGroups[g]; ++k, ++at) {
      char c = text[at];
      if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace kolvex::devbackend
