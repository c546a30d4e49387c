/*
 * Joins the latest race timer at Start, then raises OnComplete when its sensor fires while sensing
 * is on; a race reset re-arms it.
 */
#include "race/checkpoint.h"

#include "race/race.h"
#include "race/race_timer.h"
#include "vehicle/sensor.h"

namespace kolvex {

bool CheckpointBefore(const Checkpoint* a, const Checkpoint* b) {
  // Testing a first makes two nulls compare false, as a strict ordering needs.
  if (!a) return false;
  if (!b) return true;
  return a->index < b->index;
}

void Checkpoint::Start() {
  if (RaceTimer* timer = RaceTimer::Latest()) timer->AddCheckpoint(*this);
  if (Race* race = Race::Latest()) {
    resetSubscription_ = race->OnReset.Subscribe([this] { completed = false; });
  }
  if (!resetTransform) resetTransform = transform();
}

void Checkpoint::FixedUpdate() {
  if (completed || !shouldSense) return;
  Sensor* s = sensor.get();
  if (!s || !s->Sense()) return;
  OnComplete.Raise(index);
  completed = true;
}

}  // namespace kolvex
