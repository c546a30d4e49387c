/*
 * Moves a content rectangle inside a viewport by editing its anchored position. Bounds are
 * measured in the viewport's local space, and CalculateOffset turns them into the correction that
 * dragging, wheel scrolling and the per-frame update use to clamp or spring back. The drag
 * handlers place the content directly, while LateUpdate derives velocity_ from that motion and
 * spends it as inertia once dragging_ is false. LateUpdate also reports changes of the normalised
 * position, however they came about.
 */
#include "engine/ui/scroll_rect.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/ui/event_data.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// The rectangle of `rt` expressed in the local space of `space` (both on the same canvas).
Rect RectIn(const RectTransform& rt, const RectTransform& space) {
  // The first corner seeds the limits; starting from the zeros would wrongly pull the viewport's
  // origin into every rectangle.
  const auto corners = rt.GetWorldCorners();
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (size_t i = 0; i < corners.size(); ++i) {
    const Vector3 p = space.InverseTransformPoint(corners[i]);
    if (i == 0) {
      xmin = xmax = p.x;
      ymin = ymax = p.y;
    }
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  return Rect::MinMax(xmin, ymin, xmax, ymax);
}

// Turns overshoot into a visible stretch that grows ever more slowly and stays below viewSize. For
// an overshoot of 100 in a view of 400, 100 * 0.55 / 400 + 1 = 1.1375, so the result is about 48.
// The sign follows the input.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - (1 / ((std::abs(overStretching) * 0.55f / viewSize) + 1))) * viewSize *
         (overStretching < 0 ? -1.0f : 1.0f);
}

}  // namespace

// Falls back to this object's own transform, and yields null when that is not a RectTransform, so
// callers check it.
RectTransform* ScrollRect::viewRect() const {
  if (RectTransform* v = viewport.get()) return v;
  return dynamic_cast<RectTransform*>(&transform());
}

Rect ScrollRect::viewBounds() const {
  RectTransform* v = viewRect();
  return v ? v->rect() : Rect();
}

Rect ScrollRect::contentBounds() const {
  RectTransform* v = viewRect();
  RectTransform* c = content.get();
  if (!v || !c) return Rect();
  return RectIn(*c, *v);
}

// Divides the distance scrolled by the distance available. With a view from 0 to 400 and content
// 1000 wide starting at -150, that is 150 / 600 = 0.25. Elastic overshoot gives values outside
// 0..1. Content that fits has no range to divide by, so it reports just 0 or 1.
Vector2 ScrollRect::normalizedPosition() const {
  const Rect cb = contentBounds();
  const Rect vb = viewBounds();
  Vector2 out(0.0f);
  for (int axis = 0; axis < 2; ++axis) {
    const float cmin = axis == 0 ? cb.xMin() : cb.yMin();
    const float vmin = axis == 0 ? vb.xMin() : vb.yMin();
    const float extra = (axis == 0 ? cb.width - vb.width : cb.height - vb.height);
    if (extra <= 0) {
      out[axis] = vmin > cmin ? 1.0f : 0.0f;
    } else {
      out[axis] = (vmin - cmin) / extra;
    }
  }
  return out;
}

// Inverts normalizedPosition: for 0.25 with 600 units to spare, the content's minimum edge must
// lie 150 before the viewport's. The anchored position shifts by the difference from the present
// edge, so anchors and pivot need no separate handling. Values are not clamped to 0..1.
void ScrollRect::SetNormalizedPosition(Vector2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  const Rect cb = contentBounds();
  const Rect vb = viewBounds();
  Vector2 anchored = c->anchoredPosition();
  for (int axis = 0; axis < 2; ++axis) {
    // A NaN or infinite component leaves that axis where it is.
    if (!std::isfinite(p[axis])) continue;
    const float cmin = axis == 0 ? cb.xMin() : cb.yMin();
    const float vmin = axis == 0 ? vb.xMin() : vb.yMin();
    const float extra = axis == 0 ? cb.width - vb.width : cb.height - vb.height;
    const float wantedMin = vmin - p[axis] * extra;
    // The content sits in the viewport at its own scale, so viewport units are its units.
    anchored[axis] += wantedMin - cmin;
  }
  SetContentAnchoredPosition(anchored);
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) {
  Vector2 p = normalizedPosition();
  SetNormalizedPosition(Vector2(v, p.y));
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
  Vector2 p = normalizedPosition();
  SetNormalizedPosition(Vector2(p.x, v));
}

// The drag, wheel, inertia and normalised-position paths all write through here, which is what
// holds an axis with scrolling switched off at its current value. An unchanged position is not
// written again.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = content.get();
  if (!c) return;
  Vector2 current = c->anchoredPosition();
  if (!horizontal) position.x = current.x;
  if (!vertical) position.y = current.y;
  if (position != current) c->SetAnchoredPosition(position);
}

// Returns the correction to add after a move by delta, without moving anything; zero means the
// move is allowed. With a view of 0..400 and content that would span 50..1050, offset.x is -50.
// Switched-off axes and unrestricted movement give zero.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset(0.0f);
  if (movementType == MovementType::Unrestricted) return offset;
  Rect cb = contentBounds();
  const Rect vb = viewBounds();
  cb.x += delta.x;
  cb.y += delta.y;
  if (horizontal) {
    if (cb.width <= vb.width) {
      offset.x = vb.xMin() - cb.xMin();  // too small to scroll: keep its left edge in place
    } else if (cb.xMin() > vb.xMin()) {
      offset.x = vb.xMin() - cb.xMin();
    } else if (cb.xMax() < vb.xMax()) {
      offset.x = vb.xMax() - cb.xMax();
    }
  }
  if (vertical) {
    if (cb.height <= vb.height) {
      offset.y = vb.yMax() - cb.yMax();  // keep its top edge in place
    } else if (cb.yMax() < vb.yMax()) {
      offset.y = vb.yMax() - cb.yMax();
    } else if (cb.yMin() > vb.yMin()) {
      offset.y = vb.yMin() - cb.yMin();
    }
  }
  return offset;
}

bool ScrollRect::LocalPoint(Vector2 screen, Vector2& local) const {
  RectTransform* v = viewRect();
  if (!v) return false;
  local = Vector2(v->InverseTransformPoint(Vector3(screen, 0.0f)));
  return true;
}

// A press stops content that is still coasting, before any drag begins.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& /*data*/) { velocity_ = Vector2(0.0f); }

void ScrollRect::OnBeginDrag(PointerEventData& data) {
  if (!isActiveAndEnabled() || !content) return;
  // Measuring from the press position rather than the current one keeps the distance the pointer
  // covered before the drag was recognised.
  if (!LocalPoint(data.pressPosition, pointerStartLocal_)) return;
  contentStartPosition_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
  if (!dragging_ || !content) return;
  Vector2 local;
  if (!LocalPoint(data.position, local)) return;
  // The target is computed from the start of the drag, not from the last frame, so the elastic
  // resistance below does not build up from event to event.
  Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
  // CalculateOffset works from the content's present bounds, so it is given the step from there to
  // the target.
  const Vector2 offset = CalculateOffset(position - content->anchoredPosition());
  position += offset;
  // The full offset has already put the content at the edge; this lets part of the overshoot back
  // in. Dragged 100 past the edge of a 400 view, the content shows about 48 past it.
  if (movementType == MovementType::Elastic) {
    const Rect vb = viewBounds();
    if (offset.x != 0) position.x -= RubberDelta(offset.x, vb.width);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, vb.height);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& /*data*/) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& data) {
  if (!isActiveAndEnabled() || !content) return;
  Vector2 delta = data.scrollDelta;
  // The vertical wheel delta is flipped before it is added to the anchored position.
  delta.y *= -1;
  // A view that scrolls along one axis also obeys the other wheel direction when that one is
  // stronger.
  if (vertical && !horizontal && std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
  if (horizontal && !vertical && std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
  Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
  // Elastic movement may overshoot here; LateUpdate springs it back.
  if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->anchoredPosition());
  SetContentAnchoredPosition(position);
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  const float dt = Time::unscaledDeltaTime();
  const Vector2 offset = CalculateOffset(Vector2(0.0f));
  if (!dragging_ && dt > 0 && (offset != Vector2(0.0f) || velocity_ != Vector2(0.0f))) {
    Vector2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      // Out of bounds, the spring takes priority over inertia and also runs with inertia off. The
      // velocity feeds into it, so a fling that crosses the edge turns back smoothly.
      if (movementType == MovementType::Elastic && offset[axis] != 0) {
        // Springs back within about `elasticity` seconds.
        float speed = velocity_[axis];
        const float target = position[axis] + offset[axis];
        position[axis] = SmoothDamp(position[axis], target, speed, elasticity, dt);
        if (std::abs(speed) < 1) speed = 0;
        velocity_[axis] = speed;
      } else if (inertia) {
        // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, a speed
        // of 1000 falls to 135 after one second. Speeds below 1 become zero, which ends the
        // motion.
        velocity_[axis] *= std::pow(decelerationRate, dt);
        if (std::abs(velocity_[axis]) < 1) velocity_[axis] = 0;
        position[axis] += velocity_[axis] * dt;
      } else {
        velocity_[axis] = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      position += CalculateOffset(position - c->anchoredPosition());
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0) {
    const Vector2 now = c->anchoredPosition();
    const Vector2 newVelocity = (now - prevPosition_) / dt;
    // Blends in about a sixth of the new speed per frame at 60 fps, so one jerky frame does not
    // decide the speed at release.
    velocity_ = Lerp(velocity_, newVelocity, dt * 10);
  }
  // Recorded on each update with content, dragging or not, so the first velocity of a drag is not
  // measured from an old position.
  prevPosition_ = c->anchoredPosition();
  const Vector2 p = normalizedPosition();
  // lastReported_ starts at (-1, -1), outside the normal range, so listeners normally hear the
  // initial position too.
  if (p != lastReported_) {
    lastReported_ = p;
    onValueChanged.Invoke(p);
  }
}

// Drag events that still arrive after this are ignored until a new OnBeginDrag.
void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = Vector2(0.0f);
}

}  // namespace engine
