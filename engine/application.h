#pragma once
// The application: owns the loaded scenes, the clocks, input and the engine systems, and steps
// one frame at a time with a chosen delta, so tests and benchmarks run whole races headless.
//
// One frame (Frame(dt)):
//   advance the clocks (game time scaled by timeScale)
//   input state of this frame; systems' BeginFrame
//   Start of every component not yet started
//   fixed steps at fixedDeltaTime (none at time scale 0), each:
//     Start of new components, FixedUpdate of all, systems' Simulate (physics, triggers)
//   systems' ProcessInput (pointer events)
//   Start of new components, Update of all
//   routines and timers that are due; systems' AfterUpdate (tweens)
//   LateUpdate of all; OnGUI of all
//   systems' Present (backends read the state: draw, play)
//   deferred destroys, requested scene changes, settings flush; systems' EndFrame

#include <filesystem>
#include <memory>
#include <cstddef>
#include <vector>

#include "engine/input.h"
#include "engine/time.h"

namespace engine {

class World;
class SettingsStore;

// An engine service stepped by the frame loop (physics, UI events, tweens, presentation...).
class System {
 public:
  virtual ~System() = default;
  virtual void BeginFrame() {}
  virtual void Simulate(float /*fixedDeltaTime*/) {}
  virtual void ProcessInput() {}
  virtual void AfterUpdate() {}
  virtual void Present() {}
  virtual void EndFrame() {}
  // Systems run in this order within each phase (lower first), then creation order.
  virtual int systemOrder() const { return 0; }
};

struct ApplicationOptions {
  // Where settings and credentials live; empty: the user's data folder.
  std::filesystem::path dataFolder;
  // Real time source; empty: real time advances with the deltas given to Frame (deterministic).
  Clock clock;
  bool headless = true;

  static ApplicationOptions InFolder(std::filesystem::path folder) {
    ApplicationOptions o;
    o.dataFolder = std::move(folder);
    return o;
  }
};

class Application {
 public:
  explicit Application(ApplicationOptions options = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The live application (there is one at a time).
  static Application& Current();
  static bool Exists();

  // Steps one frame whose real duration is `unscaledDeltaSeconds`.
  void Frame(float unscaledDeltaSeconds);
  // Steps `count` frames of `deltaSeconds` each.
  void RunFrames(int count, float deltaSeconds);
  // Steps frames of `deltaSeconds` until the predicate holds or `maxFrames` ran; true if it held.
  bool RunUntil(const std::function<bool()>& predicate, int maxFrames, float deltaSeconds);

  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  // How long a frame lasts at the target frame rate: what a headless loop steps (1/60 s while
  // no rate is set).
  static float TargetFrameSeconds();
  static void Quit();
  static bool quitRequested();
  static bool isHeadless();
  static std::string version();
  // Sent to every component when the app is paused or resumed by the platform.
  void Pause(bool paused);

  Input& input() { return input_; }
  // The player's settings, kept in <data folder>/settings.json; flushed at the end of every frame.
  SettingsStore& settings();
  static std::filesystem::path persistentDataPath();
  World& world() { return *world_; }

  template <class S>
  S& GetSystem();
  template <class S>
  S* FindSystem() const;

  // Clock readings used by Time.
  struct Clocks {
    double time = 0;           // game time at the start of the frame
    double fixedTime = 0;      // game time of the last fixed step
    double unscaledTime = 0;
    double realtime = 0;       // real time at the start of the frame
    double levelLoadTime = 0;  // game time of the last single scene load
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    float maximumDeltaTime = 1.0f / 3.0f;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
  };
  const Clocks& clocks() const { return clocks_; }
  Clocks& mutableClocks() { return clocks_; }
  double ReadRealtime() const;

 private:
  void AddSystem(size_t slot, std::unique_ptr<System> system);
  template <class F>
  void ForSystems(F&& f);

  ApplicationOptions options_;
  Clocks clocks_;
  double frameClock_ = 0;
  Input input_;
  std::unique_ptr<World> world_;
  std::unique_ptr<SettingsStore> settings_;
  std::vector<std::unique_ptr<System>> systems_;
  std::vector<System*> orderedSystems_;
  // Indexed by detail::SystemSlot<S>(); null where that type has no system yet. Systems are asked
  // for on hot paths (the physics world by every query), so this is an index, not a hash lookup.
  std::vector<System*> systemsBySlot_;
  int targetFrameRate_ = -1;
  bool quit_ = false;
};

namespace detail {
// A new index for a system type, the same in every application (process-wide, from 0).
size_t NewSystemSlot();
// The index of system type S, given on first use.
template <class S>
size_t SystemSlot() {
  static const size_t slot = NewSystemSlot();
  return slot;
}
}  // namespace detail

template <class S>
S& Application::GetSystem() {
  if (S* found = FindSystem<S>()) return *found;
  auto system = std::make_unique<S>();
  S& ref = *system;
  AddSystem(detail::SystemSlot<S>(), std::move(system));
  return ref;
}

template <class S>
S* Application::FindSystem() const {
  const size_t slot = detail::SystemSlot<S>();
  return slot < systemsBySlot_.size() ? static_cast<S*>(systemsBySlot_[slot]) : nullptr;
}

}  // namespace engine
