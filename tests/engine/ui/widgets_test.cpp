// Toggles, drop-downs, input fields, scroll views and the snap-scroll page list, driven through
// the event system as a player would.

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"

namespace engine {
namespace {

class WidgetsTest : public ::testing::Test {
 protected:
  WidgetsTest() : canvas(UiFactory::Canvas()), ui(app) {}
  // Members are built in declaration order, so the Application exists before the canvas is created
  // and before the driver is given it, and it is destroyed after both. Keep it first.
  Application app;
  // A reference, not an owner: the fixture does not delete the canvas itself.
  GameObject& canvas;
  UiDriver ui;
};

TEST_F(WidgetsTest, ToggleGroupKeepsExactlyOneOn) {
  GameObject& groupObject = UiFactory::Element(canvas.transform(), "Tabs", {0, 0}, {900, 100});
  ToggleGroup& group = groupObject.AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::string> changes;
  for (int i = 0; i < 3; ++i) {
    // Tabs 200 wide at x -300, 0 and 300 cover -400..-200, -100..100 and 200..400, so they never
    // overlap and a click on one cannot land on its neighbour.
    GameObject& t = UiFactory::Image(groupObject.transform(), "Tab" + std::to_string(i),
                                     {-300.0f + 300.0f * i, 0}, {200, 100});
    GameObject& check = UiFactory::Image(t.transform(), "Check", {0, 0}, {50, 50});
    // The check lies over the middle of its tab. As no raycast target it takes no pointer hits, so
    // a press there reaches the tab's own image.
    check.GetComponent<Image>()->raycastTarget = false;
    Toggle& toggle = t.AddComponent<Toggle>();
    toggle.graphic = Ref<Graphic>(check.GetComponent<Image>());
    toggle.SetGroup(&group);
    // Logs a change as index and sign, "2+" for tab 2 going on. The index is captured by value
    // because the loop variable is gone when the listener runs; the log is captured by reference
    // so that all three toggles write to one list and their order shows.
    toggle.onValueChanged.AddListener(
        [&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
    toggles.push_back(&toggle);
  }
  // Start from a known state with tab 0 on, then empty the log so that it holds nothing but what
  // the click causes.
  toggles[0]->SetIsOn(true);
  changes.clear();

  ui.Click("Tabs/Tab2");
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[2]->isOn());
  // The order matters: the toggle that goes off reports before the one that comes on.
  EXPECT_EQ(changes, (std::vector<std::string>{"0-", "2+"}));
  EXPECT_FALSE(toggles[0]->graphic->enabled());
  EXPECT_TRUE(toggles[2]->graphic->enabled());

  // A second click on the tab that is already on would turn it off by itself; the group refuses
  // this while allowSwitchOff has its default.
  ui.Click("Tabs/Tab2");
  EXPECT_TRUE(toggles[2]->isOn()) << "the one that is on stays on";

  // With switching off allowed, the same click leaves the group with no toggle on at all.
  group.allowSwitchOff = true;
  ui.Click("Tabs/Tab2");
  EXPECT_FALSE(group.AnyTogglesOn());
}

// The open list is drawn like the dropdown: each item the dropdown's box (sprite, slicing and
// colour) lettered as its caption, the chosen option's item lighter than the others; not plain
// white items with white letters.
TEST_F(WidgetsTest, DropdownListItemsLookLikeTheDropdown) {
  GameObject& d = UiFactory::Button(canvas.transform(), "Mode", {0, 200}, {400, 80}, " ");
  // The factory's button is used for its box and its label. Its Button component is removed at
  // once, before the Dropdown is added, so that the Dropdown alone answers the click.
  DestroyImmediate(*d.GetComponent<Button>());
  Image& box = *d.GetComponent<Image>();
  box.SetColor(Color(0.2f, 0.28f, 0.42f, 1));
  box.type = Image::Type::Sliced;
  Dropdown& dropdown = d.AddComponent<Dropdown>();
  Text& caption = *d.GetComponentInChildren<Text>();
  caption.fontSize = 40;
  caption.alignment = TextAnchor::MiddleCenter;
  caption.SetColor(Color(0.95f, 0.9f, 0.8f, 1));
  dropdown.captionText = Ref<Text>(&caption);
  dropdown.AddOptions({"Server", "Local"});
  // Chooses "Local" before the list opens, which makes item 1 the one expected to be lighter
  // below.
  dropdown.SetValueWithoutNotify(1);
  ui.Click("Mode");
  ASSERT_TRUE(dropdown.expanded());

  const Image* items[2] = {};
  for (int i = 0; i < 2; ++i) {
    // An item's object is named by index and option text, for example "Item 1: Local", under a
    // list that hangs directly on the canvas.
    const std::string path = std::string("Canvas/Dropdown List/Item ") + std::to_string(i) + (i ? ": Local" : ": Server");
    GameObject* item = UiDriver::Find(path);
    // Asserted, not expected, because the next lines dereference the item.
    ASSERT_NE(item, nullptr) << path;
    items[i] = item->GetComponent<Image>();
    ASSERT_NE(items[i], nullptr);
    EXPECT_EQ(items[i]->sprite(), box.sprite());
    EXPECT_EQ(items[i]->type, Image::Type::Sliced);
    const Text* label = item->GetComponentInChildren<Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->color(), caption.color());
    EXPECT_EQ(label->fontSize, 40);
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
  }
  EXPECT_EQ(items[0]->color(), box.color());
  // The margin of 0.1 in grey level asks for a difference that can be seen, not just a rounding
  // difference.
  EXPECT_GT(items[1]->color().grayscale(), box.color().grayscale() + 0.1f) << "the chosen one";
  const Image* list = dropdown.list()->GetComponent<Image>();
  ASSERT_NE(list, nullptr);
  // The panel behind the items must be darker than the box, so that the items stand out from it.
  EXPECT_LT(list->color().grayscale(), box.color().grayscale());
}

TEST_F(WidgetsTest, DropdownOpensAListAndTheChosenItemSetsTheValue) {
  GameObject& d = UiFactory::Button(canvas.transform(), "Mode", {0, 200}, {400, 80}, " ");
  DestroyImmediate(*d.GetComponent<Button>());
  Dropdown& dropdown = d.AddComponent<Dropdown>();
  dropdown.captionText = Ref<Text>(d.GetComponentInChildren<Text>());
  dropdown.AddOptions({"Server", "Local"});
  std::vector<int> values;
  dropdown.onValueChanged.AddListener([&](int v) { values.push_back(v); });
  // No value has been set yet: adding the options is enough to put the first one into the caption.
  EXPECT_EQ(UiDriver::TextOf("Mode"), "Server");

  ui.Click("Mode");
  ASSERT_TRUE(dropdown.expanded());
  ui.Click("Canvas/Dropdown List/Item 1: Local");
  EXPECT_FALSE(dropdown.expanded());
  EXPECT_EQ(dropdown.value(), 1);
  // One choice gives one notice, carrying the new index.
  EXPECT_EQ(values, std::vector<int>{1});
  EXPECT_EQ(UiDriver::TextOf("Mode"), "Local");
  // The dropdown reports itself closed at once, but the check that the list object is gone waits
  // for one more frame.
  ui.Hold(1);
  EXPECT_EQ(UiDriver::Find("Dropdown List"), nullptr);

  // A touch beside the open list closes it without a change.
  ui.Click("Mode");
  ui.PressAt({50, 50}, 0);
  ui.Release(0);
  EXPECT_FALSE(dropdown.expanded());
  EXPECT_EQ(values, std::vector<int>{1});

  // With two options the highest index is 1, so 7 becomes 1. The setter also stays silent: the
  // list of notices still holds just the earlier choice.
  dropdown.SetValueWithoutNotify(7);
  EXPECT_EQ(dropdown.value(), 1) << "clamped to the options";
  EXPECT_EQ(values, std::vector<int>{1});
}

TEST_F(WidgetsTest, InputFieldFiltersTypingAndSubmitsOnReturn) {
  GameObject& f = UiFactory::Image(canvas.transform(), "Name", {0, 0}, {600, 100});
  GameObject& label = UiFactory::Text(f.transform(), "Text", {0, 0}, {600, 100}, "");
  // The label is as large as the field and lies over it; without this it could take the tap meant
  // for the field.
  label.GetComponent<Text>()->raycastTarget = false;
  InputField& field = f.AddComponent<InputField>();
  field.textComponent = Ref<Text>(label.GetComponent<Text>());
  field.characterLimit = 8;
  field.contentType = InputField::ContentType::Alphanumeric;
  std::vector<std::string> submitted, ended;
  field.onSubmit.AddListener([&](const std::string& s) { submitted.push_back(s); });
  field.onEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });

  ui.Type("ignored");
  EXPECT_EQ(field.text(), "") << "typing goes nowhere until the field is touched";

  ui.Click("Name");
  ASSERT_TRUE(field.isFocused());
  // The blank, the '-' and the '!' are dropped one by one and typing goes on after them, which
  // leaves five characters.
  ui.Type("Ab c-1!2");
  EXPECT_EQ(field.text(), "Abc12");
  // Five characters are in and the limit is eight, so "345" fits and "6789" is lost.
  ui.Type("3456789");
  EXPECT_EQ(field.text(), "Abc12345") << "cut at the character limit";
  ui.Type("\b\b");
  EXPECT_EQ(field.text(), "Abc123");
  EXPECT_EQ(UiDriver::TextOf("Name"), "Abc123");
  // Return ends the editing and fires both events once with the same text, the submit and the end
  // of the edit.
  ui.Type("\n");
  EXPECT_FALSE(field.isFocused());
  EXPECT_EQ(submitted, std::vector<std::string>{"Abc123"});
  EXPECT_EQ(ended, std::vector<std::string>{"Abc123"});

  // A custom filter sees each character (upper-casing here) and may drop it.
  field.onValidateInput = [](const std::string&, int, char c) -> char {
    // Returning 0 drops the character. The cast to unsigned char is needed because std::toupper is
    // undefined for negative values, which a plain char may hold.
    return c == 'x' ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  };
  // Text set from code passes the filter as well: 'a' becomes 'A', 'x' is dropped, 'b' and 'c'
  // become 'B' and 'C'.
  field.SetText("axbc");
  EXPECT_EQ(field.text(), "ABC");
}

TEST_F(WidgetsTest, ScrollRectDragMovesContentWithinTheViewport) {
  GameObject& view = UiFactory::Image(canvas.transform(), "View", {0, 0}, {400, 400});
  view.AddComponent<RectMask2D>();
  GameObject& content = UiFactory::Element(view.transform(), "Content", {0, 0}, {400, 1200});
  auto* crt = RectTransform::Of(content);
  // Anchored and pivoted at the top edge, the content has an anchored y equal to the distance
  // scrolled: 0 at the top and 1200 - 400 = 800 at the bottom.
  crt->SetAnchors({0.5f, 1}, {0.5f, 1});
  crt->SetPivot({0.5f, 1});
  crt->SetAnchoredPosition({0, 0});
  ScrollRect& scroll = view.AddComponent<ScrollRect>();
  scroll.content = Ref<RectTransform>(crt);
  scroll.horizontal = false;
  // Clamped without inertia, the content neither overshoots nor glides on after the release, so
  // its position can be checked right after a drag.
  scroll.movementType = ScrollRect::MovementType::Clamped;
  scroll.inertia = false;
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1.0f, 1e-5f) << "top shown";

  ui.Drag("View", {0, 300}, 6);
  EXPECT_NEAR(crt->anchoredPosition().y, 300, 1e-3f);
  // The normalized position runs from 1 at the top to 0 at the bottom: 300 of 800 scrolled gives
  // 0.625.
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1.0f - 300.0f / 800.0f, 1e-5f);
  // 300 + 900 would be 1200, past the 800 there is to scroll.
  ui.Drag("View", {0, 900}, 6);
  EXPECT_NEAR(crt->anchoredPosition().y, 800, 1e-3f) << "clamped at the bottom";

  scroll.SetVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(crt->anchoredPosition().y, 400, 1e-3f);
}

TEST_F(WidgetsTest, ScrollSnapSettlesOnAPageAfterADrag) {
  GameObject& view = UiFactory::Image(canvas.transform(), "Cards", {0, 0}, {600, 400});
  view.AddComponent<RectMask2D>();
  GameObject& content = UiFactory::Element(view.transform(), "Content", {0, 0}, {600, 400});
  ScrollRect& scroll = view.AddComponent<ScrollRect>();
  scroll.content = Ref<RectTransform>(RectTransform::Of(content));
  scroll.vertical = false;
  scroll.inertia = false;
  ScrollSnap& snap = view.AddComponent<ScrollSnap>();
  std::vector<int> pages;
  snap.onPageChanged.AddListener([&](int p) { pages.push_back(p); });
  for (int i = 0; i < 3; ++i) {
    // The cards are created under the canvas; handing them to AddChild is what makes them pages.
    snap.AddChild(UiFactory::Image(canvas.transform(), "Card" + std::to_string(i), {0, 0}, {500, 380}));
  }
  // One frame passes before the pages' places are read.
  ui.Hold(1);
  EXPECT_EQ(snap.CurrentPage(), 0);
  // The view sits in the middle of the canvas, at x 960 on the screen, so a centred page has its
  // centre there too.
  EXPECT_NEAR(UiDriver::CenterOf(*snap.page(0)).x, 960, 1e-3f) << "first page centred";

  // Dragged two thirds of a page to the left: the next page comes in.
  ui.Drag("Cards", {-400, 0}, 8);
  ui.Hold(60);
  EXPECT_EQ(snap.CurrentPage(), 1);
  EXPECT_FALSE(snap.moving());
  // The tolerance is wider than for the first page because this one has glided into place.
  EXPECT_NEAR(UiDriver::CenterOf(*snap.page(1)).x, 960, 0.5f);

  // Three pages have the indices 0 to 2, so 5 ends at 2.
  snap.GoToScreen(5);
  ui.Hold(60);
  EXPECT_EQ(snap.CurrentPage(), 2) << "clamped to the last page";
  EXPECT_EQ(pages.back(), 2);
  // Unlike GoToScreen above, the jump is checked without letting a frame pass.
  snap.JumpToScreen(0);
  EXPECT_EQ(snap.CurrentPage(), 0);
}

TEST(RichTextTest, PlainTextAndRuns) {
  struct Case {
    const char* in;
    const char* plain;
  };
  const Case cases[] = {
      {"Buy 100$ for 1.99 <sprite=0> ?", "Buy 100$ for 1.99  ?"},
      {"WIN 3 MORE  <sprite index=0>  TO UNLOCK", "WIN 3 MORE    TO UNLOCK"},
      {"<color=#FF0000>red</color> and <color=green>green</color>", "red and green"},
      {"<b>bold</b> <i>it</i> <size=20>big</size>", "bold it big"},
      {"a < b > c", "a < b > c"},                // not a tag
      {"<color=nope>x</color>", "<color=nope>x"},  // a bad colour is text; the close is a tag
      {"<sprite=x>", "<sprite=x>"},
      {"", ""},
  };
  // The tags go but the blanks around them stay, hence the double blank where "<sprite=0>" stood.
  for (const Case& c : cases) EXPECT_EQ(RichText::PlainText(c.in), c.plain) << c.in;

  // A sprite is a run of its own, so it splits the text around it: "A", a green "B", sprite 2,
  // then "C" with no colour again after the closing tag.
  const auto runs = RichText::Parse("A<color=#00FF00>B<sprite=2></color>C");
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].text, "A");
  EXPECT_FALSE(runs[0].color.has_value());
  EXPECT_EQ(runs[1].text, "B");
  EXPECT_EQ(*runs[1].color, Color::green);
  EXPECT_EQ(runs[2].sprite, 2);
  EXPECT_EQ(runs[3].text, "C");
  EXPECT_FALSE(runs[3].color.has_value());
  EXPECT_EQ(RichText::PlainText(RichText::Colored("x", Color::red)), "x");
}

}  // namespace
}  // namespace engine
