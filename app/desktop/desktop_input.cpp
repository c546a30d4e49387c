/*
 * Turns SDL events into queued calls on the engine's Input. Feed translates key codes and
 * positions and remembers which keys, mouse button and fingers are held, so that presses and
 * releases that change nothing are dropped. ReleaseAll clears that same state, and a real release
 * arriving afterwards finds nothing held and is ignored. SetWindowSize has to follow the window,
 * since mouse and finger positions are scaled by it.
 */
#include "app/desktop/desktop_input.h"

namespace kolvex::app {

using engine::KeyCode;

// The three ranges are mapped by offset, which needs letters, digits and F1 to F12 to run without
// gaps in both enumerations: SDLK_c is 2 past SDLK_a and gives A + 2.
KeyCode KeyCodeFromSdl(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
  }
  if (key >= SDLK_0 && key <= SDLK_9) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
  }
  switch (key) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_AC_BACK: return KeyCode::Back;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
  }
}

void DesktopInput::SetWindowSize(glm::vec2 windowPoints, glm::vec2 drawablePixels) {
  // A size with a zero in it keeps the last good one, so ToScreen never divides by zero.
  if (windowPoints.x > 0 && windowPoints.y > 0) windowPoints_ = windowPoints;
  if (drawablePixels.x > 0 && drawablePixels.y > 0) drawablePixels_ = drawablePixels;
}

// With a 960x540 window on 1920x1080 pixels both scales are 2: the point (100, 50) becomes (200,
// 1080 - 100) = (200, 980).
glm::vec2 DesktopInput::ToScreen(float x, float y) const {
  const float sx = drawablePixels_.x / windowPoints_.x;
  const float sy = drawablePixels_.y / windowPoints_.y;
  return {x * sx, drawablePixels_.y - y * sy};
}

int DesktopInput::FingerPointer(SDL_FingerID finger, bool create) {
  if (auto it = fingers_.find(finger); it != fingers_.end()) return it->second;
  // Negative, so that Feed drops the motion or lifting of a finger it does not hold, such as one
  // ReleaseAll has cancelled.
  if (!create) return -2;
  // The lowest pointer id no finger holds, as a phone numbers its touches.
  int id = 0;
  // The scan starts over after each step up, because an entry already passed may hold the new id.
  // With 0 and 2 taken, a new finger gets 1.
  for (bool taken = true; taken; ) {
    taken = false;
    for (const auto& [f, p] : fingers_) {
      if (p == id) {
        taken = true;
        ++id;
        break;
      }
    }
  }
  fingers_[finger] = id;
  return id;
}

bool DesktopInput::Feed(const SDL_Event& event, engine::Input& input) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = event.type == SDL_KEYDOWN;
      // Auto-repeat is swallowed here, so a held key is one press and queues its text below once.
      if (down && event.key.repeat) return true;
      const KeyCode key = KeyCodeFromSdl(event.key.keysym.sym);
      if (key == KeyCode::None) return true;
      auto feed = [&](KeyCode k) {
        int& held = keysHeld_[k];
        // Return and keypad Enter share an engine key: the second press is dropped, and the first
        // release of either lets the key go.
        if (down == (held > 0)) return;  // a second key mapping to the same engine key
        held = down ? 1 : 0;
        input.QueueKey(k, down);
      };
      feed(key);
      if (key == KeyCode::Escape) feed(KeyCode::Back);
      // SDL sends no SDL_TEXTINPUT for Backspace and Return, so their characters are queued here.
      if (down && key == KeyCode::Backspace) input.QueueText("\b");
      if (down && key == KeyCode::Return) input.QueueText("\n");
      return true;
    }
    case SDL_TEXTINPUT:
      input.QueueText(event.text.text);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Touches also arrive as mouse events; they are fed once, as fingers.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return true;
      const glm::vec2 p = ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        if (!mouseHeld_) input.QueuePointerDown(engine::Input::kMousePointer, p);
        mouseHeld_ = true;
      } else if (mouseHeld_) {
        input.QueuePointerUp(engine::Input::kMousePointer, p);
        mouseHeld_ = false;
      }
      return true;
    }
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return true;
      input.QueuePointerMove(engine::Input::kMousePointer,
                             ToScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are 0..1 over the window.
      const glm::vec2 p = ToScreen(event.tfinger.x * windowPoints_.x, event.tfinger.y * windowPoints_.y);
      const int id = FingerPointer(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
      if (id < 0) return true;
      if (event.type == SDL_FINGERDOWN) {
        input.QueuePointerDown(id, p);
      } else if (event.type == SDL_FINGERMOTION) {
        input.QueuePointerMove(id, p);
      } else {
        input.QueuePointerUp(id, p);
        // Frees the pointer id for the next finger that goes down.
        fingers_.erase(event.tfinger.fingerId);
      }
      return true;
    }
    default:
      return false;
  }
}

void DesktopInput::ReleaseAll(engine::Input& input) {
  for (auto& [key, held] : keysHeld_) {
    if (held > 0) input.QueueKey(key, false);
    // The entry stays in the map at 0, which Feed reads as not held.
    held = 0;
  }
  if (mouseHeld_) input.QueuePointerUp(engine::Input::kMousePointer);
  mouseHeld_ = false;
  for (const auto& [finger, id] : fingers_) input.QueuePointerCancel(id);
  fingers_.clear();
}

}  // namespace kolvex::app
