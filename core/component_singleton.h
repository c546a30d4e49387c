#pragma once
// Global components. `ComponentSingleton<T>`: made on first use of Instance and kept across
// scene loads. `LightComponentSingleton<T>`: a scene's component registered as `Latest` while it
// lives (the race, the timer, the recorder... of the current scene).

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "engine/game_object.h"

namespace kolvex {

namespace detail {
template <class T>
std::string FullTypeName() {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && demangled ? demangled : typeid(T).name();
  std::free(demangled);
  return out;
}
}  // namespace detail

template <class T>
class ComponentSingleton : public engine::Component {
 public:
  // The one live instance, made (on a new object named after T, kept across scene loads) when
  // there is none. Main thread only.
  static T& Instance() {
    if (T* live = instance_.get()) return *live;
    engine::GameObject& go = engine::GameObject::Create(detail::FullTypeName<T>());
    engine::DontDestroyOnLoad(go);
    T& made = go.AddComponent<T>();
    instance_ = engine::Ref<T>(&made);
    return made;
  }
  static bool HasInstance() { return static_cast<bool>(instance_); }

 private:
  static inline engine::Ref<T> instance_;
};

template <class T>
class LightComponentSingleton : public engine::Component {
 public:
  // The instance that woke last and is still alive, or nullptr.
  static T* Latest() { return latest_.get(); }

  void Awake() final {
    latest_ = engine::Ref<T>(static_cast<T*>(this));
    OnSingletonAwake();
  }
  void OnDestroy() final {
    if (latest_.get() == static_cast<T*>(this)) latest_.reset();
    OnSingletonDestroy();
  }

  virtual void OnSingletonAwake() {}
  virtual void OnSingletonDestroy() {}

 private:
  static inline engine::Ref<T> latest_;
};

}  // namespace kolvex
