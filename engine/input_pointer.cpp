// Pointer and text input: the per-frame state of touches and the mouse, built from the events the
// backend (or a test) queued since the previous frame.

#include <algorithm>

#include "engine/application.h"
#include "engine/input.h"

namespace engine {

namespace {
// Null without an application; the static queries below then answer with false, zero or empty
// values.
Input* CurrentInput() { return Application::Exists() ? &Application::Current().input() : nullptr; }
}  // namespace

void Input::QueuePointerDown(int pointerId, glm::vec2 position) {
  pointerQueue_.push_back({pointerId, PointerEvent::Kind::Down, position});
}

void Input::QueuePointerMove(int pointerId, glm::vec2 position) {
  pointerQueue_.push_back({pointerId, PointerEvent::Kind::Move, position});
}

void Input::QueuePointerUp(int pointerId, glm::vec2 position) {
  pointerQueue_.push_back({pointerId, PointerEvent::Kind::Up, position});
}

// The position is resolved when queuing, not when applied: after a queued Move to (5, 5), the
// release is also at (5, 5).
void Input::QueuePointerUp(int pointerId) { QueuePointerUp(pointerId, QueuedPosition(pointerId)); }

void Input::QueuePointerCancel(int pointerId) {
  pointerQueue_.push_back({pointerId, PointerEvent::Kind::Cancel, QueuedPosition(pointerId)});
}

void Input::QueueText(std::string_view text) { textQueue_.append(text); }

glm::vec2 Input::QueuedPosition(int pointerId) const {
  // Newest first, so the last queued event of this pointer wins over its state in the current
  // frame. An unknown pointer gives the origin.
  for (auto it = pointerQueue_.rbegin(); it != pointerQueue_.rend(); ++it) {
    if (it->pointerId == pointerId) return it->position;
  }
  if (const PointerState* p = FindPointer(pointerId)) return p->position;
  return glm::vec2(0.0f);
}

bool Input::QueuedHeld(int pointerId) const {
  for (auto it = pointerQueue_.rbegin(); it != pointerQueue_.rend(); ++it) {
    if (it->pointerId != pointerId) continue;
    // Only Down, Up and Cancel decide; a Move is passed over, so a queued Down followed by a Move
    // still counts as held.
    if (it->kind == PointerEvent::Kind::Down) return true;
    if (it->kind == PointerEvent::Kind::Up || it->kind == PointerEvent::Kind::Cancel) return false;
  }
  const PointerState* p = FindPointer(pointerId);
  return p && p->held && !p->releasedThisFrame;
}

const PointerState* Input::FindPointer(int pointerId) const {
  for (const PointerState& p : pointers_) {
    if (p.pointerId == pointerId) return &p;
  }
  return nullptr;
}

// Ages the pointers left from the last frame, replays the queued events on them in order, then
// rebuilds the touch list from the result. The one-frame flags must be cleared before the replay,
// which sets them again.
void Input::BeginPointerFrame() {
  // Released fingers leave; the mouse stays known (it still hovers).
  std::erase_if(pointers_, [](const PointerState& p) {
    return p.releasedThisFrame && p.pointerId != kMousePointer;
  });
  struct Start {
    int id;
    glm::vec2 position;
  };
  // Positions before this frame's events, so that delta is the net movement: from (10, 0), moves
  // to (12, 0) and (15, 0) give (5, 0).
  std::vector<Start> starts;
  starts.reserve(pointers_.size());
  for (PointerState& p : pointers_) {
    starts.push_back({p.pointerId, p.position});
    p.pressedThisFrame = false;
    p.releasedThisFrame = false;
    p.cancelled = false;
  }

  frameEvents_.clear();
  // Swapping with the cleared vector empties the queue and lets both buffers keep their capacity.
  frameEvents_.swap(pointerQueue_);
  for (const PointerEvent& e : frameEvents_) {
    auto it = std::find_if(pointers_.begin(), pointers_.end(),
                           [&](const PointerState& p) { return p.pointerId == e.pointerId; });
    if (it == pointers_.end()) {
      // A finger is a pointer from its touch on; the mouse is one as soon as it is seen.
      if (e.kind != PointerEvent::Kind::Down && e.pointerId != kMousePointer) continue;
      PointerState fresh;
      fresh.pointerId = e.pointerId;
      fresh.position = e.position;
      pointers_.push_back(fresh);
      // A new pointer starts where it was first seen. Without this entry, later moves in the same
      // frame would be missing from its delta.
      starts.push_back({e.pointerId, e.position});
      // push_back may have reallocated the vector, so the old iterator cannot be used.
      it = pointers_.end() - 1;
    }
    PointerState& p = *it;
    p.position = e.position;
    switch (e.kind) {
      case PointerEvent::Kind::Down:
        // A repeated Down on a held pointer is not a new press.
        if (!p.held) p.pressedThisFrame = true;
        p.held = true;
        break;
      case PointerEvent::Kind::Move:
        break;
      case PointerEvent::Kind::Up:
      case PointerEvent::Kind::Cancel:
        // An Up or Cancel for a pointer that is not held, such as a hovering mouse, moves it but
        // reports no release.
        if (p.held) {
          p.releasedThisFrame = true;
          p.cancelled = e.kind == PointerEvent::Kind::Cancel;
        }
        p.held = false;
        break;
    }
  }

  touches_.clear();
  for (PointerState& p : pointers_) {
    glm::vec2 start = p.position;
    for (const Start& s : starts) {
      if (s.id == p.pointerId) {
        start = s.position;
        break;
      }
    }
    // Set before the mouse is skipped, because the mouse has a delta too but is not a touch.
    p.delta = p.position - start;
    if (p.pointerId == kMousePointer) continue;
    Touch t;
    t.fingerId = p.pointerId;
    t.position = p.position;
    t.deltaPosition = p.delta;
    // Release is tested first: a finger that went down and up between two frames shows up once, as
    // Ended, and never as Began.
    if (p.releasedThisFrame) {
      t.phase = p.cancelled ? TouchPhase::Canceled : TouchPhase::Ended;
    } else if (p.pressedThisFrame) {
      t.phase = TouchPhase::Began;
    } else if (p.delta != glm::vec2(0.0f)) {
      t.phase = TouchPhase::Moved;
    } else {
      t.phase = TouchPhase::Stationary;
    }
    touches_.push_back(t);
  }
  frameText_.clear();
  // Text lasts one frame: the next call clears it, even when nothing new was typed.
  frameText_.swap(textQueue_);
}

// ---------------------------------------------------------------------------------------------

int Input::touchCount() {
  const Input* in = CurrentInput();
  return in ? static_cast<int>(in->touches_.size()) : 0;
}

Touch Input::GetTouch(int index) {
  const Input* in = CurrentInput();
  if (!in || index < 0 || index >= static_cast<int>(in->touches_.size())) return Touch{};
  return in->touches_[static_cast<size_t>(index)];
}

bool Input::GetMouseButton(int button) {
  const Input* in = CurrentInput();
  if (!in || button != 0) return false;
  for (const PointerState& p : in->pointers_) {
    if (p.held) return true;
  }
  return false;
}

bool Input::GetMouseButtonDown(int button) {
  const Input* in = CurrentInput();
  if (!in || button != 0) return false;
  // Down only when no pointer already held the primary button before this frame.
  bool pressed = false;
  for (const PointerState& p : in->pointers_) {
    // A second finger landing while the first is held is therefore no new press.
    if (p.held && !p.pressedThisFrame) return false;
    // Released but not pressed in this frame means it was held before, so lifting one finger and
    // landing another in the same frame is not a press either.
    if (!p.pressedThisFrame && p.releasedThisFrame) return false;
    pressed = pressed || p.pressedThisFrame;
  }
  return pressed;
}

bool Input::GetMouseButtonUp(int button) {
  const Input* in = CurrentInput();
  if (!in || button != 0) return false;
  // Up only once no pointer holds the primary button any more.
  bool released = false;
  for (const PointerState& p : in->pointers_) {
    // With two fingers down, lifting one gives false; the frame in which the last one lifts gives
    // true. A tap that fits in one frame makes both Down and Up true.
    if (p.held) return false;
    released = released || p.releasedThisFrame;
  }
  return released;
}

glm::vec2 Input::mousePosition() {
  const Input* in = CurrentInput();
  if (!in) return glm::vec2(0.0f);
  // Once known, the mouse wins over fingers even when its button is not held.
  if (const PointerState* mouse = in->FindPointer(kMousePointer)) return mouse->position;
  if (!in->touches_.empty()) return in->touches_.front().position;
  return glm::vec2(0.0f);
}

std::string_view Input::inputString() {
  const Input* in = CurrentInput();
  // The view points into frameText_, so it must be copied to outlive the frame.
  return in ? std::string_view(in->frameText_) : std::string_view();
}

}  // namespace engine
