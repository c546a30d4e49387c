/*
 * Plays the opponent's side of a rematch offer with random rolls and delayed calls, and joins it
 * with the player's click. Start schedules one call, asking or leaving; a click starts the
 * countdown on a standing request, or rolls again and schedules another call. Scheduled calls are
 * not cancelled here, so the handlers test the shared flags first and drop out when the offer has
 * moved on. The backend answer runs beside the timers and is read through rematchOpponentFound
 * once a delay is over. RematchCountdown then hands the fetched opponent to DuelSession and loads
 * the scene.
 */
#include "race/screens/rematch_controller.h"

#include <cmath>
#include <filesystem>

#include "backend/api_client.h"
#include "core/format.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/tuning.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "race/duel_session.h"
#include "race/tutorial_controller.h"

namespace kolvex {

namespace {

constexpr const char* kCountdownFormat = "Rematch in {0}";
constexpr const char* kNotEnoughMoney = "Not enough money";

float Roll() { return engine::Random::Global().value(); }

}  // namespace

// ----------------------------------------------------------------------------------------- start

void RematchController::Start() {
  engine::Log::Info("Start rematch");
  if (TutorialController::isTutorialDuel) {
    engine::Log::Info("Disable rematch for tutorial race");
    DisableButtons();
    ColorTexts(disabledTextColor);
    // The flag is static and outlives this screen, so it is cleared once read; otherwise the next
    // duel would be refused a rematch too. Nothing has been scheduled on this path, so the offer
    // stays closed.
    TutorialController::isTutorialDuel = false;
    return;
  }
  const DuelSession& duel = DuelSession::Instance();
  // Only the size of the gap counts, not who won: -3 and 3 give the same chance. A duel without a
  // result counts as a gap of 0 and gets the full factor.
  const float d = duel.duelResult ? std::abs(duel.duelResult->TotalDiff()) : 0.0f;
  rematchFactor = FactorFor(d);
  const float r = Roll();
  const float p = rematchFactor * opponentRequestRematchProbability;
  engine::Log::Info("Opponent rematch dice {} probability {}", r, p);
  if (r <= p) {
    // Sent before the delay starts, so the answer has the whole delay to arrive.
    // OpponentRequestsRematch does not wait any longer for it.
    RequestRematchOpponent();
    Invoke("OpponentRequestsRematch", RematchDelay(), [this] { OpponentRequestsRematch(); });
  } else {
    Invoke("OpponentLeaves", LeaveDelay(), [this] { OpponentLeaves(); });
  }
}

void RematchController::OnDestroy() { StopPulse(); }

// With the defaults (1 s optimal, span 8 s) a gap of 5 s gives a falloff of 4 / 8 = 0.5 and a
// factor of 0.5, which turns the 0.3 chance of asking into 0.15. From 9 s on the factor is 0.
float RematchController::FactorFor(float d) const {
  if (d <= optimalRematchDiff) return diffProbabilityFactor;
  // A span of 0 leaves no room beyond the optimal difference: every larger one gives 0.
  const float falloff = maxRematchDiff > 0 ? (d - optimalRematchDiff) / maxRematchDiff : 1.0f;
  // Without the clamp a gap of 12 s would give 1 - 11 / 8 = -0.375, a negative chance.
  return engine::Clamp01(1 - falloff) * diffProbabilityFactor;
}

// Spreads a fresh roll evenly over the range: with 1 to 3 s, a roll of 0.25 waits 1.5 s.
// LoadRematchTuning checks that the maximum is not below the minimum.
float RematchController::RematchDelay() const {
  return minOpponentRematchTime + Roll() * (maxOpponentRematchTime - minOpponentRematchTime);
}

float RematchController::LeaveDelay() const {
  return minOpponentLeaveTime + Roll() * (maxOpponentLeaveTime - minOpponentLeaveTime);
}

void RematchController::RequestRematchOpponent() {
  const DuelSession& duel = DuelSession::Instance();
  const std::shared_ptr<const OpponentDto> opponent = duel.opponent;
  // Takes the same way as a failed request: rematchOpponentFound stays false, and the handler
  // scheduled by the caller turns that into a leave.
  if (!opponent) {
    OnRematchOpponentFailed("no opponent in this duel");
    return;
  }
  // The answer can come after this screen has gone, so the callbacks hold a Ref and test it
  // instead of using a bare this.
  engine::Ref<RematchController> self(this);
  ApiClient::GetOpponent(
      duel.activeTour.serverId,
      [self](const OpponentDto& dto) {
        if (self) self->OnRematchOpponentLoaded(dto);
      },
      [self](const std::string& message) {
        if (self) self->OnRematchOpponentFailed(message);
      },
      opponent->userid());
}

void RematchController::OnRematchOpponentLoaded(const OpponentDto& dto) {
  // An answer without a name counts as no opponent; the found flag stays as it was.
  if (dto.playername().empty()) return;
  // Kept by value because the countdown reads it seconds after this callback has returned.
  rematchOpponent = dto;
  engine::Log::Info("Rematch replay found {}", dto.playername());
  rematchOpponentFound = true;
}

void RematchController::OnRematchOpponentFailed(const std::string& message) {
  engine::Log::Info("OnOpponentLoadingFailure {}", message);
}

// ------------------------------------------------------------------------------ the opponent

void RematchController::OpponentRequestsRematch() {
  engine::Log::Info("Opponent rematch request");
  // Once the opponent has left, or the player could not pay, the offer is over.
  if (playerRequested || opponentLeft || offerEnded_) return;
  // An answer that is still on its way counts as none, and one that arrives later does not reopen
  // the offer, since opponentLeft is set by then.
  if (!rematchOpponentFound) {
    engine::Log::Info("Replay not found");
    OpponentLeaves();
    return;
  }
  // From here a click takes the short way in OnRematchClicked, with no second roll and no second
  // request. The opponent is known to be found at this point, so that path need not check it.
  opponentRequested = true;
  SetTexts(textOpponentRematch);
  SetButtonSprites(rematchHighlightSprite);
  // Ends any earlier pulse first, so that pulseRoutine names the one routine that runs.
  StopPulse();
  pulseRoutine = StartRoutine(PulseOutline());
}

void RematchController::OpponentAcceptsRematch() {
  engine::Log::Info("Rematch accepted");
  if (opponentLeft || offerEnded_) return;
  if (!rematchOpponentFound) {
    engine::Log::Info("Replay not found");
    // The leave goes through although acceptDecided is set, because OpponentLeaves blocks it only
    // when the opponent was found as well.
    OpponentLeaves();
    return;
  }
  ColorTexts(disabledTextColor);
  SetTexts(textAccepted);
  StartRoutine(RematchCountdown());
}

void RematchController::OpponentLeaves() {
  engine::Log::Info("Opponent left");
  // SlideInCountdownText switches this object on, so its being active marks a countdown that has
  // begun.
  const bool countdownBegun = textCountdown && textCountdown->gameObject().activeSelf();
  // Two leaves can be pending, one from Start and one from the click; the second finds
  // opponentLeft set. A leave from Start can also fire after an accepting roll: due at 2.5 s, with
  // a click at 1 s, it is dropped if the opponent has been found by then.
  if (opponentLeft || offerEnded_ || countdownBegun || (acceptDecided && rematchOpponentFound)) return;
  opponentLeft = true;
  DisableButtons();
  ColorTexts(disabledTextColor);
  SetTexts(textLeft);
}

// ----------------------------------------------------------------------------------- the click

void RematchController::OnRematchClicked() {
  // Comes before every decision below, so one offer takes one click.
  DisableButtons();
  ColorTexts(disabledTextColor);
  const DuelSession& duel = DuelSession::Instance();
  const std::shared_ptr<const UserDto> user = duel.user();
  // A missing user is treated like one without money. Having exactly the fee is enough.
  if (!user || user->money() < duel.activeTour.moneyRequired) {
    if (imageOutline) imageOutline->gameObject().SetActive(false);
    StopPulse();
    SetButtonSprites(rematchButtonBasicSprite);
    SetTexts(kNotEnoughMoney);
    // Calls scheduled earlier still fire; this flag makes them return, so the message stays on the
    // button.
    offerEnded_ = true;
    return;
  }
  if (opponentRequested) {
    SetTexts(textAccepted);
    StopPulse();
    if (imageOutline) imageOutline->gameObject().SetActive(false);
    StartRoutine(RematchCountdown());
    return;
  }
  if (opponentLeft) return;
  SetTexts(textYouWant);
  // Makes a request still pending from Start return early, so it cannot overwrite the waiting
  // text.
  playerRequested = true;
  const float r = Roll();
  // The same factor as for the opponent's own wish: a gap of 5 s halves the default 0.5 to 0.25.
  const float p = opponentAcceptRematchProbability * rematchFactor;
  engine::Log::Info("Opponent accept dice {} probability {}", r, p);
  if (r <= p) {
    acceptDecided = true;
    RequestRematchOpponent();
    Invoke("OpponentAcceptsRematch", RematchDelay(), [this] { OpponentAcceptsRematch(); });
  } else {
    Invoke("OpponentLeaves", LeaveDelay(), [this] { OpponentLeaves(); });
  }
}

// ------------------------------------------------------------------------------------ widgets

void RematchController::DisableButtons() {
  for (const engine::Ref<engine::Button>& button : buttonRematch) {
    if (button) button->SetInteractable(false);
  }
}

void RematchController::SetTexts(const std::string& value) {
  for (const engine::Ref<engine::Text>& text : textRematch) {
    if (text && text->text() != value) text->SetText(value);
  }
}

void RematchController::ColorTexts(const engine::Color& color) {
  for (const engine::Ref<engine::Text>& text : textRematch) {
    if (text) text->SetColor(color);
  }
}

void RematchController::SetButtonSprites(const std::shared_ptr<engine::Sprite>& sprite) {
  // A sprite that is not set leaves the buttons with the image they have.
  if (!sprite) return;
  for (const engine::Ref<engine::Button>& button : buttonRematch) {
    if (!button) continue;
    if (auto* image = button->gameObject().GetComponent<engine::Image>()) image->SetSprite(sprite);
  }
}

// May be called with no pulse running: an id of 0 means none. The grow and fade are run by Tweens,
// not by the routine, so they have to be killed as well.
void RematchController::StopPulse() {
  if (pulseRoutine != 0) StopRoutine(pulseRoutine);
  pulseRoutine = 0;
  if (imageOutline) engine::Tweens::Kill(imageOutline->gameObject());
}

// One round lasts three times animationDuration, 1.2 s by default: 0.4 s growing, 0.4 s fading and
// 0.4 s of rest.
engine::Routine RematchController::PulseOutline() {
  while (true) {
    // Fetched again in every round, because the image can go away during the wait; the routine
    // then ends.
    engine::Image* outline = imageOutline.get();
    if (!outline) co_return;
    engine::Tweens::Kill(outline->gameObject());
    // The last round left the outline faded out and at full size, so both are reset before it
    // grows again.
    outline->SetAlpha(1);
    outline->transform().SetLocalScale({1, 1, 1});
    // Grow, then fade.
    outline->gameObject().SetActive(true);
    // The fade starts one duration later, when the raw pointer may no longer be valid.
    engine::Ref<engine::Image> ref(outline);
    const float duration = animationDuration;
    engine::Tweens::Scale(outline->transform(), {outlineMaxXScale, outlineMaxYScale, outlineMaxZScale}, duration)
        .OnComplete([ref, duration] {
          if (ref) engine::Tweens::Fade(*ref, 0, duration);
        });
    co_await engine::Seconds(3 * animationDuration);
  }
}

// ---------------------------------------------------------------------------- the countdown

engine::Routine RematchController::RematchCountdown() {
  // Can be started from the click or from OpponentAcceptsRematch, and relies on both having made
  // sure that rematchOpponent is filled in.
  DuelSession& duel = DuelSession::Instance();
  MatchStartedDto started;
  started.set_opponentleadreplayid(rematchOpponent.leadreplay());
  started.set_opponentchasereplayid(rematchOpponent.tailreplay());
  started.set_tourid(duel.activeTour.serverId);
  ApiClient::ReportRaceStarted(started);
  // The first number is shown at once and the others after a second each: 5 now, then 4, 3, 2 and
  // 1. The duel loads right after the 1 is set, four seconds after the start.
  int counter = countdownSeconds;
  if (textCountdown) textCountdown->SetText(Format(kCountdownFormat, counter));
  SlideInCountdownText();
  --counter;
  while (counter > 0) {
    co_await engine::Seconds(1);
    if (textCountdown) textCountdown->SetText(Format(kCountdownFormat, counter));
    --counter;
  }
  // Must come before the next two lines, since the reset drops the previous duel's opponent. The
  // tour id was read for the report above.
  duel.ResetDuel();
  duel.opponent = std::make_shared<const OpponentDto>(rematchOpponent);
  duel.trackRecord = rematchOpponent.playertrackrecord();
  engine::SceneManager::LoadScene("Duel");
}

void RematchController::SlideInCountdownText() {
  engine::Text* text = textCountdown.get();
  if (!text) return;
  engine::RectTransform* rt = text->rectTransform();
  const engine::Color color = text->color();
  engine::Ref<engine::Text> ref(text);
  if (rt) {
    // The place and colour set in the layout are the targets of the slide, so both are read before
    // anything is changed. A second call during the slide would take a halfway position for home.
    const float home = rt->anchoredPosition().y;
    rt->SetAnchoredPositionY(home - yOffsetAnimation);
    engine::Tweens::AnchorPosY(*rt, home, animationDuration).OnStart([ref] {
      if (ref) ref->gameObject().SetActive(true);
    });
  } else {
    text->gameObject().SetActive(true);
  }
  // The text's own colour is the end of the tween, which starts from fully transparent white.
  engine::Tweens::ColorTo(*text, color, animationDuration).From(transparentWhite);
}

// -------------------------------------------------------------------------------------- tuning

void LoadRematchTuning(RematchController& rematch) {
  const std::filesystem::path file = engine::TuningFolder() / "Rematch.json";
  const nlohmann::json json = engine::LoadTuningJson(file);
  // Values go straight into the component, so when a bad field throws, the fields read before it
  // keep their loaded values.
  const engine::TuningReader r(json, file.string());
  engine::OptionalColor(r, "disabledTextColor", rematch.disabledTextColor);
  r.Optional("textYouWant", rematch.textYouWant);
  r.Optional("textAccepted", rematch.textAccepted);
  r.Optional("textLeft", rematch.textLeft);
  r.Optional("textOpponentRematch", rematch.textOpponentRematch);
  r.OptionalWithin("opponentAcceptRematchProbability", rematch.opponentAcceptRematchProbability, 0.0f, 1.0f);
  r.OptionalWithin("opponentRequestRematchProbability", rematch.opponentRequestRematchProbability, 0.0f, 1.0f);
  r.OptionalNotNegative("optimalRematchDiff", rematch.optimalRematchDiff);
  r.OptionalNotNegative("maxRematchDiff", rematch.maxRematchDiff);
  r.OptionalNotNegative("diffProbabilityFactor", rematch.diffProbabilityFactor);
  r.OptionalNotNegative("minOpponentRematchTime", rematch.minOpponentRematchTime);
  r.OptionalNotNegative("maxOpponentRematchTime", rematch.maxOpponentRematchTime);
  r.OptionalNotNegative("minOpponentLeaveTime", rematch.minOpponentLeaveTime);
  r.OptionalNotNegative("maxOpponentLeaveTime", rematch.maxOpponentLeaveTime);
  r.OptionalNotNegative("yOffsetAnimation", rematch.yOffsetAnimation);
  r.OptionalNotNegative("animationDuration", rematch.animationDuration);
  r.OptionalNotNegative("outlineMaxXScale", rematch.outlineMaxXScale);
  r.OptionalNotNegative("outlineMaxYScale", rematch.outlineMaxYScale);
  r.OptionalNotNegative("outlineMaxZScale", rematch.outlineMaxZScale);
  r.Optional("countdownSeconds", rematch.countdownSeconds);
  // The countdown shows this number first, so it has to be at least 1.
  if (rematch.countdownSeconds < 1) r.Fail("countdownSeconds", "expected a whole number of 1 or more");
  // Compared after both have been read, since either may come from the file or from the default. A
  // file that sets only a minimum of 4 fails against the default maximum of 3.
  if (rematch.maxOpponentRematchTime < rematch.minOpponentRematchTime) {
    r.Fail("maxOpponentRematchTime", "must not be below minOpponentRematchTime");
  }
  if (rematch.maxOpponentLeaveTime < rematch.minOpponentLeaveTime) {
    r.Fail("maxOpponentLeaveTime", "must not be below minOpponentLeaveTime");
  }
}

}  // namespace kolvex
