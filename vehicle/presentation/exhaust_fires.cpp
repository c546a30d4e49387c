/*
 * Plays one flame variant at a time as a timed material animation. Awake collects the variants and
 * hides them, Start subscribes to the gearbox, and a strong enough rev change leads through
 * HandleInGearRev and FireOnceRandom to FireOnce, which starts the AnimateFire routine. BackToIdle
 * ends a flame, whether the routine ran out or the object was disabled. The per-variant lists
 * share one index, the child's position under the root.
 */
#include "vehicle/presentation/exhaust_fires.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render/renderer.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "vehicle/gearbox.h"

namespace kolvex {

const int ExhaustFires::FramePlay = engine::Shader::PropertyToID("frame_play");
const int ExhaustFires::FrameCount = engine::Shader::PropertyToID("frame_count");
const int ExhaustFires::AlphaPower = engine::Shader::PropertyToID("alphapower");

void ExhaustFires::Awake() {
  engine::Transform& root = transform();
  variants.clear();
  variantObjects.clear();
  variantMaterials.clear();
  frameCounts.clear();
  for (int i = 0; i < root.childCount(); ++i) {
    engine::GameObject& child = root.GetChild(i).gameObject();
    variantObjects.emplace_back(&child);
    variants.emplace_back(child.GetComponent<ExhaustFire>());
    // The flag takes in inactive children too, so a variant saved as hidden still gets its
    // materials registered.
    std::vector<engine::Renderer*> found;
    child.GetComponentsInChildren<engine::Renderer>(found, true);
    std::vector<std::shared_ptr<engine::Material>> materials;
    std::vector<float> counts;
    for (engine::Renderer* r : found) {
      for (const auto& m : r->materials()) {
        if (!m) continue;
        // Counts and materials grow together and null materials are skipped in both, so
        // AnimateFire can use one index for the two lists.
        counts.push_back(m->GetFloat(FrameCount));
        m->SetFloat(FramePlay, 0);
        m->SetFloat(AlphaPower, 0);
        materials.push_back(m);
      }
    }
    variantMaterials.push_back(std::move(materials));
    frameCounts.push_back(std::move(counts));
    child.SetActive(false);
  }
  if (!lights.empty()) {
    lightsAnimated = true;
    SetLights(IdleLightIntensity);
  }
}

void ExhaustFires::Start() {
  // A car stripped of its drivetrain (the showroom) has no revs to react to.
  if (Gearbox* box = gearbox.get()) {
    revSubscription_ = box->OnInGearRev.Subscribe([this](float change) { HandleInGearRev(change); });
  }
}

// Sorts a rev change by its size, whatever its sign. With limits of 500 and 1500, a change of 499
// is ignored, 500 to 1500 counts as small and 1501 as big. A change that arrives during a flame is
// dropped, not queued.
void ExhaustFires::HandleInGearRev(float change) {
  if (isFiring || !settings) return;
  const float c = std::fabs(change);
  if (c < settings->exhaustFireMinRevs) return;
  if (c > settings->exhaustFireBigRevs) {
    if (fireOnBig) FireOnceRandom();
  } else if (fireOnSmall) {
    FireOnceRandom();
  }
}

void ExhaustFires::FireOnceRandom() {
  if (variantObjects.empty()) return;
  FireOnce(engine::Random::Global().Range(0, VersionCount()));
}

// Starts the given variant, cutting off a flame that is still running; the isFiring test is in
// HandleInGearRev, not here. On an inactive object it returns before touching any state.
void ExhaustFires::FireOnce(int variant) {
  if (!gameObject().activeInHierarchy()) return;
  if (variant < 0 || variant >= VersionCount()) {
    engine::Log::Warning("Exhaust flame variant {} of {} does not exist", variant, VersionCount());
    return;
  }
  if (animation_) StopRoutine(animation_);
  animation_ = 0;
  for (int i = 0; i < VersionCount(); ++i) {
    // Exactly the chosen variant is shown, which also hides the one of an interrupted flame.
    if (engine::GameObject* o = variantObjects[static_cast<size_t>(i)].get()) o->SetActive(i == variant);
  }
  ResetMaterials();
  if (lightsAnimated) SetLights(IdleLightIntensity);
  isFiring = true;
  currentVariant = variant;
  // Raised after isFiring and currentVariant are set, so listeners see the new flame's state.
  OnFire.Raise();
  animation_ = StartRoutine(AnimateFire(variant));
}

engine::Routine ExhaustFires::AnimateFire(int variant) {
  const size_t v = static_cast<size_t>(variant);
  const float start = engine::Time::timeSinceLevelLoad();
  const ExhaustFire* fire = variants[v].get();
  for (;;) {
    const float elapsed = engine::Time::timeSinceLevelLoad() - start;
    // A duration of zero or less gives infinity, which ends the loop on its first pass without a
    // division by zero.
    const float t = duration > 0 ? elapsed / duration : engine::kInfinity;
    if (!(t <= 1)) break;
    const float opacity = fire ? fire->alphaPower.Evaluate(t) : 1.0f;
    const auto& materials = variantMaterials[v];
    for (size_t i = 0; i < materials.size(); ++i) {
      // Halfway through a flame with 16 frames this writes frame 8.
      materials[i]->SetFloat(FramePlay, t * frameCounts[v][i]);
      materials[i]->SetFloat(AlphaPower, opacity);
    }
    if (lightsAnimated) {
      for (const LightAnimInfo& info : lights) {
        if (engine::Light* l = info.light.get()) l->intensity = info.intensity.Evaluate(t);
      }
    }
    co_await engine::NextFrame();
  }
  // The routine is about to finish by itself, so its id is cleared first and a later FireOnce
  // won't try to stop it.
  animation_ = 0;
  BackToIdle();
}

void ExhaustFires::ResetMaterials() {
  for (const auto& materials : variantMaterials) {
    for (const auto& m : materials) {
      m->SetFloat(FramePlay, 0);
      m->SetFloat(AlphaPower, 0);
    }
  }
}

void ExhaustFires::SetLights(float intensity) {
  for (const LightAnimInfo& info : lights) {
    if (engine::Light* l = info.light.get()) l->intensity = intensity;
  }
}

// Restores the resting look and clears isFiring, which lets HandleInGearRev start the next flame.
void ExhaustFires::BackToIdle() {
  ResetMaterials();
  if (lightsAnimated) SetLights(IdleLightIntensity);
  if (currentVariant >= 0 && currentVariant < VersionCount()) {
    if (engine::GameObject* o = variantObjects[static_cast<size_t>(currentVariant)].get()) o->SetActive(false);
  }
  isFiring = false;
}

void ExhaustFires::OnDisable() {
  // Deactivation stops the animation routine where it stands: without this the flame would stay
  // half drawn and the set would count as firing for good, never to fire again.
  if (!isFiring) return;
  animation_ = 0;
  BackToIdle();
}

}  // namespace kolvex
