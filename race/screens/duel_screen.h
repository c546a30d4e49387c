#pragma once
// The versus screen between choosing a tour (or accepting a rematch) and the first race of a
// duel: the component `Duel` of the scene "Duel". It asks the backend for an opponent, reports
// the start of the match, downloads the three runs the duel needs (the opponent's Head and Tail
// runs and the player's own best run on the track), shows the track, counts down and then loads
// the scene "TrackLoading", which loads the track scene.
//
// This is the screen's flow: the opponent sequence with what it stores into the duel session, its
// failures (error overlay, Retry), Ready, Surrender and the countdown. The car stands and the
// background captures are presentation that the flow does not wait for.

#include <memory>
#include <string>

#include "core/gameplay_settings.h"
#include "core/skins.h"
#include "core/tracks.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "kolvex.pb.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

namespace kolvex {

class Duel : public engine::Component {
 public:
  // ----- Widgets of resources/ui/Duel.json, bound by the scene builder (any may be absent).
  engine::Ref<engine::Text> leftNameText, leftTrophiesText, leftPRText;
  engine::Ref<engine::Text> rightNameText, rightTrophiesText, rightPRText;
  engine::Ref<engine::Text> trackNameText, statusText, textAsphalt, textGravel;
  engine::Ref<engine::Button> readyButton, surrenderButton, retryButton;
  engine::Ref<engine::GameObject> bottomDuel, surrenderOverlay, errorOverlay;
  // Data.
  std::shared_ptr<const GameplaySettings> gameplaySettings;
  std::shared_ptr<const Tracks> tracks;
  std::shared_ptr<const Skins> skins;

  // ----- Run-time state.
  int countdownValue = 0;
  bool readyClicked = false;
  // The moment the simulated opponent is ready, drawn when the countdown starts.
  int opponentReadyCountdownValue = 0;
  // The failure the error overlay stands for; empty while there is none.
  std::string lastError;

  // Fills the player's side and asks for an opponent when none is known.
  void Show();

  // Answers of the opponent sequence (public: the backend client calls them back).
  void OnOpponentLoaded(const OpponentDto& dto);
  void OnOpponentFailed(const std::string& error);
  void OnOpponentSkinLoaded();
  void OnReplaysLoaded(std::shared_ptr<const ReplayDto> dto);
  void OnReplaysFailed(const std::string& error);

  // Buttons.
  void OnReadyClicked();
  void OnSurrenderClicked();
  void OnSurrenderConfirmed();
  void OnSurrenderCancelled();
  void OnRetryClicked();

  void Start() override;

 private:
  void RequestOpponent();
  void LoadReplays();
  void ShowOpponent(const OpponentDto& dto);
  void ShowError();
  engine::Routine DuelCountdown(int seconds);
};

// Registers the scene "scenes/Duel.scene": the canvas of resources/ui/Duel.json (the screen's
// texts, buttons and overlays) and the `Duel` component bound to its widgets.
void RegisterDuelScene();

}  // namespace kolvex
