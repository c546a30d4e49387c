#pragma once
// The overlay of the track scene shown when a race of the duel ends (`RaceResultsHud`): the race
// number, the outcome ("YOU WIN", "DRAW", "<name> WINS"), both times and their difference, the
// personal-best label, the line that waits for the opponent's run with its seconds, and the
// countdown to race 2 or to the final results. After the second race it concludes the duel:
// `DuelSession.FinishDuel`, the match report to the backend (`SendMatchCompleted`), the cars to
// their podium places, then the duel results screen (`resultsView`). A surrender in a race
// opens the duel results at once and reports nothing.
//
// Each text that appears slides up into place and fades in; each step of the result chain starts
// the next when its last tween ends. Timeline after the second race (T0: the final countdown
// starts): the duel-finished step at T0 + `duelFinishedDelay` (D), the race texts fade out at
// T0 + D + `resultsViewDelay` (R) - 4 x `timeAnimationDuration`, the duel is concluded and
// reported at T0 + D + R - 1, and the duel results replace this overlay at T0 + D + R.
//
// Idle in "Local" mode and while a stored replay is watched.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/gameplay_settings.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/tween/tween.h"
#include "kolvex.pb.h"

namespace engine {
class GameObject;
class Image;
class Material;
class RectTransform;
class Text;
}  // namespace engine

namespace kolvex {

class DuelResultsHud;
class DuelSession;
class RaceUI;
class Replay;

// Checkpoints of one race won by the player: each index of the player's checkpoint times counts
// when the player reached it (time > 0) and the opponent did not (no entry, or an entry <= 0: an
// unreached checkpoint), or reached it strictly later. A checkpoint the player never reached is
// never won; ties are not won. `opponent` may be null (no readable run): every reached
// checkpoint is then won.
int CountCheckpointsWon(const Replay& player, const Replay* opponent);

// The match report of a finished duel, from the session's two player runs, the opponent's two
// runs and the result. None (and `problem` set) when something it needs is missing or a player
// run cannot be written.
std::optional<MatchCompletedDto> BuildMatchCompleted(const DuelSession& session,
                                                     std::string* problem = nullptr);

// A text's font material that colours its face (engine::Graphic::kFaceColor).
std::shared_ptr<engine::Material> TextFaceMaterial(std::string name, const engine::Color& face);

class RaceResultsHud : public engine::Component {
 public:
  // ----- Editor values (resources/tuning/RaceResultsHud.json, LoadRaceResultsTuning).
  // Layout units a text starts below its place before it slides up.
  float timeAnimationOffset = 40;
  // Seconds of every slide, fade and width tween.
  float timeAnimationDuration = 0.3f;
  float resultsViewDelay = 4.0f;
  int finalResultsDelay = 5;
  float duelFinishedDelay = 3.0f;
  float waitingForDelay = 1.0f;
  // End colour of the difference's label and value, and of every other text.
  engine::Color textColor{1, 1, 1, 1};
  engine::Color textColorSemiTransparent{1, 1, 1, 0.8f};
  std::shared_ptr<const GameplaySettings> settings;
  // Font materials of the difference value: even, player ahead, player behind.
  std::shared_ptr<engine::Material> whiteMaterial, greenMaterial, redMaterial;

  // ----- Widgets (resources/ui/RaceResults.json; any may be absent).
  engine::Ref<engine::GameObject> canvas;
  engine::Ref<engine::Text> raceNumberText, waitingForText, finalResultsInText, outcomeText;
  engine::Ref<engine::Text> opponentTimeLabel, opponentTimeText, playerTimeLabel, playerTimeText;
  engine::Ref<engine::Text> newPersonalBest, differenceLabel, differenceText;
  engine::Ref<engine::Image> imageDivider;
  engine::Ref<engine::GameObject> waitingView;
  engine::Ref<engine::Image> darkOverlayImage;
  // Faded out before the duel results are shown.
  std::vector<engine::Ref<engine::Text>> animationTexts;
  // The duel results screen, shown at the end.
  engine::Ref<DuelResultsHud> resultsView;
  // Source of the surrender event (found in the scene when not set).
  engine::Ref<RaceUI> raceUI;

  // ----- Run-time state.
  static constexpr engine::Color transparentWhite{1, 1, 1, 0};
  float raceNumberHomeY = 0;
  float playerTime = 0;
  bool waitingForOpponent = false;
  int shownStoppageSeconds = 0;
  // 0 until the first race has finished, then 1; a new duel loads the scene again.
  int racesFinished = 0;
  int countdownSeconds = 0;
  bool playerTimeAnimating = false;
  bool stoppageEnded = false;
  bool differenceFilled = false;

  void HandleReplaySaved();
  void HandleStoppageTimeEnd();
  void HandleOpponentRaceEnd();
  void HandleRaceReset();
  void HandleSurrender();
  void HandleRaceFinished();
  void HandleDuelFinished();
  void ConcludeDuel();
  void FadeOutRaceTexts();
  void ShowDuelResults();
  // Sends the match report; logs "Replays won't be uploaded to server" instead in Local mode or
  // when uploads are off.
  void SendMatchCompleted();

  // The outcome line for an opponent time: "DRAW", "YOU WIN" or "<name> WINS".
  std::string GetOutcomeText(float opponentTime) const;
  // True while the final-results line (or the race-2 countdown) is up for this race.
  bool raceFinishedShown() const { return raceFinishedShown_; }

  void Start() override;
  void Update() override;

 private:
  // The opponent's time: its run's lap time when that run finished, else the player's time plus
  // the stoppage time.
  float OpponentTime() const;
  // The opponent is still on its way (a run on the clock that has not ended).
  bool OpponentStillRacing() const;
  float StoppageSeconds() const;
  void ShowCanvas();
  // Slides a text up into place and fades it in to `to`; the fade.
  engine::Tween ShowText(engine::Text& text, engine::Color to);
  engine::Tween ShowText(engine::Text& text) { return ShowText(text, textColorSemiTransparent); }
  // Fades a text out and hides it.
  void HideFaded(engine::Text& text);
  // Shows the text (ShowText to `to`) and runs `next` when its fade ends; without the widget,
  // `next` runs as long after.
  void Then(const engine::Ref<engine::Text>& text, engine::Color to, std::function<void()> next);
  void SetDifference(float difference);

  // The result chain.
  void ShowOutcome(float opponentTime);
  void ShowRaceNumber();
  void ShowWaitingFor();
  void MoveHeaderUp();
  void ShowDivider();
  void ShowPlayerTime();
  void ShowPersonalBestIfBeaten(float time);
  void ShowOpponentTime();
  void ShowDifference();
  void FillOpponentTime();
  void FillInDiffTime();
  engine::Routine CountdownToNextRace();

  // The layout width of the divider, taken once.
  float dividerWidth_ = -1;
  // Each sliding text's place in the layout, taken the first time it slides.
  std::unordered_map<const engine::RectTransform*, float> homeY_;
  bool raceFinishedShown_ = false;
  // The running countdown is the final one (else the one to race 2).
  bool finalCountdown_ = false;
  engine::RoutineId countdown_ = 0;
  engine::SubscriptionSet subscriptions_;
};

// Loads the overlay's editor values from resources/tuning/RaceResultsHud.json (the defaults
// above for a missing file or field). Throws engine::TuningError naming a bad field.
void LoadRaceResultsTuning(RaceResultsHud& hud);

}  // namespace kolvex
