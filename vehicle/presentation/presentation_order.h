#pragma once
// Where the car's presentation runs in the frame, beside the car's own order
// (core/execution_order.h). The audio hub computes this frame's volume after the gearbox has
// stepped and before the sound parts read it; everything else keeps the default order 0 and
// reads the car after its per-frame work.

#include "core/execution_order.h"

namespace kolvex::execution_order {

inline constexpr int kCarAudio = -30;
// Before every part of its car, so the parts it strips never wake.
inline constexpr int kCarStand = -1000;
// After the audio source it drives has woken (and possibly started on its own).
inline constexpr int kMusicPlayer = 100;
// After the race camera has moved (LateUpdate): the markers place themselves by its view.
inline constexpr int kOpponentMarkers = 200;

}  // namespace kolvex::execution_order
