#pragma once
// The heads-up display of the track scene (`RaceUI`): the start countdown 3, 2, 1, "GO" with a
// growing text, the race clock, the race-number label ("Race {0}"), the split differences
// against the opponent at every checkpoint and every intermediate finish line (green ahead, red
// behind or level), the "Race ends in... {0}s" countdown once the other side has finished, the
// speed, gear and rev bar (GearboxUI), the settings panel (sound, control scheme, the leave page
// with what leaving costs; leaving is a surrender), the reset button, the tools of the "Local"
// mode (hard reset, opponent picker, upload) and of replay watching (watch the next race, watch
// the opponent, the watched run's inputs shown on the driving buttons).
//
// Everything is driven by the race controller's reset, the race timer's and the recorder's
// events, the buttons and a per-frame step. The widgets come from resources/ui/RaceUI.json (built
// by CreateRaceUI), the timings and colours from resources/tuning/RaceUI.json. Texts are written
// only when what they show changes.

#include <deque>
#include <limits>
#include <memory>
#include <string>

#include "core/gameplay_settings.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace kolvex {

class DrivingButtons;
class GearboxUI;
class GoodStart;
class PickOpponent;
class RDToggle;
namespace banner {
class ReactionTime;
}

class RaceUI : public engine::Component {
 public:
  // ----- Editor fields (resources/tuning/RaceUI.json).
  engine::Color32 CheckpointLeadColor{0, 255, 0, 255};
  engine::Color32 CheckpointBehindColor{255, 0, 0, 255};
  // The colour the clock texts fade in to.
  engine::Color textColor = engine::Color::white;
  float raceOrdFadeInTime = 0.4f;
  float raceOrderAnimationOffset = 100;
  float fadeInButtonsDelay = 5.5f;
  // Slide distance (layout units) and time (s) of the settings pages.
  float settingsAnimationOffset = 200;
  float settingsAnimationTime = 0.25f;
  // The countdown digit is hidden 1 - this many seconds after it is shown; the banners come then.
  float countdownSwitchTime = 0.2f;
  // The countdown text's pulse (TextPulse::PulseText).
  float scaleSpeed = 0.01f;
  float maxScaleText = 1.6f;
  float maxAnimationDuration = 0.6f;

  // ----- Widgets (bound by CreateRaceUI; any may be absent).
  engine::Ref<engine::Text> timeText, timeLabelText;
  engine::Ref<engine::Text> countdownText;
  engine::Ref<engine::Text> checkpointTimeText;
  engine::Ref<engine::RectTransform> checkpointDiff;
  engine::Ref<engine::Text> checkpointDiffTimeText;
  engine::Ref<engine::RectTransform> statusPanel;
  engine::Ref<engine::Text> statusText;
  engine::Ref<engine::Text> raceOrdText;
  engine::Ref<engine::Text> racingAgainstText;
  engine::Ref<engine::GameObject> panelSettings;
  engine::Ref<engine::CanvasGroup> settingsSoundPanel, settingsLeavePanel;
  engine::Ref<RDToggle> soundToggle;
  engine::Ref<engine::Text> textMoneyLose, textTrophiesLose;
  engine::Ref<engine::Button> settingsButton, resetButton, hardResetButton, pickOpponentButton,
      watchNextReplay, watchOpponent;
  engine::Ref<engine::Text> watchNextText, watchOpponentText;
  engine::Ref<engine::GameObject> uploadReplayButton;
  // Found in the scene when not set.
  engine::Ref<PickOpponent> pickOpponent;
  engine::Ref<DrivingButtons> drivingButtons;
  engine::Ref<GoodStart> goodStart;
  engine::Ref<banner::ReactionTime> reactionTime;
  engine::Ref<GearboxUI> gearboxUi;
  // null: GameplaySettings::Get().
  std::shared_ptr<const GameplaySettings> settings;

  // ----- Run-time state.
  float opponentReplayTime = 0;
  const engine::Color transparentWhite{1, 1, 1, 0};
  // Clock times of intermediate finish-line crossings not yet paired with the other side's.
  std::deque<float> playerFinishTimes;
  std::deque<float> opponentFinishTimes;
  engine::Color raceOrdColor = engine::Color::white;
  engine::Ref<engine::RectTransform> raceOrdRect;
  int checkpointCounter = -1;

  // Raised when the player leaves a server-mode race (the results overlay and the role banner
  // listen).
  engine::Event<> OnSurrender;

  // ----- Event handlers (public: the race's events and tests call them).
  void HandleRaceReset();
  void HandleReplaySaved();
  // A step of the race timer's countdown: 3, 2, 1, then 0 at the start signal (larger ignored).
  void HandleCountdownStep(int step);
  void HandleCheckpointComplete(int index);
  void HandleOpponentCheckpointComplete(int index);
  void HandlePlayerFinishLine(int lap);
  void HandleOpponentFinishLine(int index);
  void SoundToggled(bool on);

  // ----- Steps, also scheduled by name.
  void FadeInButtons();
  void AnimateRaceNumber();
  void ShowRaceNumber();
  void HideRaceNumber();
  void HideCountdownText();
  // Shows the start-grade banner and the reaction-time banner.
  void ShowReactionTime();
  // d = the opponent's time - the player's at the same split (positive: the player is ahead).
  void ShowTimeDifference(float d);
  void ShowCheckpointTime();
  void ShowCheckpointDifference(int index);
  void HideCheckpointDifference();
  void HideCheckpointTime();
  void FadeOutHud();

  // ----- Buttons.
  void OnSettingsClicked();
  void OnLeaveMenuClicked();
  void OnBackSettingsClicked();
  void OnExitButtonClicked();
  void OnControlsButtonClicked();
  void OnResetButtonClicked();
  void OnHardResetButtonClicked();
  void OnPickOpponentClicked();
  void OnWatchNextReplayClicked();
  void OnWatchOpponentClicked();
  void OnUploadReplayClicked();

  void Start() override;
  void Update() override;

 private:
  bool StatusPanelVisible() const;
  void SwitchSettingsPanel(engine::CanvasGroup& from, engine::CanvasGroup& to);
  void ShowPage(engine::CanvasGroup* page, bool shown);
  void FadeButtonImage(engine::Button* button, float alpha, bool hideAtEnd, bool showAtEnd);
  void UpdateClock();
  void UpdateStoppage();
  void MirrorInput();

  engine::SubscriptionSet subscriptions_;
  engine::Subscription soundSubscription_;
  engine::RoutineId pulse_ = 0;
  // The clock's value when its text was last written (NaN: not yet).
  float shownClock_ = std::numeric_limits<float>::quiet_NaN();
  // The anchored x the race-number label slides in to, and the settings pages' own x.
  float raceOrdX_ = 0;
  float soundPageX_ = 0, leavePageX_ = 0;
};

// Builds the HUD of a track scene: the canvas of resources/ui/RaceUI.json, the `RaceUI` and
// `GearboxUI` components with their tuning from resources/tuning/RaceUI.json, the buttons bound
// to their handlers, and the scene's driving controls, reset button and start banners taken in.
// Call while the track scene is built (after the race's own objects exist). A layout or tuning
// file that can't be read is logged; the HUD then works without those widgets or with defaults.
RaceUI& CreateRaceUI();

// Reads resources/tuning/RaceUI.json (or `file`) into the HUD and its gearbox display. Throws
// engine::TuningError naming the file and field of a bad value; a missing file keeps the
// defaults.
void LoadRaceUITuning(RaceUI& hud, GearboxUI* gearbox, const std::string& file = {});

}  // namespace kolvex
