#pragma once
// Base of every engine object (game objects and components) and the weak handle `Ref<T>`.
//
// Ownership: a Scene owns its root objects, an object owns its children and its components.
// Everyone else refers to objects through Ref<T>, which reads as null once the target has been
// destroyed, so a stale reference is a null check away from safe, never a dangling pointer.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
// Shared between an object and every Ref to it; the object clears `target` when it dies.
struct Liveness {
  Object* target = nullptr;
};
}  // namespace detail

// Thrown when a null or destroyed Ref is dereferenced. The frame loop catches it per callback
// and logs it, so one faulty component does not take the frame down.
class NullReferenceError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  virtual const std::string& name() const = 0;
  uint64_t GetInstanceID() const { return id_; }

  // True once the object has died (after its OnDestroy). A destroy that is only requested
  // (deferred to the end of the frame) leaves the object alive until then.
  bool isDestroyed() const { return live_->target == nullptr; }
  bool destroyRequested() const { return destroyRequested_; }

  const std::shared_ptr<detail::Liveness>& liveness() const { return live_; }

 protected:
  void MarkDead() { live_->target = nullptr; }
  void MarkDestroyRequested() { destroyRequested_ = true; }

 private:
  friend class World;
  std::shared_ptr<detail::Liveness> live_;
  uint64_t id_;
  bool destroyRequested_ = false;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(T* p) : live_(p ? p->liveness() : nullptr), ptr_(p) {}  // NOLINT
  Ref(T& p) : Ref(&p) {}                                      // NOLINT

  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) : live_(o.live_), ptr_(o.ptr_) {}  // NOLINT

  T* get() const noexcept { return (live_ && live_->target) ? ptr_ : nullptr; }
  T* operator->() const {
    T* p = get();
    if (!p) throw NullReferenceError("null or destroyed object reference");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const noexcept { return get() != nullptr; }

  void reset() {
    live_.reset();
    ptr_ = nullptr;
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  template <class>
  friend class Ref;
  std::shared_ptr<detail::Liveness> live_;
  T* ptr_ = nullptr;
};

// A Ref of another type to the same object, null when the object is not a T.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
  return Ref<T>(dynamic_cast<T*>(r.get()));
}

}  // namespace engine
