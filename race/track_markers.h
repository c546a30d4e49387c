#pragma once
// The six markers of a track scene that place the cars: the two start positions of the duel
// roles (Head, Tail), the two stands of the off-road preview cars and the two podium places of
// the outro. A marker's transform is the pose; each kind remembers the instance enabled last as
// its Current, so the race controller finds them without searching. A destroyed marker leaves
// its kind's Current only while it is that Current (a newer scene's marker may hold it).

#include "engine/component.h"
#include "engine/math.h"
#include "engine/transform.h"

namespace kolvex {

// Both start markers: where a car starts and how its cameras are placed there. A component, so
// the race and the tilt rigs hold it through a weak handle.
class IStartPosition : public engine::Component {
 public:
  // The car starts on the mirrored side (its intro camera mount is mirrored).
  virtual bool Flip() const = 0;
  engine::Vector3 Position() const { return transform().position(); }
  engine::Quaternion Rotation() const { return transform().rotation(); }
  // The transform the car's overview camera mount is set to; nullptr when the marker has none.
  virtual engine::Transform* CameraOverview() const = 0;
};

namespace detail {
// The kind's Current: set when enabled, left when destroyed while still Current.
template <class Kind, class Base>
class MarkerOfKind : public Base {
 public:
  static Kind* Current() { return current_.get(); }

  void OnEnable() override { current_ = engine::Ref<Kind>(static_cast<Kind*>(this)); }
  void OnDestroy() override {
    if (current_.get() == static_cast<Kind*>(this)) current_.reset();
  }

 private:
  static inline engine::Ref<Kind> current_;
};

template <class Kind>
class StartMarker : public MarkerOfKind<Kind, IStartPosition> {
 public:
  bool flip = false;
  engine::Ref<engine::Transform> cameraOverview;

  bool Flip() const override { return flip; }
  engine::Transform* CameraOverview() const override { return cameraOverview.get(); }
};

template <class Kind>
class PoseMarker : public MarkerOfKind<Kind, engine::Component> {
 public:
  engine::Vector3 Position() const { return this->transform().position(); }
  engine::Quaternion Rotation() const { return this->transform().rotation(); }
};
}  // namespace detail

// Start of the car that is Head (leads).
class StartPosition1 final : public detail::StartMarker<StartPosition1> {};
// Start of the car that is Tail (chases).
class StartPosition2 final : public detail::StartMarker<StartPosition2> {};
// Stand of the player's off-road preview car (also the personal-best ghost's).
class OffroadCarStartPosition1 final : public detail::PoseMarker<OffroadCarStartPosition1> {};
// Stand of the opponent's off-road preview car.
class OffroadCarStartPosition2 final : public detail::PoseMarker<OffroadCarStartPosition2> {};
// Podium place of the duel's winner.
class OutroPositionWinner final : public detail::PoseMarker<OutroPositionWinner> {};
// Podium place of the loser.
class OutroPositionLooser final : public detail::PoseMarker<OutroPositionLooser> {};

}  // namespace kolvex
