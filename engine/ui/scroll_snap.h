#pragma once
// A horizontal page list that snaps: the pages are laid side by side in the scroll view's
// content, each as wide as the viewport; a drag moves them, and when it ends the list glides to
// the nearest page (or the next one, after a quick swipe). The current page is the one whose
// centre is nearest the viewport's centre. An optional pagination row shows one toggle per page,
// the current one on.

#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/listeners.h"

namespace engine {

class GameObject;
class ScrollRect;
class Transform;

class ScrollSnap : public Component, public BeginDragHandler, public EndDragHandler, public DragHandler {
 public:
  Ref<ScrollRect> scrollRect;  // on the same object when not set
  // Holds one Toggle per page (optional).
  Ref<Transform> pagination;
  // Share of the remaining distance covered per 1/60 s while gliding.
  float transitionSpeed = 0.25f;
  // A swipe faster than this (pixels per second) turns to the next page.
  float swipeVelocityThreshold = 800.0f;
  Listeners<int> onPageChanged;

  // Puts a page at the end of the list (re-parented under the content).
  void AddChild(GameObject& page);
  void RemoveAllChildren();
  int pageCount() const { return static_cast<int>(pages_.size()); }
  GameObject* page(int index) const;
  // Glides to a page (clamped to the list).
  void GoToScreen(int index);
  // Shows a page at once.
  void JumpToScreen(int index);
  int CurrentPage() const;
  int targetPage() const { return target_; }
  bool moving() const { return moving_; }

  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void Awake() override;
  void Update() override;

 private:
  ScrollRect* rect() const;
  ScrollRect* ForwardTarget() const;
  float pageWidth() const;
  // The content's anchored x that shows a page (the content hangs from the viewport's left edge).
  float PositionOf(int index) const;
  void Layout();
  void UpdatePagination();

  std::vector<Ref<GameObject>> pages_;
  int target_ = 0;
  bool moving_ = false;
  int reportedPage_ = -1;
  float dragStartX_ = 0;
};

}  // namespace engine
