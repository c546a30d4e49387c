#pragma once
// The transform of a UI element: a rectangle placed relative to its parent's rectangle by anchors
// (fractions of the parent's rectangle, a point or a stretched span), a pivot (the fraction of its
// own rectangle that its position refers to), an anchored position (the pivot's offset from the
// anchor reference point) and a size delta (its size beyond what the anchors span).
//
// The local position of the Transform stays the source of truth: a tween or a script that moves
// the element through Transform moves it, and the anchored position is read back from it. When
// an element's rectangle changes, its descendants keep their anchored positions (they follow
// their anchors), as a layout engine does.
//
// On a screen-space canvas world coordinates are screen pixels (origin bottom left, y up); the
// canvas's own transform scales canvas units to pixels.

#include <array>

#include "engine/rect.h"
#include "engine/transform.h"

namespace engine {

class GameObject;

class RectTransform : public Transform {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left, Right, Top, Bottom };

  RectTransform() = default;

  // The RectTransform of an object (nullptr when its transform is a plain one).
  static RectTransform* Of(const GameObject& object);

  glm::vec2 anchorMin() const { return anchorMin_; }
  glm::vec2 anchorMax() const { return anchorMax_; }
  glm::vec2 pivot() const { return pivot_; }
  glm::vec2 sizeDelta() const { return sizeDelta_; }
  // The pivot's offset from the anchor reference point, in the parent's units.
  glm::vec2 anchoredPosition() const;

  void SetAnchorMin(glm::vec2 v);
  void SetAnchorMax(glm::vec2 v);
  // Anchors and pivot keep the anchored position and the size delta (the rectangle moves with
  // its new reference point), as layout code expects when it sets them.
  void SetAnchors(glm::vec2 min, glm::vec2 max);
  void SetPivot(glm::vec2 v);
  // SetAnchors and SetPivot as one change (the anchored position and the children's kept once).
  void SetAnchorsAndPivot(glm::vec2 min, glm::vec2 max, glm::vec2 pivot);
  void SetSizeDelta(glm::vec2 v);
  void SetAnchoredPosition(glm::vec2 v);
  void SetAnchoredPositionX(float x);
  void SetAnchoredPositionY(float y);
  // Edges' offsets from their anchors (min: lower left, max: upper right).
  glm::vec2 offsetMin() const;
  glm::vec2 offsetMax() const;
  void SetOffsetMin(glm::vec2 v);
  void SetOffsetMax(glm::vec2 v);
  // Sets the size along one axis, keeping the anchors (and the pivot's place).
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors the element to one edge of its parent at an inset, with a size along that axis.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // Stretches over the whole parent rectangle.
  void StretchToParent();

  // The rectangle in local coordinates (relative to the pivot).
  Rect rect() const;
  glm::vec2 size() const;
  // Corners in world space: bottom left, top left, top right, bottom right.
  std::array<glm::vec3, 4> GetWorldCorners() const;
  // The bounds of the world corners in x and y (screen pixels on a screen-space canvas).
  Rect worldRect() const;
  // Whether a point in world (screen) space lies inside the rectangle, for any rotation and scale.
  bool ContainsWorldPoint(glm::vec2 point) const;

  // The parent's rectangle (empty when the parent is not a RectTransform).
  Rect parentRect() const;

  // For a canvas that lays out its own root: size in canvas units and the scale to pixels.
  void SetRootLayout(glm::vec2 screenSize, float scale);

 private:
  glm::vec2 AnchorReference(const Rect& parent) const;
  glm::vec2 ReferenceFor(glm::vec2 amin, glm::vec2 amax, glm::vec2 piv, const Rect& parent) const;
  // Runs a change of this element's rectangle; descendants keep their anchored positions.
  template <class F>
  void ChangeRect(F&& change);
  void ApplyAnchoredPosition(glm::vec2 anchored);

  glm::vec2 anchorMin_{0.5f};
  glm::vec2 anchorMax_{0.5f};
  glm::vec2 pivot_{0.5f};
  glm::vec2 sizeDelta_{100.0f};
};

}  // namespace engine
