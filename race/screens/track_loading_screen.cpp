#include "race/screens/track_loading_screen.h"

#include <algorithm>

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "race/duel_session.h"
#include "race/track_loading.h"

namespace kolvex {

void TrackLoadingScreen::Start() {
  if (!tracks) tracks = std::make_shared<Tracks>(Tracks::Get());
  if (!gameplaySettings) gameplaySettings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
  loadStartTime = engine::Time::timeSinceLevelLoad();
  StartRoutine(LoadTrack());
}

engine::Routine TrackLoadingScreen::LoadTrack() {
  co_await engine::NextFrame();
  DuelSession& session = DuelSession::Instance();
  // A watched duel starts again from the first race's role.
  if (session.watchingReplay) session.playerLeads = session.playerLeadsFirst;

  std::string key;
  if (StoredSettings::IsServerMode()) {
    const std::shared_ptr<const ReplayDto> lead = session.opponentLeadReplayDto();
    if (lead) key = lead->trackid();
  } else {
    key = TrackLoading::track;
  }
  TrackLoading::activeTrackSceneNumber = key;
  engine::Log::Info("Active track scene index " + key);

  const Tracks::Track* track = tracks->Find(key);
  if (!track || !track->hasScene()) {
    lastError = "no track scene for the key \"" + key + "\"";
    engine::Log::Error("Failed to load resource location " + key);
    co_return;
  }
  const std::shared_ptr<engine::AsyncOperation> load =
      engine::SceneManager::LoadSceneAsync(track->scene.scenePath);
  load->allowSceneActivation = false;
  // The wait holds a plain pointer (`load` keeps the operation): the compiler's co_await
  // temporaries must not own anything.
  const engine::AsyncOperation* operation = load.get();
  co_await engine::Until([operation] { return operation->progress() >= 0.9f || operation->isDone(); });
  if (!load->succeeded()) {
    lastError = "the track scene " + track->scene.scenePath + " did not load";
    engine::Log::Error("Failed to load resource location " + track->scene.scenePath);
    co_return;
  }
  // The tip stays up for its minimum time, even when the track loaded sooner.
  const float shown = engine::Time::timeSinceLevelLoad() - loadStartTime;
  co_await engine::Seconds(std::max(0.0f, gameplaySettings->tipsPresentationMinTime - shown));
  load->allowSceneActivation = true;
}

void RegisterTrackLoadingScene() {
  engine::SceneRegistry::Register("scenes/TrackLoading.scene", [](engine::Scene&) {
    engine::GameObject::Create("TrackLoading").AddComponent<TrackLoadingScreen>();
  });
}

}  // namespace kolvex
