/*
 * Picks a track key, loads that track's scene in the background and delays its activation until
 * the tip has had its time. Start resolves the settings and begins the LoadTrack routine, which
 * takes one of two paths: a scene-manager operation that it waits on itself, or a catalogue load
 * that reports back through OnSceneLoaded. Both paths end in a delayed call timed by
 * RemainingTipTime. A failure found inside LoadTrack is put in lastError and ends the routine,
 * leaving the screen up.
 */
#include "race/screens/track_loading_screen.h"

#include <algorithm>

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/resources.h"
#include "engine/render/shader_variant_collection.h"
#include "engine/time.h"
#include "engine/tuning.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "platform/device.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "race/screens/catalogue_scene_loader.h"
#include "race/screens/loading_tips.h"
#include "race/track_loading.h"

namespace kolvex {

void TrackLoadingScreen::Start() {
  // LoadTrack and RemainingTipTime use both pointers without a check, so they must be filled
  // before the routine starts.
  if (!tracks) tracks = std::make_shared<Tracks>(Tracks::Get());
  if (!gameplaySettings) gameplaySettings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
  const std::string tip = "TIP: " + LoadingTips::NextTip();
  if (engine::Text* text = textTips.get()) text->SetText(tip);
  loadStartTime = engine::Time::timeSinceLevelLoad();
  // The previous scene's assets go before the heavy load.
  engine::Resources::UnloadUnusedAssets();
  StartRoutine(LoadTrack());
}

// With a minimum of 3 s, a start at 0.2 s and a load done at 1.7 s, 1.5 s remain; at 5 s the
// result is clamped to 0.
float TrackLoadingScreen::RemainingTipTime() const {
  const float shown = engine::Time::timeSinceLevelLoad() - loadStartTime;
  return std::max(0.0f, gameplaySettings->tipsPresentationMinTime - shown);
}

engine::Routine TrackLoadingScreen::LoadTrack() {
  co_await engine::NextFrame();
  DuelSession& session = DuelSession::Instance();
  // A watched duel starts again from the first race's role.
  if (session.watchingReplay) session.playerLeads = session.playerLeadsFirst;

  std::string key;
  if (StoredSettings::IsServerMode()) {
    // Without a lead run the key stays empty and still goes through the lookup below.
    const std::shared_ptr<const ReplayDto> lead = session.opponentLeadReplayDto();
    if (lead) key = lead->trackid();
  } else {
    key = TrackLoading::track;
  }
  // Written before the lookup, so it holds the chosen key even when no scene is found for it.
  TrackLoading::activeTrackSceneNumber = key;

  const Tracks::Track* track = tracks->Find(key);
  // Shaders are made ready now (this blocks) only where memory allows it.
  if (track && !track->shaderVariantCollection.empty()) {
    const std::shared_ptr<platform::Device> device = platform::Services::device();
    if (device && device->systemMemorySize() > gameplaySettings->lowLevelRam) {
      warmedShaders = engine::ShaderVariantCollection::Load(track->shaderVariantCollection);
      if (warmedShaders) warmedShaders->WarmUp();
    }
  }
  engine::Log::Info("Active track scene index " + key);
  if (!track || !track->hasScene()) {
    lastError = "no track scene for the key \"" + key + "\"";
    engine::Log::Error("Failed to load resource location " + key);
    co_return;
  }

  if (key.starts_with(gameplaySettings->tutorialTrackNumber)) {
    // The tutorial track is built in: loaded by the scene manager, held, let in after the tip.
    loadOperation = engine::SceneManager::LoadSceneAsync(track->scene.scenePath);
    loadOperation->allowSceneActivation = false;
    // The wait holds a plain pointer: the compiler's co_await temporaries must own nothing.
    const engine::AsyncOperation* operation = loadOperation.get();
    // With activation held the wait doesn't rely on isDone alone: progress of 0.9 counts as
    // loaded, and succeeded() then tells a good load from a failed one.
    co_await engine::Until([operation] { return operation->progress() >= 0.9f || operation->isDone(); });
    if (!loadOperation->succeeded()) {
      lastError = "the track scene " + track->scene.scenePath + " did not load";
      engine::Log::Error("Failed to load resource location " + track->scene.scenePath);
      co_return;
    }
    // The delayed call may come after the screen is gone; the reference then tests false and
    // nothing is touched.
    engine::Ref<TrackLoadingScreen> self(this);
    Invoke("AllowSceneActivation", RemainingTipTime(), [self] {
      if (self) self->AllowSceneActivation();
    });
    co_return;
  }
  engine::Ref<TrackLoadingScreen> self(this);
  CatalogueSceneLoader::LoadScene(track->scene.scenePath, [self](const engine::AssetHandle<engine::SceneInstance>& handle) {
    if (self) self->OnSceneLoaded(handle);
  });
}

void TrackLoadingScreen::OnSceneLoaded(const engine::AssetHandle<engine::SceneInstance>& handle) {
  // Kept in a member because activation happens in a later call, when the callback's argument is
  // no longer at hand.
  sceneHandle = handle;
  engine::Ref<TrackLoadingScreen> self(this);
  Invoke("ActivateLoadedScene", RemainingTipTime(), [self] {
    if (self) self->ActivateLoadedScene();
  });
}

void TrackLoadingScreen::ActivateLoadedScene() { CatalogueSceneLoader::ActivateScene(sceneHandle); }

void TrackLoadingScreen::AllowSceneActivation() {
  if (loadOperation) loadOperation->allowSceneActivation = true;
}

void RegisterTrackLoadingScene() {
  engine::SceneRegistry::Register("scenes/TrackLoading.scene", [](engine::Scene&) {
    engine::UiLayoutObjects ui;
    try {
      ui = engine::UiLayout::Shared("TrackLoading")->BuildCanvas();
    } catch (const engine::TuningError& e) {
      // Without its layout the screen loads the track all the same, without a tip.
      engine::Log::Error("Track loading screen: {}", e.what());
    }
    TrackLoadingScreen& screen = engine::GameObject::Create("TrackLoading").AddComponent<TrackLoadingScreen>();
    // After a failed layout read there is no root, so textTips stays unset and Start skips writing
    // the tip.
    if (ui.root()) screen.textTips = ui.Get<engine::Text>("textTips");
  });
}

}  // namespace kolvex
