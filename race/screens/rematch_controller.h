#pragma once
// The rematch offer at the end of a duel (`RematchController`): the duel results screen switches
// its object on when it shows the Rematch button, and the offer's work begins then.
//
// The opponent is a recorded run, so its side is played here: after a random delay it asks for
// a rematch (the button turns to its highlight and an outline pulses around it) or leaves; when
// the player asks first it accepts or leaves by chance. Both chances shrink as the duel's total
// time difference grows past `optimalRematchDiff`, so close duels are rematched more often.
// When both agree, "Rematch in 5" ... "1" counts down a second apart, the start is reported, the
// duel is reset with the same opponent and "Duel" loads (which takes the known opponent over).
// The opponent asking needs the backend to find the same player again (GET v2/race/{tour}
// ?opponentId={userId}); without an answer with a name the opponent leaves.
//
// States: undecided → the opponent asks → the player clicks → countdown; undecided → the player
// asks → accepted (countdown) or left; undecided → left, final. A click without the tour's fee
// in money ends the offer ("Not enough money", no request). In the tutorial duel there is no
// rematch: the buttons are disabled, their texts greyed, and the tutorial flag is cleared.
//
// Editor values and the four texts: resources/tuning/Rematch.json (LoadRematchTuning).

#include <memory>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "kolvex.pb.h"

namespace engine {
class Button;
class Image;
class Sprite;
class Text;
}  // namespace engine

namespace kolvex {

class RematchController : public engine::Component {
 public:
  // ----- Editor values.
  // Colour of the rematch texts once the buttons are disabled.
  engine::Color disabledTextColor{0.7f, 0.7f, 0.7f, 1};
  std::string textYouWant = "Waiting for opponent...";
  std::string textAccepted = "Rematch accepted!";
  std::string textLeft = "Opponent left";
  std::string textOpponentRematch = "Opponent wants a rematch!";
  float opponentAcceptRematchProbability = 0.5f;
  float opponentRequestRematchProbability = 0.3f;
  // Seconds of total time difference up to which the chances are not reduced, and the span
  // beyond it over which the factor falls from 1 to 0.
  float optimalRematchDiff = 1.0f;
  float maxRematchDiff = 8.0f;
  float diffProbabilityFactor = 1.0f;
  float minOpponentRematchTime = 1, maxOpponentRematchTime = 3;
  float minOpponentLeaveTime = 1, maxOpponentLeaveTime = 3;
  // Drop of the countdown text before it slides in (layout units).
  float yOffsetAnimation = 20;
  float animationDuration = 0.4f;
  int countdownSeconds = 5;
  float outlineMaxXScale = 1.15f, outlineMaxYScale = 1.3f, outlineMaxZScale = 1;

  // ----- Widgets (set by the duel results' builder; any may be absent).
  // Every rematch button (all are treated alike) and the texts on them.
  std::vector<engine::Ref<engine::Button>> buttonRematch;
  std::vector<engine::Ref<engine::Text>> textRematch;
  engine::Ref<engine::Text> textCountdown;
  engine::Ref<engine::Image> imageOutline;
  std::shared_ptr<engine::Sprite> rematchHighlightSprite, rematchButtonBasicSprite;

  // ----- Run-time state.
  bool opponentRequested = false;
  bool playerRequested = false;
  bool opponentLeft = false;
  bool rematchOpponentFound = false;
  bool acceptDecided = false;
  float rematchFactor = 0;
  engine::RoutineId pulseRoutine = 0;
  OpponentDto rematchOpponent;
  static constexpr engine::Color transparentWhite{1, 1, 1, 0};

  // The rematch buttons.
  void OnRematchClicked();
  // The opponent's side, each scheduled by name after its delay.
  void OpponentRequestsRematch();
  void OpponentAcceptsRematch();
  void OpponentLeaves();
  // Backend answers to the rematch opponent request.
  void OnRematchOpponentLoaded(const OpponentDto& dto);
  void OnRematchOpponentFailed(const std::string& message);

  // Once, when the object is first switched on: the tutorial duel's refusal, or the factor and
  // the opponent's first roll.
  void Start() override;
  void OnDestroy() override;

 private:
  // The chance factor from |total time difference| d.
  float FactorFor(float d) const;
  void RequestRematchOpponent();
  float RematchDelay() const;
  float LeaveDelay() const;
  void DisableButtons();
  void SetTexts(const std::string& value);
  void ColorTexts(const engine::Color& color);
  void SetButtonSprites(const std::shared_ptr<engine::Sprite>& sprite);
  void StopPulse();
  engine::Routine PulseOutline();
  engine::Routine RematchCountdown();
  void SlideInCountdownText();

  // A click without the fee in money ended the offer.
  bool offerEnded_ = false;
};

// Loads the offer's editor values from resources/tuning/Rematch.json (the defaults above for a
// missing field). Throws engine::TuningError naming a bad field.
void LoadRematchTuning(RematchController& rematch);

}  // namespace kolvex
