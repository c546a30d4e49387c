#pragma once
// The loading screen between the duel screen (or the local track picker) and the track scene:
// the component of the scene "TrackLoading". It shows one loading tip, decides which track scene
// to load (in Server mode the track of the opponent's Head run, otherwise the track the picker
// chose), makes the track's shaders ready on a device with memory to spare, loads the scene in the
// background with its activation held, either as a built-in scene (the tutorial track: its key
// begins with `tutorialTrackNumber`) or from the content catalogue (CatalogueSceneLoader), and
// lets it replace the loading screen no earlier than `tipsPresentationMinTime` seconds after the
// screen started. The chosen key is kept in `TrackLoading::activeTrackSceneNumber`, which the
// recorder writes into the player's runs.
//
// The scene (resources/ui/TrackLoading.json): TrackLoadingCanvas with the background and
// `textTips`.

#include <memory>
#include <string>

#include "core/gameplay_settings.h"
#include "core/tracks.h"
#include "engine/asset_loader.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace engine {
class ShaderVariantCollection;
class Text;
}  // namespace engine

namespace kolvex {

class TrackLoadingScreen : public engine::Component {
 public:
  // ----- Set by the scene builder (loaded at the start when not set).
  std::shared_ptr<const Tracks> tracks;
  engine::Ref<engine::Text> textTips;
  std::shared_ptr<const GameplaySettings> gameplaySettings;

  // ----- Run-time.
  // Seconds since the scene was loaded when the screen started.
  float loadStartTime = 0;
  // The held catalogue load, once the scene waits for activation.
  engine::AssetHandle<engine::SceneInstance> sceneHandle;
  // The held built-in load (the tutorial track).
  std::shared_ptr<engine::AsyncOperation> loadOperation;
  // The track's shaders, once made ready for this load (none on a device at or below
  // `lowLevelRam`, or for a track without a collection).
  std::shared_ptr<engine::ShaderVariantCollection> warmedShaders;
  // The failure that keeps the screen up; empty while loading goes on.
  std::string lastError;

  // Stores the held catalogue scene and lets it in once the tip has been up long enough.
  void OnSceneLoaded(const engine::AssetHandle<engine::SceneInstance>& handle);
  void ActivateLoadedScene();
  void AllowSceneActivation();

  void Start() override;

 private:
  engine::Routine LoadTrack();
  // Seconds until the tip has been shown for its minimum time (0 once it has).
  float RemainingTipTime() const;
};

// Registers the scene "scenes/TrackLoading.scene": the canvas of resources/ui/TrackLoading.json
// and the screen's component bound to its tip text.
void RegisterTrackLoadingScene();

}  // namespace kolvex
