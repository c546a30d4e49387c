#pragma once
// Building UI trees in code, as scene builders and tests do: a canvas, and elements placed by
// anchored position and size under a parent (anchors and pivot at the parent's centre unless
// set afterwards). Each returns the new object; its components are reachable with GetComponent.
// Call inside a ConstructionScope (scene builders have one) to set fields before anything wakes.

#include <string>

#include "engine/color.h"
#include "engine/math.h"

namespace engine {

class GameObject;
class Transform;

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
  // An image with a Button and a child "Text" label (empty label: no child).
  static GameObject& Button(Transform& parent, std::string name, Vector2 anchoredPosition,
                            Vector2 size, std::string label = {});
};

}  // namespace engine
