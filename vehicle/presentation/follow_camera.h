#pragma once
// The race camera. It keeps what it needs to jump back to the moment of the last completed
// checkpoint, so a car put back there is seen as it was seen then; the chase, intro and outro
// moves come with the race presentation.

#include <optional>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/math.h"

namespace kolvex {

class FollowCamera : public engine::Component {
 public:
  // What the camera was doing when the last checkpoint was completed.
  struct CheckpointSnapshot {
    engine::Vector3 position = engine::kZero;
    engine::Quaternion rotation = engine::Identity();
    float currentHeight = 0;
    float currentDistance = 0;
    float drama = 0;
    float currentTransitionDuration = 0;
    float transitionStartTime = 0;
    float targetFixedness = 0;
    float fixedness = 0;
    engine::Vector3 cameraUp = engine::kUp;
  };

  // Length of the start-of-race move (s); the race's countdown is this plus 3 s.
  float introDuration = 0;
  float drama = 0;
  float fixedness = 0;
  float targetFixedness = 0;
  float currentTransitionDuration = 0;
  float transitionStartTime = 0;
  float currentDistance = 0;
  float currentHeight = 0;
  engine::Vector3 cameraUp = engine::kUp;
  std::optional<CheckpointSnapshot> checkpointSnapshot;

  void Start() override;

  // Fills the snapshot (the checkpoint index is not used).
  void OnCheckpointComplete(int index);
  // Back to the snapshot of the last completed checkpoint; nothing when none was taken.
  void Restore();

 private:
  engine::Subscription checkpointSubscription_;
};

}  // namespace kolvex
