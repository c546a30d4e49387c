#pragma once
// Driving the UI from tests the way a player would: find a widget by name or path, put a finger
// on it, hold it, slide it onto another widget, drag it, lift it, type into a field, and read a
// widget's text. Every action feeds the same pointer events the platform backend does and steps
// the frames it needs, so the whole event path (hit-testing, enter/exit, press, click, drag) runs.
//
//   engine::Application app;
//   BuildHud();                               // a canvas with the driving buttons
//   engine::UiDriver ui(app);
//   ui.Press("HUD/Throttle", 0);             // finger 0 down on the throttle (one frame)
//   ui.Press("HUD/SteerLeft", 1);            // finger 1 on the left button, finger 0 still down
//   ui.SlideTo(0, "HUD/Brake");              // finger 0 slides onto the brake without lifting
//   ui.Hold(10);                              // ten frames with both fingers down
//   ui.Release(0);
//   EXPECT_EQ(ui.TextOf("HUD/Speed"), "100");
//
// Fingers are pointer ids 0, 1, ...; Input::kMousePointer is the mouse. Positions are screen
// pixels (bottom left origin). A widget is pressed at the centre of its rectangle (what is on
// top there gets the touch, as on a device). Actions throw std::runtime_error naming the widget
// when it does not exist or is not shown, so a test fails with a clear message.

#include <string>
#include <string_view>

#include "engine/application.h"
#include "engine/math.h"

namespace engine {

class GameObject;

class UiDriver {
 public:
  explicit UiDriver(Application& app, float frameSeconds = 1.0f / 60.0f);

  // An active object by name ("Play"), by path from a root ("Canvas/Menu/Play"), or by the end
  // of its path ("Menu/Play"); nullptr if none.
  static GameObject* Find(std::string_view nameOrPath);
  // As Find, throwing when there is none.
  static GameObject& Require(std::string_view nameOrPath);
  // The centre of an object's rectangle in screen pixels (throws for an object that is not a UI
  // element).
  static Vector2 CenterOf(const GameObject& widget);
  // The plain text (markup removed) of the Text on the widget or the first one below it.
  static std::string TextOf(std::string_view nameOrPath);
  static std::string TextOf(const GameObject& widget);

  // Finger down on the widget's centre; steps one frame.
  void Press(std::string_view nameOrPath, int pointerId = 0);
  void PressAt(Vector2 screen, int pointerId = 0);
  // Lifts a finger where it is; steps one frame.
  void Release(int pointerId = 0);
  // Steps frames (fingers that are down stay down).
  void Hold(int frames = 1);
  // Press and release on the widget (two frames).
  void Click(std::string_view nameOrPath, int pointerId = 0);
  // Moves a finger that is down onto another widget in `steps` moves, one frame each.
  void SlideTo(int pointerId, std::string_view nameOrPath, int steps = 4);
  void SlideTo(int pointerId, Vector2 screen, int steps = 4);
  // Press on the widget, move by `delta` pixels in `steps` frames, release.
  void Drag(std::string_view nameOrPath, Vector2 delta, int steps = 8, int pointerId = 0);
  // The mouse moves to a point (hover), one frame.
  void HoverAt(Vector2 screen);
  // Types text (as the keyboard would, "\n" submits); steps one frame.
  void Type(std::string_view text);

  bool IsDown(int pointerId) const;
  Vector2 PositionOf(int pointerId) const;
  float frameSeconds() const { return frameSeconds_; }
  void SetFrameSeconds(float seconds) { frameSeconds_ = seconds; }

 private:
  Application& app_;
  float frameSeconds_;
};

}  // namespace engine
