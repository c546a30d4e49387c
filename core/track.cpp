#include "core/track.h"

#include "race/race_timer.h"

namespace kolvex {

void TrackConfiguration::Start() {
  if (lapCount <= 0) return;
  if (RaceTimer* timer = RaceTimer::Latest()) timer->lapCount = lapCount;
}

}  // namespace kolvex
