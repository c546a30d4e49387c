#pragma once
// Scenes: named sets of objects built by registered builder functions (a builder creates the
// objects, sets their fields and reads their data from resources/), loaded alone or additively,
// synchronously or asynchronously with held activation.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event.h"

namespace engine {

class GameObject;

class Scene {
 public:
  Scene(std::string path, int handle);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // "tracks/001_Canyon.scene" -> "001_Canyon".
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  int handle() const { return handle_; }
  bool isLoaded() const { return loaded_; }

  std::vector<GameObject*> GetRootGameObjects() const;
  size_t rootCount() const { return roots_.size(); }

  // A scene's name from its path: the file name without its extension.
  static std::string NameFromPath(std::string_view path);

 private:
  friend class GameObject;
  friend class SceneManager;
  friend class World;
  friend class Transform;

  std::string path_;
  std::string name_;
  int handle_;
  bool loaded_ = false;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

using SceneBuilder = std::function<void(Scene&)>;

// The scenes the game can load, keyed by path ("scenes/Duel.scene"); the game registers them
// at start-up.
class SceneRegistry {
 public:
  static void Register(std::string path, SceneBuilder builder);
  static void Unregister(std::string_view path);
  static bool Contains(std::string_view nameOrPath);
  // The path of a registered scene given by path or by name; empty when unknown.
  static std::string Resolve(std::string_view nameOrPath);
  static const SceneBuilder* Find(std::string_view path);
  static std::vector<std::string> Paths();
};

enum class LoadSceneMode { Single, Additive };

class AsyncOperation {
 public:
  // 0 at the request, 0.9 once loaded and waiting for activation, 1 when done.
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;
  // False when the scene was unknown or its builder failed.
  bool succeeded() const { return succeeded_; }
  // Raised once, when done.
  Event<AsyncOperation&> completed;

 private:
  friend class SceneManager;
  friend class World;
  float progress_ = 0;
  bool done_ = false;
  bool succeeded_ = true;
};

class SceneManager {
 public:
  // Requests a load; it happens at the end of the frame.
  static void LoadScene(std::string_view nameOrPath, LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view nameOrPath,
                                                        LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view nameOrPath);
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene& scene);

  // The scene new objects go to; its name and path.
  static Scene& GetActiveScene();
  static bool SetActiveScene(Scene& scene);
  static Scene* GetSceneByName(std::string_view name);
  static Scene* GetSceneByPath(std::string_view path);
  static int sceneCount();
  static Scene& GetSceneAt(int index);

  static Event<Scene&, LoadSceneMode>& sceneLoaded();
  static Event<Scene&>& sceneUnloaded();
  static Event<Scene&, Scene&>& activeSceneChanged();
};

}  // namespace engine
