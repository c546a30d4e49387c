/*
 * Queues the GUI labels of a frame: the static GUI functions look up the current application's
 * GuiSystem on each call and append to its list, which labels() hands out by reference.
 */
#include "engine/gui.h"

namespace engine {

GuiSystem::GuiSystem() {
  skin.label.normal.textColor = Color(0.9f, 0.9f, 0.9f, 1.0f);
  skin.box.normal.textColor = Color::white;
  skin.box.alignment = TextAnchor::UpperCenter;
}

GuiSystem& GuiSystem::Get() { return Application::Current().GetSystem<GuiSystem>(); }

GUISkin& GUI::skin() { return GuiSystem::Get().skin; }

void GUI::Label(const Rect& position, std::string_view text) {
  GuiSystem& g = GuiSystem::Get();
  // The skin's style is copied, so later skin edits leave queued labels unchanged.
  g.labels.push_back({position, std::string(text), g.skin.label});
}

void GUI::Label(const Rect& position, std::string_view text, const GUIStyle& style) {
  GuiSystem::Get().labels.push_back({position, std::string(text), style});
}

const std::vector<GuiLabel>& GUI::labels() { return GuiSystem::Get().labels; }

}  // namespace engine
