#pragma once
// Building UI trees in code, as scene builders and tests do: a canvas, and elements placed by
// anchored position and size under a parent (anchors and pivot at the parent's centre unless
// set afterwards). Each returns the new object; its components are reachable with GetComponent.
// Call inside a ConstructionScope (scene builders have one) to set fields before anything wakes.

#include <string>
#include <string_view>

#include "engine/color.h"
#include "engine/math.h"

namespace engine {

class GameObject;
class Transform;

// How UiFactory::Button looks: the sprite of its image (a resource path; Sliced when the sprite
// has a 9-slice border) and its label's colour, size and style.
struct ButtonStyle {
  std::string sprite = "ui/sprites/Button";
  Color labelColor{0.12f, 0.15f, 0.2f, 1.0f};
  int labelSize = 36;
  bool boldLabel = true;
};

class UiFactory {
 public:
  UiFactory() = delete;

  // A root canvas (ScaleWithScreenSize, 1920 x 1080).
  static GameObject& Canvas(std::string name = "Canvas", int sortingOrder = 0);
  // A root canvas in world space: `size` canvas units, each `unitScale` world units, facing +z
  // at the origin until its transform is posed.
  static GameObject& WorldCanvas(std::string name, Vector2 size, float unitScale);
  // An element with only a RectTransform.
  static GameObject& Element(Transform& parent, std::string name, Vector2 anchoredPosition,
                             Vector2 size);
  static GameObject& Image(Transform& parent, std::string name, Vector2 anchoredPosition,
                           Vector2 size, Color color = Color::white);
  static GameObject& Text(Transform& parent, std::string name, Vector2 anchoredPosition,
                          Vector2 size, std::string text);
  // An image with a Button and a child "Text" label (empty label: no child), in `style` (by
  // default a white rounded frame with a dark label).
  static GameObject& Button(Transform& parent, std::string name, Vector2 anchoredPosition,
                            Vector2 size, std::string label = {}, const ButtonStyle& style = {});
  // Shows the sprite at `path` in the object's Image: Sliced when the sprite has a 9-slice
  // border, else Simple. A missing sprite leaves the image as it is (and is logged).
  static void SetSprite(GameObject& object, std::string_view path);
};

}  // namespace engine
