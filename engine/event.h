#pragma once
// Events: handlers raised synchronously, in subscription order. Subscribe returns a move-only
// Subscription that unsubscribes when dropped, so a component that holds its subscriptions as
// members is unsubscribed when it is destroyed.
//
// A handler added while the event is being raised is first called by the next raise; a handler
// removed while it is being raised is not called any more.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<void> state, void (*unsubscribe)(void*, uint64_t), uint64_t id)
      : state_(std::move(state)), unsubscribe_(unsubscribe), id_(id) {}
  Subscription(Subscription&& o) noexcept
      : state_(std::move(o.state_)), unsubscribe_(o.unsubscribe_), id_(std::exchange(o.id_, 0)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      state_ = std::move(o.state_);
      unsubscribe_ = o.unsubscribe_;
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  // Unsubscribes now (safe after the event itself is gone).
  void Reset() {
    if (id_ != 0) {
      if (auto s = state_.lock()) unsubscribe_(s.get(), id_);
    }
    state_.reset();
    id_ = 0;
  }
  bool active() const { return id_ != 0 && !state_.expired(); }

 private:
  std::weak_ptr<void> state_;
  void (*unsubscribe_)(void*, uint64_t) = nullptr;
  uint64_t id_ = 0;
};

// Keeps several subscriptions; drops them all together.
class SubscriptionSet {
 public:
  void Add(Subscription s) { subs_.push_back(std::move(s)); }
  SubscriptionSet& operator+=(Subscription s) {
    Add(std::move(s));
    return *this;
  }
  void Clear() { subs_.clear(); }
  size_t size() const { return subs_.size(); }

 private:
  std::vector<Subscription> subs_;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : state_(std::make_shared<State>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Subscription Subscribe(Handler handler) {
    uint64_t id = ++state_->nextId;
    state_->slots.push_back({id, std::move(handler)});
    return Subscription(std::weak_ptr<void>(std::static_pointer_cast<void>(state_)),
                        &State::Unsubscribe, id);
  }

  void Raise(Args... args) const {
    // Keeps the state alive if a handler destroys the event's owner.
    std::shared_ptr<State> s = state_;
    const size_t count = s->slots.size();
    ++s->raising;
    struct Guard {
      State* s;
      ~Guard() {
        if (--s->raising == 0 && s->removed) s->Compact();
      }
    } guard{s.get()};
    for (size_t i = 0; i < count && i < s->slots.size(); ++i) {
      if (s->slots[i].id == 0) continue;
      // Slots live in a deque and are only erased once no raise is running, so the handler
      // stays valid even if it subscribes or unsubscribes handlers.
      s->slots[i].handler(args...);
    }
  }
  void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

  size_t subscriberCount() const {
    size_t n = 0;
    for (const auto& slot : state_->slots) n += slot.id != 0;
    return n;
  }
  void Clear() {
    for (auto& slot : state_->slots) slot.id = 0;
    state_->removed = true;
    if (state_->raising == 0) state_->Compact();
  }

 private:
  struct Slot {
    uint64_t id;
    Handler handler;
  };
  struct State {
    std::deque<Slot> slots;
    uint64_t nextId = 0;
    int raising = 0;
    bool removed = false;
    static void Unsubscribe(void* p, uint64_t id) {
      auto* s = static_cast<State*>(p);
      for (auto& slot : s->slots) {
        if (slot.id == id) {
          slot.id = 0;
          s->removed = true;
          break;
        }
      }
      if (s->raising == 0) s->Compact();
    }
    void Compact() {
      std::erase_if(slots, [](const Slot& sl) { return sl.id == 0; });
      removed = false;
    }
  };
  std::shared_ptr<State> state_;
};

}  // namespace engine
