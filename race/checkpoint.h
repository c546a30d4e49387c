#pragma once
// A checkpoint of the track: it senses the player's car while it is the next one due, and gives
// the soft reset the pose to return to.

#include "engine/event.h"
#include "engine/component.h"

namespace kolvex {

class Sensor;

class Checkpoint : public engine::Component {
 public:
  int index = 0;
  // The pose a soft reset returns the car to; the checkpoint's own transform when not set.
  engine::Ref<engine::Transform> resetTransform;
  engine::Ref<Sensor> sensor;
  bool completed = false;
  bool shouldSense = false;
  engine::Event<int> OnComplete;

  void Start() override;
  void FixedUpdate() override;

 private:
  engine::Subscription resetSubscription_;
};

// Checkpoints order by index; a checkpoint sorts before a missing one.
bool CheckpointBefore(const Checkpoint* a, const Checkpoint* b);

}  // namespace kolvex
