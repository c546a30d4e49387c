// Replay bodies come from other players: whatever the bytes, reading either fails with
// ReplayReadError or gives a replay whose own body reads back to the same replay.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "backend/replay_dto.h"
#include "engine/log.h"
#include "kolvex.pb.h"
#include "race/replay.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kolvex::Replay replay;
  try {
    replay.Read(std::span<const uint8_t>(data, size));
  } catch (const kolvex::ReplayReadError&) {
    return 0;
  }

  std::vector<uint8_t> body;
  replay.Write(body);
  if (body.size() != static_cast<size_t>(replay.GetSize())) std::abort();
  if (body.size() > size + 4) std::abort();  // at most a missing finish-line count is added

  kolvex::Replay again;
  again.Read(body);  // a body of our own must read without error
  std::vector<uint8_t> rewritten;
  again.Write(rewritten);
  if (rewritten != body) std::abort();

  kolvex::ReplayDto dto;
  kolvex::WriteReplayDto(replay, dto);
  kolvex::Replay received;
  received.FromDto(dto);
  std::vector<uint8_t> fromDto;
  received.time = replay.time;  // the message carries the time without its sign
  received.Write(fromDto);
  if (fromDto != body) std::abort();
  return 0;
}
