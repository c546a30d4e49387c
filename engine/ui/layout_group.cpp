/*
 * Stacks the children of layout groups in a column or a row and fits groups to their content.
 * Groups register with the EventSystem when enabled, and RebuildLayouts sorts its own copy of that
 * list by depth and runs Layout on each. Layout measures the children with Children, positions
 * them with Place and leaves the size it needs in preferred_. ContentSizeFitter::Fit reads that
 * value, so it has to run after Layout, and the group is then laid out once more at its new size.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// Working entry for one layout pass: rect is not owned, and size may still be overridden by the
// group before Place writes it.
struct Child {
  RectTransform* rect;
  Vector2 size;
};

// The shown children that take part, with the size each asks for.
std::vector<Child> Children(const GameObject& group) {
  std::vector<Child> out;
  for (const auto& c : group.children()) {
    // Hidden and destroyed children are left out entirely, so they take neither room nor spacing.
    if (c->isDestroyed() || !c->activeSelf()) continue;
    RectTransform* rt = RectTransform::Of(*c);
    if (!rt) continue;
    Vector2 size = rt->size();
    // A disabled LayoutElement has no say, not even through ignoreLayout. Zero is a real preferred
    // size; only negative values fall back to the child's own size.
    if (const LayoutElement* e = c->GetComponent<LayoutElement>(); e && e->isActiveAndEnabled()) {
      if (e->ignoreLayout) continue;
      if (e->preferredWidth >= 0) size.x = e->preferredWidth;
      if (e->preferredHeight >= 0) size.y = e->preferredHeight;
    }
    out.push_back({rt, size});
  }
  return out;
}

// Where along the free space an alignment puts a child (0 start, 0.5 middle, 1 end).
float AlignX(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperCenter: case TextAnchor::MiddleCenter: case TextAnchor::LowerCenter: return 0.5f;
    case TextAnchor::UpperRight: case TextAnchor::MiddleRight: case TextAnchor::LowerRight: return 1.0f;
    default: return 0.0f;
  }
}
float AlignY(TextAnchor a) {  // 0 top, 1 bottom
  switch (a) {
    case TextAnchor::MiddleLeft: case TextAnchor::MiddleCenter: case TextAnchor::MiddleRight: return 0.5f;
    case TextAnchor::LowerLeft: case TextAnchor::LowerCenter: case TextAnchor::LowerRight: return 1.0f;
    default: return 0.0f;
  }
}

// Puts a child's top-left corner at (left, -top) from the group's top-left corner.
void Place(RectTransform& child, Vector2 size, float left, float top) {
  // With both anchors on one point the anchors span nothing, so the size delta set next is the
  // child's full size.
  child.SetAnchors(Vector2(0, 1), Vector2(0, 1));
  child.SetSizeDelta(size);
  const Vector2 pivot = child.pivot();
  // The position refers to the pivot, not the corner: size (100, 40), pivot (0.5, 0.5), left 10
  // and top 20 give (60, -40).
  child.SetAnchoredPosition(Vector2(left + pivot.x * size.x, -top - (1 - pivot.y) * size.y));
}

// Counts the ancestors: 0 for a root object, 1 for its child. RebuildLayouts sorts by it.
int Depth(const GameObject& o) {
  int d = 0;
  for (const GameObject* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

void LayoutGroup::OnEnable() { EventSystem::Get().RegisterLayout(*this); }

void LayoutGroup::OnDisable() {
  if (EventSystem* es = EventSystem::Find()) es->UnregisterLayout(*this);
}

void VerticalLayoutGroup::Layout() {
  RectTransform* self = RectTransform::Of(gameObject());
  if (!self) return;
  const Vector2 own = self->size();
  const float inner = own.x - padding.left - padding.right;
  std::vector<Child> kids = Children(gameObject());
  float total = 0;
  for (const Child& c : kids) total += c.size.y;
  // There is one gap fewer than there are children. The empty check keeps the unsigned size() - 1
  // from wrapping around.
  total += spacing * static_cast<float>(kids.empty() ? 0 : kids.size() - 1);
  // The alignment shares out the free height: own height 200, paddings of 10 and a total of 100
  // leave 80, so a middle alignment starts at 10 + 40 = 50. Children that need the group's whole
  // height or more start at the top padding, whatever the alignment.
  float y = padding.top + (own.y - padding.top - padding.bottom - total) * AlignY(childAlignment) *
                              (own.y > total ? 1.0f : 0.0f);
  for (Child& c : kids) {
    // This comes before x is worked out: a child as wide as inner leaves no free width, so it sits
    // at the left padding.
    if (childControlWidth) c.size.x = inner;
    const float x = padding.left + (inner - c.size.x) * AlignX(childAlignment);
    Place(*c.rect, c.size, x, y);
    y += c.size.y + spacing;
  }
  float widest = 0;
  for (const Child& c : kids) widest = std::max(widest, c.size.x);
  preferred_ = Vector2(widest + padding.left + padding.right, total + padding.top + padding.bottom);
}

void HorizontalLayoutGroup::Layout() {
  RectTransform* self = RectTransform::Of(gameObject());
  if (!self) return;
  const Vector2 own = self->size();
  const float inner = own.y - padding.top - padding.bottom;
  std::vector<Child> kids = Children(gameObject());
  float total = 0;
  for (const Child& c : kids) total += c.size.x;
  total += spacing * static_cast<float>(kids.empty() ? 0 : kids.size() - 1);
  // Same scheme along x: in a group 300 wide without padding, two children of 50 with spacing 20
  // total 120, so a right alignment puts them at 180 and 250.
  float x = padding.left + (own.x - padding.left - padding.right - total) * AlignX(childAlignment) *
                               (own.x > total ? 1.0f : 0.0f);
  for (Child& c : kids) {
    if (childControlHeight) c.size.y = inner;
    const float y = padding.top + (inner - c.size.y) * AlignY(childAlignment);
    Place(*c.rect, c.size, x, y);
    x += c.size.x + spacing;
  }
  float tallest = 0;
  for (const Child& c : kids) tallest = std::max(tallest, c.size.y);
  // Measured after childControlHeight took effect, so controlled children count with the height
  // they were given.
  preferred_ = Vector2(total + padding.left + padding.right, tallest + padding.top + padding.bottom);
}

void ContentSizeFitter::Fit() {
  RectTransform* self = RectTransform::Of(gameObject());
  const LayoutGroup* group = GetComponent<LayoutGroup>();
  // Without a layout group on the same object there is no preferred size to read, and the object
  // keeps its size.
  if (!self || !group) return;
  if (horizontalFit == FitMode::PreferredSize) {
    self->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, group->preferredSize().x);
  }
  if (verticalFit == FitMode::PreferredSize) {
    self->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, group->preferredSize().y);
  }
}

void RebuildLayouts() {
  EventSystem* es = EventSystem::Find();
  if (!es) return;
  // Sorting this local vector leaves the EventSystem's own order alone; the stable sort keeps that
  // order among groups of equal depth.
  std::vector<LayoutGroup*> groups = es->layoutGroups();
  // Inner groups first, so a row sized by its own group is placed at its final size.
  std::stable_sort(groups.begin(), groups.end(), [](const LayoutGroup* a, const LayoutGroup* b) {
    return Depth(a->gameObject()) > Depth(b->gameObject());
  });
  for (LayoutGroup* g : groups) {
    g->Layout();
    if (ContentSizeFitter* f = g->GetComponent<ContentSizeFitter>(); f && f->isActiveAndEnabled()) {
      f->Fit();
      g->Layout();  // the new size may move the children (alignment, controlled widths)
    }
  }
}

}  // namespace engine
