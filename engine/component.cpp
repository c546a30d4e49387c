/*
 * Passes a component's requests on to where the state lives: name and tag to its game object,
 * routines and timers to the current World. Most World calls take the component itself, which ties
 * the routine or timer to its owner. Only the enabled flag is changed here, and the World is told
 * afterwards.
 */
#include "engine/component.h"

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/world.h"

namespace engine {

// gameObject_ starts null and is used unchecked here, so a subclass's constructor is too early to
// ask for the name or tag.
const std::string& Component::name() const { return gameObject_->name(); }

const std::string& Component::tag() const { return gameObject_->tag(); }

bool Component::CompareTag(std::string_view t) const { return gameObject_->CompareTag(t); }

void Component::SetEnabled(bool enabled) {
  // Setting the same value again sends no second notice to the World.
  if (enabled_ == enabled) return;
  if (dynamic_cast<Transform*>(this)) return;
  enabled_ = enabled;
  // The flag is written first, so the World sees the new value. A dead component keeps the flag
  // but raises no notice.
  if (!dead_) CurrentWorld().OnEnabledChanged(*this);
}

RoutineId Component::StartRoutine(Routine routine) {
  return CurrentWorld().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) { CurrentWorld().StopRoutine(*this, id); }

void Component::StopAllRoutines() { CurrentWorld().StopRoutinesOf(*this); }

// Asks by id alone, so it also answers for a routine another component started.
bool Component::IsRoutineRunning(RoutineId id) const {
  return CurrentWorld().IsRoutineRunning(id);
}

void Component::Invoke(std::string name, float delay, std::function<void()> action) {
  CurrentWorld().AddTimer(*this, std::move(name), delay, 0, std::move(action));
}

void Component::InvokeRepeating(std::string name, float delay, float rate,
                                std::function<void()> action) {
  // A rate of zero or below becomes 0, the value Invoke passes for its one-shot timers.
  CurrentWorld().AddTimer(*this, std::move(name), delay, rate > 0 ? rate : 0, std::move(action));
}

void Component::CancelInvoke(std::string_view name) {
  CurrentWorld().CancelTimers(*this, name, false);
}

// The true flag, not the empty name, sets this apart from CancelInvoke(""), which passes false.
void Component::CancelInvoke() { CurrentWorld().CancelTimers(*this, {}, true); }

bool Component::IsInvoking(std::string_view name) const {
  return CurrentWorld().HasTimer(*this, name);
}

}  // namespace engine
