#pragma once
// Loads a scene from the content catalogue (the asset loader) by key without activating it, and
// activates it on request: the track-loading screen's way to a track scene.

#include <functional>
#include <string>

#include "engine/asset_loader.h"

namespace kolvex {

class CatalogueSceneLoader {
 public:
  using SceneHandle = engine::AssetHandle<engine::SceneInstance>;

  // Looks the key's locations up, then loads the scene at the first one, replacing the current
  // scenes once activated, held until then; `onLoaded` gets the handle once the scene waits for
  // activation. A failed lookup logs "Failed to load resource location " + the error, a failed
  // load the error's message; neither calls back.
  static void LoadScene(const std::string& key, std::function<void(const SceneHandle&)> onLoaded);
  // Lets the held scene in (at the end of the frame).
  static void ActivateScene(const SceneHandle& handle);
};

}  // namespace kolvex
