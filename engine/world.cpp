/*
 * Holds the scenes and drives the life of their objects and components. An attached component is
 * woken at once or when construction ends, then becomes live, gets Start, and from then on
 * receives the per-frame calls in execution order. Destruction has two steps: callbacks run and
 * things are marked dead, while their memory stays in the graveyard until Collect. The call lists
 * hold raw pointers and depend on that delay, so Collect clears dead entries out of them before it
 * frees anything. Scene loads, destroys, routines and timers are queued, and separate passes work
 * the queues off. User callbacks run through Call, which logs what they throw.
 */
#include "engine/world.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"

namespace engine {

namespace {

// The readable class name for log messages. __cxa_demangle allocates its result with malloc, so it
// is freed here; on failure the raw name is used, and free accepts the null.
std::string TypeName(const Component& c) {
  int status = 0;
  const char* mangled = typeid(c).name();
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  return out;
}

// Lower execution order first, then the earlier created: order -10 with serial 9 comes before
// order 0 with serial 3. Serials differ between attached components, so there are no ties.
bool ExecutionBefore(const Component* a, const Component* b) {
  if (a->executionOrder() != b->executionOrder()) return a->executionOrder() < b->executionOrder();
  return a->creationSerial() < b->creationSerial();
}

// Visits an object and its descendants, parents first.
template <class F>
void VisitTree(GameObject& object, F&& f) {
  // The object comes before its children because OnActiveChanged reads the parent's flag that was
  // just recomputed.
  f(object);
  // Index loop: a callback may add children.
  for (size_t i = 0; i < object.children().size(); ++i) VisitTree(*object.children()[i], f);
}

}  // namespace

World& CurrentWorld() { return Application::Current().world(); }

World::World() {
  // Kept outside scenes_, so the loops that unload or count scenes do not meet it. DestroyAll has
  // to handle it separately.
  ddol_ = std::make_unique<Scene>("DontDestroyOnLoad", 0);
  ddol_->loaded_ = true;
  // A fresh application has one empty scene, so objects can be made before any load.
  Scene& initial = CreateScene("");
  initial.loaded_ = true;
  active_ = &initial;
}

World::~World() { DestroyAll(); }

// Runs one callback and logs whatever it throws, so a failing component does not end the loop that
// called it. The component can still be named if it destroyed itself in the callback, because its
// memory stays until Collect.
template <class F>
void World::Call(Component& c, const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error("{} in {}.{} of '{}': {}", typeid(e) == typeid(NullReferenceError)
                                              ? "Null reference"
                                              : "Exception",
               TypeName(c), what, c.gameObject().name(), e.what());
  } catch (...) {
    Log::Error("Unknown exception in {}.{} of '{}'", TypeName(c), what, c.gameObject().name());
  }
}

// ------------------------------------------------------------------------------- scenes

Scene& World::CreateScene(std::string path) {
  // Scenes are held by pointer, so the returned reference stays good when the vector grows.
  scenes_.push_back(std::make_unique<Scene>(std::move(path), nextSceneHandle_++));
  return *scenes_.back();
}

// Always gives a loaded scene: the active one, else the first loaded, else a new empty one.
// Falling back this way does not raise activeSceneChanged.
Scene& World::activeScene() {
  if (active_ && active_->isLoaded()) return *active_;
  for (auto& s : scenes_) {
    if (s->isLoaded()) {
      active_ = s.get();
      return *active_;
    }
  }
  Scene& empty = CreateScene("");
  empty.loaded_ = true;
  active_ = &empty;
  return empty;
}

// Refuses an unloaded scene and the DontDestroyOnLoad one. Choosing the scene that is already
// active succeeds without an event.
bool World::SetActiveScene(Scene& scene) {
  if (!scene.isLoaded() || &scene == ddol_.get()) return false;
  if (active_ == &scene) return true;
  Scene* previous = active_;
  active_ = &scene;
  if (previous) activeSceneChanged.Raise(*previous, scene);
  return true;
}

void World::RequestLoad(std::string path, LoadSceneMode mode, std::shared_ptr<AsyncOperation> op,
                        bool async) {
  // Only queued here; the load happens in ProcessSceneRequests, so the calling callback finishes
  // with its scene intact.
  sceneRequests_.push_back({std::move(path), nullptr, mode, std::move(op), async, false});
}

void World::RequestUnload(Scene& scene, std::shared_ptr<AsyncOperation> op) {
  sceneRequests_.push_back({{}, &scene, LoadSceneMode::Additive, std::move(op), true, false});
}

// Works through the queue in order. If async load A is held and is followed by unload B and
// synchronous load C, then A and B are kept for later and C loads now.
void World::ProcessSceneRequests() {
  // Requests made while processing (a builder that loads another scene) wait for the next frame.
  std::vector<SceneRequest> requests = std::move(sceneRequests_);
  sceneRequests_.clear();
  std::vector<SceneRequest> keep;
  bool blocked = false;  // a held async load holds every async request behind it
  for (SceneRequest& r : requests) {
    if (r.unload) {
      if (blocked) {
        keep.push_back(std::move(r));
        continue;
      }
      auto it = std::find_if(scenes_.begin(), scenes_.end(),
                             [&](const auto& s) { return s.get() == r.unload; });
      // The pointer is looked up in scenes_ before it is dereferenced, since an earlier request
      // may have unloaded the scene already.
      bool ok = it != scenes_.end() && r.unload->isLoaded();
      if (ok) {
        // Counts the loaded scenes, as at least one has to remain.
        size_t loaded = 0;
        for (auto& s : scenes_) loaded += s->isLoaded();
        if (loaded <= 1) {
          Log::Warning("Unloading the last loaded scene '{}' is not supported",
                       r.unload->name());
          ok = false;
        }
      }
      if (ok) UnloadNow(*r.unload);
      // Completed on failure as well, with succeeded_ false, so code waiting on the operation does
      // not wait forever.
      if (r.op) {
        r.op->succeeded_ = ok;
        r.op->progress_ = 1;
        r.op->done_ = true;
        r.op->completed.Raise(*r.op);
      }
      continue;
    }
    if (!r.async) {
      LoadNow(r.path, r.mode, nullptr);
      continue;
    }
    if (blocked) {
      keep.push_back(std::move(r));
      continue;
    }
    // Entered once per request. A held load shows progress 0.9 until its activation is allowed.
    if (!r.ready) {
      r.ready = true;
      if (r.op) r.op->progress_ = 0.9f;
    }
    // A load without an operation has nothing to hold it and goes ahead at once.
    if (!r.op || r.op->allowSceneActivation) {
      LoadNow(r.path, r.mode, r.op.get());
    } else {
      blocked = true;
      keep.push_back(std::move(r));
    }
  }
  // Requests made during this pass go behind the held ones, which keeps the order in which they
  // were asked for.
  for (SceneRequest& r : sceneRequests_) keep.push_back(std::move(r));
  sceneRequests_ = std::move(keep);
}

// Loads a scene immediately. An unregistered path fails before anything is unloaded, so the
// current scenes survive it.
void World::LoadNow(const std::string& path, LoadSceneMode mode, AsyncOperation* op) {
  const SceneBuilder* builder = SceneRegistry::Find(path);
  auto finish = [&](bool ok) {
    if (!op) return;
    op->succeeded_ = ok;
    op->progress_ = 1;
    op->done_ = true;
    // Raised last, so handlers see the final result in the operation.
    op->completed.Raise(*op);
  };
  if (!builder) {
    Log::Error("Scene '{}' couldn't be loaded because it is not in the scene registry", path);
    finish(false);
    return;
  }
  if (mode == LoadSceneMode::Single) {
    // Collected first because UnloadNow erases from scenes_ and would upset a loop over it.
    std::vector<Scene*> old;
    for (auto& s : scenes_) {
      if (s->isLoaded()) old.push_back(s.get());
    }
    for (Scene* s : old) UnloadNow(*s);
  }
  Scene& scene = CreateScene(path);
  scene.loaded_ = true;
  if (mode == LoadSceneMode::Single) {
    Scene* previous = active_;
    active_ = &scene;
    Application::Current().mutableClocks().levelLoadTime = Application::Current().clocks().time;
    if (previous && previous != &scene) activeSceneChanged.Raise(*previous, scene);
  }
  // Saved and put back afterwards, so a build inside another build returns to the outer scene.
  Scene* outer = building_;
  building_ = &scene;
  bool ok = true;
  {
    // The scope closes with this block. Components therefore wake while building_ still names this
    // scene, and before sceneLoaded is raised.
    ConstructionScope scope;
    try {
      (*builder)(scene);
    } catch (const std::exception& e) {
      Log::Error("Scene '{}' failed to build: {}", path, e.what());
      // The scene stays loaded with whatever was built before the throw, and sceneLoaded is still
      // raised; the operation reports the failure.
      ok = false;
    }
  }
  building_ = outer;
  sceneLoaded.Raise(scene, mode);
  finish(ok);
}

void World::UnloadNow(Scene& scene) {
  // Roots may be added while destroying (an OnDestroy that creates objects); loop until empty.
  for (int guard = 0; guard < 16; ++guard) {
    // Read afresh each round, since destroying removes roots and callbacks may add some. The limit
    // of 16 rounds ends the loop even if every round creates new objects.
    std::vector<GameObject*> roots = scene.GetRootGameObjects();
    if (roots.empty()) break;
    for (GameObject* root : roots) DestroyNow(*root);
  }
  scene.loaded_ = false;
  // Cleared before the event, so a handler asking for the active scene gets one that is still
  // loaded.
  if (active_ == &scene) active_ = nullptr;
  sceneUnloaded.Raise(scene);
  // The Scene object stays until the end of the frame: callers may still hold it.
  auto it = std::find_if(scenes_.begin(), scenes_.end(),
                         [&](const auto& s) { return s.get() == &scene; });
  if (it != scenes_.end()) {
    deadScenes_.push_back(std::move(*it));
    scenes_.erase(it);
  }
  // A handler may have chosen a scene already; otherwise the first loaded one takes over, without
  // activeSceneChanged.
  if (!active_) {
    for (auto& s : scenes_) {
      if (s->isLoaded()) {
        active_ = s.get();
        break;
      }
    }
  }
}

// ------------------------------------------------------------------------------- components

void World::OnComponentAttached(Component& c) {
  // Numbered when attached, not when woken, so waking after construction can follow creation
  // order.
  c.serial_ = nextSerial_++;
  // Held back until the outermost scope ends, to let the builder set fields first. A handle is
  // kept because the component may be destroyed before then.
  if (constructing()) {
    pendingWakes_.push_back(Ref<Component>(c));
    return;
  }
  // On an inactive object nothing happens yet; OnActiveChanged wakes the component when the object
  // is first activated.
  if (c.gameObject().activeInHierarchy()) Wake(c);
}

void World::Wake(Component& c) {
  if (c.awoken_ || c.dead_) return;
  // Set before Awake runs, so a callback that toggles the object cannot wake the component twice.
  c.awoken_ = true;
  // Each bit of callbacks_ puts the component in one list. Joining before Awake causes no early
  // call, because RunList skips components that are not live and started.
  if (c.callbacks_ & kCallUpdate) update_.Add(&c);
  if (c.callbacks_ & kCallLateUpdate) lateUpdate_.Add(&c);
  if (c.callbacks_ & kCallFixedUpdate) fixedUpdate_.Add(&c);
  if (c.callbacks_ & kCallOnGUI) gui_.Add(&c);
  allAwake_.push_back(Ref<Component>(c));
  Call(c, "Awake", [&] { c.Awake(); });
  // Comes after Awake, which may have disabled or destroyed the component; in that case OnEnable
  // is not sent.
  ApplyLive(c);
}

void World::EndConstruction() {
  // Only the end of the outermost scope wakes anything. The depth is 0 during the loop, so a
  // component that an Awake adds without a scope wakes directly in OnComponentAttached.
  if (--constructionDepth_ > 0) return;
  // Wakes made while waking (an Awake that builds more objects) join the loop.
  while (!pendingWakes_.empty()) {
    std::vector<Ref<Component>> wakes = std::move(pendingWakes_);
    pendingWakes_.clear();
    // Made in creation order, so mostly in order already: only the components with an execution
    // order of their own move (by index, sparing the handles' counts).
    std::vector<std::pair<Component*, size_t>> order;
    order.reserve(wakes.size());
    for (size_t i = 0; i < wakes.size(); ++i) {
      if (Component* c = wakes[i].get()) order.emplace_back(c, i);
    }
    const auto before = [](const std::pair<Component*, size_t>& a, const std::pair<Component*, size_t>& b) {
      return ExecutionBefore(a.first, b.first);
    };
    if (!std::is_sorted(order.begin(), order.end(), before)) std::stable_sort(order.begin(), order.end(), before);
    for (const auto& [unchecked, index] : order) {
      // A wake before may have destroyed it.
      Component* c = wakes[index].get();
      // Components on inactive objects are dropped here and woken by OnActiveChanged later.
      if (c && !c->dead_ && c->gameObject().activeInHierarchy()) Wake(*c);
    }
  }
}

// Brings live_ in line with the enabled flag, the object's active state and death, and sends
// OnEnable or OnDisable only on a change. live_ is written before the callback so that a nested
// change sees the new state.
void World::ApplyLive(Component& c) {
  if (!c.awoken_) return;
  const bool want = !c.dead_ && c.enabled_ && c.gameObject().activeInHierarchy();
  if (want == c.live_) return;
  c.live_ = want;
  if (want) {
    Call(c, "OnEnable", [&] { c.OnEnable(); });
    // live_ is tested again because OnEnable may have disabled the component. pendingStart_
    // prevents a second entry when it is switched off and on before its Start.
    if (!c.started_ && !c.pendingStart_ && c.live_) {
      c.pendingStart_ = true;
      pendingStarts_.push_back(&c);
    }
  } else {
    Call(c, "OnDisable", [&] { c.OnDisable(); });
  }
}

void World::OnEnabledChanged(Component& c) { ApplyLive(c); }

void World::OnActiveChanged(GameObject& root) {
  // Recompute the hierarchy flags first, then send the calls, so every callback sees the final
  // state of the whole tree.
  std::vector<GameObject*> changed;
  VisitTree(root, [&](GameObject& o) {
    const bool parentActive = !o.parent() || o.parent()->activeInHierarchy_;
    const bool active = parentActive && o.activeSelf_;
    // Only objects whose effective state changes get calls: a child switched off itself stays
    // inactive when its parent is activated.
    if (active != o.activeInHierarchy_) {
      o.activeInHierarchy_ = active;
      changed.push_back(&o);
    }
  });
  for (GameObject* o : changed) {
    // A callback for an earlier object may have destroyed this one; the pointer is still readable
    // until Collect.
    if (o->isDestroyed()) continue;
    const bool active = o->activeInHierarchy_;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.dead_) continue;
      if (active && !c.awoken_) {
        if (constructing()) {
          pendingWakes_.push_back(Ref<Component>(c));
        } else {
          Wake(c);
        }
      } else {
        ApplyLive(c);
      }
      // Routines end when the object is deactivated, but not when only the component is disabled,
      // which goes straight to ApplyLive.
      if (!active) StopRoutinesOf(c);
    }
  }
}

// Calls one phase on the components that are live and have had Start. The list is merged only at
// the beginning, so a component woken during the run waits in `pending` for the next one.
template <class F>
void World::RunList(List& list, const char* what, F&& f) {
  list.Merge();
  const size_t n = list.items.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list.items[i];
    if (!c->live_ || !c->started_ || c->dead_) continue;
    Call(*c, what, [&] { f(*c); });
  }
}

// Sorts only the newcomers and merges them into the sorted items. With orders 0, 0, 5 listed and
// -1, 0 arriving, the result is -1, 0, 0, 0, 5, the new 0 last of its equals. An execution order
// changed while a component is listed would break the sorting this relies on.
void World::List::Merge() {
  if (pending.empty()) return;
  const size_t mid = items.size();
  // Pending entries are in serial order already; only their execution order may differ.
  std::stable_sort(pending.begin(), pending.end(), ExecutionBefore);
  items.insert(items.end(), pending.begin(), pending.end());
  pending.clear();
  std::inplace_merge(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(mid), items.end(),
                     ExecutionBefore);
}

// Must run before dead components are freed, as the lists hold raw pointers. Removal keeps the
// order, so the items stay sorted for Merge.
void World::List::Compact() {
  if (!dirty) return;
  std::erase_if(items, [](Component* c) { return c->dead_; });
  std::erase_if(pending, [](Component* c) { return c->dead_; });
  dirty = false;
}

void World::RunPendingStarts() {
  // A Start may create or enable further components; they form another batch, sorted and started
  // in this same call.
  while (!pendingStarts_.empty()) {
    std::vector<Component*> starts = std::move(pendingStarts_);
    pendingStarts_.clear();
    std::stable_sort(starts.begin(), starts.end(), ExecutionBefore);
    for (Component* c : starts) {
      // Cleared before the checks, so a component skipped because it is disabled can be queued
      // again by its next OnEnable.
      c->pendingStart_ = false;
      if (c->dead_ || c->started_ || !c->live_) continue;
      c->started_ = true;
      Call(*c, "Start", [&] { c->Start(); });
    }
  }
}

void World::RunFixedUpdate() {
  RunList(fixedUpdate_, "FixedUpdate", [](Component& c) { c.FixedUpdate(); });
}
void World::RunUpdate() { RunList(update_, "Update", [](Component& c) { c.Update(); }); }
void World::RunLateUpdate() {
  RunList(lateUpdate_, "LateUpdate", [](Component& c) { c.LateUpdate(); });
}
void World::RunOnGUI() { RunList(gui_, "OnGUI", [](Component& c) { c.OnGUI(); }); }

void World::SendApplicationPause(bool paused) {
  // A copy, since a callback may wake components and add to allAwake_. Disabled components receive
  // the call too: only having woken counts.
  std::vector<Ref<Component>> all = allAwake_;
  for (const Ref<Component>& r : all) {
    if (Component* c = r.get()) Call(*c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
  }
}

void World::SendApplicationQuit() {
  std::vector<Ref<Component>> all = allAwake_;
  for (const Ref<Component>& r : all) {
    if (Component* c = r.get()) Call(*c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
  }
}

// ------------------------------------------------------------------------------- destruction

void World::RequestDestroy(Object& object, double atGameTime) {
  if (object.isDestroyed()) return;
  // A negative time means the next ProcessDestroys, and the object is marked at once. A timed
  // request leaves it unmarked until it falls due.
  if (atGameTime < 0) object.MarkDestroyRequested();
  destroyRequests_.push_back({Ref<Object>(&object), atGameTime});
}

void World::ProcessDestroys() {
  const double now = Application::Current().clocks().time;
  // Index loop: an OnDestroy may request more destroys, which run in this pass.
  for (size_t i = 0; i < destroyRequests_.size(); ++i) {
    DestroyRequest& r = destroyRequests_[i];
    if (r.atGameTime >= 0 && r.atGameTime > now) continue;
    Object* o = r.object.get();
    // Emptying the handle marks the request as done for the cleanup below. `r` must not be used
    // after this, because the callbacks may add requests and move the vector.
    r.object.reset();
    if (!o) continue;
    if (auto* go = dynamic_cast<GameObject*>(o)) {
      DestroyNow(*go);
    } else if (auto* c = dynamic_cast<Component*>(o)) {
      DestroyNow(*c);
    }
  }
  // Also drops timed requests whose object has gone in the meantime.
  std::erase_if(destroyRequests_, [](const DestroyRequest& r) { return !r.object; });
}

// Takes the object out of its parent's children, or the scene's roots, and hands over ownership.
// Its own children stay attached, so the subtree moves as a whole. Returns null when it is not in
// the list.
std::unique_ptr<GameObject> World::Detach(GameObject& object) {
  auto& list = object.parent_ ? object.parent_->children_ : object.scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &object; });
  if (it == list.end()) return nullptr;
  std::unique_ptr<GameObject> owned = std::move(*it);
  list.erase(it);
  object.parent_ = nullptr;
  object.transform_->parent_ = nullptr;
  detail::BumpHierarchyVersion();
  return owned;
}

// Sends OnDisable throughout the tree while leaving the enabled and active flags as they are.
void World::DeactivateTree(GameObject& object) {
  VisitTree(object, [&](GameObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
      Component& c = *o.components_[i];
      if (c.live_) {
        c.live_ = false;
        Call(c, "OnDisable", [&] { c.OnDisable(); });
      }
    }
  });
}

// Marks a component dead without freeing it. All four lists are flagged, whether it is in them or
// not, so that Collect searches each of them.
void World::KillComponent(Component& c) {
  StopRoutinesOf(c);
  CancelTimers(c, {}, true);
  c.dead_ = true;
  c.MarkDead();
  deathsToCollect_ = true;
  detail::BumpHierarchyVersion();
  update_.dirty = lateUpdate_.dirty = fixedUpdate_.dirty = gui_.dirty = true;
}

// Goes through the tree in separate passes: mark as dying, OnDisable, OnDestroy, kill, detach.
// Each OnDestroy can therefore still reach the other components of the tree, none of which has
// been killed by this call yet.
void World::DestroyNow(GameObject& object) {
  if (object.isDestroyed() || object.dying_) return;
  // Mark the whole tree first so nothing re-enters its destruction.
  VisitTree(object, [](GameObject& o) { o.dying_ = true; });
  DeactivateTree(object);
  VisitTree(object, [&](GameObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
      Component& c = *o.components_[i];
      StopRoutinesOf(c);
      CancelTimers(c, {}, true);
      // A component that never woke gets no OnDestroy.
      if (c.awoken_ && !c.dead_) Call(c, "OnDestroy", [&] { c.OnDestroy(); });
    }
  });
  VisitTree(object, [&](GameObject& o) {
    for (auto& c : o.components_) {
      // KillComponent stops routines and timers again, which catches those started by an OnDestroy
      // in the pass before.
      if (!c->dead_) KillComponent(*c);
    }
    o.MarkDead();
  });
  if (std::unique_ptr<GameObject> owned = Detach(object)) graveyard_.push_back(std::move(owned));
}

void World::DestroyNow(Component& c) {
  if (c.dead_) return;
  // The object depends on its transform, so the transform can only go together with it.
  if (dynamic_cast<Transform*>(&c)) {
    Log::Error("Can't destroy the Transform of '{}'; destroy the object instead",
               c.gameObject().name());
    return;
  }
  if (c.live_) {
    c.live_ = false;
    Call(c, "OnDisable", [&] { c.OnDisable(); });
  }
  StopRoutinesOf(c);
  CancelTimers(c, {}, true);
  if (c.awoken_) Call(c, "OnDestroy", [&] { c.OnDestroy(); });
  KillComponent(c);
  auto& list = c.gameObject().components_;
  // Searched only now, since the callbacks above may have changed the component list.
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
  if (it != list.end()) {
    graveyard_.push_back(std::move(*it));
    list.erase(it);
  }
}

void World::Collect() {
  // The raw pointers to dead components have to leave every list before the graveyard is emptied
  // below.
  if (deathsToCollect_) {
    deathsToCollect_ = false;
    update_.Compact();
    lateUpdate_.Compact();
    fixedUpdate_.Compact();
    gui_.Compact();
    std::erase_if(pendingStarts_, [](Component* c) { return c->dead_; });
    std::erase_if(allAwake_, [](const Ref<Component>& r) { return !r; });
    std::erase_if(pendingWakes_, [](const Ref<Component>& r) { return !r; });
  }
  // Freeing may run destructors that touch the world; take the lists first.
  std::vector<std::unique_ptr<Object>> dead = std::move(graveyard_);
  graveyard_.clear();
  // A destructor that adds to graveyard_ leaves its entry for the next Collect.
  dead.clear();
  deadScenes_.clear();
}

void World::DestroyAll() {
  for (int guard = 0; guard < 16; ++guard) {
    bool any = false;
    for (auto& s : scenes_) {
      for (GameObject* root : s->GetRootGameObjects()) {
        DestroyNow(*root);
        any = true;
      }
    }
    for (GameObject* root : ddol_->GetRootGameObjects()) {
      DestroyNow(*root);
      any = true;
    }
    if (!any) break;
  }
  // Coroutine frames and timer actions go before Collect, while the components they may refer to
  // are still allocated.
  routines_.clear();
  timers_.clear();
  Collect();
}

// ------------------------------------------------------------------------------- routines

namespace detail {
uint64_t RoutineFrame() { return Application::Current().clocks().frameCount; }
double RoutineGameTime() { return Application::Current().clocks().time; }
double RoutineRealTime() { return Application::Current().clocks().realtime; }
}  // namespace detail

// Runs the routine at once, up to its first wait, before returning its id. A result of 0 means
// nothing was started.
RoutineId World::StartRoutine(Component& owner, Routine routine) {
  if (!routine.valid()) return 0;
  if (owner.dead_ || !owner.gameObject().activeInHierarchy()) {
    Log::Warning("Routine couldn't be started because the game object '{}' is inactive",
                 owner.gameObject().name());
    return 0;
  }
  auto entry = std::make_unique<RoutineEntry>();
  entry->owner = Ref<Component>(owner);
  entry->id = nextRoutineId_++;
  entry->routine = std::move(routine);
  // The entry lives on the heap, so this pointer holds even if the routine starts others and the
  // vector grows. It is listed before it runs so that it can be stopped from inside.
  RoutineEntry* e = entry.get();
  routines_.push_back(std::move(entry));
  const RoutineId id = e->id;
  // While this is set, stopping the routine only flags it; destroying the frame that is executing
  // would be undefined behaviour.
  e->running = true;
  e->routine.handle().resume();
  e->running = false;
  auto& p = e->routine.handle().promise();
  if (p.done || e->stopRequested) {
    if (p.done && p.exception) {
      try {
        std::rethrow_exception(p.exception);
      } catch (const std::exception& ex) {
        Log::Error("Exception in a routine of '{}': {}", owner.gameObject().name(), ex.what());
      } catch (...) {
        Log::Error("Unknown exception in a routine of '{}'", owner.gameObject().name());
      }
    }
    // Left in the list for RunRoutines to remove.
    e->stopRequested = true;
  }
  return id;
}

// Both the id and the owner must match, so a component cannot stop another's routine.
void World::StopRoutine(Component& owner, RoutineId id) {
  for (auto& e : routines_) {
    if (e && e->id == id && e->owner.get() == &owner) {
      e->stopRequested = true;
      if (!e->running) e->routine.Reset();
    }
  }
}

void World::StopRoutinesOf(const Component& owner) {
  for (auto& e : routines_) {
    if (!e || e->stopRequested) continue;
    Component* o = e->owner.get();
    // Also stops routines whose owner no longer exists.
    if (o == &owner || !o) {
      e->stopRequested = true;
      if (!e->running) e->routine.Reset();
    }
  }
}

bool World::IsRoutineRunning(RoutineId id) const {
  for (const auto& e : routines_) {
    // The stop flag is tested first, because a stopped routine may have been reset and have no
    // frame to ask.
    if (e && e->id == id) return !e->stopRequested && !e->routine.done();
  }
  return false;
}

void World::RunRoutines() {
  const Application::Clocks& clocks = Application::Current().clocks();
  // Routines started during the pass are left out: StartRoutine has already run their first part.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry* e = routines_[i].get();
    if (!e || e->stopRequested || !e->routine.valid()) continue;
    Component* owner = e->owner.get();
    if (!owner || owner->dead_) {
      e->stopRequested = true;
      continue;
    }
    Routine::promise_type* leaf = e->routine.handle().promise().leaf;
    // A routine suspended in frame 10 is not resumed before frame 11, even if this pass runs twice
    // in one frame.
    if (leaf->suspendedFrame >= clocks.frameCount) continue;
    bool ready = false;
    switch (leaf->wait) {
      case WaitKind::None:
      case WaitKind::NextFrame: ready = true; break;
      case WaitKind::GameTime: ready = clocks.time >= leaf->until; break;
      case WaitKind::RealTime: ready = clocks.realtime >= leaf->until; break;
      case WaitKind::Predicate:
        try {
          // A missing predicate counts as fulfilled. One that throws ends its routine.
          ready = !leaf->predicate || leaf->predicate();
        } catch (const std::exception& ex) {
          Log::Error("Exception in a routine's wait condition of '{}': {}", owner->name(), ex.what());
          e->stopRequested = true;
          continue;
        }
        break;
      case WaitKind::Child: ready = false; break;
    }
    if (!ready) continue;
    // Cleared before resuming, because the routine records its next wait during the resume and
    // clearing later would erase it.
    leaf->wait = WaitKind::None;
    leaf->predicate = nullptr;
    e->running = true;
    Routine::Handle::from_promise(*leaf).resume();
    e->running = false;
    // Read from the root again, as the leaf may be a finished child that is gone by now. The entry
    // ends only when the root is done.
    auto& root = e->routine.handle().promise();
    if (root.done) {
      if (root.exception) {
        try {
          std::rethrow_exception(root.exception);
        } catch (const std::exception& ex) {
          Log::Error("Exception in a routine of '{}': {}", owner->name(), ex.what());
        } catch (...) {
          Log::Error("Unknown exception in a routine of '{}'", owner->name());
        }
      }
      e->stopRequested = true;
    }
  }
  // Destroying a frame runs the destructors of its locals; keep the list consistent first.
  std::vector<std::unique_ptr<RoutineEntry>> finished;
  for (auto& e : routines_) {
    if (e && e->stopRequested && !e->running) finished.push_back(std::move(e));
  }
  std::erase_if(routines_, [](const auto& e) { return !e; });
  finished.clear();
}

// ------------------------------------------------------------------------------- timers

void World::AddTimer(Component& owner, std::string name, double delay, double repeat,
                     std::function<void()> action) {
  if (owner.dead_) return;
  const double now = Application::Current().clocks().time;
  // A delay of 2.5 at time 10 is due at 12.5; a negative delay counts as 0. The raw ownerKey is
  // only compared, never dereferenced.
  timers_.push_back({Ref<Component>(owner), &owner, std::move(name), now + std::max(0.0, delay),
                     repeat, nextTimerSeq_++, std::move(action)});
}

// Only flags the timers. RunTimers may be in the middle of its list when an action calls this, and
// it erases them afterwards.
void World::CancelTimers(const Component& owner, std::string_view name, bool all) {
  for (Timer& t : timers_) {
    if (t.ownerKey == &owner && (all || t.name == name)) t.cancelled = true;
  }
}

bool World::HasTimer(const Component& owner, std::string_view name) const {
  for (const Timer& t : timers_) {
    if (!t.cancelled && t.ownerKey == &owner && t.name == name) return true;
  }
  return false;
}

void World::RunTimers() {
  if (timers_.empty()) return;
  const double now = Application::Current().clocks().time;
  // Due timers in order of due time, then of scheduling; ones added by an action wait.
  std::vector<std::pair<double, uint64_t>> due;
  bool anyCancelled = false;
  for (const Timer& t : timers_) {
    if (t.cancelled) {
      anyCancelled = true;
    } else if (t.due <= now) {
      // Remembers the sequence number, not a position, since actions may add timers and move the
      // vector. Sorting puts due 2.5 with number 12 before due 3.0 with number 7.
      due.emplace_back(t.due, t.seq);
    }
  }
  if (due.empty()) {
    // Cancelled timers go even in a frame where none is due, or a component that keeps
    // rescheduling and cancelling grows the list for as long as nothing comes due.
    if (anyCancelled) std::erase_if(timers_, [](const Timer& t) { return t.cancelled; });
    return;
  }
  std::sort(due.begin(), due.end());
  for (const auto& [when, seq] : due) {
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.seq == seq; });
    if (it == timers_.end() || it->cancelled) continue;
    Component* owner = it->owner.get();
    if (!owner || owner->dead_) {
      it->cancelled = true;
      continue;
    }
    // Copied because an action that adds a timer may move the stored function while it is running.
    std::function<void()> action = it->action;
    if (it->repeat > 0) {
      it->due += it->repeat;
      // Missed repeats are dropped, not made up. With a repeat of 0.5 and a due time of 10.0,
      // running at 10.2 gives 10.5, but running at 11.3 gives 11.8.
      if (it->due <= now) it->due = now + it->repeat;
    } else {
      // Flagged before the action runs, so HasTimer already answers false inside it, and the
      // action may schedule the same name again.
      it->cancelled = true;
    }
    Call(*owner, it->name.c_str(), [&] {
      if (action) action();
    });
  }
  std::erase_if(timers_, [](const Timer& t) { return t.cancelled; });
}

}  // namespace engine
