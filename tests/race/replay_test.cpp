/*
 * Checks how a race replay turns into, and back from, its three outside forms: a binary body, a
 * file name and a protobuf message. The body tests build a replay in memory and write it, then
 * either inspect single bytes with little-endian helpers or read it back and compare. Damaged
 * bodies come from a table that cuts or edits a good one and names the expected error, log line
 * and number of kept samples. Body floats are compared as bit patterns, so NaN payloads and signed
 * zeros count. The message tests carry the same body inside a message and check which message
 * fields override it.
 */
#include "race/replay.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "backend/replay_dto.h"
#include "engine/log.h"
#include "kolvex.pb.h"

namespace kolvex {
namespace {

using Bytes = std::vector<uint8_t>;

// Comparing bits instead of values lets a NaN equal itself and tells -0.0f from 0.0f, which
// operator== on floats does not.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Appends low byte first by shifting, so the result does not depend on the byte order of the host:
// 30 becomes 30, 0, 0, 0.
void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutI32(Bytes& b, int32_t v) { PutU32(b, static_cast<uint32_t>(v)); }
void PutF32(Bytes& b, float v) { PutU32(b, Bits(v)); }

uint32_t GetU32(const Bytes& b, size_t at) {
  // Each byte is widened to uint32_t before its shift. A plain uint8_t would be promoted to signed
  // int, and a byte of 0x80 or more shifted by 24 would reach the sign bit. The caller must make
  // sure that four bytes exist at the offset.
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}
int32_t GetI32(const Bytes& b, size_t at) { return static_cast<int32_t>(GetU32(b, at)); }

Bytes WriteBody(const Replay& replay) {
  Bytes out;
  replay.Write(out);
  return out;
}

// Gives the nine floats different fractions, so two swapped fields show up in a comparison. The
// four direction flags are decoded from the low bits of flags by the class's own helpers.
ReplayPoint MakePoint(float base, uint8_t flags) {
  ReplayPoint p;
  p.position = {base + 0.1f, base + 0.2f, base + 0.3f};
  p.rotation.x = base + 0.4f;
  p.rotation.y = base + 0.5f;
  p.rotation.z = base + 0.6f;
  p.rotation.w = base + 0.7f;
  p.steerAngle = base + 0.8f;
  p.time = base + 0.9f;
  p.forward = ReplayPoint::IsForward(flags);
  p.backward = ReplayPoint::IsBackward(flags);
  p.left = ReplayPoint::IsLeft(flags);
  p.right = ReplayPoint::IsRight(flags);
  return p;
}

// Two checkpoints, `samples` samples, one finish-line time.
Replay MakeReplay(int samples) {
  Replay r;
  r.samplesPerSecond = 30;
  // The interval is not part of the body; a reader derives it again as 1 / samplesPerSecond.
  r.sampleInterval = 1.0f / 30;
  r.time = 41.2f;
  r.reactionTime = 0.25f;
  r.checkpointTimes = std::vector<float>{10.5f, 20.25f};
  // Flags run through 0 to 15 and then repeat, so 16 or more samples cover every combination of
  // the four directions, and sample k has flags k while k is below 16.
  for (int i = 0; i < samples; ++i) r.points.push_back(MakePoint(static_cast<float>(i), static_cast<uint8_t>(i % 16)));
  r.finishLineTimes = std::vector<float>{30.75f};
  return r;
}

void ExpectSameBits(const std::vector<float>& a, const std::vector<float>& b) {
  // A fatal assertion leaves just this helper, which is enough to keep the loop from indexing past
  // the shorter vector; the calling test goes on.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(Bits(a[i]), Bits(b[i])) << "entry " << i;
}

// Compares the nine floats by bits and the four flags by value, which together are what one
// 37-byte sample holds.
void ExpectSameBits(const ReplayPoint& a, const ReplayPoint& b) {
  const float fa[] = {a.position.x, a.position.y, a.position.z, a.rotation.x, a.rotation.y,
                      a.rotation.z, a.rotation.w, a.steerAngle, a.time};
  const float fb[] = {b.position.x, b.position.y, b.position.z, b.rotation.x, b.rotation.y,
                      b.rotation.z, b.rotation.w, b.steerAngle, b.time};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Bits(fa[i]), Bits(fb[i])) << "float " << i;
  EXPECT_EQ(a.forward, b.forward);
  EXPECT_EQ(a.backward, b.backward);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.right, b.right);
}

// Compares what the body carries and nothing else: names, timestamp, finished and sampleInterval
// are left out.
void ExpectSameBody(const Replay& a, const Replay& b) {
  EXPECT_EQ(a.samplesPerSecond, b.samplesPerSecond);
  EXPECT_EQ(Bits(a.time), Bits(b.time));
  EXPECT_EQ(Bits(a.reactionTime), Bits(b.reactionTime));
  // An absent list and an empty one count as equal, because both are written as a zero count and a
  // reader cannot tell them apart.
  ExpectSameBits(a.checkpointTimes.value_or(std::vector<float>{}),
                 b.checkpointTimes.value_or(std::vector<float>{}));
  ASSERT_EQ(a.points.size(), b.points.size());
  for (size_t i = 0; i < a.points.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    ExpectSameBits(a.points[i], b.points[i]);
  }
  ExpectSameBits(a.finishLineTimes.value_or(std::vector<float>{}),
                 b.finishLineTimes.value_or(std::vector<float>{}));
}

// ---------------------------------------------------------------------------------------------
// Byte layout

TEST(ReplayBodyTest, EmptyReplayIsTheTwentyFourByteHeader) {
  // The 24 bytes are six 4-byte fields: total length, sample rate, time, reaction time, checkpoint
  // count and finish-line count. The length includes its own four bytes. 1.5f is 0x3FC00000 and
  // 0.25f is 0x3E800000, stored low byte first.
  Replay r;
  r.samplesPerSecond = 30;
  r.time = 1.5f;
  r.reactionTime = 0.25f;
  const Bytes body = WriteBody(r);
  const Bytes expected = {24, 0, 0, 0,  30, 0, 0, 0,  0, 0, 0xC0, 0x3F,  0, 0, 0x80, 0x3E,
                          0, 0, 0, 0,   0, 0, 0, 0};
  EXPECT_EQ(body, expected);
  EXPECT_EQ(r.GetSize(), 24);
  EXPECT_EQ(Replay::HeaderSize(), 24);
  EXPECT_EQ(r.CheckpointTimesSize(), 0);
  EXPECT_EQ(r.FinishLineTimesSize(), 0);

  // Present but empty arrays write the same bytes as absent ones.
  r.checkpointTimes.emplace();
  r.finishLineTimes.emplace();
  EXPECT_EQ(WriteBody(r), expected);
}

// Pins the order of the layout: 20 bytes of leading fields, the checkpoint times, the samples,
// then the finish-line count and its times. Changing an offset here means that stored replays can
// no longer be read.
TEST(ReplayBodyTest, FieldsSitAtTheirOffsets) {
  const Replay r = MakeReplay(2);
  const Bytes body = WriteBody(r);
  ASSERT_EQ(body.size(), 24u + 8 + 2 * 37 + 4);
  EXPECT_EQ(r.GetSize(), static_cast<int>(body.size()));
  EXPECT_EQ(r.CheckpointTimesSize(), 8);
  EXPECT_EQ(r.FinishLineTimesSize(), 4);

  EXPECT_EQ(GetI32(body, 0), static_cast<int32_t>(body.size()));
  EXPECT_EQ(GetI32(body, 4), 30);
  EXPECT_EQ(GetU32(body, 8), Bits(41.2f));
  EXPECT_EQ(GetU32(body, 12), Bits(0.25f));
  EXPECT_EQ(GetI32(body, 16), 2);
  EXPECT_EQ(GetU32(body, 20), Bits(10.5f));
  EXPECT_EQ(GetU32(body, 24), Bits(20.25f));
  for (size_t k = 0; k < 2; ++k) {
    // The first sample starts after 20 leading bytes and two 4-byte checkpoint times, so at 28;
    // the second follows 37 bytes later, at 65.
    const size_t at = 28 + 37 * k;
    const ReplayPoint& p = r.points[k];
    const float fields[] = {p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y,
                            p.rotation.z, p.rotation.w, p.steerAngle, p.time};
    for (size_t f = 0; f < 9; ++f) EXPECT_EQ(GetU32(body, at + 4 * f), Bits(fields[f])) << k << "/" << f;
    // The flags byte comes last in a sample, after nine floats of four bytes each.
    EXPECT_EQ(body[at + 36], k) << "flags of sample " << k;  // sample k has flags k
  }
  // Two samples end at 28 + 2 * 37 = 102, where the finish-line count sits; its single time
  // follows at 106.
  EXPECT_EQ(GetI32(body, 102), 1);
  EXPECT_EQ(GetU32(body, 106), Bits(30.75f));

  // Appending keeps what the buffer held; a span must be big enough.
  Bytes appended = {0xAA};
  r.Write(appended);
  EXPECT_EQ(appended.size(), body.size() + 1);
  EXPECT_TRUE(std::equal(body.begin(), body.end(), appended.begin() + 1));
  // One byte too few must throw. The stream overload below has to yield the same bytes as the
  // vector one.
  Bytes small(body.size() - 1);
  EXPECT_THROW(r.Write(std::span<uint8_t>(small)), std::length_error);
  std::ostringstream stream;
  r.Write(stream);
  EXPECT_EQ(stream.str(), std::string(body.begin(), body.end()));
}

TEST(ReplayBodyTest, WriteLogsThePointCount) {
  // The capture has to exist before the write, since the line is logged while writing.
  engine::LogCapture capture;
  WriteBody(MakeReplay(3));
  EXPECT_TRUE(capture.Contains(engine::LogLevel::Info, "Dumping 3 points"));
}

// Packing the four decoded flags must give back the same number for each of the 16 values. Forward
// is bit 0 and right is bit 3, hence 0x09 for those two.
TEST(ReplayPointTest, FlagBitsAndSampleCodec) {
  EXPECT_EQ(ReplayPoint::Size(), 37);
  EXPECT_EQ(ReplayPoint::PackFlags(true, false, false, true), 0x09);
  for (int flags = 0; flags < 16; ++flags) {
    const auto f = static_cast<uint8_t>(flags);
    EXPECT_EQ(ReplayPoint::PackFlags(ReplayPoint::IsForward(f), ReplayPoint::IsBackward(f),
                                     ReplayPoint::IsLeft(f), ReplayPoint::IsRight(f)),
              f);
  }

  const ReplayPoint p = MakePoint(5.0f, 0x09);
  // The sample goes to offset 3, so its floats are not 4-byte aligned, and the 0xEE filler shows
  // whether the byte at the front was touched.
  Bytes buffer(3 + 37, 0xEE);
  p.WriteTo(std::span<uint8_t>(buffer).subspan(3));
  EXPECT_EQ(buffer[3 + 36], 0x09);
  EXPECT_EQ(buffer[0], 0xEE);
  ExpectSameBits(ReplayPoint::ReadFrom(buffer, 3), p);

  // The high bits are noise to a reader.
  buffer[3 + 36] = 0xF9;
  const ReplayPoint noisy = ReplayPoint::ReadFrom(buffer, 3);
  EXPECT_TRUE(noisy.forward);
  EXPECT_FALSE(noisy.backward);
  EXPECT_FALSE(noisy.left);
  EXPECT_TRUE(noisy.right);

  // Offset 4 leaves 36 of the 40 bytes, one too few for a sample. With the largest size_t, offset
  // + 37 wraps around to 36, so a bounds check written as that sum would wrongly pass.
  EXPECT_THROW(ReplayPoint::ReadFrom(buffer, 4), std::out_of_range);
  EXPECT_THROW(ReplayPoint::ReadFrom(buffer, std::numeric_limits<size_t>::max()), std::out_of_range);
  Bytes tiny(36);
  EXPECT_THROW(p.WriteTo(tiny), std::out_of_range);
}

TEST(ReplayBodyTest, RoundTripRestoresEveryFieldBitForBit) {
  // Seventeen samples go through all 16 flag combinations and start again.
  Replay r = MakeReplay(17);
  // Values that a detour through another type or an arithmetic step would change.
  r.time = std::bit_cast<float>(0x7FA00001u);  // signalling NaN with a payload
  r.reactionTime = -0.0f;
  r.checkpointTimes = std::vector<float>{std::numeric_limits<float>::denorm_min(),
                                         std::numeric_limits<float>::infinity(), -1e30f};
  r.points[3].position.y = std::bit_cast<float>(0xFFC12345u);
  r.points[4].rotation.w = std::numeric_limits<float>::max();
  // Nine times take 36 bytes, one less than a sample, so they cannot be mistaken for another
  // sample when the length is divided by 37.
  r.finishLineTimes = std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9};
  r.samplesPerSecond = -7;

  const Bytes body = WriteBody(r);
  Replay back;
  back.Read(body);
  ExpectSameBody(r, back);
  // The interval is recomputed from the rate that was read, and a negative rate is carried
  // through, not rejected.
  EXPECT_EQ(Bits(back.sampleInterval), Bits(1.0f / -7.0f));
  // Writing the restored replay again must give identical bytes, which also covers the length and
  // both counts.
  EXPECT_EQ(WriteBody(back), body);
}

// Ten times take 40 bytes, more than one 37-byte sample. For one sample and two checkpoints the
// length is 109, and (109 - 24 - 8) / 37 gives 2, so dividing the length alone would count one
// sample too many. The reader has to correct for that.
TEST(ReplayBodyTest, TenFinishLineTimesReadBackWithTheRightSampleCount) {
  // Ten times (an eleven-lap track) overflow one sample's worth of trailer bytes.
  for (int samples : {1, 2, 5}) {
    Replay r = MakeReplay(samples);
    r.finishLineTimes = std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Replay back;
    back.Read(WriteBody(r));
    SCOPED_TRACE(samples);
    ExpectSameBody(r, back);
  }
}

// Reading into a used replay must drop its old samples and times. After a successful read both
// lists are present but empty, even though the source had none.
TEST(ReplayBodyTest, ReadReplacesEarlierContent) {
  Replay r = MakeReplay(5);
  Replay small = MakeReplay(1);
  small.checkpointTimes.reset();
  small.finishLineTimes.reset();
  r.Read(WriteBody(small));
  EXPECT_EQ(r.points.size(), 1u);
  EXPECT_EQ(r.checkpointTimes, std::vector<float>{});
  EXPECT_EQ(r.finishLineTimes, std::vector<float>{});
}

// ---------------------------------------------------------------------------------------------
// Short, long and hostile bodies

struct BadBody {
  const char* name;
  Bytes bytes;
  const char* error;        // thrown text; null when the read succeeds
  size_t points;            // samples kept
  const char* logged;       // a line expected in the log; null for none
  // Looked at only when a log line is expected; rows with a null line carry it as filler.
  engine::LogLevel level;
};

// Builds the first 20 bytes, up to and including the checkpoint count, with no finish-line count.
// The length is whatever the caller claims and need not match the bytes that follow.
Bytes Header(int32_t length, int32_t checkpointCount) {
  Bytes b;
  PutI32(b, length);
  PutI32(b, 30);
  PutF32(b, 12.0f);
  PutF32(b, 0.5f);
  PutI32(b, checkpointCount);
  return b;
}

// Takes its argument by value, so the good body can be cut again and again for different rows.
Bytes Cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

// Replaces the zero count at the end of a body with the given one and adds no times. A reader that
// tried to fetch times for a bad count would fail with a read error, so the rows using this show
// that the count is checked first.
Bytes WithFinishCount(int32_t count) {
  Replay r = MakeReplay(2);
  r.finishLineTimes.reset();
  Bytes b = WriteBody(r);
  b.resize(b.size() - 4);
  PutI32(b, count);
  return b;
}

std::vector<BadBody> BadBodies() {
  using engine::LogLevel;
  const Bytes good = WriteBody(MakeReplay(2));  // 110 bytes: samples at 28 and 65, F at 102
  // Claims 2147483647 bytes but holds 20. (2147483647 - 24) / 37 is 58040097, the expected number
  // of samples in the log line.
  Bytes bigLength = Header(std::numeric_limits<int32_t>::max(), 0);
  // Holds one whole checkpoint time and two bytes of the next, so reading must stop at #1 in spite
  // of the huge count.
  Bytes hugeCount = Header(100, std::numeric_limits<int32_t>::max());
  PutF32(hugeCount, 1.0f);
  hugeCount.push_back(0);
  hugeCount.push_back(0);
  // Eighty bytes follow the count of -1, yet the expected error still says that 0 bytes were read:
  // a negative count fails before any time is taken.
  Bytes negativeCount = Header(100, -1);
  negativeCount.resize(negativeCount.size() + 80, 0);
  // The length of 61 allows for the finish-line count, but the body stops after the sample, at 57
  // bytes.
  Bytes oneSampleNoTrailer = Header(24 + 37, 0);
  oneSampleNoTrailer.resize(oneSampleNoTrailer.size() + 37, 0);
  // A body that ends inside a field throws, and the text gives the number of bytes left for that
  // field. One that ends between samples is logged as an error but keeps what it has. A missing or
  // partly cut finish-line count is accepted silently, and a count of 11 or -1 gives a warning and
  // no times. A length of 20 passes because (20 - 24) / 37 truncates to 0, while -100 gives a
  // negative sample count.
  return {
      {"empty", {}, "Can't read length, bytes read 0", 0, nullptr, LogLevel::Error},
      {"cut in length", Cut(good, 3), "Can't read length, bytes read 3", 0, nullptr, LogLevel::Error},
      {"cut in rate", Cut(good, 6), "Can't read samplesPerSecond, bytes read 2", 0, nullptr, LogLevel::Error},
      {"cut in time", Cut(good, 9), "Can't read time, bytes read 1", 0, nullptr, LogLevel::Error},
      {"cut in reaction time", Cut(good, 15), "Can't read reaction time, bytes read 3", 0, nullptr, LogLevel::Error},
      {"cut in checkpoint count", Cut(good, 18), "Can't read checkpoint count, bytes read 2", 0, nullptr, LogLevel::Error},
      {"cut in checkpoint time", Cut(good, 25), "Can't read checkpoint time #1, bytes read 1", 0, nullptr, LogLevel::Error},
      {"cut in sample", Cut(good, 28 + 37 + 10), "Can't read replay point 1, bytes read 10", 1, nullptr, LogLevel::Error},
      {"cut after a sample", Cut(good, 28 + 37), nullptr, 1,
       "Unexpected end of replay data. Points read 1, expected 2", LogLevel::Error},
      {"no trailer", Cut(good, 102), nullptr, 2, nullptr, LogLevel::Error},
      {"cut in finish count", Cut(good, 104), nullptr, 2, nullptr, LogLevel::Error},
      {"cut in finish time", Cut(good, 108), "Can't read finish line time #0, bytes read 2", 2, nullptr, LogLevel::Error},
      {"finish count 11", WithFinishCount(11), nullptr, 2, "Invalid finish line times count 11", LogLevel::Warning},
      {"finish count -1", WithFinishCount(-1), nullptr, 2, "Invalid finish line times count -1", LogLevel::Warning},
      {"negative checkpoint count", Header(24, -1), "Can't read checkpoint time #0, bytes read 0", 0, nullptr, LogLevel::Error},
      {"negative checkpoint count, bytes after", negativeCount, "Can't read checkpoint time #0, bytes read 0", 0, nullptr, LogLevel::Error},
      {"checkpoint count past the end", hugeCount, "Can't read checkpoint time #1, bytes read 2", 0, nullptr, LogLevel::Error},
      {"negative sample count", Header(-100, 0), "Invalid replay length -100 for 0 checkpoint times", 0, nullptr, LogLevel::Error},
      {"length far beyond the bytes", bigLength, nullptr, 0,
       "Unexpected end of replay data. Points read 0, expected 58040097", LogLevel::Error},
      {"length a little short", Header(20, 0), nullptr, 0, nullptr, LogLevel::Error},
      {"one sample, no trailer", oneSampleNoTrailer, nullptr, 1, nullptr, LogLevel::Error},
  };
}

// Every row gets a new replay and a new log capture, so neither samples nor log lines carry over
// from the row before.
TEST(ReplayBodyTest, ShortLongAndHostileBodies) {
  for (const BadBody& c : BadBodies()) {
    SCOPED_TRACE(c.name);
    engine::LogCapture capture;
    Replay r;
    if (c.error) {
      try {
        r.Read(c.bytes);
        ADD_FAILURE() << "no error thrown";
      } catch (const ReplayReadError& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
      }
    } else {
      EXPECT_NO_THROW(r.Read(c.bytes));
      // A read that succeeds leaves the finish-line list present, even when the body had no usable
      // one.
      ASSERT_TRUE(r.finishLineTimes.has_value());
      EXPECT_TRUE(r.finishLineTimes->empty());
    }
    // Checked after a throw as well: samples read before the failure stay in the replay.
    EXPECT_EQ(r.points.size(), c.points);
    // Never more room than the bytes could have filled.
    EXPECT_LE(r.points.capacity(), c.bytes.size() / 37);
    if (c.logged) EXPECT_TRUE(capture.Contains(c.level, c.logged)) << capture.Text();
    else EXPECT_EQ(capture.Count(engine::LogLevel::Error), 0u) << capture.Text();
  }
}

// The cut at 18 leaves four whole fields and two bytes of the checkpoint count. The values read so
// far stay, and the checkpoint list is still absent because its count was never complete.
TEST(ReplayBodyTest, FieldsReadBeforeAFailureKeepTheirValues) {
  Replay r;
  EXPECT_THROW(r.Read(Cut(WriteBody(MakeReplay(2)), 18)), ReplayReadError);
  EXPECT_EQ(r.samplesPerSecond, 30);
  EXPECT_EQ(r.time, 41.2f);
  EXPECT_EQ(r.reactionTime, 0.25f);
  EXPECT_FALSE(r.checkpointTimes.has_value());
}

// ---------------------------------------------------------------------------------------------
// File names

TEST(ReplayFileNameTest, FormatsAndParsesBack) {
  struct Row {
    const char* player;
    const char* track;
    float time;
    int64_t timestamp;
    const char* name;
  };
  // The rows cover underscores inside a track name, an empty track (two underscores in a row),
  // rounding to hundredths (12.3456 to 12_35), zero padding (7.0 to 7_00), a negative time and the
  // largest timestamp.
  const std::vector<Row> rows = {
      {"Ann", "3", 41.2f, 1700000000123, "Ann_3_41_20_1700000000123.rep"},
      {"Bo", "051_Canyon_Night", 12.3456f, 7, "Bo_051_Canyon_Night_12_35_7.rep"},
      {"Cy", "002", 7.0f, 0, "Cy_002_7_00_0.rep"},
      {"Di", "004", 0.004f, std::numeric_limits<int64_t>::max(), "Di_004_0_00_9223372036854775807.rep"},
      {"Ed", "", 99.99f, 1, "Ed__99_99_1.rep"},
      {"Fi", "001", -1.5f, 2, "Fi_001_-1_50_2.rep"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Replay r;
    r.playerName = row.player;
    r.trackName = row.track;
    r.time = row.time;
    r.timestamp = row.timestamp;
    EXPECT_EQ(r.GetFileName(), row.name);

    std::string error;
    const auto parsed = Replay::FromFileName(row.name, &error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_EQ(parsed->playerName, row.player);
    EXPECT_EQ(parsed->trackName, row.track);
    EXPECT_EQ(parsed->timestamp, row.timestamp);
    // The name keeps hundredths, so half a hundredth can be lost. The text comparison that follows
    // makes sure that naming the parsed replay again gives the same time part.
    EXPECT_NEAR(parsed->time, row.time, 0.005f);
    EXPECT_EQ(Replay::FormatTime(parsed->time), Replay::FormatTime(row.time));
    EXPECT_TRUE(parsed->points.empty());
  }
}

// The player is the part before the first "_", and the last three parts are whole seconds,
// hundredths and timestamp; whatever lies between is the track.
TEST(ReplayFileNameTest, NameFormsThatAreNotWrittenButParse) {
  // A player name with "_" gives everything after its first "_" to the track.
  auto r = Replay::FromFileName("Jo_Ann_3_41_20_5.rep");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->playerName, "Jo");
  EXPECT_EQ(r->trackName, "Ann_3");

  r = Replay::FromFileName("Ann_41_20_5.rep");  // four parts: no track
  ASSERT_TRUE(r);
  EXPECT_EQ(r->trackName, "");
  EXPECT_EQ(r->time, 41.0f + 20 * 0.01f);

  // The part "2" means two hundredths, giving 41.02 and not 41.2.
  r = Replay::FromFileName("Ann_3_41_2_5");  // hundredths as an integer, no extension
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->time, 41.02f, 1e-5f);
  EXPECT_EQ(r->timestamp, 5);

  // The integer -0 is just 0, so the minus sign has to be taken from the text or the result would
  // be +0.5.
  EXPECT_EQ(Replay::ParseTime("-0", "50"), -0.5f);
}

// Each number must fill its whole part and fit its type: letters, an empty part, a leading space,
// a sign on the hundredths and numbers out of range all reject the name. The error has to quote
// the name.
TEST(ReplayFileNameTest, NamesThatAreNotReplayNamesAreReported) {
  const std::vector<std::string> names = {
      "",
      "notes.txt",
      "a_b_c.rep",
      "Ann_3_41_20_x.rep",
      "Ann_3_41_20_.rep",
      "Ann_3_41_20_99999999999999999999.rep",
      "Ann_3_4a_20_1.rep",
      "Ann_3__20_1.rep",
      "Ann_3_41_-2_1.rep",
      "Ann_3_41_+2_1.rep",
      "Ann_3_ 41_20_1.rep",
      "Ann_3_99999999999_20_1.rep",
  };
  for (const std::string& name : names) {
    std::string error;
    EXPECT_FALSE(Replay::FromFileName(name, &error).has_value()) << name;
    EXPECT_NE(error.find("Not a replay file name"), std::string::npos) << name;
    EXPECT_NE(error.find(name), std::string::npos) << error;
  }
  EXPECT_FALSE(Replay::FromFileName("x_y"));  // no error out-parameter is fine too
}

// Slashes and backslashes in the player and track become "-", so neither can add a folder level;
// dots stay. A folder that already ends in "/" gets no second one.
TEST(ReplayFileNameTest, FolderAndUnsafeNames) {
  Replay r;
  r.playerName = "../../etc/x";
  r.trackName = "3\\..";
  r.time = 1.0f;
  r.timestamp = 9;
  const std::filesystem::path folder = "/data/replays";
  const std::filesystem::path path = r.GetFileName(folder.string());
  EXPECT_EQ(path.parent_path(), folder);
  EXPECT_EQ(path.filename(), "..-..-etc-x_3-.._1_00_9.rep");
  EXPECT_EQ(r.GetFileName("/data/replays/"), "/data/replays/..-..-etc-x_3-.._1_00_9.rep");
}

// fmt-free formatting would follow the global locale; the name must not.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // Groups of three digits, so a stream using this locale would print 12345.68 as 12.345,68.
  std::string do_grouping() const override { return "\3"; }
};

TEST(ReplayFileNameTest, FormatTimeIgnoresTheLocale) {
  // The new locale owns the facet and deletes it, so there is no delete here.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  const std::string formatted = Replay::FormatTime(12345.678f);
  const std::string small = Replay::FormatTime(12.3456f);
  // Put back before the checks, since the global locale is shared by the whole process and would
  // affect later tests.
  std::locale::global(previous);
  EXPECT_EQ(formatted, "12345_68");
  EXPECT_EQ(small, "12_35");
}

// ---------------------------------------------------------------------------------------------
// Wire message

TEST(ReplayDtoTest, UnfinishedRunTravelsWithANegativeLapTime) {
  Replay r = MakeReplay(3);
  r.playerName = "Ann";
  r.trackName = "051_Canyon";
  r.time = 52.5f;
  r.finished = false;
  r.timestamp = 1700000000123;

  ReplayDto dto;
  // Set beforehand to show that writing the replay fills its own fields and leaves this one alone.
  dto.set_lead(true);
  WriteReplayDto(r, dto);
  // The track id is the part of the track name before its first "_".
  EXPECT_EQ(dto.trackid(), "051");
  EXPECT_EQ(dto.timestamp(), 1700000000123u);
  EXPECT_EQ(dto.laptime(), -52.5f);
  const Bytes body = WriteBody(r);
  EXPECT_EQ(dto.data(), std::string(body.begin(), body.end()));
  EXPECT_TRUE(dto.lead());
  EXPECT_FALSE(dto.has_player());
  EXPECT_EQ(dto.externalid(), "");
  EXPECT_FALSE(dto.racecompleted());

  // Through the wire and back: the time loses its sign, completion comes from raceCompleted.
  ReplayDto received;
  ASSERT_TRUE(received.ParseFromString(dto.SerializeAsString()));
  // The writer does not fill in the player, so the name is added here as it would arrive from
  // elsewhere.
  received.mutable_player()->set_displayname("Ann");
  Replay back;
  // Starts as true so that the false expected below must have come from the message.
  back.finished = true;
  EXPECT_EQ(&back.FromDto(received), &back);
  EXPECT_EQ(back.playerName, "Ann");
  EXPECT_EQ(back.trackName, "051");
  EXPECT_EQ(back.timestamp, 1700000000123);
  EXPECT_EQ(back.time, 52.5f);
  EXPECT_FALSE(back.finished);
  Replay expectedBody = r;
  expectedBody.time = 52.5f;
  ExpectSameBody(expectedBody, back);

  received.set_racecompleted(true);
  EXPECT_TRUE(Replay().FromDto(received).finished);
}

// A finished run keeps a positive lap time, and a track name without "_" is sent whole. With no
// samples the body is 24 + 8 + 4 = 36 bytes.
TEST(ReplayDtoTest, FinishedRunKeepsItsTimeAndAWholeTrackName) {
  Replay r = MakeReplay(0);
  r.trackName = "3";
  r.time = 41.2f;
  r.finished = true;
  ReplayDto dto;
  WriteReplayDto(r, dto);
  EXPECT_EQ(dto.trackid(), "3");
  EXPECT_EQ(dto.laptime(), 41.2f);
  EXPECT_EQ(static_cast<int>(dto.data().size()), r.GetSize());

  // The body's time gives way to the message's lap time.
  dto.set_laptime(-40.0f);
  Replay back;
  back.FromDto(dto);
  EXPECT_EQ(back.time, 40.0f);
}

// Three bytes cannot hold the 4-byte length, so the body read throws. Player and track must
// already be set by then, which means they are copied before the body is read.
TEST(ReplayDtoTest, UnreadableBodyThrowsAndKeepsTheIdentity) {
  ReplayDto dto;
  dto.mutable_player()->set_displayname("Ann");
  dto.set_trackid("7");
  // The explicit size is needed because the literal contains zero bytes, at which a plain C string
  // would end.
  dto.set_data(std::string("\x30\x00\x00", 3));
  Replay r;
  EXPECT_THROW(r.FromDto(dto), ReplayReadError);
  EXPECT_EQ(r.playerName, "Ann");
  EXPECT_EQ(r.trackName, "7");
}

}  // namespace
}  // namespace kolvex
