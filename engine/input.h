#pragma once
// Keyboard state for game code: keys held and pressed or released in this frame. The platform
// backend (or a test) feeds key events; they take effect at the start of the next frame.

#include <bitset>
#include <vector>

namespace engine {

enum class KeyCode : int {
  None = 0,
  Space, Return, Escape, Backspace, Tab,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  // The platform's Back key (Escape on a desktop).
  Back,
  Count
};

class Application;

class Input {
 public:
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();
  static bool anyKeyDown();

  // Feeding, from the platform backend or a test.
  void QueueKey(KeyCode key, bool down);
  // Applies the queued events: called by the frame loop at the start of a frame.
  void BeginFrame();
  void Reset();

  bool Held(KeyCode key) const { return held_[Index(key)]; }
  bool Pressed(KeyCode key) const { return pressed_[Index(key)]; }
  bool Released(KeyCode key) const { return released_[Index(key)]; }

 private:
  friend class Application;
  static constexpr size_t kCount = static_cast<size_t>(KeyCode::Count);
  static size_t Index(KeyCode k) {
    auto i = static_cast<size_t>(k);
    return i < kCount ? i : 0;
  }
  struct KeyEvent {
    KeyCode key;
    bool down;
  };
  std::vector<KeyEvent> queue_;
  std::bitset<kCount> held_, pressed_, released_;
};

}  // namespace engine
