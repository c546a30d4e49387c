/*
 * Carries actions from any thread to the main thread through a mutex-guarded queue, with an atomic
 * flag that lets an idle drain return without locking. LateUpdate moves the waiting actions into a
 * batch and runs them from there. A delayed request passes through the queue twice: one drain
 * starts its routine, and the routine posts the action again once the wait is over.
 */
#include "core/main_thread_invoker.h"

#include "engine/log.h"

namespace kolvex {

void MainThreadInvoker::Queue::Post(Action action) {
  std::lock_guard lock(mutex_);
  actions_.push_back(std::move(action));
  // Set under the same lock the drain holds when it clears the flag, so a clear cannot wipe out
  // the mark of a later post.
  posted_.store(true, std::memory_order_release);
}

size_t MainThreadInvoker::Queue::size() const {
  std::lock_guard lock(mutex_);
  return actions_.size();
}

MainThreadInvoker::MainThreadInvoker() : queue_(std::make_shared<Queue>()) {}

void MainThreadInvoker::Invoke(Action action) { queue_->Post(std::move(action)); }

void MainThreadInvoker::Invoke(Action action, float delaySeconds) {
  Invoke([this, action = std::move(action), delaySeconds]() mutable {
    StartRoutine(DelayThenInvoke(std::move(action), delaySeconds));
  });
}

void MainThreadInvoker::InvokeAfterRealTime(Action action, float delaySeconds) {
  Invoke([this, action = std::move(action), delaySeconds]() mutable {
    StartRoutine(RealDelayThenInvoke(std::move(action), delaySeconds));
  });
}

void MainThreadInvoker::InvokeInvoke(Action action) {
  Invoke([action = std::move(action)] { action(); });
}

// The action is taken by value because a coroutine keeps such a parameter in its own frame during
// the wait, where a reference could dangle.
engine::Routine MainThreadInvoker::DelayThenInvoke(Action action, float delaySeconds) {
  co_await engine::Seconds(delaySeconds);
  Invoke(std::move(action));
}

engine::Routine MainThreadInvoker::RealDelayThenInvoke(Action action, float delaySeconds) {
  co_await engine::RealSeconds(delaySeconds);
  Invoke(std::move(action));
}

void MainThreadInvoker::LateUpdate() {
  batch_.clear();
  // A Post that has not set the flag yet is taken at the next drain, as if it came a moment later.
  if (!queue_->posted_.load(std::memory_order_acquire)) return;
  {
    // The lock covers only the move, because an action that posts while it runs would otherwise
    // lock the same mutex again. What it posts waits for the next drain.
    std::lock_guard lock(queue_->mutex_);
    while (!queue_->actions_.empty()) {
      batch_.push_back(std::move(queue_->actions_.front()));
      queue_->actions_.pop_front();
    }
    queue_->posted_.store(false, std::memory_order_relaxed);
  }
  for (size_t i = 0; i < batch_.size(); ++i) {
    if (!batch_[i]) continue;
    try {
      batch_[i]();
    } catch (const std::exception& e) {
      // The rest of the batch still runs; the queue stays usable.
      engine::Log::Error("Main-thread action failed: {}", e.what());
    }
  }
  batch_.clear();
}

}  // namespace kolvex
