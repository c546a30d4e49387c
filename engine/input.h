#pragma once
// Keyboard, pointer and text state for game code: keys held and pressed or released in this
// frame, the pointers (touches and the mouse) with their positions and phases, and the characters
// typed. The platform backend (or a test) feeds events; they take effect at the start of the next
// frame, in the order they were fed.
//
// Pointers: every finger is its own pointer (id 0, 1, ...), and the mouse's left button is the
// pointer kMousePointer. The UI event system treats both alike; game code reads touches with
// touchCount/GetTouch and "the primary pointer" with GetMouseButton(0), which a touch also holds
// (as a phone's engine maps the first finger onto the mouse).
// Positions are screen pixels with the origin at the bottom left, y up.

#include <glm/vec2.hpp>

#include <bitset>
#include <string>
#include <string_view>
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

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger's state in this frame. A touch that ended is listed once more, in the frame of its
// release, with phase Ended (or Canceled), then dropped.
struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  // Movement since the previous frame.
  glm::vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

// A pointer event as fed by the backend, kept in order for the UI event system.
struct PointerEvent {
  enum class Kind { Down, Move, Up, Cancel };
  int pointerId = 0;
  Kind kind = Kind::Move;
  glm::vec2 position{0.0f};
};

// A pointer's state in this frame (touches and the mouse).
struct PointerState {
  int pointerId = 0;
  glm::vec2 position{0.0f};
  glm::vec2 delta{0.0f};
  bool held = false;
  bool pressedThisFrame = false;
  bool releasedThisFrame = false;
  bool cancelled = false;
};

class Input {
 public:
  static constexpr int kMousePointer = -1;

  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();
  static bool anyKeyDown();

  // Touches (fingers only, not the mouse), in the order they went down.
  static int touchCount();
  // The touch at an index of this frame's list; a default touch outside the list.
  static Touch GetTouch(int index);
  // Button 0: the mouse's left button or any finger. Other buttons are never held.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  // The mouse position, or the first finger's while the mouse is not used.
  static glm::vec2 mousePosition();
  // The characters typed in this frame ('\b' for a backspace, '\n' for Return).
  static std::string_view inputString();

  // Feeding, from the platform backend or a test.
  void QueueKey(KeyCode key, bool down);
  void QueuePointerDown(int pointerId, glm::vec2 position);
  void QueuePointerMove(int pointerId, glm::vec2 position);
  void QueuePointerUp(int pointerId, glm::vec2 position);
  // Releases a pointer where it last was.
  void QueuePointerUp(int pointerId);
  // The platform took the pointer away (a system gesture): no click follows.
  void QueuePointerCancel(int pointerId);
  void QueueText(std::string_view text);
  // Applies the queued events: called by the frame loop at the start of a frame.
  void BeginFrame();
  void Reset();

  bool Held(KeyCode key) const { return held_[Index(key)]; }
  bool Pressed(KeyCode key) const { return pressed_[Index(key)]; }
  bool Released(KeyCode key) const { return released_[Index(key)]; }

  // This frame's pointer events, in the order they were fed (read by the UI event system).
  const std::vector<PointerEvent>& pointerEvents() const { return frameEvents_; }
  // Every pointer known in this frame: held ones, those released in it, and the mouse once used.
  const std::vector<PointerState>& pointers() const { return pointers_; }
  const PointerState* FindPointer(int pointerId) const;
  const std::vector<Touch>& touches() const { return touches_; }
  // Where a pointer is after the events queued so far (the next frame's position).
  glm::vec2 QueuedPosition(int pointerId) const;
  bool QueuedHeld(int pointerId) const;

 private:
  friend class Application;
  void BeginPointerFrame();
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

  std::vector<PointerEvent> pointerQueue_;
  std::vector<PointerEvent> frameEvents_;
  std::vector<PointerState> pointers_;
  std::vector<Touch> touches_;
  std::string textQueue_;
  std::string frameText_;
};

}  // namespace engine
