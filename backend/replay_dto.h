#pragma once
// Turning a recorded run into the message that uploads it.

namespace kolvex {

class Replay;
class ReplayDto;

// Sets the run's fields of `dto`: `data` holds exactly the replay's body, `trackId` its track
// name up to the first "_", `timestamp`, and `lapTime` the race time, negated for a run that did
// not finish (the message carries completion only in that sign). Other fields are left as they
// are, so the caller starts from a fresh message and sets `lead` itself.
void WriteReplayDto(const Replay& replay, ReplayDto& dto);

}  // namespace kolvex
