#pragma once
// The recorder of the player's run in a track scene (registered as ReplayRecorder::Latest()).
// When a run ends and its record is handed on, it announces OnReplaySaved; the HUD, the results
// screen, the tutorial and the driving controls react to it. Its static operations look up the
// runs stored in the replay folder ("*.rep" files, named as race/replay.h says).

#include <memory>
#include <string_view>

#include "core/component_singleton.h"
#include "engine/event.h"
#include "race/replay.h"

namespace kolvex {

class ReplayRecorder : public LightComponentSingleton<ReplayRecorder> {
 public:
  // The last run completed (and handed on) in this scene.
  std::shared_ptr<const Replay> savedReplay;

  // Raised once the finished run has been stored.
  engine::Event<> OnReplaySaved;

  // The fastest stored run of a track (by the time in its file name), with its body; none when
  // the track has no stored run. Throws ReplayReadError for a damaged body.
  static std::shared_ptr<Replay> FindBestRun(std::string_view trackKey);
  // The stored run of that file name (no folder), with its body; none when the name is not a
  // run's name or the file is missing. Throws ReplayReadError for a damaged body.
  static std::shared_ptr<Replay> Find(std::string_view fileName);
};

}  // namespace kolvex
