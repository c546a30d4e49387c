/*
 * Announces a configuration's positive lap count to listeners when it starts.
 */
#include "core/track.h"

namespace kolvex {

engine::Event<int> TrackConfiguration::OnLapCountConfigured;

void TrackConfiguration::Start() {
  if (lapCount > 0) OnLapCountConfigured.Raise(lapCount);
}

}  // namespace kolvex
