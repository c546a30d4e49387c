#pragma once
// The frame loop's bookkeeping (engine-internal): loaded scenes, the ordered lists of
// components per lifecycle call, pending starts and wakes, deferred destroys, routines and timers.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace engine {

class GameObject;
class Transform;

class World {
 public:
  World();
  ~World();

  // --- scenes
  Scene& activeScene();
  Scene& dontDestroyOnLoadScene() { return *ddol_; }
  Scene* sceneBeingBuilt() const { return building_; }
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  bool SetActiveScene(Scene& scene);
  void RequestLoad(std::string path, LoadSceneMode mode, std::shared_ptr<AsyncOperation> op,
                   bool async);
  void RequestUnload(Scene& scene, std::shared_ptr<AsyncOperation> op);
  // Scene changes that are due: called at the end of a frame.
  void ProcessSceneRequests();
  Event<Scene&, LoadSceneMode> sceneLoaded;
  Event<Scene&> sceneUnloaded;
  Event<Scene&, Scene&> activeSceneChanged;
  Scene& CreateScene(std::string path);

  // --- components
  void OnComponentAttached(Component& c);
  void Wake(Component& c);
  void OnActiveChanged(GameObject& root);
  void OnEnabledChanged(Component& c);
  void RunPendingStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void RunOnGUI();
  void SendApplicationPause(bool paused);
  void SendApplicationQuit();
  void BeginConstruction() { ++constructionDepth_; }
  void EndConstruction();
  bool constructing() const { return constructionDepth_ > 0; }

  // --- destruction
  void RequestDestroy(Object& object, double atGameTime);
  void DestroyNow(GameObject& object);
  void DestroyNow(Component& component);
  void ProcessDestroys();
  // Frees what died this frame once no list refers to it.
  void Collect();
  void DestroyAll();
  // Takes an object out of its parent or scene (for re-parenting).
  std::unique_ptr<GameObject> Detach(GameObject& object);

  // --- routines and timers
  RoutineId StartRoutine(Component& owner, Routine routine);
  void StopRoutine(Component& owner, RoutineId id);
  void StopRoutinesOf(const Component& owner);
  bool IsRoutineRunning(RoutineId id) const;
  void RunRoutines();
  void AddTimer(Component& owner, std::string name, double delay, double repeat,
                std::function<void()> action);
  void CancelTimers(const Component& owner, std::string_view name, bool all);
  bool HasTimer(const Component& owner, std::string_view name) const;
  void RunTimers();
  size_t routineCount() const { return routines_.size(); }
  size_t timerCount() const { return timers_.size(); }

  // Calls a lifecycle method, logging (not propagating) what it throws.
  template <class F>
  void Call(Component& c, const char* what, F&& f);

 private:
  struct List {
    std::vector<Component*> items;
    std::vector<Component*> pending;
    bool dirty = false;
    void Add(Component* c) { pending.push_back(c); }
    void Merge();
    void Compact();
  };
  template <class F>
  void RunList(List& list, const char* what, F&& f);
  void SetLiveness(GameObject& object, bool active);
  void ApplyLive(Component& c);
  void DeactivateTree(GameObject& object);
  void KillTree(GameObject& object);
  void KillComponent(Component& c);
  void LoadNow(const std::string& path, LoadSceneMode mode, AsyncOperation* op);
  void UnloadNow(Scene& scene);

  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> ddol_;
  Scene* active_ = nullptr;
  Scene* building_ = nullptr;
  int nextSceneHandle_ = 1;

  List update_, lateUpdate_, fixedUpdate_, gui_;
  std::vector<Ref<Component>> allAwake_;  // every woken component, for pause/quit messages
  std::vector<Component*> pendingStarts_;
  std::vector<Ref<Component>> pendingWakes_;
  // Set when a component dies (KillComponent is the only way): only then can the lists above hold
  // dead entries, so Collect walks them only then.
  bool deathsToCollect_ = false;
  int constructionDepth_ = 0;
  uint64_t nextSerial_ = 1;

  struct DestroyRequest {
    Ref<Object> object;
    double atGameTime;
  };
  std::vector<DestroyRequest> destroyRequests_;
  std::vector<std::unique_ptr<Object>> graveyard_;
  std::vector<std::unique_ptr<Scene>> deadScenes_;

  struct RoutineEntry {
    Ref<Component> owner;
    RoutineId id;
    Routine routine;
    bool running = false;
    bool stopRequested = false;
  };
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  RoutineId nextRoutineId_ = 1;

  struct Timer {
    Ref<Component> owner;
    const Component* ownerKey;
    std::string name;
    double due;
    double repeat;  // <= 0: one shot
    uint64_t seq;
    std::function<void()> action;
    bool cancelled = false;
  };
  std::vector<Timer> timers_;
  uint64_t nextTimerSeq_ = 1;

  struct SceneRequest {
    std::string path;  // empty for an unload
    Scene* unload = nullptr;
    LoadSceneMode mode;
    std::shared_ptr<AsyncOperation> op;
    bool async;
    bool ready = false;  // async: loaded, waiting for activation
  };
  std::vector<SceneRequest> sceneRequests_;

  friend class GameObject;
};

World& CurrentWorld();

}  // namespace engine
