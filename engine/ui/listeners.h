#pragma once
// A UI callback list, as a layout binds handlers to a button's click or a toggle's change: plain
// listeners that live as long as the list, listeners tied to an owner object (skipped and dropped
// once the owner is destroyed, so a binding to a destroyed screen never runs), and RAII
// subscriptions for code that subscribes and unsubscribes at run time.
//
// Listeners run in the order they were added (plain and owned ones first, then subscriptions). A
// listener added while the list is being invoked first runs at the next Invoke.

#include <functional>
#include <memory>
#include <vector>

#include "engine/event.h"
#include "engine/log.h"
#include "engine/object.h"

namespace engine {

template <class... Args>
class Listeners {
 public:
  using Handler = std::function<void(Args...)>;

  Listeners() = default;
  Listeners(const Listeners&) = delete;
  Listeners& operator=(const Listeners&) = delete;

  void AddListener(Handler handler) { entries_.push_back({{}, false, std::move(handler)}); }
  void AddListener(const Object& owner, Handler handler) {
    entries_.push_back({owner.liveness(), true, std::move(handler)});
  }
  void RemoveAllListeners() { entries_.clear(); }
  [[nodiscard]] Subscription Subscribe(Handler handler) { return event_.Subscribe(std::move(handler)); }

  size_t listenerCount() const {
    size_t n = event_.subscriberCount();
    for (const Entry& e : entries_) n += Alive(e) ? 1 : 0;
    return n;
  }

  // A listener that throws is logged; the others still run.
  void Invoke(Args... args) {
    std::erase_if(entries_, [](const Entry& e) { return !Alive(e); });
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot) {
      if (!Alive(e)) continue;
      try {
        e.handler(args...);
      } catch (const std::exception& ex) {
        Log::Error("Exception in a UI listener: {}", ex.what());
      }
    }
    try {
      event_.Raise(args...);
    } catch (const std::exception& ex) {
      Log::Error("Exception in a UI listener: {}", ex.what());
    }
  }

 private:
  struct Entry {
    std::shared_ptr<detail::Liveness> owner;
    bool owned = false;
    Handler handler;
  };
  static bool Alive(const Entry& e) { return !e.owned || (e.owner && e.owner->target); }

  std::vector<Entry> entries_;
  Event<Args...> event_;
};

}  // namespace engine
