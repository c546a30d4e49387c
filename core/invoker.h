#pragma once
// Callbacks delayed by real time, unaffected by the game's time scale (they fire while the game is
// frozen). Lives with the scene that was current when it was first used.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/game_object.h"

namespace kolvex {

using InvokerCallback = std::function<void()>;

struct InvokerEntry {
  InvokerCallback callback;
  float fireTime = 0;  // real time since start-up
  uint64_t id = 0;     // tells equal-looking entries apart
};

class Invoker : public engine::Component {
 public:
  static Invoker& Instance();
  static void InvokeDelayed(InvokerCallback callback, float delaySeconds);

  float RealDeltaTime() const { return realDeltaTime; }
  size_t activeCount() const { return active.size(); }
  size_t pendingCount() const { return pending.size(); }

  void Awake() override;
  void Update() override;

  float lastRealTime = 0;
  float realDeltaTime = 0;

 private:
  static inline engine::Ref<Invoker> instance_;
  std::vector<InvokerEntry> active, pending, fired;
  uint64_t nextId_ = 1;
};

}  // namespace kolvex
