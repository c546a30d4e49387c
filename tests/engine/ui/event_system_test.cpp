/*
 * Drives simulated fingers and a mouse over UI widgets and checks which object gets which pointer
 * event, in what order. The fixture builds a canvas, and probe components on the widgets append
 * each event to one shared log, so a whole gesture can be compared as a list of strings. Gestures
 * go through the UiDriver, while hit tests ask the EventSystem directly with screen points. Widget
 * positions are offsets from the parent's centre, and the canvas centre lies at (960, 540) on
 * screen. Later cases cover dragging, event triggers, listener lifetime and button tints.
 */
#include "engine/ui/event_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"

namespace engine {
namespace {

// Writes "<object>.<event>[pointer]" for every pointer event it gets.
class Probe : public Component,
              public PointerEnterHandler,
              public PointerExitHandler,
              public PointerDownHandler,
              public PointerUpHandler,
              public PointerClickHandler {
 public:
  // Borrowed, not owned: the vector must outlive the probe's last event. Null keeps the probe
  // silent.
  std::vector<std::string>* log = nullptr;
  // Builds entries such as "A.enter[0]" for finger 0 or "A.enter[-1]" for the mouse, so events of
  // several pointers can be told apart in one log.
  void Note(const char* what, const PointerEventData& d) {
    if (log) log->push_back(gameObject().name() + "." + what + "[" + std::to_string(d.pointerId) + "]");
  }
  void OnPointerEnter(PointerEventData& d) override { Note("enter", d); }
  void OnPointerExit(PointerEventData& d) override { Note("exit", d); }
  void OnPointerDown(PointerEventData& d) override { Note("down", d); }
  void OnPointerUp(PointerEventData& d) override { Note("up", d); }
  void OnPointerClick(PointerEventData& d) override { Note("click", d); }
};

// Records a drag as a call sequence plus the summed movement, so a test can check both the order
// of events and that no movement got lost.
class DragProbe : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler {
 public:
  std::vector<std::string> calls;
  // Adds up over all drags the probe sees; nothing resets it between gestures.
  Vector2 travelled{0.0f};
  void OnBeginDrag(PointerEventData&) override { calls.push_back("begin"); }
  void OnDrag(PointerEventData& d) override {
    calls.push_back("drag");
    travelled += d.delta;
  }
  void OnEndDrag(PointerEventData&) override { calls.push_back("end"); }
};

class EventSystemTest : public ::testing::Test {
 protected:
  EventSystemTest() : canvas(UiFactory::Canvas()), ui(app) {}

  // Makes an image that can be hit and whose probe writes to the shared log. Without a parent it
  // goes directly under the fixture's canvas; later siblings are drawn over earlier ones, so the
  // order of calls matters where widgets overlap.
  GameObject& Widget(const std::string& name, Vector2 pos, Vector2 size, Transform* parent = nullptr) {
    GameObject& go = UiFactory::Image(parent ? *parent : canvas.transform(), name, pos, size);
    go.AddComponent<Probe>().log = &log;
    return go;
  }

  // Members are initialised in the order declared here, so the application exists before the
  // canvas is created and before the driver takes a reference to it.
  Application app;
  GameObject& canvas;
  UiDriver ui;
  std::vector<std::string> log;
};

TEST_F(EventSystemTest, ClickNeedsTheReleaseOverThePressedObject) {
  GameObject& a = Widget("A", {-300, 0}, {200, 200});
  Widget("B", {300, 0}, {200, 200});
  int clicks = 0;
  // Sits beside the Probe on the same object; both receive the pointer events, so the log and the
  // click count describe the same gesture.
  Button& button = a.AddComponent<Button>();
  button.onClick.AddListener([&] { ++clicks; });

  ui.Click("A");
  EXPECT_EQ(clicks, 1);
  // The exit comes last because a lifted finger no longer points at anything; the mouse behaves
  // differently and stays over the widget.
  EXPECT_EQ(log, (std::vector<std::string>{"A.enter[0]", "A.down[0]", "A.up[0]", "A.click[0]",
                                           "A.exit[0]"}));

  log.clear();
  ui.Press("A");
  ui.SlideTo(0, "B");
  ui.Release(0);
  EXPECT_EQ(clicks, 1) << "released elsewhere: no click";
  // The press keeps the pointer-up; B sees the finger arrive and leave.
  EXPECT_EQ(log, (std::vector<std::string>{"A.enter[0]", "A.down[0]", "A.exit[0]", "B.enter[0]",
                                           "A.up[0]", "B.exit[0]"}));

  // The pointer events may still arrive, but the button must not turn them into a call of onClick.
  button.SetInteractable(false);
  ui.Click("A");
  EXPECT_EQ(clicks, 1) << "not interactable";
}

TEST_F(EventSystemTest, TopmostGraphicTakesTheHit) {
  GameObject& back = Widget("Back", {0, 0}, {400, 400});
  GameObject& front = Widget("Front", {0, 0}, {100, 100});
  EventSystem& es = EventSystem::Get();
  EXPECT_EQ(es.Raycast({960, 540}), &front) << "the later sibling is drawn on top";
  // Back spans x 760..1160 and Front 910..1010, so x = 1110 lies on Back alone, while (10, 10) is
  // outside both.
  EXPECT_EQ(es.Raycast({960 + 150, 540}), &back);
  EXPECT_EQ(es.Raycast({10, 10}), nullptr);

  // The image stays visible but is passed over by the hit test, which goes on to the one beneath.
  front.GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(es.Raycast({960, 540}), &back);
  front.GetComponent<Image>()->raycastTarget = true;

  // A canvas with a higher sorting order is hit first, whatever the order of creation.
  GameObject& overlay = UiFactory::Canvas("Overlay", 10);
  GameObject& cover = UiFactory::Image(overlay.transform(), "Cover", {0, 0}, {50, 50});
  EXPECT_EQ(es.Raycast({960, 540}), &cover);
  // Moves the overlay below the fixture's canvas. Cover still contains the point but now comes
  // after Front and Back.
  overlay.GetComponent<Canvas>()->sortingOrder = -1;
  EXPECT_EQ(es.Raycast({960, 540}), &front);

  // A group that does not block raycasts lets touches through its whole subtree.
  CanvasGroup& group = canvas.AddComponent<CanvasGroup>();
  group.blocksRaycasts = false;
  // The group sits on the canvas object, so Front and Back both drop out and the lower overlay is
  // reached.
  EXPECT_EQ(es.Raycast({960, 540}), &cover);
  group.blocksRaycasts = true;

  // Hidden objects are not hit.
  front.SetActive(false);
  EXPECT_EQ(es.Raycast({960, 540}), &back);

  // The list runs from topmost to lowest, across canvases: Back on the fixture's canvas, then
  // Cover on the one sorted below. The hidden Front is absent.
  const auto all = es.RaycastAll({960, 540});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].gameObject.get(), &back);
  EXPECT_EQ(all[1].gameObject.get(), &cover);
}

TEST_F(EventSystemTest, RectMaskClipsHitsToItsRectangle) {
  GameObject& viewport = UiFactory::Element(canvas.transform(), "Viewport", {0, 0}, {200, 200});
  viewport.AddComponent<RectMask2D>();
  // The viewport spans x 860..1060 and the item 1010..1210, so only the strip 1010..1060 can be
  // hit. The probes at 1040 and 1140 fall on either side of the mask's edge.
  GameObject& item = Widget("Item", {150, 0}, {200, 200}, &viewport.transform());
  EventSystem& es = EventSystem::Get();
  EXPECT_EQ(es.Raycast({960 + 80, 540}), &item);   // inside both
  EXPECT_EQ(es.Raycast({960 + 180, 540}), nullptr);  // item only: clipped away
}

TEST_F(EventSystemTest, FingerSlidingWhileHeldEntersAndExitsEveryWidgetItCrosses) {
  // Three buttons in a row; a finger goes down on the first and slides to the third.
  Widget("Throttle", {-400, 0}, {200, 200});
  Widget("Middle", {0, 0}, {200, 200});
  Widget("Brake", {400, 0}, {200, 200});
  ui.Press("Throttle");
  // Middle covers x 860..1060 between the two ends. The finger has to be sampled on the way for it
  // to notice anything, hence the slide in 8 steps rather than one jump.
  ui.SlideTo(0, "Brake", 8);
  ui.Release(0);
  // Brake is entered but never pressed, since the finger went down elsewhere. Throttle keeps the
  // pointer-up although it was left long before, and nobody gets a click.
  EXPECT_EQ(log, (std::vector<std::string>{"Throttle.enter[0]", "Throttle.down[0]",
                                           "Throttle.exit[0]", "Middle.enter[0]", "Middle.exit[0]",
                                           "Brake.enter[0]", "Throttle.up[0]", "Brake.exit[0]"}));
}

TEST_F(EventSystemTest, EveryFingerHasItsOwnState) {
  Widget("Left", {-400, 0}, {200, 200});
  Widget("Throttle", {400, 0}, {200, 200});
  ui.Press("Throttle", 0);
  ui.Press("Left", 1);
  // Both fingers rest on their widgets for five frames, and none of them may add an entry to the
  // log.
  ui.Hold(5);
  ui.Release(1);
  // Reuses id 1 after it was lifted. The second tap has to start afresh with its own enter, while
  // finger 0 is still holding Throttle.
  ui.Press("Left", 1);
  ui.Release(1);
  ui.Release(0);
  // Throttle's click survives the two taps made by the other finger, so press state is kept per
  // pointer and not shared.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Throttle.enter[0]", "Throttle.down[0]", "Left.enter[1]", "Left.down[1]",
                     "Left.up[1]", "Left.click[1]", "Left.exit[1]", "Left.enter[1]", "Left.down[1]",
                     "Left.up[1]", "Left.click[1]", "Left.exit[1]", "Throttle.up[0]",
                     "Throttle.click[0]", "Throttle.exit[0]"}));
  const PointerEventData* mouse = EventSystem::Get().pointerData(Input::kMousePointer);
  EXPECT_EQ(mouse, nullptr) << "fingers never create the mouse pointer";
}

TEST_F(EventSystemTest, MouseKeepsHoveringAfterARelease) {
  Widget("A", {0, 0}, {200, 200});
  ui.HoverAt({960, 540});
  ui.PressAt({960, 540}, Input::kMousePointer);
  ui.Release(Input::kMousePointer);
  // Hovering already entered A, so the press adds no second enter. The release brings no exit, as
  // the cursor is still there.
  EXPECT_EQ(log, (std::vector<std::string>{"A.enter[-1]", "A.down[-1]", "A.up[-1]", "A.click[-1]"}));
  EXPECT_TRUE(EventSystem::Get().IsPointerOverGameObject(Input::kMousePointer));
  ui.HoverAt({10, 10});
  EXPECT_EQ(log.back(), "A.exit[-1]");
}

TEST_F(EventSystemTest, MovingBetweenAChildAndItsParentKeepsTheParentHovered) {
  GameObject& parent = Widget("Parent", {0, 0}, {600, 600});
  Widget("Child", {100, 0}, {100, 100}, &parent.transform());
  // Starts at x = 760, on the parent but clear of the child, which spans 1010..1110. The two
  // slides then go onto the child and back.
  ui.PressAt({960 - 200, 540}, 0);
  ui.SlideTo(0, Vector2(960 + 100, 540), 1);
  ui.SlideTo(0, Vector2(960 - 200, 540), 1);
  ui.Release(0);
  // There is no Parent.exit while the finger is on the child, because hovering a child counts as
  // hovering its ancestors. Press and release both land on the parent, so it also gets the click.
  EXPECT_EQ(log, (std::vector<std::string>{"Parent.enter[0]", "Parent.down[0]", "Child.enter[0]",
                                           "Child.exit[0]", "Parent.up[0]", "Parent.click[0]",
                                           "Parent.exit[0]"}));
}

TEST_F(EventSystemTest, WidgetAppearingOrVanishingUnderAStillFingerGetsEnterAndExit) {
  GameObject& popup = Widget("Popup", {0, 0}, {200, 200});
  popup.SetActive(false);
  ui.PressAt({960, 540}, 0);
  EXPECT_TRUE(log.empty());
  popup.SetActive(true);
  ui.Hold(1);
  EXPECT_EQ(log, (std::vector<std::string>{"Popup.enter[0]"}));
  popup.SetActive(false);
  // This frame has to run while the popup is hidden. Otherwise the finger would find the same
  // widget in two successive frames and there would be nothing to enter again.
  ui.Hold(1);
  popup.SetActive(true);
  ui.Hold(1);
  // The hidden popup could not take its exit; coming back it is entered again.
  EXPECT_EQ(log, (std::vector<std::string>{"Popup.enter[0]", "Popup.enter[0]"}));
  ui.Release(0);
  EXPECT_EQ(log.back(), "Popup.exit[0]");
}

// A finger held still is hit-tested every frame against lists kept from frame to frame: a
// widget brought to the front, a canvas raised above another and a widget moved under another
// parent each show at the next frame.
TEST_F(EventSystemTest, AStillFingerFollowsWidgetsReorderedBetweenFrames) {
  GameObject& under = Widget("Under", {0, 0}, {200, 200});
  GameObject& over = Widget("Over", {0, 0}, {200, 200});
  // Sorted below the fixture's canvas, so Other starts out covered although it was created last.
  GameObject& low = UiFactory::Canvas("Low", -5);
  GameObject& other = UiFactory::Image(low.transform(), "Other", {0, 0}, {200, 200});
  other.AddComponent<Probe>().log = &log;
  ui.PressAt({960, 540}, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"Over.enter[0]", "Over.down[0]"}));

  log.clear();
  // Sibling order decides within a canvas, so Under now covers Over. In each of the swaps here the
  // old widget's exit comes before the new one's enter.
  under.transform().SetAsLastSibling();
  ui.Hold(1);
  EXPECT_EQ(log, (std::vector<std::string>{"Over.exit[0]", "Under.enter[0]"}));

  log.clear();
  low.GetComponent<Canvas>()->sortingOrder = 5;
  ui.Hold(1);
  EXPECT_EQ(log, (std::vector<std::string>{"Under.exit[0]", "Other.enter[0]"}));

  log.clear();
  // Over joins the raised canvas as a later sibling of Other and so ends up on top of it.
  over.transform().SetParent(&low.transform(), false);
  ui.Hold(1);
  EXPECT_EQ(log, (std::vector<std::string>{"Other.exit[0]", "Over.enter[0]"}));
  ui.Release(0);
}

TEST_F(EventSystemTest, DragBeginsPastTheThresholdAndTakesTheClick) {
  GameObject& area = Widget("Area", {0, 0}, {800, 400});
  DragProbe& drag = area.AddComponent<DragProbe>();
  int clicks = 0;
  area.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });

  // Below the threshold: a click, no drag.
  ui.Drag("Area", {5, 0}, 2);
  EXPECT_TRUE(drag.calls.empty());
  EXPECT_EQ(clicks, 1);

  ui.Drag("Area", {100, 40}, 4);
  // Guards the calls to front() and back() below, which are undefined on an empty vector.
  ASSERT_GE(drag.calls.size(), 3u);
  EXPECT_EQ(drag.calls.front(), "begin");
  EXPECT_EQ(drag.calls.back(), "end");
  EXPECT_EQ(std::count(drag.calls.begin(), drag.calls.end(), "begin"), 1);
  // The step that passes the threshold begins the drag and is its first drag step.
  EXPECT_EQ(drag.travelled, Vector2(100, 40));
  EXPECT_EQ(std::count(drag.calls.begin(), drag.calls.end(), "drag"), 4);
  // The drag handler is the pressed object here, so the click still comes.
  EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemTest, DragOnAParentCancelsTheClickOfTheChildPressed) {
  GameObject& list = Widget("List", {0, 0}, {800, 400});
  DragProbe& drag = list.AddComponent<DragProbe>();
  GameObject& row = Widget("Row", {0, 0}, {700, 100}, &list.transform());
  int clicks = 0;
  row.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
  // The press belongs to Row, which has the button, but Row has no drag handler, so the drag goes
  // up to List.
  ui.Drag("Row", {0, 150}, 5);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(drag.calls.front(), "begin");
  // The row got its pointer-up when the drag began, not at the release.
  const auto up = std::find(log.begin(), log.end(), "Row.up[0]");
  ASSERT_NE(up, log.end());
  // Exactly one: having had its pointer-up when the drag began, the row must not get another at
  // the release.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Row.up[0]"), 1);
}

TEST_F(EventSystemTest, EventTriggerTakesOnlyTheEventsItHasListenersFor) {
  GameObject& parent = Widget("Parent", {0, 0}, {400, 400});
  // Made without a Probe, so the trigger is the only handler on the child and anything it leaves
  // alone has to show up on the parent.
  GameObject& child = UiFactory::Image(parent.transform(), "Child", {0, 0}, {100, 100});
  EventTrigger& trigger = child.AddComponent<EventTrigger>();
  int downs = 0;
  trigger.AddListener(EventTriggerType::PointerDown, [&](PointerEventData&) { ++downs; });
  ui.Click("Child");
  EXPECT_EQ(downs, 1);
  // The click (no listener on the trigger) reaches the parent.
  EXPECT_NE(std::find(log.begin(), log.end(), "Parent.click[0]"), log.end());
  // The trigger has a listener for the down, so that event stops at the child and does not bubble
  // up.
  EXPECT_EQ(std::find(log.begin(), log.end(), "Parent.down[0]"), log.end());
}

// Which components take which events: by the handlers their type implements, and for an
// EventTrigger by the listeners this one has (two triggers of the same type differ).
TEST_F(EventSystemTest, AComponentHandlesTheEventsItsTypeImplementsAndItsInstanceTakes) {
  // These objects stand outside any canvas; the queries look only at components, so nothing has to
  // be hit.
  GameObject& probeObject = GameObject::Create("Probe");
  Probe& probe = probeObject.AddComponent<Probe>();
  GameObject& dragObject = GameObject::Create("Drag");
  DragProbe& drag = dragObject.AddComponent<DragProbe>();
  GameObject& downObject = GameObject::Create("Downs");
  EventTrigger& downs = downObject.AddComponent<EventTrigger>();
  downs.AddListener(EventTriggerType::PointerDown, [](PointerEventData&) {});
  GameObject& scrollObject = GameObject::Create("Scrolls");
  EventTrigger& scrolls = scrollObject.AddComponent<EventTrigger>();
  scrolls.AddListener(EventTriggerType::Scroll, [](PointerEventData&) {});
  // A Transform implements no pointer handler and serves as the negative case.
  Component& plain = GameObject::Create("Plain").transform();

  struct Case {
    Component* component;
    EventTriggerType type;
    bool handles;
  };
  const Case cases[] = {
      {&probe, EventTriggerType::PointerDown, true},
      {&probe, EventTriggerType::PointerClick, true},
      {&probe, EventTriggerType::Drag, false},
      {&drag, EventTriggerType::Drag, true},
      {&drag, EventTriggerType::EndDrag, true},
      {&drag, EventTriggerType::PointerDown, false},
      {&downs, EventTriggerType::PointerDown, true},
      {&downs, EventTriggerType::Scroll, false},
      {&scrolls, EventTriggerType::Scroll, true},
      {&scrolls, EventTriggerType::PointerDown, false},
      {&plain, EventTriggerType::PointerDown, false},
  };
  // Twice: the second round answers from what the first learned about each type.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      // Asks the single component, whereas CanHandle below asks the whole object. Each object here
      // has at most one component that handles events, so both must give the same answer.
      EXPECT_EQ(ExecuteEvents::Handles(*c.component, c.type), c.handles)
          << c.component->gameObject().name() << " " << static_cast<int>(c.type) << " round " << round;
      EXPECT_EQ(ExecuteEvents::CanHandle(c.component->gameObject(), c.type), c.handles)
          << c.component->gameObject().name() << " " << static_cast<int>(c.type);
    }
  }
  // A listener added later makes the trigger take that event; a disabled one takes none.
  downs.AddListener(EventTriggerType::Scroll, [](PointerEventData&) {});
  // The earlier rounds already answered false for this same trigger and event, so the listener
  // part of the answer must be looked up each time and not remembered.
  EXPECT_TRUE(ExecuteEvents::Handles(downs, EventTriggerType::Scroll));
  probe.SetEnabled(false);
  // The type still implements the handler, but being enabled is checked per instance.
  EXPECT_FALSE(ExecuteEvents::Handles(probe, EventTriggerType::PointerDown));
}

TEST_F(EventSystemTest, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
  GameObject& a = Widget("A", {0, 0}, {200, 200});
  EventTrigger& trigger = a.AddComponent<EventTrigger>();
  trigger.AddListener(EventTriggerType::PointerDown,
                      [](PointerEventData&) { throw std::runtime_error("boom"); });
  // Created before the click, so that the error raised during the press is captured.
  LogCapture capture;
  ui.Click("A");
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "boom"));
  // The throw happens on the down, yet the probe still gets the click that ends the same gesture.
  EXPECT_NE(std::find(log.begin(), log.end(), "A.click[0]"), log.end());
}

TEST_F(EventSystemTest, ListenerOwnedByADestroyedObjectNoLongerRuns) {
  GameObject& a = Widget("A", {0, 0}, {200, 200});
  Button& button = a.AddComponent<Button>();
  GameObject& screen = GameObject::Create("Screen");
  int calls = 0;
  // The first argument ties the listener to the screen object: once that is destroyed, the button
  // must drop the callback.
  button.onClick.AddListener(screen, [&] { ++calls; });
  ui.Click("A");
  // Destroys at once, so the next click already finds the owner gone.
  DestroyImmediate(screen);
  ui.Click("A");
  EXPECT_EQ(calls, 1);
  // The dead listener is removed from the list, not merely skipped.
  EXPECT_EQ(button.onClick.listenerCount(), 0u);
}

TEST_F(EventSystemTest, SelectableTintsItsGraphicByState) {
  GameObject& a = Widget("A", {0, 0}, {200, 200});
  Button& b = a.AddComponent<Button>();
  Image& img = *a.GetComponent<Image>();
  // The tint is already in place when the button is added, with no frame in between.
  EXPECT_EQ(img.tint(), b.colors.normalColor);
  ui.Press("A");
  EXPECT_EQ(b.currentState(), Selectable::State::Pressed);
  EXPECT_EQ(img.tint(), b.colors.pressedColor);
  ui.Release(0);
  b.SetInteractable(false);
  // Switching interactability recolours the graphic at once too; the finger is lifted beforehand
  // so the pressed state plays no part.
  EXPECT_EQ(img.tint(), b.colors.disabledColor);
  b.SetInteractable(true);
  // A canvas group that is not interactable disables what it holds.
  canvas.AddComponent<CanvasGroup>().interactable = false;
  // The button's own flag is true again, so the false answer comes from the group on its ancestor.
  EXPECT_FALSE(b.IsInteractable());
}

}  // namespace
}  // namespace engine
