#pragma once
// Draws the UI view with Dear ImGui's draw lists (over the 3-D scene): images as flat-coloured
// quads (filled images part-way: horizontal, vertical or radial), texts as their rich-text runs
// in their colours, each item clipped to the masks over it. Textures are not drawn: an image
// shows its colour.

#include <vector>

#include "app/desktop/ui_view.h"

struct ImDrawList;
struct ImFont;

namespace kolvex::app {

class UiRenderer {
 public:
  // Loads the UI font (a system TrueType font when one is installed, else ImGui's own); call
  // after ImGui's context exists and before its first frame.
  void LoadFont();
  void Draw(const std::vector<UiItem>& items, ImDrawList& list) const;

 private:
  void DrawRect(const UiItem& item, ImDrawList& list) const;
  void DrawText(const UiItem& item, ImDrawList& list) const;
  ImFont* font_ = nullptr;
};

}  // namespace kolvex::app
