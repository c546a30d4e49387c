/*
 * Copies the button group's state into one snapshot per frame and passes race resets, saved
 * replays and the HUD's exit on to the group.
 */
#include "vehicle/driving_input.h"

#include "core/stored_settings.h"
#include "engine/ui/canvas.h"
#include "race/race.h"
#include "race/replay_recorder.h"
#include "vehicle/driving_buttons.h"

namespace kolvex {

void DrivingInput::Start() {
  // The buttons' rectangles are measured at the first race reset: lay the UI out for the screen.
  engine::Canvas::ForceUpdateCanvases();
  // Only a race and a recorder that exist by now are subscribed to; later ones go unheard.
  if (Race* race = Race::Latest()) {
    resetSubscription_ = race->OnReset.Subscribe([this] { HandleRaceReset(); });
  }
  if (ReplayRecorder* recorder = ReplayRecorder::Latest()) {
    replaySavedSubscription_ = recorder->OnReplaySaved.Subscribe([this] { HandleReplaySaved(); });
  }
}

void DrivingInput::Update() {
  const DrivingButtons* buttons = drivingButtons.get();
  // Without a group `lastInput` is left untouched, so a value written from elsewhere survives the
  // frame.
  if (!buttons) return;
  lastInput = {buttons->ThrottlePressed(), buttons->BrakePressed(), buttons->Steering()};
}

void DrivingInput::HandleRaceReset() {
  DrivingButtons* buttons = drivingButtons.get();
  if (!buttons) return;
  buttons->HideButtons();
  buttons->ResetFadedButtons();
}

void DrivingInput::HandleReplaySaved() {
  const Race* race = Race::Latest();
  // With no race in the scene, the stored game mode decides.
  const std::string mode = race ? race->gameMode : StoredSettings::GetGameMode();
  if (mode == kServerMode) FadeOut();
}

void DrivingInput::FadeOut() {
  if (DrivingButtons* buttons = drivingButtons.get()) buttons->FadeOutButtons();
}

}  // namespace kolvex
