/*
 * Loading a scene takes two asynchronous steps, a lookup of the key's locations and then a load
 * held before activation. The second step starts only if the first succeeded, and the caller later
 * passes the handle it received to ActivateScene.
 */
#include "race/screens/catalogue_scene_loader.h"

#include "core/format.h"
#include "engine/log.h"

namespace kolvex {

void CatalogueSceneLoader::LoadScene(const std::string& key, std::function<void(const SceneHandle&)> onLoaded) {
  const engine::AssetHandle<std::vector<engine::ResourceLocation>> lookup = engine::AssetLoader::LoadResourceLocations(key);
  lookup.OnCompleted([onLoaded = std::move(onLoaded)](const auto& found) {
    // A lookup that succeeds but finds nothing counts as a failure too, so front() below has an
    // element to return.
    if (found.status() != engine::AssetStatus::Succeeded || found.result().empty()) {
      engine::Log::Error(Format("Failed to load resource location {0}", found.errorMessage()));
      return;
    }
    const engine::ResourceLocation& location = found.result().front();
    engine::Log::Info(Format("Scene location loaded {0}", location.internalId));
    const SceneHandle load = engine::AssetLoader::LoadSceneAsync(location.key, engine::LoadSceneMode::Single, false);
    load.OnCompleted([onLoaded](const SceneHandle& scene) {
      if (scene.status() != engine::AssetStatus::Succeeded) {
        engine::Log::Error(scene.errorMessage());
        return;
      }
      // An empty callback is allowed; the load then ends without telling anyone.
      if (onLoaded) onLoaded(scene);
    });
  });
}

void CatalogueSceneLoader::ActivateScene(const SceneHandle& handle) { engine::AssetLoader::Activate(handle); }

}  // namespace kolvex
