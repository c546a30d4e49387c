#pragma once
// Components: the pieces of behaviour attached to game objects. The engine calls their lifecycle
// methods; a component overrides the ones it needs (only overridden per-frame methods are called,
// so an idle component costs nothing per frame).

#include <cstdint>
#include <functional>
#include <string>

#include "engine/object.h"
#include "engine/routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class World;

// Which per-frame methods a component class overrides (found at AddComponent time).
enum CallbackMask : uint32_t {
  kCallUpdate = 1u << 0,
  kCallLateUpdate = 1u << 1,
  kCallFixedUpdate = 1u << 2,
  kCallOnGUI = 1u << 3,
};

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject& gameObject() const { return *gameObject_; }
  // Inline: an object's Transform is fixed for its life, so each component keeps it.
  Transform& transform() const { return *transform_; }
  const std::string& name() const override;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  // The enabled flag of this component (a Transform is always enabled).
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object is active in the hierarchy, and it has been woken.
  bool isActiveAndEnabled() const { return live_; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // The order of this component's lifecycle calls relative to other components (lower first),
  // then creation order; a class that must run before or after others overrides it. Read once,
  // when the component is added.
  virtual int executionOrder() const { return 0; }

  // Lifecycle, called by the engine.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnGUI() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

  // Routines: run as part of this component; stopped when it is destroyed or its object is
  // deactivated. The routine runs at once up to its first wait.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineId id) const;

  // Named one-shot timers in game time (scheduling a name twice runs it twice). They run after
  // Update, keep running while the component is disabled, and die with it.
  void Invoke(std::string name, float delay, std::function<void()> action);
  void InvokeRepeating(std::string name, float delay, float rate, std::function<void()> action);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;

  bool hasStarted() const { return started_; }
  bool hasAwoken() const { return awoken_; }
  uint64_t creationSerial() const { return serial_; }
  uint32_t callbackMask() const { return callbacks_; }

 private:
  friend class GameObject;
  friend class World;

  GameObject* gameObject_ = nullptr;
  Transform* transform_ = nullptr;  // gameObject_'s
  uint64_t serial_ = 0;
  uint32_t callbacks_ = 0;
  int order_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;         // enabled && active in hierarchy && awoken: OnEnable has run
  bool pendingStart_ = false;  // queued for Start
  bool dead_ = false;
};

namespace detail {
template <class T>
constexpr uint32_t CallbacksOf() {
  uint32_t mask = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) mask |= kCallUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
    mask |= kCallLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
    mask |= kCallFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (Component::*)()>) mask |= kCallOnGUI;
  return mask;
}
}  // namespace detail

}  // namespace engine
