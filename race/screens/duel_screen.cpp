#include "race/screens/duel_screen.h"

#include <fmt/format.h>

#include "backend/api_client.h"
#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "race/duel_session.h"

namespace kolvex {

namespace {

void SetText(const engine::Ref<engine::Text>& text, std::string value) {
  if (text) text->SetText(std::move(value));
}

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

void SetInteractable(const engine::Ref<engine::Button>& button, bool interactable) {
  if (button) button->SetInteractable(interactable);
}

}  // namespace

void Duel::Start() {
  DuelSession& session = DuelSession::Instance();
  session.watchingReplay = false;
  if (!gameplaySettings) gameplaySettings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
  if (!tracks) tracks = std::make_shared<Tracks>(Tracks::Get());
  SetActive(errorOverlay, false);
  SetActive(surrenderOverlay, false);
  SetActive(bottomDuel, false);
  if (session.tourState == TourSelectionState::TourSelected) {
    Show();
  } else if (session.opponent) {
    // A rematch: the opponent is known already.
    const std::shared_ptr<const OpponentDto> opponent = session.opponent;
    Show();
    OnOpponentLoaded(*opponent);
  }
}

void Duel::Show() {
  DuelSession& session = DuelSession::Instance();
  SetActive(bottomDuel, false);
  SetText(leftNameText, StoredSettings::GetString(keys::kPlayerName));
  const std::shared_ptr<const UserDto> user = session.user();
  if (!user) {
    engine::Log::Error("User null?!");
    lastError = "no player record";
    ShowError();
    return;
  }
  SetText(leftTrophiesText, std::to_string(user->trophies()));
  if (user->cardto_size() > 0) SetText(leftPRText, fmt::format("{}", user->cardto(0).performancerating()));
  SetText(rightTrophiesText, "");
  SetText(rightPRText, "");
  SetText(trackNameText, "");
  if (session.opponent) return;
  RequestOpponent();
}

void Duel::RequestOpponent() {
  const std::string tourId = DuelSession::Instance().activeTour.serverId;
  engine::Log::Info("Find opponent for tour " + tourId);
  engine::Ref<Duel> self(this);
  ApiClient::GetOpponent(
      tourId,
      [self](const OpponentDto& dto) {
        if (self) self->OnOpponentLoaded(dto);
      },
      [self](const std::string& error) {
        if (self) self->OnOpponentFailed(error);
      });
}

void Duel::OnOpponentLoaded(const OpponentDto& dto) {
  DuelSession& session = DuelSession::Instance();
  engine::Log::Info("Loaded opponent " + dto.playername());
  session.opponent = std::make_shared<const OpponentDto>(dto);

  MatchStartedDto started;
  started.set_opponentleadreplayid(dto.leadreplay());
  started.set_opponentchasereplayid(dto.tailreplay());
  started.set_tourid(session.activeTour.serverId);
  ApiClient::ReportRaceStarted(started);

  session.trackRecord = dto.playertrackrecord();

  session.opponentSkin.reset();
  if (skins && dto.has_car()) {
    const int index = dto.car().selectedskin();
    // A skin id outside the catalogue leaves the opponent without a skin (drawn in its base look).
    if (index >= 0 && index < static_cast<int>(skins->skins.size())) {
      session.opponentSkin = skins->skins[static_cast<size_t>(index)];
    }
  }
  // The skin's materials come with the catalogue here; the flow goes on as after their load.
  OnOpponentSkinLoaded();
}

void Duel::OnOpponentSkinLoaded() {
  LoadReplays();
  if (const std::shared_ptr<const OpponentDto> opponent = DuelSession::Instance().opponent) {
    ShowOpponent(*opponent);
  }
}

void Duel::LoadReplays() {
  const std::shared_ptr<const OpponentDto> opponent = DuelSession::Instance().opponent;
  if (!opponent) return;
  engine::Ref<Duel> self(this);
  ApiClient::DownloadReplays(
      opponent->leadreplay(), opponent->tailreplay(), opponent->playerbestreplay(),
      [self](std::shared_ptr<const ReplayDto> dto) {
        if (self) self->OnReplaysLoaded(std::move(dto));
      },
      [self](const std::string& error) {
        if (self) self->OnReplaysFailed(error);
      });
}

void Duel::ShowOpponent(const OpponentDto& dto) {
  SetText(rightNameText, dto.playername());
  SetText(rightTrophiesText, std::to_string(dto.trophies()));
  if (!dto.has_car()) return;
  SetText(rightPRText, fmt::format("{}", dto.car().performancerating()));
}

void Duel::OnReplaysLoaded(std::shared_ptr<const ReplayDto> dto) {
  if (!dto) {
    OnReplaysFailed(ApiClient::kNoReplayInAnswer);
    return;
  }
  if (const Tracks::Track* track = tracks ? tracks->Find(dto->trackid()) : nullptr) {
    SetText(trackNameText, track->name);
    SetText(textAsphalt, fmt::format("Asphalt: {}%", track->AsphaltPercentage));
    SetText(textGravel, fmt::format("Dirt: {}%", track->DirtPercentage));
  } else {
    engine::Log::Warning("Unknown track " + dto->trackid());
  }
  SetActive(bottomDuel, true);
  StartRoutine(DuelCountdown(gameplaySettings->duelCountdownTime));
}

void Duel::OnOpponentFailed(const std::string& error) {
  engine::Log::Error("Opponent loading failure Failed to fetch opponent " + error);
  lastError = "no opponent: " + error;
  ShowError();
}

void Duel::OnReplaysFailed(const std::string& error) {
  engine::Log::Error("Failed to load replays " + error);
  lastError = "the opponent's runs did not load: " + error;
  ShowError();
}

void Duel::ShowError() { SetActive(errorOverlay, true); }

engine::Routine Duel::DuelCountdown(int seconds) {
  opponentReadyCountdownValue = engine::Random::Global().Range(2, 8);
  engine::Log::Info(fmt::format("opponentReadyCountdownValue: {}", opponentReadyCountdownValue));
  countdownValue = seconds;
  while (true) {
    const int threshold = readyClicked ? opponentReadyCountdownValue : 0;
    if (countdownValue <= threshold) break;
    SetText(statusText, readyClicked ? fmt::format("WAITING FOR OPPONENT... {}s", countdownValue)
                                     : fmt::format("RACE STARTING IN... {}s", countdownValue));
    co_await engine::Seconds(1);
    --countdownValue;
  }
  SetText(statusText, "RACE STARTING... ");
  SetInteractable(surrenderButton, false);
  SetInteractable(readyButton, false);
  engine::SceneManager::LoadScene("TrackLoading");
}

void Duel::OnReadyClicked() {
  SetInteractable(surrenderButton, false);
  SetInteractable(readyButton, false);
  readyClicked = true;
}

void Duel::OnSurrenderClicked() { SetActive(surrenderOverlay, true); }

void Duel::OnSurrenderCancelled() { SetActive(surrenderOverlay, false); }

void Duel::OnSurrenderConfirmed() {
  SetActive(surrenderOverlay, false);
  DuelSession::Instance().ResetDuel();
  StopAllRoutines();
  engine::SceneManager::LoadScene("Initial");
}

void Duel::OnRetryClicked() {
  SetActive(errorOverlay, false);
  lastError.clear();
  RequestOpponent();
}

void RegisterDuelScene() {
  engine::SceneRegistry::Register("scenes/Duel.scene", [](engine::Scene&) {
    // The buttons' frames (resources/ui/sprites) with white labels.
    const engine::ButtonStyle go{"ui/sprites/ButtonGreen", engine::Color::white};
    const engine::ButtonStyle stop{"ui/sprites/ButtonRed", engine::Color::white, 30};
    const engine::ButtonStyle plain{"ui/sprites/ButtonBlue", engine::Color::white};
    engine::GameObject& canvas = engine::UiFactory::Canvas("DuelCanvas");
    engine::Transform& root = canvas.transform();
    auto text = [](engine::Transform& parent, const char* name, engine::Vector2 at) {
      return engine::Ref<engine::Text>(
          engine::UiFactory::Text(parent, name, at, {400, 60}, "").GetComponent<engine::Text>());
    };
    engine::GameObject& screen = engine::GameObject::Create("Duel");
    Duel& duel = screen.AddComponent<Duel>();
    duel.leftNameText = text(root, "LeftName", {-600, 300});
    duel.leftTrophiesText = text(root, "LeftTrophies", {-600, 240});
    duel.leftPRText = text(root, "LeftPR", {-600, 180});
    duel.rightNameText = text(root, "RightName", {600, 300});
    duel.rightTrophiesText = text(root, "RightTrophies", {600, 240});
    duel.rightPRText = text(root, "RightPR", {600, 180});
    duel.trackNameText = text(root, "TrackName", {0, 400});

    engine::GameObject& bottom = engine::UiFactory::Element(root, "BottomDuel", {0, -400}, {1920, 200});
    duel.bottomDuel = &bottom;
    duel.statusText = text(bottom.transform(), "Status", {0, 60});
    duel.textAsphalt = text(bottom.transform(), "Asphalt", {-300, 0});
    duel.textGravel = text(bottom.transform(), "Dirt", {300, 0});
    engine::GameObject& ready = engine::UiFactory::Button(bottom.transform(), "Ready", {500, -60}, {300, 100}, "READY", go);
    duel.readyButton = ready.GetComponent<engine::Button>();
    engine::GameObject& surrender =
        engine::UiFactory::Button(root, "Surrender", {-800, 450}, {250, 90}, "SURRENDER", stop);
    duel.surrenderButton = surrender.GetComponent<engine::Button>();

    engine::GameObject& surrenderOverlay =
        engine::UiFactory::Image(root, "SurrenderOverlay", {0, 0}, {1920, 1080}, engine::Color(0, 0, 0, 0.7f));
    duel.surrenderOverlay = &surrenderOverlay;
    engine::GameObject& confirm =
        engine::UiFactory::Button(surrenderOverlay.transform(), "Confirm", {-200, 0}, {300, 100}, "YES", stop);
    engine::GameObject& cancel =
        engine::UiFactory::Button(surrenderOverlay.transform(), "Cancel", {200, 0}, {300, 100}, "NO", plain);

    engine::GameObject& errorOverlay =
        engine::UiFactory::Image(root, "ErrorOverlay", {0, 0}, {1920, 1080}, engine::Color(0, 0, 0, 0.7f));
    duel.errorOverlay = &errorOverlay;
    engine::GameObject& retry =
        engine::UiFactory::Button(errorOverlay.transform(), "Retry", {0, 0}, {300, 100}, "RETRY", plain);
    duel.retryButton = retry.GetComponent<engine::Button>();
    // Overlays start hidden; the bottom bar appears with the track.
    surrenderOverlay.SetActive(false);
    errorOverlay.SetActive(false);
    bottom.SetActive(false);

    auto bind = [&duel](engine::GameObject& button, void (Duel::*handler)()) {
      engine::Ref<Duel> target(&duel);
      button.GetComponent<engine::Button>()->onClick.AddListener(duel, [target, handler] {
        if (target) ((*target).*handler)();
      });
    };
    bind(ready, &Duel::OnReadyClicked);
    bind(surrender, &Duel::OnSurrenderClicked);
    bind(confirm, &Duel::OnSurrenderConfirmed);
    bind(cancel, &Duel::OnSurrenderCancelled);
    bind(retry, &Duel::OnRetryClicked);
  });
}

}  // namespace kolvex
