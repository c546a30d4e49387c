// Replay body codec against the cost floor of touching the same bytes (memcpy) and against the
// protobuf parse that delivers them, for the body of a 60 s run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/log.h"
#include "kolvex.pb.h"
#include "race/replay.h"

namespace kolvex {
namespace {

// Measures how fast one synthetic replay is encoded and decoded, next to a plain copy of the same
// bytes and a protobuf message carrying them. One generated run feeds everything: the encoder
// works on the run itself, while the other benchmarks share a body encoded once on first use.
// Setup stays ahead of the timed loops, and every benchmark reports throughput in body bytes, so
// the figures can be read side by side.
constexpr int kSamplesPerSecond = 60;
constexpr int kRunSeconds = 60;

Replay SixtySecondRun() {
  Replay r;
  r.playerName = "Ann";
  r.trackName = "051_Canyon";
  r.samplesPerSecond = kSamplesPerSecond;
  r.sampleInterval = 1.0f / kSamplesPerSecond;
  r.time = 59.87f;
  r.reactionTime = 0.21f;
  r.checkpointTimes = std::vector<float>{9.1f, 18.4f, 27.9f, 36.2f, 45.0f, 52.3f};
  r.finishLineTimes = std::vector<float>{29.5f};
  const int samples = kSamplesPerSecond * kRunSeconds;
  // Values derive from the index alone, so each call builds the same 3600 samples. Sample 120 gets
  // t = 2.0, x = 6.2, z = 54 and a steer angle of 120 % 41 - 20 = 18.
  for (int i = 0; i < samples; ++i) {
    const float t = static_cast<float>(i) / kSamplesPerSecond;
    ReplayPoint p;
    p.position = {t * 3.1f, 0.2f + 0.01f * (i % 13), t * 27.0f};
    p.rotation = engine::Quaternion(0.99f, 0.01f * (i % 5), 0.1f, 0.0f);
    p.steerAngle = static_cast<float>((i % 41) - 20);
    p.time = t;
    // One sample in nine brakes instead of accelerating; the two flags are never both set.
    p.forward = i % 9 != 0;
    p.backward = i % 9 == 0;
    // The flags follow the sign of the steer angle: at i % 41 == 20 the angle is 0 and neither is
    // set.
    p.left = i % 41 < 20;
    p.right = i % 41 > 20;
    r.points.push_back(p);
  }
  return r;
}

const std::vector<uint8_t>& Body() {
  // Encoded on the first call only. Callers fetch it before their timed loop, so that cost stays
  // out of the figures, and the reference stays valid between benchmarks.
  static const std::vector<uint8_t> body = [] {
    std::vector<uint8_t> b;
    SixtySecondRun().Write(b);
    return b;
  }();
  return body;
}

// Keeps console output out of the timings. Nothing here switches it back on, so it holds for the
// benchmarks that follow.
void Quiet() { engine::Log::SetConsoleEnabled(false); }

void BM_ReplayEncode(benchmark::State& state) {
  Quiet();
  const Replay replay = SixtySecondRun();
  // Sized once up front, so the loop encodes into existing memory through the span.
  std::vector<uint8_t> out(static_cast<size_t>(replay.GetSize()));
  for (auto _ : state) {
    replay.Write(std::span<uint8_t>(out));
    // Together with the clobber this makes the written bytes count as used; otherwise the
    // optimiser could drop the work.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_ReplayEncode);

// A fresh replay per run, as a download makes one: the samples' allocation is part of it.
void BM_ReplayDecode(benchmark::State& state) {
  Quiet();
  const std::vector<uint8_t>& body = Body();
  for (auto _ : state) {
    Replay replay;
    replay.Read(body);
    benchmark::DoNotOptimize(replay.points.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_ReplayDecode);

// The same into a replay that already holds room for the samples: the decoding alone.
void BM_ReplayDecodeReused(benchmark::State& state) {
  Quiet();
  const std::vector<uint8_t>& body = Body();
  Replay replay;
  // Untimed first read, which leaves the sample storage grown before the loop starts.
  replay.Read(body);
  for (auto _ : state) {
    replay.Read(body);
    benchmark::DoNotOptimize(replay.points.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_ReplayDecodeReused);

void BM_MemcpySameBytes(benchmark::State& state) {
  const std::vector<uint8_t>& body = Body();
  // Allocated and zero-filled before timing, so the loop pays for the copy alone.
  std::vector<uint8_t> copy(body.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), body.data(), body.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_MemcpySameBytes);

std::string ReplayDtoWire() {
  const std::vector<uint8_t>& body = Body();
  ReplayDto dto;
  dto.set_externalid("r-1");
  dto.mutable_player()->set_displayname("Ann");
  dto.set_trackid("051");
  dto.set_timestamp(1700000000123);
  dto.set_laptime(59.87f);
  dto.set_data(std::string(body.begin(), body.end()));
  dto.set_racecompleted(true);
  return dto.SerializeAsString();
}

void BM_ReplayDtoParse(benchmark::State& state) {
  const std::string wire = ReplayDtoWire();
  for (auto _ : state) {
    // A new message each time, so allocating and freeing its fields is timed too.
    ReplayDto dto;
    benchmark::DoNotOptimize(dto.ParseFromString(wire));
    benchmark::ClobberMemory();
  }
  // Counts the body, not the slightly longer wire message, to match the other benchmarks.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Body().size()));
}
BENCHMARK(BM_ReplayDtoParse);

// The whole download path of one run: the message, then its body.
void BM_ReplayDtoParseAndFromDto(benchmark::State& state) {
  Quiet();
  const std::string wire = ReplayDtoWire();
  for (auto _ : state) {
    ReplayDto dto;
    dto.ParseFromString(wire);
    Replay replay;
    replay.FromDto(dto);
    benchmark::DoNotOptimize(replay.points.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Body().size()));
}
BENCHMARK(BM_ReplayDtoParseAndFromDto);

}  // namespace
}  // namespace kolvex
