/*
 * Keeps one table of scene builders, turns names into registered paths and passes load and unload
 * requests to the current World. A load is first resolved through the table; an unknown scene is
 * logged and goes no further. Unloading by name or path searches the World's scene list instead,
 * among the loaded scenes. The table is guarded by a mutex, while calls into the World take no
 * lock here.
 */
#include "engine/scene.h"

#include <map>
#include <mutex>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/world.h"

namespace engine {

// name_ is worked out from the member path_, because the parameter has been moved from by then.
// This needs path_ declared before name_ in the class.
Scene::Scene(std::string path, int handle)
    : path_(std::move(path)), name_(NameFromPath(path_)), handle_(handle) {}

// Defined here, where GameObject is a complete type, because destroying roots_ deletes the objects
// it owns.
Scene::~Scene() = default;

// The scene keeps ownership of the objects. Destroyed ones still in roots_ are left out, so the
// result can be shorter than rootCount().
std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (const auto& r : roots_) {
    if (!r->isDestroyed()) out.push_back(r.get());
  }
  return out;
}

std::string Scene::NameFromPath(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = file.find_last_of('.');
  // A dot in first place stays part of the name: ".scene" remains ".scene", while "a/b.c.scene"
  // gives "b.c".
  if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
  return std::string(file);
}

// ---------------------------------------------------------------------------------------------

namespace {
struct Registry {
  std::mutex mutex;
  std::map<std::string, SceneBuilder, std::less<>> builders;
};
Registry& TheRegistry() {
  // Built on first use, so registering from another file's static initialiser works whatever the
  // initialisation order.
  static Registry r;
  return r;
}
}  // namespace

void SceneRegistry::Register(std::string path, SceneBuilder builder) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  // A path registered twice keeps the later builder.
  r.builders[std::move(path)] = std::move(builder);
}

void SceneRegistry::Unregister(std::string_view path) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.builders.find(path);
  if (it != r.builders.end()) r.builders.erase(it);
}

std::string SceneRegistry::Resolve(std::string_view nameOrPath) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  if (r.builders.find(nameOrPath) != r.builders.end()) return std::string(nameOrPath);
  // Names need not be unique: the walk is in path order, so "Duel" finds "a/Duel.scene" before
  // "b/Duel.scene".
  for (const auto& [path, builder] : r.builders) {
    if (Scene::NameFromPath(path) == nameOrPath) return path;
  }
  return {};
}

bool SceneRegistry::Contains(std::string_view nameOrPath) { return !Resolve(nameOrPath).empty(); }

// Takes an exact path, not a name. The pointer leads into the map and outlives the lock, so it
// dangles once that path is unregistered.
const SceneBuilder* SceneRegistry::Find(std::string_view path) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.builders.find(path);
  return it == r.builders.end() ? nullptr : &it->second;
}

std::vector<std::string> SceneRegistry::Paths() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> out;
  for (const auto& [path, builder] : r.builders) out.push_back(path);
  return out;
}

// ---------------------------------------------------------------------------------------------

namespace {
std::string ResolveOrWarn(std::string_view nameOrPath) {
  std::string path = SceneRegistry::Resolve(nameOrPath);
  if (path.empty()) {
    Log::Error("Scene '{}' couldn't be loaded because it is not in the scene registry",
               nameOrPath);
  }
  return path;
}
}  // namespace

void SceneManager::LoadScene(std::string_view nameOrPath, LoadSceneMode mode) {
  std::string path = ResolveOrWarn(nameOrPath);
  if (path.empty()) return;
  CurrentWorld().RequestLoad(std::move(path), mode, nullptr, false);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view nameOrPath,
                                                             LoadSceneMode mode) {
  auto op = std::make_shared<AsyncOperation>();
  std::string path = ResolveOrWarn(nameOrPath);
  if (path.empty()) {
    // Failure is returned as an operation already done, not as null, so a caller polling isDone()
    // stops at once.
    op->succeeded_ = false;
    op->done_ = true;
    op->progress_ = 1;
    return op;
  }
  CurrentWorld().RequestLoad(std::move(path), mode, op, true);
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view nameOrPath) {
  Scene* scene = GetSceneByPath(nameOrPath);
  if (!scene) scene = GetSceneByName(nameOrPath);
  if (!scene) {
    Log::Error("Scene to unload is not loaded: '{}'", nameOrPath);
    auto op = std::make_shared<AsyncOperation>();
    op->succeeded_ = false;
    op->done_ = true;
    op->progress_ = 1;
    return op;
  }
  return UnloadSceneAsync(*scene);
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene& scene) {
  auto op = std::make_shared<AsyncOperation>();
  CurrentWorld().RequestUnload(scene, op);
  return op;
}

Scene& SceneManager::GetActiveScene() { return CurrentWorld().activeScene(); }

bool SceneManager::SetActiveScene(Scene& scene) { return CurrentWorld().SetActiveScene(scene); }

Scene* SceneManager::GetSceneByName(std::string_view name) {
  for (const auto& s : CurrentWorld().scenes()) {
    if (s->isLoaded() && s->name() == name) return s.get();
  }
  return nullptr;
}

Scene* SceneManager::GetSceneByPath(std::string_view path) {
  for (const auto& s : CurrentWorld().scenes()) {
    if (s->isLoaded() && s->path() == path) return s.get();
  }
  return nullptr;
}

int SceneManager::sceneCount() { return static_cast<int>(CurrentWorld().scenes().size()); }

// Indexes run over the World's whole list, loaded or not, as sceneCount() does.
Scene& SceneManager::GetSceneAt(int index) {
  const auto& scenes = CurrentWorld().scenes();
  if (index < 0 || index >= static_cast<int>(scenes.size())) {
    throw std::out_of_range("scene index out of range");
  }
  return *scenes[static_cast<size_t>(index)];
}

Event<Scene&, LoadSceneMode>& SceneManager::sceneLoaded() { return CurrentWorld().sceneLoaded; }
Event<Scene&>& SceneManager::sceneUnloaded() { return CurrentWorld().sceneUnloaded; }
Event<Scene&, Scene&>& SceneManager::activeSceneChanged() {
  return CurrentWorld().activeSceneChanged;
}

}  // namespace engine
