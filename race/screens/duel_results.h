#pragma once
// The duel results screen of the track scene (`DuelResultsHud`), shown after the second race or
// at once when the player surrenders: the duel's title, the win banner with confetti or the
// outcome line ("draw", "<name> wins"), the two totals with their difference, one row per race,
// the new-record tag of the race that set the player's best time, then the Rewards (or Leave)
// and Rematch buttons. In the tutorial duel the buttons bring the tutorial's last balloon and
// the report that the basic tutorial is done. The title's rise turns the race camera to the
// finishing cars (`RevealOutroScene`).
//
// Timeline of the opening (time 0: the screen is first shown, or Replay pressed): the title
// fades in and rises at `opponentWinsAnimateUpDelay`, the outcome at `youWinAnimateUpDelay`
// (rising one more such delay later), the totals at `totalTimesDelay`, the divider
// `animationDelay` later, then the rows and the buttons.
//
// `DuelResutsTimes` fills a plainer totals-and-rows table from the same result, with "N/A" for
// the races a surrender left unraced.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace engine {
class GameObject;
class Image;
class Material;
class RectTransform;
class Text;
}  // namespace engine

namespace kolvex {

class FollowCamera;
class RematchController;

// The texts of both components.
inline constexpr const char* kDuelTimeFormat = "{0:0.00}";
inline constexpr const char* kDuelDiffFormat = "{0:+#0.00;-#0.00;0.00}";
inline constexpr const char* kNotAvailableText = "N/A";

class DuelResultsHud : public engine::Component {
 public:
  // ----- Editor values (resources/tuning/DuelResultsHud.json, LoadDuelResultsTuning).
  float timeAnimationDuration = 0.3f;
  float animationDelay = 0.5f;
  float totalTimesDelay = 1.5f;
  float youWinAnimateUpDelay = 0.5f;
  float opponentWinsAnimateUpDelay = 0.5f;
  float confettiDelay = 0.3f;
  float youWinInitialScale = 1.6f;
  float youWinOffset = 267;
  float opponentWinsOffset = 300;
  float duelTextOffset = 120;
  // Font materials of the total difference.
  std::shared_ptr<engine::Material> defaultColorMaterial, greenMaterial, redMaterial;

  // ----- Widgets (resources/ui/DuelResults.json; any may be absent).
  engine::Ref<engine::Text> duelText, outcomeText, opponentNameText, playerLabelText;
  engine::Ref<engine::Text> playerTotalTimeText, opponentTotalTimeText, diffLabelText, diffTotalText;
  engine::Ref<engine::Text> race1Text, playerRace1TimeText, opponentRace1TimeText, diffRace1Text;
  engine::Ref<engine::Text> race2Text, playerRace2TimeText, opponentRace2TimeText, diffRace2Text;
  engine::Ref<engine::Text> textRewards;
  engine::Ref<engine::Text> newRecord1, newRecord2;
  engine::Ref<RematchController> rematchController;
  engine::Ref<engine::Image> buttonRewards, buttonRematch, divider, darkOverlay;
  // Hidden at the opening.
  std::vector<engine::Ref<engine::Text>> animationTexts;
  engine::Ref<engine::GameObject> youWinText, youWinTextStatic;
  // The rewards pages (RewardsHud) and the confetti (it starts by itself when switched on).
  engine::Ref<engine::GameObject> rewardsView;
  engine::Ref<engine::GameObject> confetti;
  // The race camera (found in the scene when not set).
  engine::Ref<FollowCamera> followCamera;

  // ----- Run-time state.
  static constexpr engine::Color transparentWhite{1, 1, 1, 0};
  // The row tag of the race that set a record: newRecord1, newRecord2 or none.
  engine::Ref<engine::Text> newRecordTag;

  // Buttons.
  void OnRewardsClicked();
  // Runs the opening again.
  void OnReplayClick();

  // The opening, run once before the first frame (when the race results first show the screen).
  void Start() override;

  // Picks the new-record tag from the duel's runs and the track record (none after a surrender).
  void ChooseNewRecordTag();

 private:
  void OpeningSequence();
  void AnimateDuelTitle();
  void RevealOutroScene();
  void AnimateOutcome();
  void ShowConfetti();
  void ShowTotals();
  void ShowDivider();
  void ShowRace1Row();
  void ShowRace2Row();
  void ShowButtons();
  void HandleRewardsButtonShown();
  void MarkBasicTutorialDone();
  // Each text is hidden, then fades in from transparentWhite to its own colour (shown as the
  // fade starts).
  void FadeInTexts(const std::vector<engine::Ref<engine::Text>>& texts);
  // The object drops by `offset` below its place at once, then (after the outcome's delay)
  // grows to scale 1 and rises back into place.
  void SlideUp(engine::GameObject& object, float offset);
  engine::Routine DelayedScaleAndRise(engine::Ref<engine::GameObject> object);
  // The anchored y an object rises to: its place in the layout, taken the first time.
  float HomeY(engine::RectTransform& rt);
  // The colour a text fades in to: its colour in the layout, taken the first time.
  engine::Color HomeColor(engine::Text& text);

  std::unordered_map<const engine::RectTransform*, float> homeY_;
  std::unordered_map<const engine::Text*, engine::Color> homeColor_;
  float dividerWidth_ = -1;
};

// The result as a plain table: totals, the difference, and both rows (left the player, right the
// opponent).
class DuelResutsTimes : public engine::Component {
 public:
  std::shared_ptr<engine::Material> defaultColorMaterial, greenMaterial, redMaterial;
  engine::Ref<engine::Text> totalTimeLeftText, totalTimeRightText;
  engine::Ref<engine::Text> race1TimeLeftText, race1TimeRightText;
  engine::Ref<engine::Text> race2TimeLeftText, race2TimeRightText;
  engine::Ref<engine::Text> totalDiffText, race1DiffText, race2DiffText;

  // Fills the table from `DuelSession.duelResult`; nothing unless `tourState` is Completed.
  void Refresh();

 private:
  void ColorRace1Difference(engine::Text& text, float difference) const;
};

// Loads the screen's editor values from resources/tuning/DuelResultsHud.json (the defaults above
// for a missing file or field). Throws engine::TuningError naming a bad field.
void LoadDuelResultsTuning(DuelResultsHud& hud);

}  // namespace kolvex
