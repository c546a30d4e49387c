#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"

namespace engine {

EventSystem& EventSystem::Get() { return Application::Current().GetSystem<EventSystem>(); }

EventSystem* EventSystem::Find() { return Application::Exists() ? &Get() : nullptr; }

// ---------------------------------------------------------------------------------------------
// Canvases

void EventSystem::RegisterCanvas(Canvas& canvas) {
  std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.get() == &canvas; });
  canvases_.emplace_back(&canvas);
}

void EventSystem::UnregisterCanvas(Canvas& canvas) {
  std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.get() == &canvas; });
}

std::vector<Canvas*> EventSystem::canvases() const {
  std::vector<Canvas*> out;
  for (const Ref<Canvas>& r : canvases_) {
    if (Canvas* c = r.get(); c && c->isActiveAndEnabled()) out.push_back(c);
  }
  return out;
}

std::vector<Canvas*> EventSystem::rootCanvases() const {
  std::vector<Canvas*> out;
  CollectRootCanvases(out);
  return out;
}

void EventSystem::CollectRootCanvases(std::vector<Canvas*>& out) const {
  out.clear();
  for (const Ref<Canvas>& r : canvases_) {
    Canvas* c = r.get();
    if (!c || !c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
    // By sorting order, equal orders in the order enabled: an insertion into the few there are.
    auto at = out.end();
    while (at != out.begin() && (*(at - 1))->sortingOrder > c->sortingOrder) --at;
    out.insert(at, c);
  }
}

float UiDrawList::Alpha(const UiDrawItem& item) const {
  float a = 1.0f;
  for (int g = item.group; g >= 0; g = groups[static_cast<size_t>(g)].parent) {
    const CanvasGroup* cg = groups[static_cast<size_t>(g)].group;
    a *= cg->alpha();
    if (cg->ignoreParentGroups) break;
  }
  return a;
}

bool UiDrawList::BlocksRaycasts(const UiDrawItem& item) const {
  for (int g = item.group; g >= 0; g = groups[static_cast<size_t>(g)].parent) {
    const CanvasGroup* cg = groups[static_cast<size_t>(g)].group;
    if (!cg->blocksRaycasts) return false;
    if (cg->ignoreParentGroups) break;
  }
  return true;
}

bool UiDrawList::InsideMasks(const UiDrawItem& item, Vector2 p) const {
  for (int m = item.mask; m >= 0; m = masks[static_cast<size_t>(m)].parent) {
    if (!masks[static_cast<size_t>(m)].rect->ContainsWorldPoint(p)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The registry of UI components

void EventSystem::Register(const GameObject& o, Graphic* g) {
  UiNode& node = nodes_[&o];
  node.graphic = g;
  node.rect = RectTransform::Of(o);
  Touch();
}
void EventSystem::Register(const GameObject& o, CanvasGroup* g) {
  UiNode& node = nodes_[&o];
  node.group = g;
  node.rect = RectTransform::Of(o);
  Touch();
}
void EventSystem::Register(const GameObject& o, RectMask2D* m) {
  UiNode& node = nodes_[&o];
  node.mask = m;
  node.rect = RectTransform::Of(o);
  Touch();
}

namespace {
template <class T, class M>
void Drop(std::unordered_map<const GameObject*, EventSystem::UiNode>& nodes, const GameObject& o,
          const T* which, M member) {
  auto it = nodes.find(&o);
  if (it == nodes.end() || it->second.*member != which) return;
  it->second.*member = nullptr;
  const EventSystem::UiNode& n = it->second;
  if (!n.graphic && !n.group && !n.mask) nodes.erase(it);
}
}  // namespace

void EventSystem::Unregister(const GameObject& o, const Graphic* g) {
  Drop(nodes_, o, g, &UiNode::graphic);
  Touch();
}
void EventSystem::Unregister(const GameObject& o, const CanvasGroup* g) {
  Drop(nodes_, o, g, &UiNode::group);
  Touch();
}
void EventSystem::Unregister(const GameObject& o, const RectMask2D* m) {
  Drop(nodes_, o, m, &UiNode::mask);
  Touch();
}

namespace {

struct Walk {
  const std::unordered_map<const GameObject*, EventSystem::UiNode>& nodes;
  UiDrawList& out;
  void Visit(const GameObject& o, int mask, int group) {
    if (o.isDestroyed() || !o.activeInHierarchy()) return;
    auto it = nodes.find(&o);
    if (it != nodes.end()) {
      const EventSystem::UiNode& n = it->second;
      // Groups and masks apply to the object they sit on and everything below it.
      if (n.group) {
        out.groups.push_back({n.group, group});
        group = static_cast<int>(out.groups.size()) - 1;
      }
      if (n.mask && n.rect) {
        out.masks.push_back({n.rect, mask});
        mask = static_cast<int>(out.masks.size()) - 1;
      }
      if (n.graphic && n.rect) out.items.push_back({n.graphic, n.rect, mask, group});
    }
    for (const auto& child : o.children()) Visit(*child, mask, group);
  }
};

}  // namespace

void EventSystem::CollectDrawList(Canvas& canvas, UiDrawList& out) const {
  Walk{nodes_, out}.Visit(canvas.gameObject(), -1, -1);
}

const std::vector<std::pair<Canvas*, UiDrawList>>& EventSystem::HitLists() {
  // The lists stand while no UI component was enabled or disabled, no object moved in the
  // hierarchy and the root canvases are the same ones in the same order.
  const uint64_t hierarchy = detail::HierarchyVersion();
  std::vector<Canvas*>& roots = rootsScratch_;
  CollectRootCanvases(roots);
  bool fresh = processing_ && listsGeneration_ == generation_ && listsHierarchy_ == hierarchy &&
               hitLists_.size() == roots.size();
  for (size_t i = 0; fresh && i < roots.size(); ++i) fresh = hitLists_[i].first == roots[roots.size() - 1 - i];
  if (fresh) return hitLists_;
  hitLists_.resize(roots.size());
  // Topmost canvas first: the highest sorting order, then the one enabled last.
  for (size_t i = 0; i < roots.size(); ++i) {
    auto& [canvas, list] = hitLists_[i];
    canvas = roots[roots.size() - 1 - i];
    list.Clear();
    CollectDrawList(*canvas, list);
  }
  listsGeneration_ = generation_;
  listsHierarchy_ = hierarchy;
  return hitLists_;
}

GameObject* EventSystem::HitTest(Vector2 position, std::vector<RaycastResult>* all) {
  for (const auto& [canvas, list] : HitLists()) {
    if (!canvas->raycasting || canvas->renderMode() == RenderMode::WorldSpace) continue;
    for (auto g = list.items.rbegin(); g != list.items.rend(); ++g) {
      if (!g->graphic->raycastTarget || !g->graphic->isActiveAndEnabled()) continue;
      if (!g->rect->ContainsWorldPoint(position)) continue;
      if (!list.BlocksRaycasts(*g) || !list.InsideMasks(*g, position)) continue;
      GameObject& hit = g->graphic->gameObject();
      if (!all) return &hit;
      RaycastResult r;
      r.gameObject = Ref<GameObject>(&hit);
      r.screenPosition = position;
      r.index = static_cast<int>(all->size());
      all->push_back(r);
    }
  }
  if (all && !all->empty()) return all->front().gameObject.get();
  return nullptr;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPosition) {
  std::vector<RaycastResult> out;
  HitTest(screenPosition, &out);
  return out;
}

GameObject* EventSystem::Raycast(Vector2 screenPosition) { return HitTest(screenPosition, nullptr); }

// ---------------------------------------------------------------------------------------------
// Frame

void EventSystem::BeginFrame() {
  // Canvases follow the screen before anything reads a layout this frame.
  CollectRootCanvases(rootsScratch_);
  for (Canvas* c : rootsScratch_) c->UpdateLayout();
  if (!layouts_.empty()) RebuildLayouts();
}

void EventSystem::Present() {
  if (!layouts_.empty()) RebuildLayouts();
}

void EventSystem::RegisterLayout(LayoutGroup& group) {
  std::erase_if(layouts_, [&](const Ref<LayoutGroup>& g) { return !g || g.get() == &group; });
  layouts_.emplace_back(&group);
}

void EventSystem::UnregisterLayout(LayoutGroup& group) {
  std::erase_if(layouts_, [&](const Ref<LayoutGroup>& g) { return !g || g.get() == &group; });
}

std::vector<LayoutGroup*> EventSystem::layoutGroups() const {
  std::vector<LayoutGroup*> out;
  for (const Ref<LayoutGroup>& g : layouts_) {
    if (LayoutGroup* lg = g.get(); lg && lg->isActiveAndEnabled()) out.push_back(lg);
  }
  return out;
}

void EventSystem::ProcessInput() {
  if (!enabled) return;
  const Input& input = Application::Current().input();
  // Hit lists are reused from one event to the next, and from frame to frame, until a UI
  // component is enabled or disabled (a handler showing or hiding a widget), an object moves in
  // the hierarchy or the root canvases change; outside this pass every raycast builds them afresh.
  processing_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{processing_};
  for (const PointerEvent& e : input.pointerEvents()) ProcessEvent(e);
  RefreshStillPointers();
}

const PointerEventData* EventSystem::pointerData(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : &it->second;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  const PointerEventData* d = pointerData(pointerId);
  return d && d->pointerEnter;
}

void EventSystem::ProcessEvent(const PointerEvent& e) {
  auto [it, fresh] = pointers_.try_emplace(e.pointerId);
  PointerEventData& data = it->second;
  bool& held = held_[e.pointerId];
  if (fresh) {
    data.pointerId = e.pointerId;
    data.position = e.position;
  }
  // A finger that never went down is not a pointer (the input layer drops it too).
  if (fresh && e.kind != PointerEvent::Kind::Down && e.pointerId != Input::kMousePointer) {
    pointers_.erase(it);
    held_.erase(e.pointerId);
    return;
  }
  data.Reset();
  data.delta = e.position - data.position;
  data.position = e.position;
  data.scrollDelta = Vector2(0.0f);
  GameObject* over = Raycast(e.position);
  data.pointerCurrentRaycast = RaycastResult{Ref<GameObject>(over), e.position, 0};

  switch (e.kind) {
    case PointerEvent::Kind::Down:
      if (held) {
        // A second down without an up: the platform lost the release; finish the old press.
        ProcessRelease(data, over, true);
      }
      held = true;
      data.delta = Vector2(0.0f);
      ProcessPress(data, over);
      break;
    case PointerEvent::Kind::Move:
      HandleEnterExit(data, over);
      if (held) ProcessDrag(data);
      break;
    case PointerEvent::Kind::Up:
    case PointerEvent::Kind::Cancel:
      if (!held) {
        HandleEnterExit(data, over);
        break;
      }
      held = false;
      if (data.IsPointerMoving()) ProcessDrag(data);  // the last movement before the release
      ProcessRelease(data, over, e.kind == PointerEvent::Kind::Cancel);
      if (e.pointerId != Input::kMousePointer) {
        HandleEnterExit(data, nullptr);
        pointers_.erase(e.pointerId);
        held_.erase(e.pointerId);
      } else {
        HandleEnterExit(data, Raycast(e.position));
      }
      break;
  }
}

void EventSystem::ProcessPress(PointerEventData& data, GameObject* over) {
  data.eligibleForClick = true;
  data.dragging = false;
  data.useDragThreshold = true;
  data.pressPosition = data.position;
  data.pointerPressRaycast = data.pointerCurrentRaycast;

  // Touching something new enters it first.
  if (data.pointerEnter.get() != over) HandleEnterExit(data, over);

  GameObject* selectable = ExecuteEvents::GetEventHandler(over, EventTriggerType::Select);
  if (selectable != selected_.get()) SetSelectedGameObject(selectable);

  GameObject* pressed = ExecuteEvents::ExecuteHierarchy(over, data, EventTriggerType::PointerDown);
  GameObject* clickHandler = ExecuteEvents::GetEventHandler(over, EventTriggerType::PointerClick);
  if (!pressed) pressed = clickHandler;

  const float now = Time::realtimeSinceStartup();
  if (pressed && pressed == data.lastPress.get() && now - data.clickTime < doubleClickTime) {
    ++data.clickCount;
  } else {
    data.clickCount = 1;
  }
  data.clickTime = now;

  data.pointerPress = Ref<GameObject>(pressed);
  data.rawPointerPress = Ref<GameObject>(over);
  data.pointerClick = Ref<GameObject>(clickHandler);
  GameObject* drag = ExecuteEvents::GetEventHandler(over, EventTriggerType::Drag);
  data.pointerDrag = Ref<GameObject>(drag);
  if (drag) ExecuteEvents::Execute(*drag, data, EventTriggerType::InitializePotentialDrag);
}

void EventSystem::ProcessDrag(PointerEventData& data) {
  GameObject* drag = data.pointerDrag.get();
  if (!drag) return;
  if (!data.dragging) {
    const Vector2 moved = data.position - data.pressPosition;
    const bool far = glm::dot(moved, moved) >= dragThreshold * dragThreshold;
    if (data.useDragThreshold && !far) return;
    ExecuteEvents::Execute(*drag, data, EventTriggerType::BeginDrag);
    data.dragging = true;
  }
  // The drag takes the pointer: a press on another object ends without a click.
  if (data.pointerPress && data.pointerPress.get() != data.pointerDrag.get()) {
    ExecuteEvents::Execute(data.pointerPress.get(), data, EventTriggerType::PointerUp);
    data.eligibleForClick = false;
    data.pointerPress.reset();
    data.rawPointerPress.reset();
  }
  if (GameObject* d = data.pointerDrag.get()) ExecuteEvents::Execute(*d, data, EventTriggerType::Drag);
}

void EventSystem::ProcessRelease(PointerEventData& data, GameObject* over, bool cancelled) {
  ExecuteEvents::Execute(data.pointerPress.get(), data, EventTriggerType::PointerUp);
  GameObject* clickHandler = ExecuteEvents::GetEventHandler(over, EventTriggerType::PointerClick);
  if (!cancelled && data.eligibleForClick && data.pointerClick &&
      data.pointerClick.get() == clickHandler) {
    ExecuteEvents::Execute(*clickHandler, data, EventTriggerType::PointerClick);
  } else if (!cancelled && data.dragging && data.pointerDrag) {
    ExecuteEvents::ExecuteHierarchy(over, data, EventTriggerType::Drop);
  }
  if (data.dragging && data.pointerDrag) {
    ExecuteEvents::Execute(data.pointerDrag.get(), data, EventTriggerType::EndDrag);
  }
  data.lastPress = data.pointerPress ? data.pointerPress : data.lastPress;
  data.eligibleForClick = false;
  data.pointerPress.reset();
  data.rawPointerPress.reset();
  data.pointerClick.reset();
  data.pointerDrag.reset();
  data.dragging = false;
}

namespace {
bool IsAncestorOrSelf(const GameObject* ancestor, const GameObject* o) {
  for (; o; o = o->parent()) {
    if (o == ancestor) return true;
  }
  return false;
}
}  // namespace

void EventSystem::HandleEnterExit(PointerEventData& data, GameObject* newEnter) {
  GameObject* old = data.pointerEnter.get();
  if (old == newEnter && (newEnter || data.hovered.empty())) return;

  // Everything hovered that is not on the new hit's path (or all of it) exits, deepest first.
  if (!newEnter || !old) {
    std::vector<Ref<GameObject>> hovered = std::move(data.hovered);
    data.hovered.clear();
    for (const Ref<GameObject>& h : hovered) {
      if (GameObject* o = h.get()) ExecuteEvents::Execute(*o, data, EventTriggerType::PointerExit);
    }
    data.pointerEnter.reset();
    if (!newEnter) return;
  }

  // The nearest ancestor the old and the new hit share stays hovered, with its ancestors.
  GameObject* common = nullptr;
  for (GameObject* o = old; o; o = o->parent()) {
    if (IsAncestorOrSelf(o, newEnter)) {
      common = o;
      break;
    }
  }
  for (GameObject* o = old; o && o != common; o = o->parent()) {
    ExecuteEvents::Execute(*o, data, EventTriggerType::PointerExit);
    std::erase_if(data.hovered, [o](const Ref<GameObject>& h) { return !h || h.get() == o; });
  }
  data.pointerEnter = Ref<GameObject>(newEnter);
  for (GameObject* o = newEnter; o && o != common; o = o->parent()) {
    ExecuteEvents::Execute(*o, data, EventTriggerType::PointerEnter);
    data.hovered.emplace_back(o);
  }
}

void EventSystem::RefreshStillPointers() {
  const Input& input = Application::Current().input();
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    const int id = it->first;
    const PointerState* state = input.FindPointer(id);
    // The input layer forgot the pointer (reset): let go of it without a click.
    if (!state || (id != Input::kMousePointer && !state->held && !state->releasedThisFrame)) {
      PointerEventData& data = it->second;
      if (held_[id]) ProcessRelease(data, nullptr, true);
      HandleEnterExit(data, nullptr);
      held_.erase(id);
      it = pointers_.erase(it);
      continue;
    }
    PointerEventData& data = it->second;
    GameObject* over = Raycast(data.position);
    if (over != data.pointerEnter.get()) {
      data.Reset();
      data.delta = Vector2(0.0f);
      data.pointerCurrentRaycast = RaycastResult{Ref<GameObject>(over), data.position, 0};
      HandleEnterExit(data, over);
    }
    ++it;
  }
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
  if (selecting_) {
    Log::Warning("A selection change while selecting was ignored");
    return;
  }
  if (object == selected_.get()) return;
  selecting_ = true;
  PointerEventData data;
  if (GameObject* old = selected_.get()) ExecuteEvents::Execute(*old, data, EventTriggerType::Deselect);
  selected_ = Ref<GameObject>(object);
  if (object) ExecuteEvents::Execute(*object, data, EventTriggerType::Select);
  selecting_ = false;
}

}  // namespace engine
