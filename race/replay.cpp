/*
 * Converts a run to and from its binary body, and its names, time and timestamp to and from a file
 * name. The body holds fixed fields, counted checkpoint times, the samples, and counted
 * finish-line times; the samples carry no count, so Read works it out from the length that GetSize
 * supplied when writing. Write and Read therefore have to agree on field order and sizes. Damage
 * while reading mostly throws ReplayReadError, but some damage after the checkpoint times is
 * logged and tolerated. Whether a readable run can also be played is a separate question, answered
 * by PlaybackProblem.
 */
#include "race/replay.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <ostream>

#include "engine/log.h"
#include "kolvex.pb.h"

namespace kolvex {
namespace {

// Nine floats and one flag byte, 37 bytes without padding. DecodePoint, EncodePoint and the sample
// arithmetic in Read all depend on this layout.
constexpr size_t kPointSize = static_cast<size_t>(ReplayPoint::Size());
// More finish-line times than this cannot come from a real track; such a count is garbage.
constexpr int32_t kMaxFinishLineTimes = 10;

// The body is little-endian on every host.
inline uint32_t LoadU32(const uint8_t* p) {
  uint32_t v;
  // Copied rather than read through a cast pointer: with samples of 37 bytes, most floats in a
  // body are not aligned to 4.
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}
inline int32_t LoadI32(const uint8_t* p) { return static_cast<int32_t>(LoadU32(p)); }
// Takes over the bits unchanged, so NaN and infinity get through reading without an error;
// PlaybackProblem looks for them later.
inline float LoadF32(const uint8_t* p) { return std::bit_cast<float>(LoadU32(p)); }

// Returns the position after the written value, so that calls can be chained. No store checks for
// room; the caller does that beforehand.
inline uint8_t* StoreU32(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
  return p + 4;
}
inline uint8_t* StoreI32(uint8_t* p, int32_t v) { return StoreU32(p, static_cast<uint32_t>(v)); }
inline uint8_t* StoreF32(uint8_t* p, float v) { return StoreU32(p, std::bit_cast<uint32_t>(v)); }

// Reads 37 bytes without a check, so callers must have made sure that they are there. The offsets
// have to match the order of the stores in EncodePoint.
inline ReplayPoint DecodePoint(const uint8_t* p) {
  ReplayPoint point;
  point.position.x = LoadF32(p + 0);
  point.position.y = LoadF32(p + 4);
  point.position.z = LoadF32(p + 8);
  point.rotation.x = LoadF32(p + 12);
  point.rotation.y = LoadF32(p + 16);
  point.rotation.z = LoadF32(p + 20);
  point.rotation.w = LoadF32(p + 24);
  point.steerAngle = LoadF32(p + 28);
  point.time = LoadF32(p + 32);
  const uint8_t flags = p[36];
  point.forward = ReplayPoint::IsForward(flags);
  point.backward = ReplayPoint::IsBackward(flags);
  point.left = ReplayPoint::IsLeft(flags);
  point.right = ReplayPoint::IsRight(flags);
  return point;
}

inline uint8_t* EncodePoint(const ReplayPoint& source, uint8_t* p) {
  // A byte pointer may alias anything: from a local copy the compiler can load every field
  // once instead of again after each store.
  const ReplayPoint point = source;
  p = StoreF32(p, point.position.x);
  p = StoreF32(p, point.position.y);
  p = StoreF32(p, point.position.z);
  p = StoreF32(p, point.rotation.x);
  p = StoreF32(p, point.rotation.y);
  p = StoreF32(p, point.rotation.z);
  p = StoreF32(p, point.rotation.w);
  p = StoreF32(p, point.steerAngle);
  p = StoreF32(p, point.time);
  *p = ReplayPoint::PackFlags(point.forward, point.backward, point.left, point.right);
  return p + 1;
}

// Walks a body front to back; every read checks what is left first.
class BodyReader {
 public:
  explicit BodyReader(std::span<const uint8_t> bytes) : at_(bytes.data()), left_(bytes.size()) {}

  size_t left() const { return left_; }
  const uint8_t* at() const { return at_; }
  // Does not check the remaining size; an n above left_ would wrap it round to a huge number.
  // Callers compare with left() first.
  void Skip(size_t n) {
    at_ += n;
    left_ -= n;
  }

  int32_t Int(std::string_view field) {
    Require(field);
    const int32_t v = LoadI32(at_);
    Skip(4);
    return v;
  }
  float Float(std::string_view field) {
    Require(field);
    const float v = LoadF32(at_);
    Skip(4);
    return v;
  }

 private:
  // The number in the message is what was left of the cut field, 0 to 3 bytes.
  void Require(std::string_view field) const {
    if (left_ < 4) throw ReplayReadError(fmt::format("Can't read {}, bytes read {}", field, left_));
  }

  const uint8_t* at_;
  size_t left_;
};

// Reads `count` floats, failing at the first one that is cut short (as a front-to-back read
// would), before anything is allocated: the count comes from the body and may be anything.
std::vector<float> ReadFloats(BodyReader& reader, int32_t count, std::string_view what) {
  // The floats that are completely there. With 10 bytes left and a count of 4, whole is 2, and the
  // error names #2 with 2 bytes read.
  const size_t whole = reader.left() / 4;
  // Handled before the cast below would turn a negative count into a huge unsigned one.
  if (count < 0) throw ReplayReadError(fmt::format("Can't read {} #0, bytes read 0", what));
  if (static_cast<size_t>(count) > whole) {
    throw ReplayReadError(
        fmt::format("Can't read {} #{}, bytes read {}", what, whole, reader.left() % 4));
  }
  std::vector<float> values(static_cast<size_t>(count));
  for (float& v : values) {
    v = LoadF32(reader.at());
    reader.Skip(4);
  }
  return values;
}

// Decimal integer filling the whole text; no sign unless allowed, no spaces.
template <class T>
std::optional<T> ParseInteger(std::string_view text, bool allowMinus) {
  if (text.empty()) return std::nullopt;
  // Only the minus needs a test of its own: from_chars accepts neither a plus sign nor leading
  // spaces.
  if (text.front() == '-' && !allowMinus) return std::nullopt;
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // An overflow shows in ec, trailing characters as in "12a" in ptr; both reject the text.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// A separator inside a player or track name would be taken for a folder, and a zero byte would end
// the path early.
std::string SafeNamePart(std::string_view part) {
  std::string out(part);
  for (char& c : out) {
    if (c == '/' || c == '\\' || c == '\0') c = '-';
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ReplayPoint

void ReplayPoint::WriteTo(std::span<uint8_t> buffer) const {
  if (buffer.size() < kPointSize) {
    throw std::out_of_range(fmt::format("A replay point needs {} bytes, buffer has {}", kPointSize,
                                        buffer.size()));
  }
  EncodePoint(*this, buffer.data());
}

ReplayPoint ReplayPoint::ReadFrom(std::span<const uint8_t> buffer, size_t offset) {
  // The offset is compared first so that the subtraction after it cannot wrap below zero.
  if (offset > buffer.size() || buffer.size() - offset < kPointSize) {
    throw std::out_of_range(fmt::format("A replay point needs {} bytes at offset {}, buffer has {}",
                                        kPointSize, offset, buffer.size()));
  }
  return DecodePoint(buffer.data() + offset);
}

// ---------------------------------------------------------------------------------------------
// Sizes

int Replay::CheckpointTimesSize() const {
  return checkpointTimes ? static_cast<int>(4 * checkpointTimes->size()) : 0;
}

int Replay::FinishLineTimesSize() const {
  return finishLineTimes ? static_cast<int>(4 * finishLineTimes->size()) : 0;
}

int Replay::GetSize() const {
  // Summed in 64 bits, so a run that is too large is noticed rather than wrapped into a small or
  // negative length. HeaderSize() has to cover all the fixed fields that Write stores, including
  // the finish-line count behind the samples.
  const uint64_t size = static_cast<uint64_t>(HeaderSize()) +
                        4 * (checkpointTimes ? checkpointTimes->size() : 0) +
                        4 * (finishLineTimes ? finishLineTimes->size() : 0) +
                        kPointSize * points.size();
  if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    throw std::length_error(fmt::format("Replay body of {} bytes does not fit its length field", size));
  }
  return static_cast<int>(size);
}

// ---------------------------------------------------------------------------------------------
// Writing

size_t Replay::Write(std::span<uint8_t> out) const {
  engine::Log::Info("Dumping {} points", points.size());
  // The size is settled before the first store, so a run that is too large or a buffer that is too
  // small throws with the output untouched.
  const int size = GetSize();
  if (out.size() < static_cast<size_t>(size)) {
    throw std::length_error(
        fmt::format("Replay body needs {} bytes, buffer has {}", size, out.size()));
  }
  uint8_t* p = out.data();
  // The length counts the whole body, including these four bytes themselves.
  p = StoreI32(p, size);
  p = StoreI32(p, samplesPerSecond);
  p = StoreF32(p, time);
  p = StoreF32(p, reactionTime);
  // A missing list is written like an empty one, as count 0, and so comes back from Read as an
  // empty list.
  const int32_t c = checkpointTimes ? static_cast<int32_t>(checkpointTimes->size()) : 0;
  p = StoreI32(p, c);
  if (checkpointTimes) {
    for (float t : *checkpointTimes) p = StoreF32(p, t);
  }
  for (const ReplayPoint& point : points) p = EncodePoint(point, p);
  const int32_t f = finishLineTimes ? static_cast<int32_t>(finishLineTimes->size()) : 0;
  p = StoreI32(p, f);
  if (finishLineTimes) {
    for (float t : *finishLineTimes) p = StoreF32(p, t);
  }
  return static_cast<size_t>(p - out.data());
}

void Replay::Write(std::vector<uint8_t>& out) const {
  // Appends: what the vector already holds stays in front, and the body fills exactly the newly
  // added tail.
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(GetSize()));
  Write(std::span<uint8_t>(out).subspan(start));
}

void Replay::Write(std::ostream& out) const {
  // The body is completed in memory first, so a run with an impossible size throws before anything
  // reaches the stream.
  std::vector<uint8_t> bytes;
  Write(bytes);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---------------------------------------------------------------------------------------------
// Reading

void Replay::Read(std::span<const uint8_t> bytes) {
  // The fields are overwritten one by one as they are read, so after an exception the object holds
  // a mix of new and earlier values.
  BodyReader reader(bytes);
  const int32_t length = reader.Int("length");
  samplesPerSecond = reader.Int("samplesPerSecond");
  sampleInterval = 1.0f / static_cast<float>(samplesPerSecond);
  time = reader.Float("time");
  reactionTime = reader.Float("reaction time");
  const int32_t checkpointCount = reader.Int("checkpoint count");
  checkpointTimes = ReadFloats(reader, checkpointCount, "checkpoint time");

  // The samples have no count of their own: they fill the length that the header, the
  // checkpoint times and the finish-line count leave. The finish-line times are not known yet;
  // up to nine of them stay below one sample and vanish in the division. Ten leave a remainder
  // of 3 (40 = 37 + 3), which no smaller count can, so that remainder means one sample less.
  const int64_t sampleBytes = int64_t{length} - 4 * int64_t{checkpointCount} - HeaderSize();
  int64_t expected = sampleBytes / static_cast<int64_t>(kPointSize);
  // For example, 2 samples and 10 finish-line times leave 74 + 40 = 114 bytes: 114 / 37 is 3 with
  // remainder 3, corrected to 2. With 9 times it is 74 + 36 = 110, which gives 2 with remainder 36
  // and needs no correction.
  if (expected >= 1 && sampleBytes % static_cast<int64_t>(kPointSize) == 4 * kMaxFinishLineTimes - 37) {
    --expected;
  }
  // The division rounds towards zero, so only a shortfall of at least one whole sample ends up
  // here; a smaller one gives 0 expected samples.
  if (expected < 0) {
    throw ReplayReadError(fmt::format("Invalid replay length {} for {} checkpoint times", length,
                                      checkpointCount));
  }

  // The length comes from the body and may claim anything, so the memory reserved is bounded by
  // the bytes really there. If 1000 samples are claimed and 200 bytes are left, present is 5.
  const size_t present = std::min(static_cast<uint64_t>(expected), reader.left() / kPointSize);
  points.clear();
  points.reserve(present);
  const uint8_t* at = reader.at();
  for (size_t i = 0; i < present; ++i, at += kPointSize) points.push_back(DecodePoint(at));
  reader.Skip(present * kPointSize);

  if (present < static_cast<uint64_t>(expected)) {
    // Bytes left over mean that the data breaks off inside a sample, which is an error. If it ends
    // exactly between two samples, the ones read so far are kept and the shortage is only logged.
    if (reader.left() > 0) {
      throw ReplayReadError(
          fmt::format("Can't read replay point {}, bytes read {}", present, reader.left()));
    }
    // Bodies are also read on backend worker threads; the log is safe to call from there.
    engine::Log::Error("Unexpected end of replay data. Points read {}, expected {}", present,
                       expected);
  }

  int32_t finishLineCount = 0;
  // A body that ends right after its samples is accepted as having no finish-line times.
  if (reader.left() >= 4) finishLineCount = reader.Int("finish line count");
  // An impossible count costs only the finish-line times, not the run. A count in range with too
  // few bytes behind it still throws in ReadFloats.
  if (finishLineCount < 0 || finishLineCount > kMaxFinishLineTimes) {
    engine::Log::Warning("Invalid finish line times count {}", finishLineCount);
    finishLineCount = 0;
  }
  finishLineTimes = ReadFloats(reader, finishLineCount, "finish line time");
}

// ---------------------------------------------------------------------------------------------
// Wire message

Replay& Replay::FromDto(const ReplayDto& dto) {
  playerName = dto.player().displayname();
  trackName = dto.trackid();
  timestamp = static_cast<int64_t>(dto.timestamp());
  const std::string& data = dto.data();
  // Has to run before the assignments below, because it sets time from the body as well.
  Read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  // The body's time is replaced: the message's lap time is signed by completion.
  time = std::fabs(dto.laptime());
  // Known only from the message; Read does not set it.
  finished = dto.racecompleted();
  return *this;
}

// ---------------------------------------------------------------------------------------------
// File names

std::string Replay::FormatTime(float t) {
  // fmt formats independently of the locale, so the separator is always "." here.
  std::string text = fmt::format("{:.2f}", t);
  // The underscore also separates the parts of a file name, so a time of 61.25 becomes "61_25" and
  // takes up two parts.
  std::replace(text.begin(), text.end(), '.', '_');
  return text;
}

std::optional<float> Replay::ParseTime(std::string_view wholeSeconds, std::string_view hundredths) {
  const auto whole = ParseInteger<int32_t>(wholeSeconds, true);
  const auto cents = ParseInteger<int32_t>(hundredths, false);
  if (!whole || !cents) return std::nullopt;
  const float w = static_cast<float>(*whole);
  // The second part is taken as a count of hundredths: "61" and "25" give 61.25, while a lone "5"
  // means 0.05.
  const float h = static_cast<float>(*cents) * 0.01f;
  // "-1_50" is minus one and a half: the sign belongs to the whole value ("-0_50" included).
  return wholeSeconds.front() == '-' ? w - h : w + h;
}

std::string Replay::GetFileName(std::string_view folder) const {
  std::string name = fmt::format("{}_{}_{}_{}.rep", SafeNamePart(playerName),
                                 SafeNamePart(trackName), FormatTime(time), timestamp);
  if (folder.empty()) return name;
  std::string path(folder);
  // A folder that already ends in a separator does not get a second one.
  if (path.back() != std::filesystem::path::preferred_separator) {
    path += std::filesystem::path::preferred_separator;
  }
  return path + name;
}

std::optional<Replay> Replay::FromFileName(std::string_view fileName, std::string* error) {
  const auto fail = [&](std::string_view reason) -> std::optional<Replay> {
    if (error) *error = fmt::format("Not a replay file name: \"{}\" ({})", fileName, reason);
    return std::nullopt;
  };

  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t cut = fileName.find('_', start);
    // At the last part cut is npos, and substr then takes the rest of the text.
    parts.push_back(fileName.substr(start, cut == std::string_view::npos ? cut : cut - start));
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  const size_t n = parts.size();
  // Four parts are the player, the two halves of the time and the timestamp; the track name is
  // then empty.
  if (n < 4) return fail("fewer than four parts");

  std::string_view last = parts[n - 1];
  // Cuts at the first dot; without one, find gives npos and the whole part is kept, so the
  // extension is optional.
  last = last.substr(0, last.find('.'));
  const auto stamp = ParseInteger<int64_t>(last, true);
  if (!stamp) return fail("the timestamp is not a number");
  // Time and timestamp are counted from the back, because the track name may contain underscores
  // itself. "P1_Lake_Side_61_25_1700.rep" gives player "P1", track "Lake_Side", time 61.25 and
  // timestamp 1700.
  const auto t = ParseTime(parts[n - 3], parts[n - 2]);
  if (!t) return fail("the time is not a number");

  Replay replay;
  replay.timestamp = *stamp;
  replay.time = *t;
  replay.playerName = std::string(parts[0]);
  for (size_t i = 1; i + 3 < n; ++i) {
    // Puts back the underscores that the split removed from inside the track name.
    if (i > 1) replay.trackName += '_';
    replay.trackName += parts[i];
  }
  return replay;
}

// ---------------------------------------------------------------------------------------------
// Playback

std::optional<std::string> Replay::PlaybackProblem() const {
  // An empty result means that the run can be played; otherwise the text gives the first reason
  // found.
  if (points.size() < 2) {
    return fmt::format("a replay needs at least two samples to be played (it has {})", points.size());
  }
  if (!std::isfinite(time)) return std::string("its race time is not a number");
  const auto finite = [](const ReplayPoint& p) {
    return std::isfinite(p.time) && std::isfinite(p.steerAngle) && std::isfinite(p.position.x) &&
           std::isfinite(p.position.y) && std::isfinite(p.position.z) && std::isfinite(p.rotation.x) &&
           std::isfinite(p.rotation.y) && std::isfinite(p.rotation.z) && std::isfinite(p.rotation.w);
  };
  for (size_t i = 0; i < points.size(); ++i) {
    // Must come before the order check: a comparison with NaN is false, so such a time would pass
    // as ascending. Equal neighbouring times are allowed.
    if (!finite(points[i])) return fmt::format("sample {} holds a value that is not a number", i);
    if (i > 0 && points[i].time < points[i - 1].time) {
      return fmt::format("sample times go down at sample {} ({} after {})", i, points[i].time,
                         points[i - 1].time);
    }
  }
  return std::nullopt;
}

}  // namespace kolvex
