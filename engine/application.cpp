/*
 * Runs the frame loop and gives the static Time and Input calls their data. Frame advances the
 * clocks first and then drives the world and the systems in turn, so what runs later in the frame
 * reads the new values. The one live Application is reached through a file-wide pointer, set in
 * the constructor and cleared at the end of the destructor. Readers in Time and Input fall back to
 * default answers while it is null, but setters such as SetTimeScale go through Current, which
 * throws.
 */
#include "engine/application.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "engine/log.h"
#include "engine/paths.h"
#include "engine/settings_store.h"
#include "engine/world.h"

namespace engine {

namespace {
Application* g_current = nullptr;
}

Application::Application(ApplicationOptions options) : options_(std::move(options)) {
  if (g_current) throw std::logic_error("only one Application may exist at a time");
  g_current = this;
  if (!options_.dataFolder.empty()) Paths::SetDataFolder(options_.dataFolder);
  world_ = std::make_unique<World>();
  clocks_.realtime = ReadRealtime();
}

Application::~Application() {
  // Components get the quit message and are destroyed while the systems, the settings and
  // g_current still exist, so their teardown code can use them.
  world_->SendApplicationQuit();
  world_->DestroyAll();
  world_.reset();
  // Systems go last: components unregister from them while they are destroyed.
  for (auto it = systems_.rbegin(); it != systems_.rend(); ++it) it->reset();
  systems_.clear();
  settings_.reset();  // flushes
  g_current = nullptr;
}

Application& Application::Current() {
  if (!g_current) throw std::logic_error("no Application exists");
  return *g_current;
}

bool Application::Exists() { return g_current != nullptr; }

double Application::ReadRealtime() const {
  if (options_.clock) return options_.clock();
  return frameClock_;
}

namespace detail {
size_t NewSystemSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}
}  // namespace detail

void Application::AddSystem(size_t slot, std::unique_ptr<System> system) {
  System* raw = system.get();
  systems_.push_back(std::move(system));
  // Slots are numbered process-wide, so the first system added here may have slot 5; the gap is
  // filled with null, which FindSystem answers as no system yet.
  if (slot >= systemsBySlot_.size()) systemsBySlot_.resize(slot + 1, nullptr);
  systemsBySlot_[slot] = raw;
  orderedSystems_.push_back(raw);
  std::stable_sort(orderedSystems_.begin(), orderedSystems_.end(),
                   [](const System* a, const System* b) { return a->systemOrder() < b->systemOrder(); });
}

template <class F>
void Application::ForSystems(F&& f) {
  // A snapshot: a system may create another system while running, which re-sorts the list (the
  // new one joins from the next phase on; none runs twice or is skipped in this one).
  const std::vector<System*> systems = orderedSystems_;
  for (System* system : systems) {
    // One system's exception is logged and the others still run; a thrown object not derived from
    // std::exception passes through.
    try {
      f(*system);
    } catch (const std::exception& e) {
      Log::Error("Exception in an engine system: {}", e.what());
    }
  }
}

void Application::Frame(float unscaledDeltaSeconds) {
  float dt = unscaledDeltaSeconds;
  // A NaN, infinite or negative delta becomes a frame of no length; added to the running clocks,
  // it would spoil them for later frames too.
  if (!std::isfinite(dt) || dt < 0) dt = 0;

  Clocks& c = clocks_;
  frameClock_ += dt;
  c.realtime = ReadRealtime();
  c.unscaledDeltaTime = dt;
  c.unscaledTime += dt;
  // The cap comes before the scale: with the default cap of 1/3 s, a 0.5 s frame at time scale 2
  // moves game time by about 0.667 s, while unscaledTime gains the full 0.5 s.
  c.deltaTime = std::min(dt, c.maximumDeltaTime) * c.timeScale;
  c.time += c.deltaTime;
  ++c.frameCount;

  input_.BeginFrame();
  ForSystems([](System& s) { s.BeginFrame(); });
  world_->RunPendingStarts();

  // Fixed steps catch up with game time; a frame of a tiny rounding short of a step still
  // takes it, so equal frame and step lengths give exactly one step per frame.
  if (c.timeScale > 0 && c.fixedDeltaTime > 0) {
    // Time that does not fill a step is carried over: with 0.05 s frames and 0.02 s steps, the
    // first frame takes two steps (to 0.04) and the second three (to 0.1).
    while (c.fixedTime + c.fixedDeltaTime <= c.time + 1e-7) {
      // fixedTime moves before the step runs, so code inside the step reads the step's end as
      // Time::time.
      c.fixedTime += c.fixedDeltaTime;
      c.inFixedStep = true;
      world_->RunPendingStarts();
      world_->RunFixedUpdate();
      // A copy, so each system in this phase gets the same length even if one of them changes
      // fixedDeltaTime.
      const float step = c.fixedDeltaTime;
      ForSystems([step](System& s) { s.Simulate(step); });
      c.inFixedStep = false;
    }
  }

  ForSystems([](System& s) { s.ProcessInput(); });
  world_->RunPendingStarts();
  world_->RunUpdate();
  world_->RunRoutines();
  world_->RunTimers();
  ForSystems([](System& s) { s.AfterUpdate(); });
  world_->RunLateUpdate();
  world_->RunOnGUI();
  ForSystems([](System& s) { s.Present(); });

  world_->ProcessDestroys();
  world_->ProcessSceneRequests();
  // A second pass for destroys queued while the scene requests were processed, which would
  // otherwise wait for the next frame.
  world_->ProcessDestroys();
  world_->Collect();
  // Tests the member and does not call settings(), which would open the store even if nobody had
  // asked for it.
  if (settings_) settings_->Flush();
  ForSystems([](System& s) { s.EndFrame(); });
}

void Application::RunFrames(int count, float deltaSeconds) {
  // A quit request ends the loop before its next frame, so once Quit was called no frame runs
  // here.
  for (int i = 0; i < count && !quit_; ++i) Frame(deltaSeconds);
}

bool Application::RunUntil(const std::function<bool()>& predicate, int maxFrames,
                           float deltaSeconds) {
  // The predicate is asked before each frame and once more after the last, so with maxFrames 0 it
  // is still asked once.
  for (int i = 0; i < maxFrames; ++i) {
    if (predicate()) return true;
    Frame(deltaSeconds);
  }
  return predicate();
}

SettingsStore& Application::settings() {
  if (!settings_) {
    settings_ = std::make_unique<SettingsStore>();
    settings_->Open(Paths::DataFolder() / "settings.json");
  }
  return *settings_;
}

std::filesystem::path Application::persistentDataPath() { return Paths::DataFolder(); }

void Application::Pause(bool paused) { world_->SendApplicationPause(paused); }

int Application::targetFrameRate() { return Current().targetFrameRate_; }
void Application::SetTargetFrameRate(int fps) { Current().targetFrameRate_ = fps; }
float Application::TargetFrameSeconds() {
  const int fps = targetFrameRate();
  return 1.0f / static_cast<float>(fps > 0 ? fps : 60);
}
void Application::Quit() { Current().quit_ = true; }
bool Application::quitRequested() { return Current().quit_; }
bool Application::isHeadless() { return Current().options_.headless; }
std::string Application::version() { return KOLVEX_VERSION; }

// ---------------------------------------------------------------------------------------------

namespace {
const Application::Clocks* ClocksOrNull() {
  return Application::Exists() ? &Application::Current().clocks() : nullptr;
}
}  // namespace

float Time::time() {
  auto* c = ClocksOrNull();
  if (!c) return 0;
  return static_cast<float>(c->inFixedStep ? c->fixedTime : c->time);
}
double Time::timeAsDouble() {
  auto* c = ClocksOrNull();
  if (!c) return 0;
  return c->inFixedStep ? c->fixedTime : c->time;
}
float Time::deltaTime() {
  auto* c = ClocksOrNull();
  if (!c) return 0;
  return c->inFixedStep ? c->fixedDeltaTime : c->deltaTime;
}
float Time::unscaledDeltaTime() {
  auto* c = ClocksOrNull();
  return c ? c->unscaledDeltaTime : 0;
}
float Time::unscaledTime() {
  auto* c = ClocksOrNull();
  return c ? static_cast<float>(c->unscaledTime) : 0;
}
float Time::fixedDeltaTime() {
  auto* c = ClocksOrNull();
  return c ? c->fixedDeltaTime : 0.02f;
}
void Time::SetFixedDeltaTime(float seconds) {
  if (seconds > 0) Application::Current().mutableClocks().fixedDeltaTime = seconds;
}
float Time::fixedTime() {
  auto* c = ClocksOrNull();
  return c ? static_cast<float>(c->fixedTime) : 0;
}
double Time::fixedTimeAsDouble() {
  auto* c = ClocksOrNull();
  return c ? c->fixedTime : 0;
}
float Time::timeScale() {
  auto* c = ClocksOrNull();
  return c ? c->timeScale : 1;
}
void Time::SetTimeScale(float scale) {
  // std::clamp would let NaN through, so it is refused first. Zero is allowed and halts game time
  // and the fixed steps.
  if (!std::isfinite(scale)) return;
  Application::Current().mutableClocks().timeScale = std::clamp(scale, 0.0f, 100.0f);
}
float Time::maximumDeltaTime() {
  auto* c = ClocksOrNull();
  return c ? c->maximumDeltaTime : 1.0f / 3.0f;
}
void Time::SetMaximumDeltaTime(float seconds) {
  if (seconds > 0) Application::Current().mutableClocks().maximumDeltaTime = seconds;
}
float Time::realtimeSinceStartup() {
  auto* c = ClocksOrNull();
  return c ? static_cast<float>(c->realtime) : 0;
}
double Time::realtimeSinceStartupAsDouble() {
  auto* c = ClocksOrNull();
  return c ? c->realtime : 0;
}
float Time::timeSinceLevelLoad() {
  auto* c = ClocksOrNull();
  if (!c) return 0;
  // Subtracting as doubles keeps short times precise late in a long session; the narrowing to
  // float comes last.
  return static_cast<float>((c->inFixedStep ? c->fixedTime : c->time) - c->levelLoadTime);
}
uint64_t Time::frameCount() {
  auto* c = ClocksOrNull();
  return c ? c->frameCount : 0;
}
bool Time::inFixedTimeStep() {
  auto* c = ClocksOrNull();
  return c && c->inFixedStep;
}

// ---------------------------------------------------------------------------------------------

bool Input::GetKey(KeyCode key) { return Application::Exists() && Application::Current().input().Held(key); }
bool Input::GetKeyDown(KeyCode key) {
  return Application::Exists() && Application::Current().input().Pressed(key);
}
bool Input::GetKeyUp(KeyCode key) {
  return Application::Exists() && Application::Current().input().Released(key);
}
bool Input::anyKey() { return Application::Exists() && Application::Current().input().held_.any(); }
bool Input::anyKeyDown() {
  return Application::Exists() && Application::Current().input().pressed_.any();
}

void Input::QueueKey(KeyCode key, bool down) { queue_.push_back({key, down}); }

void Input::BeginFrame() {
  BeginPointerFrame();
  pressed_.reset();
  released_.reset();
  for (const KeyEvent& e : queue_) {
    const size_t i = Index(e.key);
    if (i == 0) continue;
    if (e.down) {
      // A repeated down while the key is held is no new press. For a key that was up, a down and
      // an up queued for the same frame set both pressed_ and released_ and leave held_ false, so
      // a quick tap is not lost.
      if (!held_[i]) pressed_[i] = true;
      held_[i] = true;
    } else {
      if (held_[i]) released_[i] = true;
      held_[i] = false;
    }
  }
  queue_.clear();
}

void Input::Reset() {
  // Keys that were down are dropped without a release being reported, since held_ is cleared
  // directly.
  queue_.clear();
  pointerQueue_.clear();
  frameEvents_.clear();
  pointers_.clear();
  touches_.clear();
  textQueue_.clear();
  frameText_.clear();
  held_.reset();
  pressed_.reset();
  released_.reset();
}

}  // namespace engine
