/*
 * Copies a replay into its upload message, serializing the body straight into the message's own
 * buffer.
 */
#include "backend/replay_dto.h"

#include <cstdint>
#include <span>
#include <string>

#include "kolvex.pb.h"
#include "race/replay.h"

namespace kolvex {

void WriteReplayDto(const Replay& replay, ReplayDto& dto) {
  std::string* data = dto.mutable_data();
  data->resize(static_cast<size_t>(replay.GetSize()));
  replay.Write(std::span<uint8_t>(reinterpret_cast<uint8_t*>(data->data()), data->size()));
  // "004_x" gives "004"; without an underscore, find returns npos and substr keeps the whole name.
  dto.set_trackid(replay.trackName.substr(0, replay.trackName.find('_')));
  dto.set_timestamp(static_cast<uint64_t>(replay.timestamp));
  dto.set_laptime(replay.finished ? replay.time : -replay.time);
}

}  // namespace kolvex
