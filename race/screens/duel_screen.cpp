#include "race/screens/duel_screen.h"

#include <fmt/format.h>

#include "backend/api_client.h"
#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/ui/selectable.h"
#include "engine/tuning.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "race/duel_session.h"
#include "vehicle/presentation/presentation_assets.h"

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
  if (!skins) skins = PresentationAssets::Current().skins;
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
  // The start-up scene loads the player's skin after the login; a duel entered without it asks
  // for it here, so the player's car races in it.
  if (!session.playerSkin && skins) session.LoadPlayerSkin(*skins);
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

  // The earlier opponent's skin is given back, unless the player wears that very entry.
  if (session.opponentSkin && session.opponentSkin != session.playerSkin) session.opponentSkin->ReleaseMaterials();
  session.opponentSkin.reset();
  if (skins) {
    if (!dto.has_car()) engine::Log::Warning("The opponent {} has no car: skin 0", dto.playername());
    session.opponentSkin = skins->EntryFor(dto.has_car() ? dto.car().selectedskin() : 0, "the opponent's car");
  }
  if (!session.opponentSkin) {
    OnOpponentSkinLoaded();
    return;
  }
  // A skin that fails to load leaves the car in its own look; the flow goes on either way.
  engine::Ref<Duel> self(this);
  auto loaded = [self] {
    if (self) self->OnOpponentSkinLoaded();
  };
  session.opponentSkin->LoadMaterials(loaded, loaded);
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
    // The widgets and their places come from resources/ui/Duel.json. A layout that can't be read
    // is logged and leaves the screen without widgets; the flow runs all the same.
    engine::UiLayoutObjects ui;
    try {
      ui = engine::UiLayout::Load("Duel").BuildCanvas();
    } catch (const engine::TuningError& e) {
      engine::Log::Error("Duel screen: {}", e.what());
    }
    engine::GameObject& screen = engine::GameObject::Create("Duel");
    Duel& duel = screen.AddComponent<Duel>();
    if (!ui.root()) return;
    duel.leftNameText = ui.Get<engine::Text>("LeftName");
    duel.leftTrophiesText = ui.Get<engine::Text>("LeftTrophies");
    duel.leftPRText = ui.Get<engine::Text>("LeftPR");
    duel.rightNameText = ui.Get<engine::Text>("RightName");
    duel.rightTrophiesText = ui.Get<engine::Text>("RightTrophies");
    duel.rightPRText = ui.Get<engine::Text>("RightPR");
    duel.trackNameText = ui.Get<engine::Text>("TrackName");
    duel.bottomDuel = ui.GetObject("BottomDuel");
    duel.statusText = ui.Get<engine::Text>("BottomDuel/Status");
    duel.textAsphalt = ui.Get<engine::Text>("BottomDuel/Asphalt");
    duel.textGravel = ui.Get<engine::Text>("BottomDuel/Dirt");
    duel.readyButton = ui.Get<engine::Button>("BottomDuel/Ready");
    duel.surrenderButton = ui.Get<engine::Button>("Surrender");
    duel.surrenderOverlay = ui.GetObject("SurrenderOverlay");
    duel.errorOverlay = ui.GetObject("ErrorOverlay");
    duel.retryButton = ui.Get<engine::Button>("ErrorOverlay/Retry");

    auto bind = [&duel](engine::Button* button, void (Duel::*handler)()) {
      if (!button) return;
      engine::Ref<Duel> target(&duel);
      button->onClick.AddListener(duel, [target, handler] {
        if (target) ((*target).*handler)();
      });
    };
    bind(duel.readyButton.get(), &Duel::OnReadyClicked);
    bind(duel.surrenderButton.get(), &Duel::OnSurrenderClicked);
    bind(ui.Get<engine::Button>("SurrenderOverlay/Confirm"), &Duel::OnSurrenderConfirmed);
    bind(ui.Get<engine::Button>("SurrenderOverlay/Cancel"), &Duel::OnSurrenderCancelled);
    bind(duel.retryButton.get(), &Duel::OnRetryClicked);
  });
}

}  // namespace kolvex
