#pragma once
// The recorder of the player's run in a track scene (registered as ReplayRecorder::Latest()).
// When a run ends and its record is handed on, it announces OnReplaySaved; the HUD, the results
// screen, the tutorial and the driving controls react to it.

#include "core/component_singleton.h"
#include "engine/event.h"

namespace kolvex {

class ReplayRecorder : public LightComponentSingleton<ReplayRecorder> {
 public:
  // Raised once the finished run has been stored.
  engine::Event<> OnReplaySaved;
};

}  // namespace kolvex
