#include "frontend/initial_scene.h"

#include <memory>

#include "backend/api_client.h"
#include "core/stored_settings.h"
#include "core/tours.h"
#include "core/tracks.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/tuning.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "platform/analytics.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "race/track_loading.h"

namespace kolvex {

namespace {

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

}  // namespace

void InitialScene::Start() {
  SetActive(errorView, false);
  SetActive(loadingImage, false);
  if (StoredSettings::IsLocalMode()) {
    StartLocalRace();
  } else {
    StartLogin();
  }
  platform::Services::analytics()->ScreenVisit("Initial");
}

void InitialScene::StartLogin() {
  SetActive(loadingImage, true);
  if (loadingText) {
    loadingText->SetText(loadingMessages.empty() ? std::string() : loadingMessages[0]);
    loadingText->gameObject().SetActive(true);
  }
  engine::Ref<InitialScene> self(this);
  ApiClient::Login(
      [self](const UserDto& user) {
        if (self) self->OnUserLoaded(user);
      },
      [self](const std::string& error) {
        if (self) self->OnLoginError(error);
      });
}

void InitialScene::OnUserLoaded(const UserDto& user) {
  DuelSession::Instance().SetUser(std::make_shared<const UserDto>(user));
  StartDuel();
}

void InitialScene::OnLoginError(const std::string& error) {
  engine::Log::Error("Failed to fetch user: " + error);
  SetActive(loadingImage, false);
  SetActive(errorView, true);
}

void InitialScene::OnRetryClicked() {
  SetActive(errorView, false);
  if (StoredSettings::IsLocalMode()) {
    StartLocalRace();
  } else {
    StartLogin();
  }
}

void InitialScene::StartDuel() {
  DuelSession& session = DuelSession::Instance();
  session.ResetDuel();
  session.tourState = TourSelectionState::TourSelected;
  try {
    const Tours& tours = Tours::Get();
    if (tours.Length() > 0) session.activeTour = tours.Item(0);
  } catch (const engine::TuningError& e) {
    // The duel screen still asks for an opponent of the default tour id.
    engine::Log::Error("Tours: {}", e.what());
  }
  if (session.activeTour.serverId.empty()) session.activeTour.serverId = "1";
  engine::Log::Info("Start a duel in tour " + session.activeTour.serverId);
  engine::SceneManager::LoadScene("Duel");
}

void InitialScene::StartLocalRace() {
  const Tracks& tracks = Tracks::Get();
  // The track chosen before (the track picker's choice stays), else the first of the list.
  const Tracks::Track* chosen = TrackLoading::track.empty() ? nullptr : tracks.Find(TrackLoading::KeyOf(TrackLoading::track));
  if (!chosen || !chosen->hasScene()) {
    chosen = nullptr;
    for (const Tracks::Track& track : tracks.tracks) {
      if (track.hasScene()) {
        chosen = &track;
        break;
      }
    }
  }
  if (!chosen) {
    engine::Log::Error("No track with a scene in the track list");
    SetActive(errorView, true);
    return;
  }
  DuelSession::Instance().ResetDuel();
  TrackLoading::track = Tracks::SceneNameFromPath(chosen->scene.scenePath);
  engine::SceneManager::LoadScene("TrackLoading");
}

void RegisterInitialScene() {
  engine::SceneRegistry::Register("scenes/Initial.scene", [](engine::Scene&) {
    engine::UiLayoutObjects ui;
    try {
      ui = engine::UiLayout::Load("Initial").BuildCanvas();
    } catch (const engine::TuningError& e) {
      engine::Log::Error("Initial scene: {}", e.what());
    }
    engine::GameObject& object = engine::GameObject::Create("InitialScene");
    InitialScene& scene = object.AddComponent<InitialScene>();
    if (!ui.root()) return;
    scene.loadingText = ui.Get<engine::Text>("loadingText");
    scene.loadingImage = ui.GetObject("loadingImage");
    scene.errorView = ui.GetObject("errorView");
    if (engine::Button* retry = ui.Get<engine::Button>("errorView/Retry")) {
      engine::Ref<InitialScene> target(&scene);
      retry->onClick.AddListener(scene, [target] {
        if (target) target->OnRetryClicked();
      });
    }
  });
}

}  // namespace kolvex
