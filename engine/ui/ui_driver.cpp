/*
 * Queues pointer and text events on the application's Input and then runs frames so that they take
 * effect. Widget names are resolved to an object, then to the centre of its rectangle, and from
 * there on only screen points are used. The driver keeps no record of fingers itself: whether one
 * is down and where it is comes from Input's queued state.
 */
#include "engine/ui/ui_driver.h"

#include <stdexcept>

#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {

UiDriver::UiDriver(Application& app, float frameSeconds) : app_(app), frameSeconds_(frameSeconds) {}

namespace {

// Whether the object's path ends with `path` ("Panel/Play" matches "Canvas/Menu/Panel/Play").
bool PathEndsWith(const GameObject& o, std::string_view path) {
  // Compares names from the end of the path while climbing the parents: for "Panel/Play" the
  // object must be "Play" and its parent "Panel". Names must match whole, and running out of
  // parents first is a mismatch.
  const GameObject* at = &o;
  while (!path.empty()) {
    if (!at) return false;
    const size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (at->name() != last) return false;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    at = at->parent();
  }
  return true;
}

// Depth first, a parent before its children. An inactive or destroyed object rules out everything
// below it.
GameObject* FindBySuffix(GameObject& o, std::string_view path) {
  if (o.isDestroyed() || !o.activeInHierarchy()) return nullptr;
  if (PathEndsWith(o, path)) return &o;
  for (const auto& child : o.children()) {
    if (GameObject* found = FindBySuffix(*child, path)) return found;
  }
  return nullptr;
}

}  // namespace

GameObject* UiDriver::Find(std::string_view nameOrPath) {
  if (GameObject* o = GameObject::Find(nameOrPath)) return o;
  // A bare name gains nothing from the suffix search, and a leading '/' asks for a path from the
  // root. front() is reached only once a '/' was found, so the string is not empty there.
  if (nameOrPath.find('/') == std::string_view::npos || nameOrPath.front() == '/') return nullptr;
  GameObject* found = nullptr;
  detail::ForEachLoadedRoot([&](GameObject& root) {
    // The remaining roots are still visited after a match; the check keeps the first one.
    if (!found) found = FindBySuffix(root, nameOrPath);
  });
  return found;
}

GameObject& UiDriver::Require(std::string_view nameOrPath) {
  GameObject* o = Find(nameOrPath);
  if (!o) throw std::runtime_error("no shown UI object \"" + std::string(nameOrPath) + "\"");
  return *o;
}

Vector2 UiDriver::CenterOf(const GameObject& widget) {
  const RectTransform* rt = RectTransform::Of(widget);
  if (!rt) throw std::runtime_error("\"" + widget.name() + "\" is not a UI element");
  const auto corners = rt->GetWorldCorners();
  // The midpoint of two opposite corners, which also holds for a rotated rectangle: (0, 0) and
  // (200, 100) give (100, 50).
  const Vector3 mid = (corners[0] + corners[2]) * 0.5f;
  return Vector2(mid.x, mid.y);
}

std::string UiDriver::TextOf(std::string_view nameOrPath) { return TextOf(Require(nameOrPath)); }

std::string UiDriver::TextOf(const GameObject& widget) {
  const Text* t = widget.GetComponent<Text>();
  // The widget's own Text wins; children are searched only without one.
  if (!t) t = widget.GetComponentInChildren<Text>();
  if (!t) throw std::runtime_error("\"" + widget.name() + "\" shows no text");
  return t->plainText();
}

void UiDriver::Press(std::string_view nameOrPath, int pointerId) {
  PressAt(CenterOf(Require(nameOrPath)), pointerId);
}

void UiDriver::PressAt(Vector2 screen, int pointerId) {
  Input& in = app_.input();
  // A finger that is already down is lifted first, so the press starts a new touch. Both events go
  // into the same frame.
  if (in.QueuedHeld(pointerId)) in.QueuePointerUp(pointerId);
  in.QueuePointerDown(pointerId, screen);
  app_.Frame(frameSeconds_);
}

void UiDriver::Release(int pointerId) {
  app_.input().QueuePointerUp(pointerId);
  app_.Frame(frameSeconds_);
}

void UiDriver::Hold(int frames) {
  for (int i = 0; i < frames; ++i) app_.Frame(frameSeconds_);
}

// Press and release each run their own frame, so the widget spends a frame pressed.
void UiDriver::Click(std::string_view nameOrPath, int pointerId) {
  Press(nameOrPath, pointerId);
  Release(pointerId);
}

void UiDriver::SlideTo(int pointerId, std::string_view nameOrPath, int steps) {
  SlideTo(pointerId, CenterOf(Require(nameOrPath)), steps);
}

void UiDriver::SlideTo(int pointerId, Vector2 screen, int steps) {
  Input& in = app_.input();
  if (!in.QueuedHeld(pointerId)) {
    throw std::runtime_error("pointer " + std::to_string(pointerId) + " is not down");
  }
  // Avoids dividing by zero below and makes sure at least one move is sent.
  if (steps < 1) steps = 1;
  // Read once before the loop, as each step is a fraction of the whole way: from 0 to 100 in 4
  // steps gives 25, 50, 75 and 100. The last fraction is exactly 1, so the finger ends on the
  // target.
  const Vector2 from = in.QueuedPosition(pointerId);
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    in.QueuePointerMove(pointerId, from + (screen - from) * t);
    app_.Frame(frameSeconds_);
  }
}

void UiDriver::Drag(std::string_view nameOrPath, Vector2 delta, int steps, int pointerId) {
  // Taken before the press, so the end point stays fixed even if the widget follows the finger.
  // With the default 8 steps a drag takes 10 frames.
  const Vector2 start = CenterOf(Require(nameOrPath));
  PressAt(start, pointerId);
  SlideTo(pointerId, start + delta, steps);
  Release(pointerId);
}

void UiDriver::HoverAt(Vector2 screen) {
  app_.input().QueuePointerMove(Input::kMousePointer, screen);
  app_.Frame(frameSeconds_);
}

void UiDriver::Type(std::string_view text) {
  app_.input().QueueText(text);
  app_.Frame(frameSeconds_);
}

bool UiDriver::IsDown(int pointerId) const { return app_.input().QueuedHeld(pointerId); }

Vector2 UiDriver::PositionOf(int pointerId) const { return app_.input().QueuedPosition(pointerId); }

}  // namespace engine
