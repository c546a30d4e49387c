#pragma once
// Screens laid out in data. A layout file (resources/ui/<name>.json) is a tree of named widgets,
// each with its rectangle (anchors, pivot, position, size), whether it starts active, and what
// its kind draws: an image's colour, sprite and fill, a raw image's colour (its texture is set at
// run time), a text's string, font, size, style, alignment and
// colour, a button's image and label. A scene builder loads the file, builds the tree (under a
// new root canvas or an element of its own) and binds the widgets its controller needs by path
// ("BottomDuel/Ready"). The format is in docs/ui.md ("Layout files").
//
// A field a widget leaves out keeps the engine's default for that widget (a text is 36 units,
// upper left, white). The whole file is checked at load: an unknown field, a field the widget's
// kind has no use for, a bad value or two siblings of one name fail it, naming the file and the
// widget's path.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace engine {

class Transform;

struct UiWidgetLayout {
  enum class Kind { Element, Image, RawImage, Text, Button };

  std::string name;
  Kind kind = Kind::Element;
  // The rectangle, in the parent's units (canvas units at the top: the canvas is 1920 wide).
  Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
  Vector2 position{0, 0};  // the anchored position
  Vector2 size{0, 0};      // the size delta
  bool active = true;
  // The layer of the widget and everything under it ("UI", the parent's, when empty): a camera
  // that sees it captures it (docs/ui.md).
  std::string layer;
  // Graphics (image, text, button): the colour, and whether the widget takes pointer hits.
  std::optional<Color> color;
  std::optional<bool> raycastTarget;
  // Images and buttons: the sprite's resource path ("Sprites/Card", no extension).
  std::string sprite;
  std::optional<Image::Type> imageType;
  std::optional<bool> preserveAspect;
  // Filled images: how and how far the sprite is drawn.
  std::optional<Image::FillMethod> fillMethod;
  std::optional<int> fillOrigin;
  std::optional<bool> fillClockwise;
  std::optional<float> fillAmount;
  // Raw images: the texture's resource path ("TrackImages/001", no extension).
  std::string texture;
  // Texts.
  std::optional<std::string> text;
  std::optional<int> fontSize;
  std::optional<std::string> font;
  std::optional<FontStyle> fontStyle;
  std::optional<TextAnchor> alignment;
  // In drawing order; a button's label is its first child, the text "Text".
  std::vector<UiWidgetLayout> children;
};

// The objects one build of a layout made, by path from the layout's root.
class UiLayoutObjects {
 public:
  // The root canvas (BuildCanvas) or the parent given to Build.
  GameObject* root() const { return root_.get(); }
  // The widget at that path ("Status", "BottomDuel/Ready"); nullptr when the layout has none or
  // it is gone.
  GameObject* Find(std::string_view path) const;
  // The component T of the widget at that path; nullptr, with a warning naming the layout and
  // the path, when there is no such widget or it has no T (a builder binding its fields).
  template <class T>
  T* Get(std::string_view path) const {
    GameObject* object = Find(path);
    T* component = object ? object->GetComponent<T>() : nullptr;
    if (!component) WarnMissing(path);
    return component;
  }
  // The widget itself, warning like Get when it is missing.
  GameObject* GetObject(std::string_view path) const;

 private:
  friend class UiLayout;
  void WarnMissing(std::string_view path) const;

  std::string layout_;
  Ref<GameObject> root_;
  std::map<std::string, Ref<GameObject>, std::less<>> objects_;
};

class UiLayout {
 public:
  // The file's name without ".json" ("Duel").
  std::string name;
  // The root canvas BuildCanvas makes.
  std::string canvasName = "Canvas";
  int sortingOrder = 0;
  std::vector<UiWidgetLayout> widgets;

  // Reads resources/ui/<name>.json (a bare name) or a file at a path. Throws TuningError naming
  // the file and the widget of the first fault.
  static UiLayout Load(const std::filesystem::path& fileOrName);
  // The same, shared: an unchanged file is read once (engine/file_cache.h).
  static std::shared_ptr<const UiLayout> Shared(const std::filesystem::path& fileOrName);

  // A root canvas with the widgets under it. Call inside a ConstructionScope (scene builders
  // have one) so nothing wakes before the builder has bound its fields.
  UiLayoutObjects BuildCanvas() const;
  // The widgets under an element of a canvas.
  UiLayoutObjects Build(Transform& parent) const;
};

// The layout folder: resources/ui, under the resource folder.
std::filesystem::path UiLayoutFolder();

}  // namespace engine
