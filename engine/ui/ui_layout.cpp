/*
 * Turns a layout file into game objects in two stages. Reading goes from ReadLayout through
 * ReadWidgets and ReadWidget, which call each other down the tree and check each key as they go;
 * the result is plain data that makes no objects. Building walks that data with BuildWidget, which
 * makes each widget through UiFactory, writes only the values the file gave, and records a handle
 * to it under its slash-separated path. UiLayoutObjects then looks widgets up in that map. Shared
 * keeps the data in a cache, so one layout can be built several times, each build with objects and
 * a map of its own.
 */
#include "engine/ui/ui_layout.h"

#include <array>
#include <set>
#include <utility>

#include "engine/file_cache.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/render/resources.h"
#include "engine/transform.h"
#include "engine/tuning.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_factory.h"

namespace engine {

using nlohmann::json;

namespace {

using Kind = UiWidgetLayout::Kind;

// In these tables the text is the exact, case-sensitive spelling a file must use. ReadName
// searches them and lists their names in its error.
constexpr std::array<std::pair<std::string_view, Kind>, 5> kKinds{{
    {"element", Kind::Element}, {"image", Kind::Image}, {"rawImage", Kind::RawImage},
    {"text", Kind::Text}, {"button", Kind::Button}}};
constexpr std::array<std::pair<std::string_view, TextAnchor>, 9> kAlignments{{
    {"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight}}};
constexpr std::array<std::pair<std::string_view, FontStyle>, 4> kFontStyles{{
    {"Normal", FontStyle::Normal}, {"Bold", FontStyle::Bold}, {"Italic", FontStyle::Italic},
    {"BoldAndItalic", FontStyle::BoldAndItalic}}};
constexpr std::array<std::pair<std::string_view, Image::Type>, 4> kImageTypes{{
    {"Simple", Image::Type::Simple}, {"Sliced", Image::Type::Sliced}, {"Tiled", Image::Type::Tiled},
    {"Filled", Image::Type::Filled}}};
constexpr std::array<std::pair<std::string_view, Image::FillMethod>, 5> kFillMethods{{
    {"Horizontal", Image::FillMethod::Horizontal}, {"Vertical", Image::FillMethod::Vertical},
    {"Radial90", Image::FillMethod::Radial90}, {"Radial180", Image::FillMethod::Radial180},
    {"Radial360", Image::FillMethod::Radial360}}};

// The fields each kind takes.
const std::set<std::string, std::less<>> kRectFields{"name", "kind", "anchorMin", "anchorMax", "pivot",
                                                      "position", "size", "active", "layer", "children"};
const std::set<std::string, std::less<>> kGraphicFields{"color", "raycastTarget"};
const std::set<std::string, std::less<>> kImageFields{"sprite",     "imageType",     "preserveAspect",
                                                      "fillMethod", "fillOrigin",    "fillClockwise",
                                                      "fillAmount"};
const std::set<std::string, std::less<>> kTextFields{"text", "fontSize", "font", "fontStyle", "alignment"};

// Whether a widget of this kind may have the field; ReadFields fails the file when not. For
// example "fontSize" on an image is neither a rectangle, graphic nor image field, so it falls
// through to the last line and is refused.
bool Takes(Kind kind, std::string_view field, bool label) {
  // A button's label is always the text "Text": it has no name, kind or children of its own.
  if (label && (field == "name" || field == "kind" || field == "children")) return false;
  if (kRectFields.contains(field)) return true;
  // An element draws nothing, so it stops here, before the colour and hit fields that the other
  // kinds share.
  if (kind == Kind::Element) return false;
  if (kGraphicFields.contains(field)) return true;
  if (kind == Kind::Text) return kTextFields.contains(field);
  if (kind == Kind::RawImage) return field == "texture";
  if (kind == Kind::Button && field == "label") return true;
  // Images and buttons both end here, since a button's frame is an image and takes the same
  // fields.
  return kImageFields.contains(field);
}

// Reads a required text and maps it to its enum value. There is no return after the final Fail, so
// this relies on Fail throwing.
template <class T, size_t N>
T ReadName(const TuningReader& r, const char* field, const std::array<std::pair<std::string_view, T>, N>& names) {
  std::string text;
  r.Required(field, text);
  for (const auto& [name, value] : names) {
    if (name == text) return value;
  }
  std::string known;
  for (const auto& entry : names) known += (known.empty() ? "" : ", ") + std::string(entry.first);
  r.Fail(field, "\"" + text + "\" is none of " + known);
}

// Leaves `out` alone when the field is absent, so the default in UiWidgetLayout stands. [10, 20]
// gives x 10 and y 20; a list of one or three numbers fails.
void ReadVector2(const TuningReader& r, const char* field, Vector2& out) {
  if (!r.Has(field)) return;
  std::vector<float> v;
  r.Required(field, v);
  if (v.size() != 2) r.Fail(field, "expected [x, y]");
  out = {v[0], v[1]};
}

UiWidgetLayout ReadWidget(const TuningReader& r, bool label);

// Needs w.kind set beforehand, because the first loop checks every key against it. After that loop
// a field that is present is known to suit the widget, so the reads below need no check of kind.
// Optionals stay empty for absent fields, which lets BuildWidget tell "not given" from a value
// that equals the default.
void ReadFields(const TuningReader& r, UiWidgetLayout& w, bool label) {
  for (const auto& item : r.json().items()) {
    if (!Takes(w.kind, item.key(), label)) {
      r.Fail(item.key(), label ? "a button's label takes no such field"
                               : "unknown field for a widget of this kind");
    }
  }
  ReadVector2(r, "anchorMin", w.anchorMin);
  ReadVector2(r, "anchorMax", w.anchorMax);
  ReadVector2(r, "pivot", w.pivot);
  ReadVector2(r, "position", w.position);
  ReadVector2(r, "size", w.size);
  r.Optional("active", w.active);
  if (r.Has("layer")) {
    r.Required("layer", w.layer);
    // Checked while the file's position is at hand for the message; BuildWidget looks the number
    // up again from the name.
    if (LayerMask::NameToLayer(w.layer) < 0) r.Fail("layer", "no layer is named \"" + w.layer + "\"");
  }
  if (r.Has("color")) w.color = ReadColor(r, "color");
  // emplace() makes the value inside the optional, and Required then fills it in place.
  if (r.Has("raycastTarget")) r.Required("raycastTarget", w.raycastTarget.emplace());
  r.Optional("sprite", w.sprite);
  r.Optional("texture", w.texture);
  if (r.Has("imageType")) w.imageType = ReadName(r, "imageType", kImageTypes);
  if (r.Has("preserveAspect")) r.Required("preserveAspect", w.preserveAspect.emplace());
  if (r.Has("fillMethod")) w.fillMethod = ReadName(r, "fillMethod", kFillMethods);
  if (r.Has("fillOrigin")) {
    r.Required("fillOrigin", w.fillOrigin.emplace());
    if (*w.fillOrigin < 0 || *w.fillOrigin > 3) r.Fail("fillOrigin", "must be 0 to 3");
  }
  if (r.Has("fillClockwise")) r.Required("fillClockwise", w.fillClockwise.emplace());
  if (r.Has("fillAmount")) {
    r.Required("fillAmount", w.fillAmount.emplace());
    // Written as a negated range so that NaN fails too: it compares false with both ends.
    if (!(*w.fillAmount >= 0 && *w.fillAmount <= 1)) r.Fail("fillAmount", "must be 0 to 1");
  }
  if (r.Has("text")) r.Required("text", w.text.emplace());
  if (r.Has("fontSize")) {
    r.Required("fontSize", w.fontSize.emplace());
    if (*w.fontSize <= 0) r.Fail("fontSize", "must be above 0");
  }
  if (r.Has("font")) r.Required("font", w.font.emplace());
  if (r.Has("fontStyle")) w.fontStyle = ReadName(r, "fontStyle", kFontStyles);
  if (r.Has("alignment")) w.alignment = ReadName(r, "alignment", kAlignments);
}

// A button's label: a text stretched over the button, centred, that takes no hits, unless the
// file says otherwise. "label": "READY" is short for "label": {"text": "READY"}.
UiWidgetLayout ReadLabel(const TuningReader& button) {
  UiWidgetLayout label;
  // A fixed name, because the label's path is built from it ("Ready/Text") and ReadWidget refuses
  // another child called the same.
  label.name = "Text";
  label.kind = Kind::Text;
  label.anchorMin = {0, 0};
  label.anchorMax = {1, 1};
  label.alignment = TextAnchor::MiddleCenter;
  label.raycastTarget = false;
  const json& value = button.json().at("label");
  if (value.is_string()) {
    label.text = value.get<std::string>();
    return label;
  }
  if (!value.is_object()) button.Fail("label", "expected a text or an object of text fields");
  // The defaults above are set first so that fields in the object override them. ReadFields is
  // called directly because ReadWidget would demand a name and a kind.
  ReadFields(button.Child("label"), label, true);
  return label;
}

// Reads a list of sibling widgets in file order, which is also the order they are built in. A
// missing list is an empty one.
std::vector<UiWidgetLayout> ReadWidgets(const TuningReader& r, const char* field) {
  std::vector<UiWidgetLayout> out;
  if (!r.Has(field)) return out;
  const json& list = r.json().at(field);
  if (!list.is_array()) r.Fail(field, "expected a list of widgets");
  std::set<std::string, std::less<>> names;
  for (size_t i = 0; i < list.size(); ++i) {
    // Until the name is known, an error can only point to the position, such as "widgets[2]".
    const std::string where = r.Qualified(std::string(field) + "[" + std::to_string(i) + "]");
    if (!list[i].is_object() || !list[i].contains("name") || !list[i]["name"].is_string()) {
      TuningReader(json::object(), r.file(), where).Fail("name", "a widget needs a name");
    }
    const std::string name = list[i]["name"].get<std::string>();
    // Errors inside a widget name its path of names ("BottomDuel.Ready").
    const TuningReader w(list[i], r.file(), r.Qualified(name));
    // A slash separates names in widget paths, so a widget "a/b" could not be told from a child
    // "b" of "a".
    if (name.empty() || name.find('/') != std::string::npos) w.Fail("name", "a name is not empty and has no '/'");
    // The set covers one list only: the same name may appear again under another parent, where its
    // path differs.
    if (!names.insert(name).second) w.Fail("name", "two widgets here are named \"" + name + "\"");
    out.push_back(ReadWidget(w, false));
  }
  return out;
}

// Reads one widget and, through ReadWidgets, everything below it. The kind is required and comes
// before ReadFields, which depends on it.
UiWidgetLayout ReadWidget(const TuningReader& r, bool label) {
  UiWidgetLayout w;
  r.Required("name", w.name);
  w.kind = ReadName(r, "kind", kKinds);
  ReadFields(r, w, label);
  // Added ahead of the file's own children, so the label is the first child and is drawn before
  // them.
  if (w.kind == Kind::Button && r.Has("label")) w.children.push_back(ReadLabel(r));
  std::vector<UiWidgetLayout> children = ReadWidgets(r, "children");
  for (UiWidgetLayout& child : children) {
    if (w.kind == Kind::Button && r.Has("label") && child.name == "Text") {
      r.Fail("children", "the label is the child \"Text\" already");
    }
    w.children.push_back(std::move(child));
  }
  return w;
}

// Touches only what the file gave, so the factory's colour and hit setting remain otherwise.
void ApplyGraphic(const UiWidgetLayout& w, Graphic& g) {
  if (w.color) g.SetColor(*w.color);
  if (w.raycastTarget) g.raycastTarget = *w.raycastTarget;
}

void SetLayerOfTree(GameObject& go, int layer) {
  go.SetLayer(layer);
  for (int i = 0; i < go.transform().childCount(); ++i) SetLayerOfTree(go.transform().GetChild(i).gameObject(), layer);
}

// Makes one widget and its subtree. The order matters: the layer is set before the children exist
// so they can inherit it, the sprite before the image type, and the active flag last.
GameObject& BuildWidget(const UiWidgetLayout& w, Transform& parent, const std::string& path,
                        std::map<std::string, Ref<GameObject>, std::less<>>& objects) {
  GameObject* made = nullptr;
  switch (w.kind) {
    case Kind::Element:
      made = &UiFactory::Element(parent, w.name, w.position, w.size);
      break;
    case Kind::Image:
      made = &UiFactory::Image(parent, w.name, w.position, w.size);
      break;
    case Kind::RawImage:
      made = &UiFactory::Element(parent, w.name, w.position, w.size);
      // The factory has no maker for raw images, so the component is added to a plain element.
      made->AddComponent<RawImage>();
      break;
    case Kind::Text:
      made = &UiFactory::Text(parent, w.name, w.position, w.size, w.text.value_or(""));
      break;
    case Kind::Button: {
      // The file's sprite in place of the default frame, so the frame is not loaded for nothing.
      ButtonStyle style;
      if (!w.sprite.empty()) style.sprite = w.sprite;
      // The empty label tells the factory to make no text child. The label is in w.children and is
      // built by the loop below like any other child, under its own path.
      made = &UiFactory::Button(parent, w.name, w.position, w.size, {}, style);
      // A sprite that cannot be loaded leaves the default frame, as on a button without one.
      if (!w.sprite.empty() && !made->GetComponent<Image>()->sprite()) UiFactory::SetSprite(*made, ButtonStyle{}.sprite);
      break;
    }
  }
  GameObject& go = *made;
  // Its children take the layer from it as they are made.
  if (!w.layer.empty()) SetLayerOfTree(go, LayerMask::NameToLayer(w.layer));
  RectTransform* rt = RectTransform::Of(go);
  // The factory places elements with anchors and pivot at the parent's centre; the file's values
  // replace those here.
  rt->SetAnchorsAndPivot(w.anchorMin, w.anchorMax, w.pivot);
  // True for buttons as well as images, since both carry an Image component.
  if (Image* image = go.GetComponent<Image>()) {
    ApplyGraphic(w, *image);
    // A sprite with a 9-slice border draws Sliced unless the file says otherwise.
    if (!w.sprite.empty() && w.kind != Kind::Button) UiFactory::SetSprite(go, w.sprite);
    // Has to follow SetSprite, which picks Sliced or Simple itself and would overwrite the file's
    // choice.
    if (w.imageType) image->type = *w.imageType;
    if (w.preserveAspect) image->preserveAspect = *w.preserveAspect;
    if (w.fillMethod) image->fillMethod = *w.fillMethod;
    if (w.fillOrigin) image->fillOrigin = *w.fillOrigin;
    if (w.fillClockwise) image->fillClockwise = *w.fillClockwise;
    if (w.fillAmount) image->SetFillAmount(*w.fillAmount);
  }
  if (RawImage* raw = go.GetComponent<RawImage>()) {
    ApplyGraphic(w, *raw);
    if (!w.texture.empty()) raw->SetTexture(Resources::LoadTexture(w.texture));
  }
  if (Text* text = go.GetComponent<Text>()) {
    ApplyGraphic(w, *text);
    if (w.fontSize) text->fontSize = *w.fontSize;
    if (w.font) text->font = *w.font;
    if (w.fontStyle) text->fontStyle = *w.fontStyle;
    if (w.alignment) text->alignment = *w.alignment;
  }
  // Stored as a handle, so a lookup after the object is destroyed yields nullptr.
  objects[path] = Ref<GameObject>(&go);
  for (const UiWidgetLayout& child : w.children) {
    BuildWidget(child, go.transform(), path + "/" + child.name, objects);
  }
  // Done after the subtree is built and recorded, so inactive widgets can be found by path too.
  // World::EndConstruction passes over components on inactive objects; they wake when first
  // activated.
  if (!w.active) go.SetActive(false);
  return go;
}

}  // namespace

std::filesystem::path UiLayoutFolder() { return Paths::ResourceFolder() / "ui"; }

namespace {

UiLayout ReadLayout(const std::filesystem::path& path) {
  const std::shared_ptr<const json> doc = LoadTuningDocument(path);
  const TuningReader r(*doc, path.string());
  // Fails on a misspelt top-level field, which would otherwise be ignored in silence.
  for (const auto& item : doc->items()) {
    if (item.key() != "canvas" && item.key() != "widgets") r.Fail(item.key(), "unknown field");
  }
  UiLayout layout;
  // "Duel.json" gives "Duel", the name shown in warnings about missing widgets.
  layout.name = path.stem().string();
  if (r.Has("canvas")) {
    const TuningReader c = r.Child("canvas");
    for (const auto& item : c.json().items()) {
      if (item.key() != "name" && item.key() != "sortingOrder") c.Fail(item.key(), "unknown field");
    }
    c.Optional("name", layout.canvasName);
    c.Optional("sortingOrder", layout.sortingOrder);
  }
  layout.widgets = ReadWidgets(r, "widgets");
  return layout;
}

}  // namespace

std::shared_ptr<const UiLayout> UiLayout::Shared(const std::filesystem::path& fileOrName) {
  static FileCache<UiLayout> layouts;
  std::filesystem::path path = fileOrName;
  if (!path.has_parent_path()) {
    path = UiLayoutFolder() / path;
    if (path.extension() != ".json") path += ".json";
  }
  return layouts.Get(path, ReadLayout);
}

// Returns a copy, which the caller may change without affecting the cached layout.
UiLayout UiLayout::Load(const std::filesystem::path& fileOrName) { return *Shared(fileOrName); }

UiLayoutObjects UiLayout::BuildCanvas() const {
  GameObject& canvas = UiFactory::Canvas(canvasName, sortingOrder);
  return Build(canvas.transform());
}

// The parent becomes the root but gets no entry in the map, so paths begin with the name of a
// top-level widget.
UiLayoutObjects UiLayout::Build(Transform& parent) const {
  UiLayoutObjects built;
  built.layout_ = name;
  built.root_ = Ref<GameObject>(&parent.gameObject());
  for (const UiWidgetLayout& w : widgets) BuildWidget(w, parent, w.name, built.objects_);
  return built;
}

// The map's std::less<> comparator allows the search by string_view without making a std::string.
GameObject* UiLayoutObjects::Find(std::string_view path) const {
  auto it = objects_.find(path);
  return it == objects_.end() ? nullptr : it->second.get();
}

GameObject* UiLayoutObjects::GetObject(std::string_view path) const {
  GameObject* object = Find(path);
  if (!object) WarnMissing(path);
  return object;
}

// Get also comes here when the widget exists but lacks the component, hence the wording about its
// kind.
void UiLayoutObjects::WarnMissing(std::string_view path) const {
  Log::Warning("Layout {} has no widget \"{}\" of the kind its screen needs", layout_, path);
}

}  // namespace engine
