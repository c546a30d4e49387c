/*
 * Runs callbacks after a delay in real time, from the frame update of one shared component.
 * InvokeDelayed queues an entry in pending; Update moves the queue to active, calls what is due
 * and then removes it by id.
 */
#include "core/invoker.h"

#include <algorithm>

#include "engine/time.h"

namespace kolvex {

// Makes a new object whenever no live one is left.
Invoker& Invoker::Instance() {
  if (Invoker* live = instance_.get()) return *live;
  engine::GameObject& go = engine::GameObject::Create("Invoker");
  Invoker& made = go.AddComponent<Invoker>();
  instance_ = engine::Ref<Invoker>(&made);
  return made;
}

void Invoker::InvokeDelayed(InvokerCallback callback, float delaySeconds) {
  Invoker& invoker = Instance();
  // In the very first frame of the app the delay counts from start-up.
  const float fireTime = engine::Time::time() == 0.0f
                             ? delaySeconds
                             : engine::Time::realtimeSinceStartup() + delaySeconds;
  invoker.pending.push_back({std::move(callback), fireTime, invoker.nextId_++});
}

// Keeps the first realDeltaTime from spanning the whole time since start-up.
void Invoker::Awake() { lastRealTime = engine::Time::realtimeSinceStartup(); }

void Invoker::Update() {
  const float now = engine::Time::realtimeSinceStartup();
  realDeltaTime = now - lastRealTime;
  lastRealTime = now;
  // A callback that queues another lands in pending, so active doesn't grow under the loop.
  active.insert(active.end(), std::make_move_iterator(pending.begin()),
                std::make_move_iterator(pending.end()));
  pending.clear();
  for (size_t i = 0; i < active.size(); ++i) {
    if (active[i].fireTime <= engine::Time::realtimeSinceStartup()) {
      InvokerCallback callback = active[i].callback;
      // Removal waits until the loop ends, so its indexes stay valid.
      fired.push_back({nullptr, active[i].fireTime, active[i].id});
      if (callback) callback();
    }
  }
  for (const InvokerEntry& f : fired) {
    auto it = std::find_if(active.begin(), active.end(),
                           [&](const InvokerEntry& e) { return e.id == f.id; });
    if (it != active.end()) active.erase(it);
  }
  fired.clear();
}

}  // namespace kolvex
