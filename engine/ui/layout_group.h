#pragma once
// Automatic layout: a VerticalLayoutGroup stacks its shown children top to bottom (a
// HorizontalLayoutGroup left to right) with padding and spacing, optionally setting their width
// (height) to the group's; a ContentSizeFitter sizes its object to what its layout group needs
// (a list that grows with its rows); a LayoutElement gives a child a preferred size or keeps it
// out of the layout.
//
// Layout runs at the start of every frame, before the frame is presented, and on
// Canvas::ForceUpdateCanvases() (code that reads positions right after adding rows calls it).
// Inner groups are laid out before the groups that hold them.

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/text.h"

namespace engine {

class RectTransform;

struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  // Negative: use the element's own size.
  float preferredWidth = -1;
  float preferredHeight = -1;
};

class LayoutGroup : public Component {
 public:
  RectOffset padding;
  float spacing = 0;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  // The group sets the children's size across its direction to its own (less the padding).
  bool childControlWidth = false;
  bool childControlHeight = false;

  // Places the children; the size along the layout direction the children need.
  virtual void Layout() = 0;
  Vector2 preferredSize() const { return preferred_; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Vector2 preferred_{0.0f};
};

class VerticalLayoutGroup : public LayoutGroup {
 public:
  void Layout() override;
};

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  void Layout() override;
};

class ContentSizeFitter : public Component {
 public:
  enum class FitMode { Unconstrained, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  // Sizes the object to its layout group's preferred size.
  void Fit();
};

// Lays out every enabled layout group now, inner groups first.
void RebuildLayouts();

}  // namespace engine
