#pragma once
// Two per-scene components of a track: `Track` carries a car tuning for a test scene (the race
// gives it to the player's car in the "Local" game mode), `TrackConfiguration` the track's lap
// count, written into the live race timer before the first frame.

#include <memory>

#include "core/component_singleton.h"
#include "engine/event.h"

namespace kolvex {

struct CarStats;  // vehicle/car_stats.h

class Track : public LightComponentSingleton<Track> {
 public:
  std::shared_ptr<const CarStats> carStats;  // none: the car keeps its own tuning
};

class TrackConfiguration : public engine::Component {
 public:
  int lapCount = 0;  // above 0: the race timer's lapCount; 0 leaves the timer's own

  // Raised once before a configuration's first frame with its lap count, when above 0. The live
  // race timer (race/race_timer.h) listens and takes it as its own lapCount.
  static engine::Event<int> OnLapCountConfigured;

  void Start() override;
};

}  // namespace kolvex
