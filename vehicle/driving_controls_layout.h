#pragma once
// The race HUD's driving controls built in code: the three steering pairs (one shown per screen
// shape), throttle and brake, the touch areas beside them and the reset button, under one
// "DrivingButtons" element that covers its parent. The race scene attaches it under the HUD
// canvas and hands the group to the scene's DrivingInput.
//
// Layout, in canvas units (the canvas is 1920 wide; its height follows the screen's shape):
// the steering buttons sit in the lower left corner, the left one flush with the screen's edge,
// so the steering zone (the left half of the screen, lower part) splits at the left button's
// right edge; the brake and the throttle sit in the lower right, the throttle flush with the
// edge and the margin above and beside it counting as throttle. The reset button is in the upper
// right. Keys: left arrow or A, right arrow or D, up arrow or W (throttle), down arrow or S.

#include <string_view>

#include "engine/object.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace kolvex {

class DrivingButtons;
class DrivingInput;
class ResetButton;

struct DrivingControls {
  engine::Ref<engine::GameObject> root;
  engine::Ref<DrivingButtons> buttons;
  engine::Ref<ResetButton> resetButton;
};

class DrivingControlsLayout {
 public:
  DrivingControlsLayout() = delete;

  // Object names under the root ("DrivingButtons/Throttle" finds the throttle).
  static constexpr std::string_view kRoot = "DrivingButtons";
  static constexpr std::string_view kSteerLeft = "SteerLeft";
  static constexpr std::string_view kSteerRight = "SteerRight";
  static constexpr std::string_view kSteerLeft18x9 = "SteerLeft18x9";
  static constexpr std::string_view kSteerRight18x9 = "SteerRight18x9";
  static constexpr std::string_view kSteerLeft21x9 = "SteerLeft21x9";
  static constexpr std::string_view kSteerRight21x9 = "SteerRight21x9";
  static constexpr std::string_view kThrottle = "Throttle";
  static constexpr std::string_view kBrake = "Brake";
  static constexpr std::string_view kLeftClickArea = "LeftClickArea";
  static constexpr std::string_view kRightClickArea = "RightClickArea";
  static constexpr std::string_view kThrottleClickArea = "ThrottleClickArea";
  static constexpr std::string_view kResetButton = "ResetButton";
  // The image of every button is its child of this name.
  static constexpr std::string_view kImage = "Image";

  // Builds the controls under `parent` (a canvas, or an element of one covering the screen).
  // When `input` is given, it reads these buttons. Runs inside its own ConstructionScope.
  static DrivingControls Build(engine::Transform& parent, DrivingInput* input = nullptr);
};

}  // namespace kolvex
