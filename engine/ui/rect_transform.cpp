/*
 * Translates between the anchor description of a UI rectangle and the local position stored in
 * Transform. Changes to anchors, pivot or size run through ChangeRect, which notes the anchored
 * positions of the element and its descendants, applies the change and writes the positions back
 * against the new rectangles. Sizes are worked out on demand from the chain of parent rectangles,
 * so nothing here is cached. The world queries put the local rectangle through localToWorldMatrix,
 * and SetRootLayout sets up the canvas root that the rest hangs from.
 */
#include "engine/ui/rect_transform.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/game_object.h"

namespace engine {

namespace {

// Every RectTransform below `t` (not `t` itself), parents before their children.
void CollectDescendants(const Transform& t, std::vector<RectTransform*>& out) {
  const int n = t.childCount();
  for (int i = 0; i < n; ++i) {
    Transform& child = t.GetChild(i);
    if (child.gameObject().isDestroyed()) continue;
    // A plain Transform is not collected itself, but the walk continues below it.
    if (auto* rt = dynamic_cast<RectTransform*>(&child)) out.push_back(rt);
    CollectDescendants(child, out);
  }
}

}  // namespace

RectTransform* RectTransform::Of(const GameObject& object) {
  return dynamic_cast<RectTransform*>(&object.transform());
}

Rect RectTransform::parentRect() const {
  if (const auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect();
  return Rect();
}

glm::vec2 RectTransform::ReferenceFor(glm::vec2 amin, glm::vec2 amax, glm::vec2 piv,
                                      const Rect& parent) const {
  // The pivot picks the point between the anchors: with anchors 0 and 1, pivot 0.25 and a parent
  // spanning -100 to 100, the reference is -100 + 200 * 0.25 = -50.
  const glm::vec2 frac = amin + (amax - amin) * piv;
  return parent.min() + parent.size() * frac;
}

glm::vec2 RectTransform::AnchorReference(const Rect& parent) const {
  return ReferenceFor(anchorMin_, anchorMax_, pivot_, parent);
}

glm::vec2 RectTransform::anchoredPosition() const {
  // Both terms are in the parent's local space, whose origin is the parent's pivot, so they can be
  // subtracted directly.
  return glm::vec2(localPosition()) - AnchorReference(parentRect());
}

void RectTransform::ApplyAnchoredPosition(glm::vec2 anchored) {
  const glm::vec2 p = AnchorReference(parentRect()) + anchored;
  const glm::vec3 current = localPosition();
  // Keeps z, and skips the write when x and y are already right.
  if (current.x != p.x || current.y != p.y) SetLocalPosition(glm::vec3(p, current.z));
}

template <class F>
void RectTransform::ChangeRect(F&& change) {
  std::vector<RectTransform*> below;
  // The whole subtree is needed, not just the children: a stretched child changes size with this
  // element, which moves the reference points of its own children.
  CollectDescendants(*this, below);
  std::vector<glm::vec2> kept;
  kept.reserve(below.size());
  // Must be read before change(), because anchoredPosition() depends on the current parent
  // rectangle. Example: a child anchored to the right edge at -10 sits at x = 40 in a centred
  // parent 100 wide, and at 90 once the parent is 200 wide.
  for (RectTransform* rt : below) kept.push_back(rt->anchoredPosition());
  const glm::vec2 own = anchoredPosition();
  change();
  ApplyAnchoredPosition(own);
  for (size_t i = 0; i < below.size(); ++i) below[i]->ApplyAnchoredPosition(kept[i]);
  // Set here because a change of size alone may leave the local position as it was, and then no
  // position is written.
  hasChanged = true;
}

void RectTransform::SetAnchorMin(glm::vec2 v) {
  ChangeRect([&] { anchorMin_ = v; });
}

void RectTransform::SetAnchorMax(glm::vec2 v) {
  ChangeRect([&] { anchorMax_ = v; });
}

void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max) {
  ChangeRect([&] {
    anchorMin_ = min;
    anchorMax_ = max;
  });
}

void RectTransform::SetPivot(glm::vec2 v) {
  ChangeRect([&] { pivot_ = v; });
}

void RectTransform::SetAnchorsAndPivot(glm::vec2 min, glm::vec2 max, glm::vec2 pivot) {
  // Unchanged values return early, which saves walking the subtree.
  if (min == anchorMin_ && max == anchorMax_ && pivot == pivot_) return;
  ChangeRect([&] {
    anchorMin_ = min;
    anchorMax_ = max;
    pivot_ = pivot;
  });
}

void RectTransform::SetSizeDelta(glm::vec2 v) {
  if (v == sizeDelta_) return;
  ChangeRect([&] { sizeDelta_ = v; });
}

void RectTransform::SetAnchoredPosition(glm::vec2 v) { ApplyAnchoredPosition(v); }

void RectTransform::SetAnchoredPositionX(float x) {
  glm::vec2 a = anchoredPosition();
  a.x = x;
  ApplyAnchoredPosition(a);
}

void RectTransform::SetAnchoredPositionY(float y) {
  glm::vec2 a = anchoredPosition();
  a.y = y;
  ApplyAnchoredPosition(a);
}

glm::vec2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }

glm::vec2 RectTransform::offsetMax() const {
  return anchoredPosition() + sizeDelta_ * (glm::vec2(1.0f) - pivot_);
}

void RectTransform::SetOffsetMin(glm::vec2 v) {
  // Moves the lower left edges and leaves the upper right ones in place. With size delta 100,
  // pivot 0.5 and position 0, setting -30 gives offset 20, position 10 and size delta 80, so the
  // edges lie at -30 and 50.
  const glm::vec2 offset = v - offsetMin();
  const glm::vec2 anchored = anchoredPosition() + offset * (glm::vec2(1.0f) - pivot_);
  ChangeRect([&] { sizeDelta_ -= offset; });
  // ChangeRect has put the old anchored position back, so the new one is written after it.
  ApplyAnchoredPosition(anchored);
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
  const glm::vec2 offset = v - offsetMax();
  // The mirror case: the position moves by the pivot's share of the offset, so the lower left
  // edges stay. From the same start, setting 70 gives position 10 and size delta 120, edges at -50
  // and 70.
  const glm::vec2 anchored = anchoredPosition() + offset * pivot_;
  ChangeRect([&] { sizeDelta_ += offset; });
  ApplyAnchoredPosition(anchored);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int i = static_cast<int>(axis);
  const glm::vec2 parentSize = parentRect().size();
  glm::vec2 d = sizeDelta_;
  // Takes off what the anchors already span: in a parent 400 wide, anchors 0.25 and 0.75 span 200,
  // so a size of 300 needs a delta of 100.
  d[i] = size - parentSize[i] * (anchorMax_[i] - anchorMin_[i]);
  SetSizeDelta(d);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  const bool fromMax = edge == Edge::Top || edge == Edge::Right;
  const float frac = fromMax ? 1.0f : 0.0f;
  // Only the chosen axis is overwritten; anchors, size delta and position on the other axis carry
  // over.
  glm::vec2 amin = anchorMin_, amax = anchorMax_;
  amin[axis] = frac;
  amax[axis] = frac;
  glm::vec2 d = sizeDelta_;
  d[axis] = size;
  glm::vec2 anchored = anchoredPosition();
  // Insets count inwards, hence the minus at the top and right edges. Right edge, inset 10, size
  // 50, pivot 0.5 gives -35, which puts the element's right side 10 inside the parent's.
  anchored[axis] = fromMax ? -inset - size * (1.0f - pivot_[axis]) : inset + size * pivot_[axis];
  ChangeRect([&] {
    anchorMin_ = amin;
    anchorMax_ = amax;
    sizeDelta_ = d;
  });
  ApplyAnchoredPosition(anchored);
}

void RectTransform::StretchToParent() {
  ChangeRect([&] {
    anchorMin_ = glm::vec2(0.0f);
    anchorMax_ = glm::vec2(1.0f);
    sizeDelta_ = glm::vec2(0.0f);
  });
  // At zero the pivot lies at the same fraction of the parent as of the element, so the two
  // rectangles coincide for any pivot.
  ApplyAnchoredPosition(glm::vec2(0.0f));
}

Rect RectTransform::rect() const {
  const glm::vec2 s = size();
  // The pivot is the local origin: size (100, 40) with pivot (0, 1) gives x from 0 to 100 and y
  // from -40 to 0.
  return Rect(-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y);
}

glm::vec2 RectTransform::size() const {
  return parentRect().size() * (anchorMax_ - anchorMin_) + sizeDelta_;
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
  const Rect r = rect();
  const glm::mat4& m = localToWorldMatrix();
  auto at = [&](float x, float y) { return glm::vec3(m * glm::vec4(x, y, 0.0f, 1.0f)); };
  return {at(r.xMin(), r.yMin()), at(r.xMin(), r.yMax()), at(r.xMax(), r.yMax()),
          at(r.xMax(), r.yMin())};
}

Rect RectTransform::worldRect() const {
  const auto c = GetWorldCorners();
  // Starting from a real corner instead of zero keeps the world origin out of the bounds.
  float xmin = c[0].x, xmax = c[0].x, ymin = c[0].y, ymax = c[0].y;
  for (const glm::vec3& p : c) {
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  return Rect::MinMax(xmin, ymin, xmax, ymax);
}

bool RectTransform::ContainsWorldPoint(glm::vec2 point) const {
  const glm::mat4& m = localToWorldMatrix();
  // The element's plane may be turned or scaled: solve for the local point on it (z = 0).
  const glm::vec3 origin(m[3]);
  const glm::vec3 ax(m[0]);
  const glm::vec3 ay(m[1]);
  // Solves point = origin + lx * ax + ly * ay in x and y by Cramer's rule. With scale 2 and origin
  // (100, 100), the point (120, 110) gives det 4, lx 10 and ly 5.
  const float det = ax.x * ay.y - ax.y * ay.x;
  if (det == 0.0f) return false;  // collapsed to a line (scale 0 or turned edge-on)
  const glm::vec2 d = point - glm::vec2(origin);
  const float lx = (d.x * ay.y - d.y * ay.x) / det;
  const float ly = (ax.x * d.y - ax.y * d.x) / det;
  return rect().Contains(glm::vec2(lx, ly));
}

void RectTransform::SetRootLayout(glm::vec2 screenSize, float scale) {
  // Written as a negation so that NaN is replaced too, along with zero and negative scales; the
  // division below needs a positive value.
  if (!(scale > 0.0f)) scale = 1.0f;
  // A 1920 x 1080 screen at scale 2 becomes a canvas of 960 x 540 units, centred at pixel (960,
  // 540).
  const glm::vec2 canvasSize = screenSize / scale;
  const glm::vec3 position(screenSize * 0.5f, 0.0f);
  const glm::vec3 scale3(scale, scale, 1.0f);
  // Laid out so already (a canvas made at this screen size, enabled again): nothing below moves.
  if (anchorMin_ == glm::vec2(0.0f) && anchorMax_ == glm::vec2(0.0f) && pivot_ == glm::vec2(0.5f) &&
      sizeDelta_ == canvasSize && localPosition() == position && localScale() == scale3) {
    return;
  }
  ChangeRect([&] {
    anchorMin_ = glm::vec2(0.0f);
    anchorMax_ = glm::vec2(0.0f);
    pivot_ = glm::vec2(0.5f);
    sizeDelta_ = canvasSize;
  });
  // Has to follow ChangeRect, which rewrites the local position from the old anchored one.
  SetLocalPosition(position);
  SetLocalScale(scale3);
}

}  // namespace engine
