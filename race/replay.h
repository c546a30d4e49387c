#pragma once
// One recorded run of one car over one race, and its byte form.
//
// The record travels in two halves: the identity (player, track, timestamp, time, finished) in a
// file name or in the fields of a ReplayDto, and the body (rate, times, samples) as one
// little-endian byte block: in a "*.rep" file, in ReplayDto.data and in MatchCompletedDto.
//
// Body layout (C checkpoint times, N samples, F finish-line times):
//   int32 length (= 24 + 4C + 37N + 4F), int32 samplesPerSecond, float time, float reactionTime,
//   int32 C, C floats, N samples of 37 bytes, int32 F, F floats.
// Bodies arrive from other players through the backend, so reading never trusts a count: it
// fails with a clear message, or keeps what was there, instead of reading past the bytes.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace kolvex {

class ReplayDto;

// A body that cannot be read; the message says which field was short and by how much.
class ReplayReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One sample of a run: the car body's pose, its steering angle and the driver's inputs.
struct ReplayPoint {
  engine::Vector3 position = engine::kZero;
  engine::Quaternion rotation = engine::Identity();
  float steerAngle = 0.0f;
  float time = 0.0f;  // race clock
  bool forward = false;
  bool backward = false;
  bool left = false;
  bool right = false;

  // Bytes of one sample in a body: nine floats and a flags byte.
  static constexpr int Size() { return 37; }

  // Writes the sample at the start of `buffer`, which must hold at least Size() bytes.
  void WriteTo(std::span<uint8_t> buffer) const;
  // Decodes the sample at `offset`; throws std::out_of_range when fewer than Size() bytes follow.
  static ReplayPoint ReadFrom(std::span<const uint8_t> buffer, size_t offset);

  static constexpr uint8_t PackFlags(bool forward, bool backward, bool left, bool right) {
    return static_cast<uint8_t>((forward ? 1u : 0u) | (backward ? 2u : 0u) | (left ? 4u : 0u) |
                                (right ? 8u : 0u));
  }
  // Bits 4-7 carry nothing; readers ignore them.
  static constexpr bool IsForward(uint8_t flags) { return (flags & 1u) != 0; }
  static constexpr bool IsBackward(uint8_t flags) { return (flags & 2u) != 0; }
  static constexpr bool IsLeft(uint8_t flags) { return (flags & 4u) != 0; }
  static constexpr bool IsRight(uint8_t flags) { return (flags & 8u) != 0; }

  bool operator==(const ReplayPoint&) const = default;
};

class Replay {
 public:
  // Identity: carried by the file name or the ReplayDto, not by the body.
  std::string playerName;
  std::string trackName;  // track key, may itself contain "_"
  int64_t timestamp = 0;  // Unix milliseconds (UTC) when the run was completed
  bool finished = false;

  // Body.
  std::optional<std::vector<float>> checkpointTimes;  // index = checkpoint event index
  float time = 0.0f;  // race time: the finish time, or the time assigned to an unfinished run
  int32_t samplesPerSecond = 0;
  float sampleInterval = 0.0f;  // 1 / samplesPerSecond
  float reactionTime = 0.0f;
  std::vector<ReplayPoint> points;  // ascending time
  std::optional<std::vector<float>> finishLineTimes;  // one per non-final lap

  // Bytes of the fixed part of a body: the five header words and the finish-line count.
  static constexpr int HeaderSize() { return 24; }
  int CheckpointTimesSize() const;
  int FinishLineTimesSize() const;
  // Exactly the number of bytes Write produces. Throws std::length_error for a body that
  // would not fit its own 32-bit length field.
  int GetSize() const;

  // Appends the body to `out`.
  void Write(std::vector<uint8_t>& out) const;
  // Writes the body at the start of `out`, which must hold at least GetSize() bytes
  // (std::length_error otherwise); returns the bytes written.
  size_t Write(std::span<uint8_t> out) const;
  // Writes the body to the stream; the stream's state tells whether it succeeded.
  void Write(std::ostream& out) const;

  // Fills the body fields from `bytes`. Throws ReplayReadError for a body cut inside a field;
  // the fields read before the failure keep their new values. A body whose length promises
  // more samples than it holds keeps the samples present and logs an error.
  void Read(std::span<const uint8_t> bytes);

  // Fills this replay from a downloaded run and returns it. The time and finished flag come
  // from the message, not from the body. Throws ReplayReadError for an unreadable body.
  Replay& FromDto(const ReplayDto& dto);

  // Why this run cannot drive a car, or nullopt when it can: fewer than two samples, a sample
  // time that goes down (equal neighbours are fine: the recorder adds samples at events), or a
  // value that is not finite.
  std::optional<std::string> PlaybackProblem() const;

  float GetTime() const { return time; }
  // Race times are stored exactly as measured.
  void SetTime(float t) { time = t; }

  // "<player>_<track>_<time>_<timestamp>.rep", behind `folder` and a separator when a folder is
  // given. Path separators in the player or track name are written as "-", so a name from
  // another player can never point the file outside the folder.
  std::string GetFileName(std::string_view folder = {}) const;
  // Parses a file name (not a path) into a replay with identity fields and time but no body.
  // A name that is not a replay name gives nullopt and, when `error` is given, the reason.
  static std::optional<Replay> FromFileName(std::string_view fileName, std::string* error = nullptr);
  // Two decimals with "_" for the decimal separator, whatever the locale: 12.3456 -> "12_35".
  static std::string FormatTime(float t);
  // Whole seconds plus hundredths, in single precision; nullopt when either is not a number.
  static std::optional<float> ParseTime(std::string_view wholeSeconds, std::string_view hundredths);
};

}  // namespace kolvex
