#pragma once
// Routines: work that waits across frames, written as C++20 coroutines.
//
//   engine::Routine FadeOut() {
//     while (alpha > 0) { alpha -= 0.1f; co_await engine::NextFrame(); }
//     co_await engine::Seconds(0.5f);    // game time: frozen at time scale 0
//     co_await engine::RealSeconds(1);   // real time: runs while the game is frozen
//     co_await engine::Until([&] { return ready; });
//     co_await OtherRoutine();           // runs the other routine to its end
//   }
//   StartRoutine(FadeOut());
//
// A lambda's captures live in the lambda object, not in the coroutine frame: a routine made by
// calling a temporary lambda would read destroyed captures. Use a member function, a named lambda
// that outlives the routine, or RoutineOf(lambda), which keeps the lambda inside the routine.
//
// A routine belongs to the component that started it and is stopped (its frame destroyed, its
// locals destructed) when that component is destroyed or its object deactivated. Waits are
// checked once per frame after Update; a routine never resumes in the frame it suspended in.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

using RoutineId = uint64_t;

enum class WaitKind : uint8_t { None, NextFrame, GameTime, RealTime, Predicate, Child };

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    // The routine at the root of this chain of awaits, and the innermost one running now.
    promise_type* root = this;
    promise_type* leaf = this;
    std::coroutine_handle<> parent;  // the routine awaiting this one
    std::exception_ptr exception;
    WaitKind wait = WaitKind::None;
    uint64_t suspendedFrame = 0;
    double until = 0;
    std::function<bool()> predicate;
    bool done = false;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        promise_type& p = h.promise();
        p.done = true;
        if (p.parent) {
          p.root->leaf = static_cast<promise_type*>(p.parentPromise);
          return p.parent;
        }
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }

    void* parentPromise = nullptr;
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.promise().done; }
  Handle handle() const { return handle_; }
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

  // Awaiting a routine runs it (at once, up to its first wait) and resumes the awaiting routine
  // when it ends; an exception it ends with is rethrown in the awaiting routine.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.promise().done; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> awaiting) noexcept {
      promise_type& c = child.promise();
      promise_type& a = awaiting.promise();
      c.parent = awaiting;
      c.parentPromise = &a;
      c.root = a.root;
      a.wait = WaitKind::Child;
      a.root->leaf = &c;
      return child;
    }
    void await_resume() const {
      if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
    }
  };
  ChildAwaiter operator co_await() const& noexcept { return {handle_}; }
  ChildAwaiter operator co_await() const&& noexcept { return {handle_}; }

 private:
  Handle handle_;
};

namespace detail {
// Implemented by the frame loop: the frame counter and clocks the waits are measured on.
uint64_t RoutineFrame();
double RoutineGameTime();
double RoutineRealTime();

struct WaitAwaiter {
  WaitKind kind;
  double duration = 0;
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    Routine::promise_type& p = h.promise();
    p.wait = kind;
    p.suspendedFrame = RoutineFrame();
    if (kind == WaitKind::GameTime) p.until = RoutineGameTime() + duration;
    if (kind == WaitKind::RealTime) p.until = RoutineRealTime() + duration;
    if (kind == WaitKind::Predicate) p.predicate = std::move(predicate);
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the next frame.
inline detail::WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
// Resumes at the first frame at least `seconds` of game (scaled) time later.
inline detail::WaitAwaiter Seconds(double seconds) { return {WaitKind::GameTime, seconds, {}}; }
// Resumes at the first frame at least `seconds` of real time later, whatever the time scale.
inline detail::WaitAwaiter RealSeconds(double seconds) { return {WaitKind::RealTime, seconds, {}}; }
// Resumes at the first frame (from the next one on) in which the predicate holds.
inline detail::WaitAwaiter Until(std::function<bool()> predicate) {
  return {WaitKind::Predicate, 0, std::move(predicate)};
}
// Resumes at the first frame (from the next one on) in which the predicate no longer holds.
inline detail::WaitAwaiter While(std::function<bool()> predicate) {
  return {WaitKind::Predicate, 0, [p = std::move(predicate)] { return !p(); }};
}

// A routine running `f()` (a lambda returning Routine), with the lambda kept alive inside it.
template <class F>
Routine RoutineOf(F f) {
  co_await f();
}

}  // namespace engine
