#pragma once
// What the desktop window draws of the UI, gathered from the engine's canvases without touching
// the GPU (so it is testable headless): every shown graphic of every enabled root canvas in
// drawing order, in window pixels (origin top left, y down), with its drawn colour (colour x tint
// x canvas-group alpha), the clip of the masks over it, and for texts the rich-text runs with
// their colours and the pixel size of the font. World-space canvases come first, projected
// through the scene's camera (ui_world_view.h); a graphic of theirs that reaches behind the
// camera is left out.

#include <array>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/math.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace kolvex::app {

struct UiTextRun {
  std::string text;
  engine::Color color;
};

struct UiItem {
  enum class Kind { Rect, Text };
  Kind kind = Kind::Rect;
  // Corners in window pixels: top left, top right, bottom right, bottom left (a rotated element
  // keeps its shape).
  std::array<glm::vec2, 4> corners{};
  // The bounds of the corners.
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  // The clip of the masks over the item (the whole window when none).
  glm::vec2 clipMin{0.0f};
  glm::vec2 clipMax{0.0f};
  engine::Color color = engine::Color::white;
  // Images of type Filled.
  bool filled = false;
  engine::Image::FillMethod fillMethod = engine::Image::FillMethod::Horizontal;
  float fillAmount = 1;
  int fillOrigin = 0;
  bool fillClockwise = true;
  // Texts.
  std::vector<UiTextRun> runs;
  float fontPixels = 0;
  engine::TextAnchor alignment = engine::TextAnchor::UpperLeft;
};

// Screen pixels (origin bottom left, y up) of a screen `screenHeight` high to window pixels of a
// window `windowWidth` x `windowHeight` (origin top left, y down); the two differ only while a
// resize is under way.
glm::vec2 ScreenToWindow(glm::vec2 screen, glm::vec2 screenSize, glm::vec2 windowSize);

// The graphics to draw this frame, in order.
void BuildUiView(glm::vec2 windowSize, std::vector<UiItem>& out);

}  // namespace kolvex::app
