/*
 * Arranges pages side by side in a scroll rect's content and glides the content so that one page
 * fills the viewport. target_ is the page to rest on and moving_ says whether Update is still
 * gliding there. A drag clears moving_ and leaves the content to the scroll rect; its end picks a
 * page and starts the glide. The page shown is derived from the content's real position, so
 * pagination and listeners follow drags as well as glides.
 */
#include "engine/ui/scroll_snap.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/ui/event_data.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/toggle.h"

namespace engine {

ScrollRect* ScrollSnap::rect() const {
  if (ScrollRect* r = scrollRect.get()) return r;
  return GetComponent<ScrollRect>();
}

void ScrollSnap::Awake() {
  if (!scrollRect) scrollRect = Ref<ScrollRect>(GetComponent<ScrollRect>());
}

float ScrollSnap::pageWidth() const {
  ScrollRect* r = rect();
  return r ? r->viewBounds().width : 0.0f;
}

GameObject* ScrollSnap::page(int index) const {
  if (index < 0 || index >= pageCount()) return nullptr;
  return pages_[static_cast<size_t>(index)].get();
}

// Later pages need the content further left: with pages 400 wide, page 2 sits at -800.
float ScrollSnap::PositionOf(int index) const { return -pageWidth() * static_cast<float>(index); }

void ScrollSnap::Layout() {
  ScrollRect* r = rect();
  if (!r || !r->content) return;
  // Pages destroyed elsewhere are dropped first, so the rest close up and the content width counts
  // only live ones.
  std::erase_if(pages_, [](const Ref<GameObject>& p) { return !p; });
  RectTransform& content = *r->content;
  const float w = pageWidth();
  const Rect view = r->viewBounds();
  // The content starts at the viewport's left edge and holds the pages left to right.
  content.SetAnchors(Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f));
  content.SetPivot(Vector2(0.0f, 0.5f));
  content.SetSizeDelta(Vector2(w * static_cast<float>(pages_.size()), view.height));
  for (size_t i = 0; i < pages_.size(); ++i) {
    RectTransform* p = RectTransform::Of(*pages_[i]);
    if (!p) continue;
    p->SetAnchors(Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f));
    // Puts the page's centre in the middle of its slot whatever its pivot. In slot 1 of width 400,
    // a page 400 wide with pivot 0 gets 600 - 200 = 400, its left edge.
    p->SetAnchoredPosition(Vector2(w * (static_cast<float>(i) + 0.5f) +
                                       (p->pivot().x - 0.5f) * p->size().x,
                                   0.0f));
  }
}

void ScrollSnap::AddChild(GameObject& page) {
  ScrollRect* r = rect();
  if (!r || !r->content) return;
  page.transform().SetParent(r->content.get(), false);
  pages_.emplace_back(&page);
  Layout();
  // The new layout is shown at once on the target page, which also ends any glide in progress.
  JumpToScreen(target_);
}

void ScrollSnap::RemoveAllChildren() {
  for (const Ref<GameObject>& p : pages_) {
    if (GameObject* o = p.get()) Destroy(*o);
  }
  pages_.clear();
  target_ = 0;
  Layout();
}

// Only sets the goal; Update does the moving. The index is clamped, so callers may pass one before
// the first or past the last page. The scroll rect's velocity is cleared so that inertia does not
// compete with the glide.
void ScrollSnap::GoToScreen(int index) {
  if (pages_.empty()) return;
  target_ = std::clamp(index, 0, pageCount() - 1);
  moving_ = true;
  if (ScrollRect* r = rect()) r->StopMovement();
}

void ScrollSnap::JumpToScreen(int index) {
  ScrollRect* r = rect();
  if (!r || !r->content || pages_.empty()) return;
  target_ = std::clamp(index, 0, pageCount() - 1);
  moving_ = false;
  r->StopMovement();
  Vector2 p = r->content->anchoredPosition();
  p.x = PositionOf(target_);
  r->content->SetAnchoredPosition(p);
  // Reports the page now instead of waiting for the next Update.
  UpdatePagination();
}

int ScrollSnap::CurrentPage() const {
  ScrollRect* r = rect();
  if (!r || !r->content || pages_.empty() || pageWidth() <= 0) return 0;
  // How far the content has moved left of its first page, in pages.
  const float shift = r->viewBounds().xMin() - r->contentBounds().xMin();
  // Rounding switches pages at the half-way point: a shift of 650 with pages 400 wide is 1.625, so
  // page 2. Elastic overshoot at either end is clamped to a real page.
  const int index = static_cast<int>(std::lround(shift / pageWidth()));
  return std::clamp(index, 0, pageCount() - 1);
}

// A scroll rect on this object gets the drags itself; one elsewhere gets them passed on.
ScrollRect* ScrollSnap::ForwardTarget() const {
  ScrollRect* r = rect();
  return r && &r->gameObject() != &gameObject() ? r : nullptr;
}

void ScrollSnap::OnBeginDrag(PointerEventData& data) {
  // Stops the glide, or Update would keep pulling the content away from the pointer.
  moving_ = false;
  dragStartX_ = data.position.x;
  if (ScrollRect* r = ForwardTarget()) r->OnBeginDrag(data);
}

void ScrollSnap::OnDrag(PointerEventData& data) {
  if (ScrollRect* r = ForwardTarget()) r->OnDrag(data);
}

void ScrollSnap::OnEndDrag(PointerEventData& data) {
  if (ScrollRect* f = ForwardTarget()) f->OnEndDrag(data);
  ScrollRect* r = rect();
  int next = CurrentPage();
  // Must be read before GoToScreen, which clears the velocity.
  const float vx = r ? r->velocity().x : 0.0f;
  const float moved = data.position.x - dragStartX_;
  // A quick swipe turns one page even if it did not get half way.
  if (std::abs(vx) > swipeVelocityThreshold && next == target_) {
    next += moved < 0 ? 1 : -1;
  }
  GoToScreen(next);
}

void ScrollSnap::Update() {
  ScrollRect* r = rect();
  if (r && r->content && moving_) {
    const float dt = Time::unscaledDeltaTime();
    const float goal = PositionOf(target_);
    Vector2 p = r->content->anchoredPosition();
    // Frame-rate independent glide: the same share of the way per 1/60 s.
    const float keep = std::pow(1.0f - Clamp01(transitionSpeed), dt * 60.0f);
    // At a speed of 0.25, one frame of 1/60 s keeps 0.75 of the distance and one of 1/30 s keeps
    // 0.5625, the same as two short ones. Since this only approaches the goal, the last half unit
    // is jumped.
    p.x = goal + (p.x - goal) * keep;
    if (std::abs(p.x - goal) < 0.5f) {
      p.x = goal;
      moving_ = false;
    }
    // Clears the velocity on each gliding frame, so the scroll rect's inertia adds nothing to the
    // position set here.
    r->StopMovement();
    r->content->SetAnchoredPosition(p);
  }
  UpdatePagination();
}

void ScrollSnap::UpdatePagination() {
  const int current = CurrentPage();
  // reportedPage_ starts at -1, which CurrentPage cannot return, so the first call reports. It is
  // stored before the listeners run, so one that calls JumpToScreen for the same page does not
  // cause a second report.
  if (current != reportedPage_) {
    reportedPage_ = current;
    if (Transform* pag = pagination.get()) {
      for (int i = 0; i < pag->childCount(); ++i) {
        if (Toggle* t = pag->GetChild(i).gameObject().GetComponent<Toggle>()) {
          t->SetIsOnWithoutNotify(i == current);
        }
      }
    }
    onPageChanged.Invoke(current);
  }
}

}  // namespace engine

