#pragma once
// Feeds SDL's keyboard, mouse, touch and text events into the engine's Input: keys held and
// released, the mouse's left button as the mouse pointer (so on-screen buttons work with it),
// every finger as its own pointer, typed text, and Escape as the platform's Back key as well.
// Positions go from window coordinates (top left, y down, in window points) to screen pixels
// (bottom left, y up, in drawable pixels).

#include <SDL.h>

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>

#include "engine/input.h"

namespace kolvex::app {

// The engine key of an SDL key; KeyCode::None for keys the engine does not know.
engine::KeyCode KeyCodeFromSdl(SDL_Keycode key);

class DesktopInput {
 public:
  // The window's size in points and its drawable size in pixels (they differ on high-density
  // displays).
  void SetWindowSize(glm::vec2 windowPoints, glm::vec2 drawablePixels);

  // Feeds one event into `input`; returns true when it was an input event.
  bool Feed(const SDL_Event& event, engine::Input& input);

  // The window lost the keyboard or the pointer: lets go of every key, button and finger held,
  // so nothing stays pressed while another window has the focus.
  void ReleaseAll(engine::Input& input);

  // Window points to screen pixels.
  glm::vec2 ToScreen(float x, float y) const;

 private:
  int FingerPointer(SDL_FingerID finger, bool create);

  glm::vec2 windowPoints_{1920, 1080};
  glm::vec2 drawablePixels_{1920, 1080};
  std::map<SDL_FingerID, int> fingers_;
  bool mouseHeld_ = false;
  // Engine keys held through this backend (for ReleaseAll).
  std::map<engine::KeyCode, int> keysHeld_;
};

}  // namespace kolvex::app
