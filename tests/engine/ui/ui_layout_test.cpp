// Layout files: the widget tree a file describes is built with its rectangles, graphics, texts and
// labels, reachable by path; a bad file fails its load naming the file and the widget; every
// layout the game ships loads.

#include "engine/ui/ui_layout.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/application.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/render/screen.h"
#include "engine/tuning.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"
#include "support/scratch_folder.h"

namespace engine {
namespace {

// Holds the scratch folder that layout files are written to. The Application is left to each test,
// since loading a file needs none: the tests of bad and of shipped files only call Load.
class UiLayoutTest : public ::testing::Test {
 protected:
  // Writes a layout file and returns its path. The file's name without extension becomes the
  // layout's name, which warnings quote. A second call with the same name replaces the file, and
  // the temporary stream is closed before the return, so the file can be loaded at once.
  std::filesystem::path Write(const std::string& text, const std::string& name = "Screen") {
    const std::filesystem::path file = scratch.path() / (name + ".json");
    std::ofstream(file) << text;
    return file;
  }
  kolvex_test::ScratchFolder scratch;
};

// One tree for several tests, with each spelling the loader accepts: colours as hex or as four
// numbers, a label as an object or as a plain string. "Go" appears twice under different parents,
// and "Hint" is inactive, so lookups have to go by the full path and not by a bare name.
constexpr const char* kScreen = R"({
  "canvas": {"name": "ScreenCanvas", "sortingOrder": 4},
  "widgets": [
    {"name": "Title", "kind": "text", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
     "position": [0, -20], "size": [800, 90], "text": "Pick a car", "fontSize": 54, "fontStyle": "Bold",
     "alignment": "UpperCenter", "color": "#FFD23FFF", "font": "DejaVuSans"},
    {"name": "Panel", "kind": "image", "anchorMin": [0, 0], "anchorMax": [1, 0], "size": [0, 200],
     "color": [0, 0, 0, 0.5], "raycastTarget": false, "imageType": "Sliced",
     "children": [
       {"name": "Go", "kind": "button", "position": [300, 0], "size": [240, 100], "color": "#3FD3FFFF",
        "label": {"text": "GO", "fontSize": 48, "color": "#000000FF"}},
       {"name": "Back", "kind": "button", "position": [-300, 0], "size": [240, 100], "label": "BACK"},
       {"name": "Hint", "kind": "element", "size": [10, 10], "active": false,
        "children": [{"name": "Go", "kind": "text", "size": [10, 10]}]}
     ]}
  ]
})";

TEST_F(UiLayoutTest, BuildsTheTreeTheFileDescribesReachableByPath) {
  Application app(ApplicationOptions::InFolder(scratch.path()));
  const UiLayout layout = UiLayout::Load(Write(kScreen));
  EXPECT_EQ(layout.name, "Screen");
  UiLayoutObjects ui;
  {
    // The inner braces end this scope once the tree is built and before the first frame runs; ui
    // is declared outside them because the rest of the test uses it.
    ConstructionScope scope;
    ui = layout.BuildCanvas();
  }
  app.Frame(0.02f);
  ASSERT_NE(ui.root(), nullptr);
  EXPECT_EQ(ui.root()->name(), "ScreenCanvas");
  EXPECT_EQ(ui.root()->GetComponent<Canvas>()->sortingOrder, 4);

  Text* title = ui.Get<Text>("Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "Pick a car");
  EXPECT_EQ(title->fontSize, 54);
  EXPECT_EQ(title->fontStyle, FontStyle::Bold);
  EXPECT_EQ(title->alignment, TextAnchor::UpperCenter);
  EXPECT_EQ(title->font, "DejaVuSans");
  EXPECT_EQ(title->color().ToHtmlRGBA(), "FFD23FFF");
  const RectTransform* titleRect = RectTransform::Of(title->gameObject());
  EXPECT_EQ(titleRect->anchorMin(), Vector2(0.5f, 1));
  EXPECT_EQ(titleRect->pivot(), Vector2(0.5f, 1));
  EXPECT_EQ(titleRect->anchoredPosition(), Vector2(0, -20));
  EXPECT_EQ(titleRect->sizeDelta(), Vector2(800, 90));
  // Its top edge sits 20 canvas units below the screen's top.
  const float scale = ui.root()->GetComponent<Canvas>()->scaleFactor();
  // Anchor and pivot both sit at the top, so the position of -20 is the gap itself. It is in
  // canvas units and needs the scale to become pixels; at a scale of 0.5 the gap would be 10
  // pixels.
  EXPECT_NEAR(titleRect->worldRect().yMax(), static_cast<float>(Screen::height()) - 20 * scale, 0.01f);

  Image* panel = ui.Get<Image>("Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FLOAT_EQ(panel->color().a, 0.5f);
  EXPECT_FALSE(panel->raycastTarget);
  EXPECT_EQ(panel->type, Image::Type::Sliced);
  // Anchors from 0 to 1 across with a width of 0 make the panel exactly as wide as the canvas, and
  // its 200 units of height start from the bottom edge.
  EXPECT_EQ(RectTransform::Of(panel->gameObject())->anchorMax(), Vector2(1, 0));

  // Buttons: the image takes the colour, the label is the child "Text" stretched over it.
  ASSERT_NE(ui.Get<Button>("Panel/Go"), nullptr);
  EXPECT_EQ(ui.Get<Image>("Panel/Go")->color().ToHtmlRGBA(), "3FD3FFFF");
  // The file never names this widget: a label is always built as a child called "Text", and that
  // name is part of its path.
  Text* go = ui.Get<Text>("Panel/Go/Text");
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->text(), "GO");
  EXPECT_EQ(go->fontSize, 48);
  EXPECT_EQ(go->color().ToHtmlRGBA(), "000000FF");
  EXPECT_EQ(go->alignment, TextAnchor::MiddleCenter);
  EXPECT_FALSE(go->raycastTarget) << "a click on the label reaches the button";
  // The label has no size of its own in the file, so 240x100 shows that it is stretched to the
  // button.
  EXPECT_EQ(RectTransform::Of(go->gameObject())->size(), Vector2(240, 100));
  EXPECT_EQ(UiDriver::TextOf("Panel/Back"), "BACK");

  // An inactive widget is built with its children, and reached by path all the same.
  GameObject* hint = ui.Find("Panel/Hint");
  ASSERT_NE(hint, nullptr);
  EXPECT_FALSE(hint->activeSelf());
  EXPECT_NE(ui.Find("Panel/Hint/Go"), nullptr) << "the same name under another parent";
  // The global search passes over inactive objects, while the layout's own lookup finds them. Code
  // that wants to switch on a hidden widget has to get it through the layout's objects.
  EXPECT_EQ(GameObject::Find("Panel/Hint"), nullptr) << "inactive";

  bool clicked = false;
  // The listener writes to a local variable by reference, so the click has to happen within this
  // test.
  ui.Get<Button>("Panel/Go")->onClick.AddListener([&clicked] { clicked = true; });
  UiDriver(app).Click("Panel/Go");
  EXPECT_TRUE(clicked);
}

TEST_F(UiLayoutTest, BuildsUnderAGivenParentAndWarnsOfAMissingWidgetOnlyWhenABuilderNeedsIt) {
  Application app(ApplicationOptions::InFolder(scratch.path()));
  GameObject& canvas = UiFactory::Canvas("Hud");
  GameObject& area = UiFactory::Element(canvas.transform(), "Area", {0, 0}, {600, 400});
  // The file is named "Part" here so that the warnings checked below can be told apart by layout
  // name.
  const UiLayoutObjects ui = UiLayout::Load(Write(kScreen, "Part")).Build(area.transform());
  // The given parent itself becomes the root, not an object made from the file's "canvas" entry,
  // and paths start below it.
  EXPECT_EQ(ui.root(), &area);
  EXPECT_EQ(ui.Find("Title")->transform().parent(), &area.transform());

  // Created after the build, so the count of zero covers the lookup alone. The count has to be
  // taken before the calls to Get and GetObject, which do warn.
  LogCapture log;
  EXPECT_EQ(ui.Find("Panel/Nothing"), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << "Find only looks";
  // The widget exists but has no Button, and Get treats that just like a missing one: null and a
  // warning. Callers can't tell the two apart from the result.
  EXPECT_EQ(ui.Get<Button>("Title"), nullptr) << "a text is no button";
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Layout Part has no widget \"Title\""));
  EXPECT_EQ(ui.GetObject("Panel/Nothing"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Panel/Nothing\""));
}

TEST_F(UiLayoutTest, RawImagesAndFilledImagesTakeTheirFields) {
  Application app(ApplicationOptions::InFolder(scratch.path()));
  const UiLayoutObjects ui = UiLayout::Load(Write(R"({"widgets": [
      {"name": "Car", "kind": "rawImage", "size": [600, 300], "color": "#FFFFFF80", "raycastTarget": false},
      {"name": "Gauge", "kind": "image", "size": [200, 100], "imageType": "Filled", "fillMethod": "Radial180",
       "fillOrigin": 2, "fillClockwise": false, "fillAmount": 0.25}]})"))
                                 .BuildCanvas();
  RawImage* car = ui.Get<RawImage>("Car");
  ASSERT_NE(car, nullptr);
  // A raw image is a component of its own, not an Image with other settings, so asking for an
  // Image gives null.
  EXPECT_EQ(ui.Find("Car")->GetComponent<Image>(), nullptr);
  EXPECT_EQ(car->texture(), nullptr) << "a raw image's texture is set at run time";
  // The last two hex digits are the alpha: 80 is 128 of 255, about 0.502 and not exactly a half.
  EXPECT_FLOAT_EQ(car->color().a, 128.0f / 255.0f);
  EXPECT_FALSE(car->raycastTarget);
  Image* gauge = ui.Get<Image>("Gauge");
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->type, Image::Type::Filled);
  EXPECT_EQ(gauge->fillMethod, Image::FillMethod::Radial180);
  EXPECT_EQ(gauge->fillOrigin, 2);
  EXPECT_FALSE(gauge->fillClockwise);
  EXPECT_FLOAT_EQ(gauge->fillAmount(), 0.25f);
}

TEST_F(UiLayoutTest, AWidgetsLayerIsTheLayerOfEverythingUnderIt) {
  Application app(ApplicationOptions::InFolder(scratch.path()));
  const UiLayoutObjects ui = UiLayout::Load(Write(R"({"widgets": [
      {"name": "Back", "kind": "element", "layer": "Ground", "children": [
        {"name": "Picture", "kind": "rawImage"},
        {"name": "Go", "kind": "button", "label": "GO"}]},
      {"name": "Front", "kind": "image"}]})"))
                                 .BuildCanvas();
  // Layer numbers are looked up by name rather than written out, so the test holds when the
  // numbering changes.
  const int ground = LayerMask::NameToLayer("Ground");
  ASSERT_GE(ground, 8) << "the game's layer names are given at start-up";
  // Only "Back" names a layer in the file. Its children take it over, down to the label that the
  // button makes for itself.
  for (const char* path : {"Back", "Back/Picture", "Back/Go", "Back/Go/Text"}) {
    ASSERT_NE(ui.Find(path), nullptr) << path;
    EXPECT_EQ(ui.Find(path)->layer(), ground) << path;
  }
  // "Front" is a sibling and not a child, so the layer of "Back" doesn't reach it and it stays on
  // the default, UI.
  EXPECT_EQ(ui.Find("Front")->layer(), LayerMask::NameToLayer("UI"));
}

TEST_F(UiLayoutTest, ASpriteThatIsNotThereLeavesTheImagePlainWithAWarning) {
  Application app(ApplicationOptions::InFolder(scratch.path()));
  // Starts before both the load and the build, so the warning is caught whichever of the two gives
  // it.
  LogCapture log;
  const UiLayoutObjects ui =
      UiLayout::Load(Write(R"({"widgets": [{"name": "Card", "kind": "image", "size": [10, 10],
                                            "sprite": "Sprites/NoSuchCard"}]})"))
          .BuildCanvas();
  // A missing picture is milder than a bad field: the load succeeds and the widget is there, only
  // without its sprite. Code that reads sprite() has to expect null.
  ASSERT_NE(ui.Get<Image>("Card"), nullptr);
  EXPECT_EQ(ui.Get<Image>("Card")->sprite(), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Sprites/NoSuchCard"));
}

TEST_F(UiLayoutTest, ARawImageShowsTheTextureItNames) {
  Application app(ApplicationOptions::InFolder(scratch.path()));
  LogCapture log;
  const UiLayoutObjects ui =
      UiLayout::Load(Write(R"({"widgets": [
        {"name": "Picture", "kind": "rawImage", "size": [400, 300], "texture": "TrackImages/001",
         "color": [1, 1, 1, 0.5], "raycastTarget": false},
        {"name": "Missing", "kind": "rawImage", "size": [10, 10], "texture": "TrackImages/999"}]})"))
          .BuildCanvas();
  RawImage* picture = ui.Get<RawImage>("Picture");
  ASSERT_NE(picture, nullptr);
  // The assertion stops the test here, since the next line reads through this pointer.
  ASSERT_NE(picture->texture(), nullptr);
  EXPECT_GT(picture->texture()->width(), 0);
  EXPECT_FLOAT_EQ(picture->color().a, 0.5f);
  EXPECT_FALSE(picture->raycastTarget);
  EXPECT_EQ(picture->rectTransform()->size(), glm::vec2(400, 300));
  ASSERT_NE(ui.Get<RawImage>("Missing"), nullptr);
  // The neighbour with the unknown texture is built all the same and doesn't disturb the one that
  // loaded.
  EXPECT_EQ(ui.Get<RawImage>("Missing")->texture(), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "TrackImages/999"));
}

// One faulty file and the complaint it should cause. The first field only labels the case in the
// test's output.
struct BadLayout {
  const char* what;
  const char* widgets;  // the "widgets" list
  // May be just the start of the message, as in "is none of", where the list of allowed values is
  // left out so that new ones don't break the case.
  const char* message;  // expected after "<file>: "
};

TEST_F(UiLayoutTest, ABadFileFailsNamingTheFileAndTheWidget) {
  // Each message gives the path of names down to the field, joined by dots: "P.B.label.text" is
  // the text in the label of B under P. A widget without a name is called by its place in the
  // list, "widgets[0]". Names have to differ only among siblings, as the two called "Go" in
  // kScreen load without complaint. A slash is refused in a name because lookups use it to
  // separate the steps of a path.
  const BadLayout cases[] = {
      {"unknown field", R"([{"name": "A", "kind": "text", "size": [1, 1], "fontsize": 30}])",
       "field 'A.fontsize': unknown field for a widget of this kind"},
      {"field of another kind", R"([{"name": "A", "kind": "image", "text": "hi"}])",
       "field 'A.text': unknown field for a widget of this kind"},
      {"no kind", R"([{"name": "A"}])", "field 'A.kind': missing field"},
      {"unknown kind", R"([{"name": "A", "kind": "slider"}])",
       "field 'A.kind': \"slider\" is none of element, image, rawImage, text, button"},
      {"sprite on a raw image", R"([{"name": "A", "kind": "rawImage", "sprite": "Sprites/Card"}])",
       "field 'A.sprite': unknown field for a widget of this kind"},
      {"bad fill method", R"([{"name": "A", "kind": "image", "fillMethod": "Radial"}])",
       "field 'A.fillMethod': \"Radial\" is none of"},
      {"fill above 1", R"([{"name": "A", "kind": "image", "fillAmount": 1.5}])", "field 'A.fillAmount': must be 0 to 1"},
      {"fill origin 4", R"([{"name": "A", "kind": "image", "fillOrigin": 4}])", "field 'A.fillOrigin': must be 0 to 3"},
      {"texture on an image", R"([{"name": "A", "kind": "image", "texture": "TrackImages/001"}])",
       "field 'A.texture': unknown field for a widget of this kind"},
      {"no name", R"([{"kind": "text"}])", "field 'widgets[0].name': a widget needs a name"},
      {"slash in a name", R"([{"name": "A/B", "kind": "text"}])", "field 'A/B.name'"},
      {"two siblings of one name",
       R"([{"name": "P", "kind": "element", "children": [{"name": "A", "kind": "text"}, {"name": "A", "kind": "image"}]}])",
       "field 'P.A.name': two widgets here are named \"A\""},
      {"bad colour", R"([{"name": "A", "kind": "image", "color": "#GG0000"}])",
       "field 'A.color': expected a colour"},
      {"colour of two numbers", R"([{"name": "A", "kind": "image", "color": [1, 0]}])",
       "field 'A.color': expected a colour"},
      {"bad vector", R"([{"name": "A", "kind": "element", "position": [1, 2, 3]}])",
       "field 'A.position': expected [x, y]"},
      {"bad alignment", R"([{"name": "A", "kind": "text", "alignment": "Middle"}])",
       "field 'A.alignment': \"Middle\" is none of"},
      {"font size 0", R"([{"name": "A", "kind": "text", "fontSize": 0}])", "field 'A.fontSize': must be above 0"},
      {"wrong type deep down",
       R"([{"name": "P", "kind": "element", "children": [{"name": "B", "kind": "button", "label": {"text": 5}}]}])",
       "field 'P.B.label.text': expected a string"},
      {"label with a name", R"([{"name": "B", "kind": "button", "label": {"name": "Caption"}}])",
       "field 'B.label.name': a button's label takes no such field"},
      {"label and a child Text",
       R"([{"name": "B", "kind": "button", "label": "OK", "children": [{"name": "Text", "kind": "text"}]}])",
       "field 'B.children': the label is the child \"Text\" already"},
      {"children not a list", R"([{"name": "P", "kind": "element", "children": {}}])",
       "field 'P.children': expected a list of widgets"},
      {"unknown layer", R"([{"name": "P", "kind": "element", "layer": "Backdrop"}])",
       "field 'P.layer': no layer is named \"Backdrop\""},
  };
  for (const BadLayout& c : cases) {
    // Only the widget list varies, so the wrapper around it is added here. Each case overwrites
    // the same Screen.json.
    const std::filesystem::path file = Write(std::string(R"({"widgets": )") + c.widgets + "}");
    try {
      UiLayout::Load(file);
      // Reached only when the load didn't throw. It records the failure without leaving the loop,
      // so the other cases still run.
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const TuningError& e) {
      // The file's full path has to stand directly before the field, since both are searched for
      // as one string. What follows the expected text is not compared.
      EXPECT_NE(std::string(e.what()).find(file.string() + ": " + c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
  // Faults outside the widget list: an unknown field at the top, one in the canvas entry, text
  // that breaks off, and no file at all. Each must give the same exception type, so that a caller
  // needs only one handler; the wording is left open.
  EXPECT_THROW(UiLayout::Load(Write(R"({"widgets": [], "screen": 1})")), TuningError);
  EXPECT_THROW(UiLayout::Load(Write(R"({"canvas": {"order": 1}})")), TuningError);
  EXPECT_THROW(UiLayout::Load(Write("{")), TuningError) << "not JSON";
  EXPECT_THROW(UiLayout::Load(scratch.path() / "Missing.json"), TuningError);
}

TEST_F(UiLayoutTest, EveryShippedLayoutLoads) {
  int count = 0;
  // Looks at the folder's own files and not into subfolders.
  for (const auto& entry : std::filesystem::directory_iterator(UiLayoutFolder())) {
    // The folder also holds the sprites' record, which is no layout.
    if (entry.path().extension() != ".json" || entry.path().filename() == "Sprites.json") continue;
    // Passes the bare name without folder or extension, unlike the other tests, so this also
    // covers finding a layout by name. A file that fails is reported with its path and the loop
    // goes on to the next.
    EXPECT_NO_THROW(UiLayout::Load(entry.path().stem())) << entry.path();
    ++count;
  }
  // Without this an empty folder would pass, as the loop would have checked nothing.
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace engine
