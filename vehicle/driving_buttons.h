#pragma once
// The on-screen driving controls. `DrivingButton` is one button's touch state (a finger went down
// on it, a finger is over it, one of its keyboard keys is held) and sets its image's alpha every
// frame; `DrivingButtons` groups the throttle, the brake and three steering pairs (one per screen
// shape, only the nearest one shown), reads them as throttle, brake and steering, and fades the
// button images in and out around a race.
//
// The button objects take their pointer events through an EventTrigger bound to OnDown, OnUp,
// OnPointerEnter and OnPointerExit (BindTo), so the click areas beside them can forward touches
// to them the same way.

#include <vector>

#include "core/execution_order.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui/event_data.h"

namespace engine {
class Button;
class EventTrigger;
class Image;
}  // namespace engine

namespace kolvex {

class ClickAreaForwarder;
class DrivingButtons;

class DrivingButton : public engine::Component {
 public:
  // A finger went down on it (or on a click area forwarding to it) and has not lifted.
  bool isDown = false;
  // One of `keys` is held.
  bool isKeyboardDown = false;
  // A finger is over it.
  bool isPointerIn = false;
  // The UI button whose image shows the state.
  engine::Ref<engine::Button> button;
  // The group, for the alphas and the fade duration.
  engine::Ref<DrivingButtons> drivingButtons;
  // Keyboard keys that hold the button (a desktop drives with the arrows or WASD).
  std::vector<engine::KeyCode> keys;

  void OnDown(engine::PointerEventData& data);
  void OnUp(engine::PointerEventData& data);
  void OnPointerEnter(engine::PointerEventData& data);
  void OnPointerExit(engine::PointerEventData& data);
  // Forgets every finger on it.
  void ResetButton();
  // Tints the button image (colour and alpha; the alpha is the state's again from the next frame).
  void SetButtonColor(const engine::Color& color);

  // Held by a finger or by the keyboard.
  bool pressed() const { return isDown || isKeyboardDown; }
  // The image whose alpha shows the state (the button's target graphic).
  engine::Image* image() const;

  // Binds the four handlers to the trigger's pointer events (as the layout does).
  void BindTo(engine::EventTrigger& trigger);

  // After the race clock of the frame, before the input snapshot reads the button.
  int executionOrder() const override { return execution_order::kDrivingButton; }
  void Update() override;
  // A hidden button hears no more lift or exit: whatever held it is let go, so a pair that was
  // swapped out of the layout under a finger does not keep steering.
  void OnDisable() override;

 private:
  void ApplyAlpha();
};

class DrivingButtons : public engine::Component {
 public:
  // Steering pairs for 16:9, 21:9 and 18:9 screens; throttle and brake.
  engine::Ref<DrivingButton> steerLeft, steerRight;
  engine::Ref<DrivingButton> steerLeft21x9, steerRight21x9;
  engine::Ref<DrivingButton> steerLeft18x9, steerRight18x9;
  engine::Ref<DrivingButton> goForward, goBackward;
  // Touch areas beside the buttons: the steering zone's two halves and the throttle's margin.
  engine::Ref<ClickAreaForwarder> rightClickArea, leftClickArea, goForwardClickArea;
  // Seconds from the start signal over which the buttons fade from max to min alpha.
  float duration = 3.0f;
  float minInputAlpha = 0.35f;
  float maxInputAlpha = 0.8f;
  float pressedAlpha = 1.0f;
  // The first image under each button, in the order steerLeft, steerRight, goForward,
  // goBackward, steerLeft21x9, steerRight21x9, steerLeft18x9, steerRight18x9; filled when the
  // component is created.
  std::vector<engine::Ref<engine::Image>> images;

  bool ThrottlePressed() const;
  // The brake, or the throttle's finger slid onto the brake without lifting.
  bool BrakePressed() const;
  // -1 left, +1 right, 0 for none or both.
  float Steering() const;

  // Forgets every finger on all eight buttons.
  void Reset();
  // Hides the eight images and the three click areas.
  void HideButtons();
  // Shows the images again at max alpha and lays the steering pair out for the screen.
  void ResetFadedButtons();
  // Hides the click areas (no more input) and fades the images out over 0.3 s.
  void FadeOutButtons();
  // Shows the steering pair of the screen shape nearest to the screen's and fits the steering
  // zone to it.
  void SelectLayout();
  // A routine: every shown image from alpha `from` to `to` over `seconds`, then all hidden.
  engine::Routine FadeButtons(float seconds, float from, float to);

  // The eight buttons, in the order of `images`.
  std::vector<DrivingButton*> buttons() const;

  void Awake() override;
  // Lays the steering pair out for the screen, so the controls work before the first race
  // reset (and in scenes without a race).
  void Start() override;

 private:
  engine::RoutineId fadeRoutine_ = 0;
};

}  // namespace kolvex
