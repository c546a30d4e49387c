#pragma once
// The UI event system: hit-tests every pointer against the canvases and sends pointer events to
// the widgets under it, and keeps the selected widget.
//
// Per pointer (every finger, and the mouse), in the order the backend fed the events:
// - down: enter (if it came down on something new), then pointer-down to the first object up
//   the hit's hierarchy that handles it (that object is the press), select, and
//   initialize-potential-drag on the first drag handler;
// - move: exit and enter as the pointer crosses widgets, also while it is held down and went
//   down elsewhere (a finger sliding from one driving button onto the next); while held, the drag
//   handler gets begin-drag once the pointer moved `dragThreshold` pixels from where it went
//   down (and the press, if another object, gets pointer-up and loses its click), then drag;
// - up: pointer-up to the press, click when it is released over the object it went down on
//   (and no drag took it), drop and end-drag when dragging, then a finger exits everything it
//   was over (the mouse keeps hovering).
// Enter and exit go to every object between the hit and the first ancestor shared with the
// previous hit, as hover does in a layout tree. Each pointer has its own state, so one finger can
// hold the throttle while another steers.
//
// Every frame the pointers that stay still are hit-tested again, so a widget that appears,
// disappears or moves under a still finger gets its enter or exit.
//
// Hit-testing: root canvases from the highest sorting order; within a canvas the last drawn
// graphic (depth first, later siblings over earlier ones) that takes raycasts, lies under the
// pointer, is inside every RectMask2D above it and is not under a canvas group that blocks
// raycasts. The hit is that graphic's object.

#include <map>
#include <unordered_map>
#include <vector>

#include "engine/application.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/ui/event_data.h"

namespace engine {

class Canvas;
class CanvasGroup;
class Graphic;
class LayoutGroup;
class RectMask2D;
class RectTransform;
class GameObject;

// One graphic in drawing order with what applies to it from above: the innermost RectMask2D
// and CanvasGroup over it (indices into the lists, -1 for none), which chain to their parents.
// Flags and alphas are read when used, so a group switched during the frame counts at once.
struct UiDrawItem {
  Graphic* graphic = nullptr;
  RectTransform* rect = nullptr;
  int mask = -1;
  int group = -1;
};

struct UiDrawList {
  struct Mask {
    RectTransform* rect = nullptr;
    int parent = -1;
  };
  struct Group {
    CanvasGroup* group = nullptr;
    int parent = -1;
  };
  std::vector<UiDrawItem> items;
  std::vector<Mask> masks;
  std::vector<Group> groups;
  void Clear() {
    items.clear();
    masks.clear();
    groups.clear();
  }
  // The product of the group alphas over an item, and whether those groups let raycasts through.
  float Alpha(const UiDrawItem& item) const;
  bool BlocksRaycasts(const UiDrawItem& item) const;
  bool InsideMasks(const UiDrawItem& item, Vector2 screen) const;
};

class EventSystem : public System {
 public:
  static EventSystem& Get();
  static EventSystem* Find();

  int systemOrder() const override { return -100; }
  void BeginFrame() override;
  void ProcessInput() override;

  // Pointer events are ignored while off.
  bool enabled = true;
  // Pixels a held pointer must move before a drag begins.
  float dragThreshold = 10.0f;
  // Real seconds within which a second click on the same object counts as a double click.
  float doubleClickTime = 0.3f;

  // Canvases register themselves while enabled.
  void RegisterCanvas(Canvas& canvas);
  void UnregisterCanvas(Canvas& canvas);
  // Enabled root canvases in drawing order (lowest sorting order first).
  std::vector<Canvas*> rootCanvases() const;
  std::vector<Canvas*> canvases() const;

  // What a canvas draws, in order (its subtree, with nested canvases).
  void CollectDrawList(Canvas& canvas, UiDrawList& out) const;

  // UI components on an object register while enabled, so walking a tree asks no object for
  // its components.
  struct UiNode {
    Graphic* graphic = nullptr;
    CanvasGroup* group = nullptr;
    RectMask2D* mask = nullptr;
    // The object's rectangle (an object keeps its transform for life), found once here instead
    // of at every walk of the tree.
    RectTransform* rect = nullptr;
  };
  void Register(const GameObject& object, Graphic* graphic);
  void Register(const GameObject& object, CanvasGroup* group);
  void Register(const GameObject& object, RectMask2D* mask);
  void Unregister(const GameObject& object, const Graphic* graphic);
  void Unregister(const GameObject& object, const CanvasGroup* group);
  void Unregister(const GameObject& object, const RectMask2D* mask);
  void RegisterLayout(LayoutGroup& group);
  void UnregisterLayout(LayoutGroup& group);
  std::vector<LayoutGroup*> layoutGroups() const;
  // Layout before the frame is drawn.
  void Present() override;

  // Every object hit at a screen point, topmost first.
  std::vector<RaycastResult> RaycastAll(Vector2 screenPosition);
  // The topmost object hit, or nullptr.
  GameObject* Raycast(Vector2 screenPosition);

  // The state of a pointer the system knows (nullptr for an unknown pointer).
  const PointerEventData* pointerData(int pointerId) const;
  // Whether the pointer is over a UI object.
  bool IsPointerOverGameObject(int pointerId = Input::kMousePointer) const;

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  // Deselects the old selection and selects the new one (nullptr: none).
  void SetSelectedGameObject(GameObject* object);

 private:
  void ProcessEvent(const PointerEvent& e);
  void ProcessPress(PointerEventData& data, GameObject* over);
  void ProcessRelease(PointerEventData& data, GameObject* over, bool cancelled);
  void ProcessDrag(PointerEventData& data);
  void HandleEnterExit(PointerEventData& data, GameObject* newEnter);
  void RefreshStillPointers();
  GameObject* HitTest(Vector2 position, std::vector<RaycastResult>* all);
  // The draw lists of the root canvases, topmost first; rebuilt when anything may have changed.
  const std::vector<std::pair<Canvas*, UiDrawList>>& HitLists();
  void Touch() { ++generation_; }
  // rootCanvases into a list kept by the caller.
  void CollectRootCanvases(std::vector<Canvas*>& out) const;

  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<LayoutGroup>> layouts_;
  std::unordered_map<const GameObject*, UiNode> nodes_;
  // Bumped whenever a UI component is enabled or disabled. The cached lists are trusted inside
  // ProcessInput while it, the hierarchy's version and the root canvases are as they were built.
  uint64_t generation_ = 1;
  uint64_t listsGeneration_ = 0;
  uint64_t listsHierarchy_ = 0;
  bool processing_ = false;
  std::vector<std::pair<Canvas*, UiDrawList>> hitLists_;
  std::vector<Canvas*> rootsScratch_;
  std::map<int, PointerEventData> pointers_;
  std::map<int, bool> held_;
  Ref<GameObject> selected_;
  bool selecting_ = false;
};

}  // namespace engine
