/*
 * Builds ready-made UI objects, each created with a RectTransform from the start and returned by
 * reference for further changes. Element is the base step that places an object under its parent;
 * Image and Text add one component to it, and Button starts from Image and adds a label child.
 * Layers pass down from parent to child, so widgets built under a canvas get the layer set on it
 * here.
 */
#include "engine/ui/ui_factory.h"

#include "engine/game_object.h"
#include "engine/render/resources.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

GameObject& UiFactory::Canvas(std::string name, int sortingOrder) {
  GameObject& go = GameObject::CreateWith<RectTransform>(std::move(name));
  go.SetLayer(5);  // the UI layer
  // The engine:: prefix is needed because a plain Canvas in here names this member function; the
  // same goes for Image, Text and Button below.
  engine::Canvas& c = go.AddComponent<engine::Canvas>();
  c.sortingOrder = sortingOrder;
  // Laid out for the screen before any widget is put under it, so enabling it moves nothing.
  c.UpdateLayout();
  return go;
}

// The size is in canvas units and unitScale turns them into world units: 800 x 600 at 0.01 spans 8
// x 6. The canvas is centred on the world origin until the caller moves it.
GameObject& UiFactory::WorldCanvas(std::string name, Vector2 size, float unitScale) {
  GameObject& go = GameObject::CreateWith<RectTransform>(std::move(name));
  go.SetLayer(5);
  engine::Canvas& c = go.AddComponent<engine::Canvas>();
  c.SetRenderMode(RenderMode::WorldSpace);
  auto* rt = RectTransform::Of(go);
  rt->SetAnchors(glm::vec2(0.5f), glm::vec2(0.5f));
  rt->SetPivot(glm::vec2(0.5f));
  rt->SetSizeDelta(size);
  rt->SetLocalPosition(glm::vec3(0.0f));
  rt->SetLocalScale(glm::vec3(unitScale));
  return go;
}

GameObject& UiFactory::Element(Transform& parent, std::string name, Vector2 anchoredPosition,
                               Vector2 size) {
  GameObject& go = GameObject::CreateWith<RectTransform>(std::move(name), &parent);
  // Copied at creation, so the parent needs its final layer before children are built.
  go.SetLayer(parent.gameObject().layer());
  auto* rt = RectTransform::Of(go);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(anchoredPosition);
  return go;
}

GameObject& UiFactory::Image(Transform& parent, std::string name, Vector2 anchoredPosition,
                             Vector2 size, Color color) {
  GameObject& go = Element(parent, std::move(name), anchoredPosition, size);
  go.AddComponent<engine::Image>().SetColor(color);
  return go;
}

GameObject& UiFactory::Text(Transform& parent, std::string name, Vector2 anchoredPosition,
                            Vector2 size, std::string text) {
  GameObject& go = Element(parent, std::move(name), anchoredPosition, size);
  go.AddComponent<engine::Text>().SetText(std::move(text));
  return go;
}

// Without an Image on the object, or when no sprite loads, the object is left as it was.
void UiFactory::SetSprite(GameObject& object, std::string_view path) {
  auto* image = object.GetComponent<engine::Image>();
  if (!image) return;
  std::shared_ptr<Sprite> sprite = Resources::LoadSprite(path);
  if (!sprite) return;
  const Vector4& b = sprite->border;
  // One positive border side is enough for slicing. This has to come before the std::move below,
  // which empties `sprite`.
  image->type = b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0 ? engine::Image::Type::Sliced : engine::Image::Type::Simple;
  image->SetSprite(std::move(sprite));
}

GameObject& UiFactory::Button(Transform& parent, std::string name, Vector2 anchoredPosition,
                              Vector2 size, std::string label, const ButtonStyle& style) {
  GameObject& go = Image(parent, std::move(name), anchoredPosition, size);
  if (!style.sprite.empty()) SetSprite(go, style.sprite);
  go.AddComponent<engine::Button>();
  if (!label.empty()) {
    // Created directly instead of through Text(), since the label fills the button and has no
    // position or size of its own. An empty label creates no child at all.
    GameObject& t = GameObject::CreateWith<RectTransform>("Text", &go.transform());
    t.SetLayer(go.layer());
    RectTransform::Of(t)->StretchToParent();
    auto& text = t.AddComponent<engine::Text>();
    text.SetText(std::move(label));
    // Keeps the label from taking pointer hits meant for the button beneath it.
    text.raycastTarget = false;
    text.alignment = TextAnchor::MiddleCenter;
    text.SetColor(style.labelColor);
    text.fontSize = style.labelSize;
    if (style.boldLabel) text.fontStyle = FontStyle::Bold;
  }
  return go;
}

}  // namespace engine
