#pragma once
// Gets work done on the main thread: worker threads (the backend client's reply handlers) post
// actions here; they run, in posting order, at the next drain, once per frame. Also posts
// main-thread actions after a delay in game time, or in real time (which runs on while the game
// is frozen at time scale 0).

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/component_singleton.h"

namespace kolvex {

class MainThreadInvoker : public ComponentSingleton<MainThreadInvoker> {
 public:
  using Action = std::function<void()>;

  // The queue itself, which a worker may keep and post to even while the main thread changes
  // scenes. A drain that finds nothing posted takes no lock: the main thread, which drains every
  // frame, never makes a posting worker wait for (and be woken after) its idle look.
  class Queue {
   public:
    void Post(Action action);
    size_t size() const;

   private:
    friend class MainThreadInvoker;
    mutable std::mutex mutex_;
    std::deque<Action> actions_;
    // True from a Post until the drain that takes its action; set and cleared under mutex_.
    std::atomic<bool> posted_{false};
  };

  MainThreadInvoker();

  // Any thread: runs the action at the next drain on the main thread.
  void Invoke(Action action);
  // Any thread: runs the action at the first drain after `delaySeconds` of game time have passed
  // since the drain that took this request (a delay of 0: one drain later).
  void Invoke(Action action, float delaySeconds);
  // Any thread: the same delay counted in real time, whatever the time scale (a frozen game's
  // resends still go out).
  void InvokeAfterRealTime(Action action, float delaySeconds);
  // Any thread: the same as Invoke(action); the action must not be empty.
  void InvokeInvoke(Action action);

  const std::shared_ptr<Queue>& queue() const { return queue_; }

  // The drain runs after Update, so an action posted from a routine's step or another
  // component's Update still runs in the same frame.
  void LateUpdate() override;

 private:
  engine::Routine DelayThenInvoke(Action action, float delaySeconds);
  engine::Routine RealDelayThenInvoke(Action action, float delaySeconds);

  std::shared_ptr<Queue> queue_;
  std::vector<Action> batch_;
};

}  // namespace kolvex
