#include "vehicle/presentation/follow_camera.h"

#include "engine/transform.h"
#include "race/race_timer.h"

namespace kolvex {

void FollowCamera::Start() {
  if (RaceTimer* timer = RaceTimer::Latest()) {
    checkpointSubscription_ =
        timer->OnCheckpointComplete.Subscribe([this](int i) { OnCheckpointComplete(i); });
  }
}

void FollowCamera::OnCheckpointComplete(int /*index*/) {
  CheckpointSnapshot s;
  s.position = transform().position();
  s.rotation = transform().rotation();
  s.currentHeight = currentHeight;
  s.currentDistance = currentDistance;
  s.drama = drama;
  s.currentTransitionDuration = currentTransitionDuration;
  s.transitionStartTime = transitionStartTime;
  s.targetFixedness = targetFixedness;
  s.fixedness = fixedness;
  s.cameraUp = cameraUp;
  checkpointSnapshot = s;
}

void FollowCamera::Restore() {
  if (!checkpointSnapshot) return;
  const CheckpointSnapshot& s = *checkpointSnapshot;
  currentDistance = s.currentDistance;
  currentHeight = s.currentHeight;
  drama = s.drama;
  transform().SetPositionAndRotation(s.position, s.rotation);
  fixedness = s.fixedness;
  targetFixedness = s.targetFixedness;
  currentTransitionDuration = s.currentTransitionDuration;
  transitionStartTime = s.transitionStartTime;
  cameraUp = s.cameraUp;
}

}  // namespace kolvex
