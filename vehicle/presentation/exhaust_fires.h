#pragma once
// The flames a car's exhausts spit when the revs jump or drop sharply in gear. The flames' root
// holds several prepared variants (child objects); one, chosen at random, plays as a flip-book
// with a fading opacity for `duration` seconds, flashes the optional lights with it, and raises
// OnFire so the exhaust sounds pop. A car carries a small and a big set, with different
// thresholds. Time is level time: a paused game freezes a flame in place.
//
// Flip-book materials: "frame_play" (current frame), "frame_count" (frames), "alphapower"
// (opacity).

#include <memory>
#include <vector>

#include "core/gameplay_settings.h"
#include "engine/animation_curve.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/render/light.h"
#include "engine/render/material.h"

namespace kolvex {

class Gearbox;

// A flame variant (a child of the flames' root): its opacity over the flame's normalised time.
class ExhaustFire : public engine::Component {
 public:
  engine::AnimationCurve alphaPower;
};

class ExhaustFires : public engine::Component {
 public:
  static constexpr float IdleLightIntensity = 0.05f;
  static const int FramePlay;   // "frame_play"
  static const int FrameCount;  // "frame_count"
  static const int AlphaPower;  // "alphapower"

  struct LightAnimInfo {
    engine::Ref<engine::Light> light;
    engine::AnimationCurve intensity;
  };

  float duration = 0.3f;
  bool fireOnBig = false;
  bool fireOnSmall = false;
  std::shared_ptr<const GameplaySettings> settings;
  engine::Ref<Gearbox> gearbox;
  std::vector<LightAnimInfo> lights;

  // Run-time.
  std::vector<engine::Ref<ExhaustFire>> variants;
  std::vector<engine::Ref<engine::GameObject>> variantObjects;
  std::vector<std::vector<std::shared_ptr<engine::Material>>> variantMaterials;
  std::vector<std::vector<float>> frameCounts;
  bool lightsAnimated = false;
  bool isFiring = false;
  // The variant shown by the running (or last) flame; -1 before the first.
  int currentVariant = -1;

  engine::Event<> OnFire;

  void FireOnce(int variant);
  void FireOnceRandom();
  int VersionCount() const { return static_cast<int>(variantObjects.size()); }
  // The gearbox's in-gear rev change of this frame (rpm).
  void HandleInGearRev(float change);

  void Awake() override;
  void Start() override;
  void OnDisable() override;

 private:
  engine::Routine AnimateFire(int variant);
  void ResetMaterials();
  void SetLights(float intensity);
  void BackToIdle();

  engine::RoutineId animation_ = 0;
  engine::Subscription revSubscription_;
};

}  // namespace kolvex
