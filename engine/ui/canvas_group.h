#pragma once
// CanvasGroup: one alpha, interactable and raycast-blocking switch for a whole subtree of the
// UI (a panel that fades, or a screen that stops taking touches). Groups nest: alphas multiply
// and any group that is not interactable (or does not block raycasts) switches its subtree off,
// unless a nested group ignores its parents.
//
// RectMask2D clips its subtree to its rectangle: what lies outside is neither drawn nor hit (the
// viewport of a scroll view).

#include "engine/component.h"
#include "engine/rect.h"

namespace engine {

class CanvasGroup : public Component {
 public:
  float alpha() const { return alpha_; }
  void SetAlpha(float a);  // clamped to 0..1
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  void OnEnable() override;
  void OnDisable() override;

 private:
  float alpha_ = 1.0f;
};

class RectMask2D : public Component {
 public:
  // The clipping rectangle in screen pixels.
  Rect screenRect() const;

  void OnEnable() override;
  void OnDisable() override;
};

class GameObject;

// The group state that applies to an object: product of alphas, and whether its subtree is
// interactable and takes raycasts.
struct GroupState {
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState GroupStateOf(const GameObject& object);

}  // namespace engine
