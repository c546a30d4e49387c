#pragma once
// What the front end's screen builders and controllers share: building a layout file (logged
// and left out when it cannot be read, so the screen still runs), binding a button to a handler
// of its controller (dropped once the controller is gone), and setting texts, shown state and
// interactability of widgets that may be missing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/prefab.h"
#include "engine/tuning.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"

namespace kolvex::screen {

// The layout resources/ui/<name>.json; nullopt (logged) when it cannot be read.
inline std::shared_ptr<const engine::UiLayout> LoadLayout(std::string_view name) {
  try {
    return engine::UiLayout::Shared(std::string(name));
  } catch (const engine::TuningError& e) {
    engine::Log::Error("{} screen: {}", name, e.what());
    return nullptr;
  }
}

// The layout under a new root canvas; empty objects (logged) when it cannot be read.
inline engine::UiLayoutObjects BuildCanvas(std::string_view name) {
  const std::shared_ptr<const engine::UiLayout> layout = LoadLayout(name);
  return layout ? layout->BuildCanvas() : engine::UiLayoutObjects{};
}

// A template made from a layout file whose top widget is `root` (a card, a row): each copy is
// that widget tree under the parent, completed by `bind` (its component, its fields). Null
// (logged) when the file cannot be read. The file is read once, here.
inline std::shared_ptr<engine::Prefab> LayoutPrefab(
    const std::string& file, const std::string& root,
    std::function<void(engine::GameObject&, const engine::UiLayoutObjects&)> bind) {
  std::shared_ptr<const engine::UiLayout> layout = LoadLayout(file);
  if (!layout) return nullptr;
  return engine::Prefab::Create(file, [layout, root, bind](engine::Transform* parent) -> engine::GameObject& {
    engine::UiLayoutObjects ui = parent ? layout->Build(*parent) : layout->BuildCanvas();
    engine::GameObject* made = ui.Find(root);
    if (!made) made = &engine::GameObject::CreateWith<engine::RectTransform>(root, parent);
    if (bind) bind(*made, ui);
    return *made;
  });
}

// A click of the button calls `handler` on `target` while the target lives.
template <class C>
void Bind(engine::Button* button, C& target, void (C::*handler)()) {
  if (!button) return;
  engine::Ref<C> ref(&target);
  button->onClick.AddListener(target, [ref, handler] {
    if (C* t = ref.get()) (t->*handler)();
  });
}

inline void SetText(const engine::Ref<engine::Text>& text, std::string value) {
  if (engine::Text* t = text.get()) t->SetText(std::move(value));
}

// A held object or component on or off (engine/game_object.h).
using engine::SetActive;

inline void SetInteractable(const engine::Ref<engine::Button>& button, bool interactable) {
  if (engine::Button* b = button.get()) b->SetInteractable(interactable);
}

}  // namespace kolvex::screen
