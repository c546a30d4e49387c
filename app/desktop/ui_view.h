#pragma once
// What the desktop window draws of the UI, gathered from the engine's canvases and this frame's
// GUI labels without touching the GPU (so it is testable headless): every shown graphic of every
// enabled root canvas in drawing order, then the GUI labels, in window pixels (origin top left,
// y down), with its drawn colour (colour x tint x canvas-group alpha) and the clip of the masks
// over it.
//
// Images and raw images come as textured triangles: a sprite Simple (optionally keeping its
// aspect), Sliced (its 9-slice border kept at size), Tiled (repeated at its native size) or
// Filled (horizontal, vertical, or radial over 90, 180 or 360 degrees from its origin); a raw
// image shows its uv rectangle of a Texture2D or a RenderTexture. An image without a sprite whose
// material holds a "_BaseMap" shows that texture (times the material's "_BaseColor" when set):
// a Texture2D over its rectangle, a RenderTexture as a capture of the screen seen through the
// image (the part of it under the image, the texture stretched over the window), blurred by the
// material's "_BlurRadius" (canvas units) when it has one. Texts come as glyphs laid out
// by the engine's text layout (the same as headless measuring), with the outline and shadow of a
// "Kolvex/Text" material, followed by their inline sprites as images.
//
// World-space canvases come first, projected through the scene's camera (ui_world_view.h); a
// graphic of theirs that reaches behind the camera is left out.

#include <array>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/math.h"
#include "engine/render/texture.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace kolvex::app {

// A corner of a textured triangle: window position, texture coordinate (0..1, v up as the
// engine's textures count rows), colour.
struct UiVertex {
  glm::vec2 position{0.0f};
  glm::vec2 uv{0.0f};
  engine::Color color = engine::Color::white;
};

// One glyph to draw: the face and size (pixels per em in the window) and where its baseline
// starts.
struct UiGlyph {
  const engine::FontFace* face = nullptr;  // nullptr: no font file could be loaded
  uint32_t codepoint = 0;
  float pixels = 0;
  glm::vec2 pen{0.0f};
  engine::Color color = engine::Color::white;
};

struct UiItem {
  // Image: triangles over `texture` / `renderTexture` (none: flat colour). Text: glyphs.
  enum class Kind { Image, Text };
  Kind kind = Kind::Image;
  // The graphic drawn (nullptr for a GUI label's parts).
  const engine::Graphic* graphic = nullptr;
  // Corners in window pixels: top left, top right, bottom right, bottom left (a rotated element
  // keeps its shape), and their bounds.
  std::array<glm::vec2, 4> corners{};
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  // The clip of the masks over the item (the whole window when none).
  glm::vec2 clipMin{0.0f};
  glm::vec2 clipMax{0.0f};
  engine::Color color = engine::Color::white;

  // Images.
  std::shared_ptr<engine::Texture2D> texture;
  std::shared_ptr<engine::RenderTexture> renderTexture;
  std::vector<UiVertex> vertices;  // triangles, three a piece
  // Shown blurred by this many pixels of its texture (a material's "_BlurRadius").
  float blur = 0;

  // Texts.
  std::vector<UiGlyph> glyphs;
  // From a "Kolvex/Text" material: the outline's colour and width, the shadow's colour and
  // offset (window pixels, y down). Width 0 / alpha 0: none.
  engine::Color outlineColor = engine::Color::clear;
  float outlineWidth = 0;
  engine::Color shadowColor = engine::Color::clear;
  glm::vec2 shadowOffset{0.0f};
};

// Screen pixels (origin bottom left, y up) of a screen `screenHeight` high to window pixels of a
// window `windowWidth` x `windowHeight` (origin top left, y down); the two differ only while a
// resize is under way.
glm::vec2 ScreenToWindow(glm::vec2 screen, glm::vec2 screenSize, glm::vec2 windowSize);

// The graphics to draw this frame, in order. With `captureLayers` (a camera rendering into a
// texture of `windowSize`), only what that camera sees of the UI: the graphics of the
// screen-space canvases that stand on a layer of its culling mask other than "UI" (the layer of
// the screen's own overlay, which cameras do not draw), without the GUI labels.
void BuildUiView(glm::vec2 windowSize, std::vector<UiItem>& out, std::optional<uint32_t> captureLayers = std::nullopt);

// GUI labels with no font size of their own are drawn this large (pixels).
constexpr float kGuiDefaultFontPixels = 16;

}  // namespace kolvex::app
