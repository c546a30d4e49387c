#include "app/desktop/ui_view.h"

#include <algorithm>
#include <optional>

#include "app/desktop/ui_world_view.h"
#include "engine/game_object.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"

namespace kolvex::app {

glm::vec2 ScreenToWindow(glm::vec2 screen, glm::vec2 screenSize, glm::vec2 windowSize) {
  const float sx = screenSize.x > 0 ? windowSize.x / screenSize.x : 1.0f;
  const float sy = screenSize.y > 0 ? windowSize.y / screenSize.y : 1.0f;
  return {screen.x * sx, (screenSize.y - screen.y) * sy};
}

namespace {

void ClipOfMasks(const engine::UiDrawList& list, const engine::UiDrawItem& item, glm::vec2 screenSize,
                 glm::vec2 windowSize, UiItem& out) {
  out.clipMin = {0, 0};
  out.clipMax = windowSize;
  for (int m = item.mask; m >= 0 && m < static_cast<int>(list.masks.size()); m = list.masks[static_cast<size_t>(m)].parent) {
    const engine::RectTransform* rt = list.masks[static_cast<size_t>(m)].rect;
    if (!rt) continue;
    const engine::Rect r = rt->worldRect();
    const glm::vec2 a = ScreenToWindow({r.xMin(), r.yMax()}, screenSize, windowSize);
    const glm::vec2 b = ScreenToWindow({r.xMax(), r.yMin()}, screenSize, windowSize);
    out.clipMin = glm::max(out.clipMin, a);
    out.clipMax = glm::min(out.clipMax, b);
  }
}

}  // namespace

void BuildUiView(glm::vec2 windowSize, std::vector<UiItem>& out) {
  out.clear();
  engine::EventSystem* es = engine::EventSystem::Find();
  if (!es) return;
  const glm::vec2 screenSize(static_cast<float>(engine::Screen::width()),
                             static_cast<float>(engine::Screen::height()));
  engine::UiDrawList list;
  // World-space canvases stand in the 3-D scene: they are drawn first, under every overlay,
  // projected through the scene's camera (none without one).
  std::vector<engine::Canvas*> canvases = es->rootCanvases();
  std::stable_partition(canvases.begin(), canvases.end(), [](const engine::Canvas* c) {
    return c->renderMode() == engine::RenderMode::WorldSpace;
  });
  const engine::Camera* worldCamera = WorldCanvasCamera();
  for (engine::Canvas* canvas : canvases) {
    const bool inWorld = canvas->renderMode() == engine::RenderMode::WorldSpace;
    if (inWorld && !worldCamera) continue;
    std::optional<WorldCanvasProjection> world;
    if (inWorld) world.emplace(*worldCamera, windowSize);
    list.Clear();
    es->CollectDrawList(*canvas, list);
    for (const engine::UiDrawItem& d : list.items) {
      const engine::Graphic& g = *d.graphic;
      const engine::RectTransform* rt = d.rect ? d.rect : g.rectTransform();
      if (!rt) continue;
      UiItem item;
      item.color = g.color() * g.tint();
      item.color.a *= list.Alpha(d);
      if (item.color.a <= 0) continue;
      if (world) {
        if (!world->Corners(*rt, item.corners)) continue;
      } else {
        // World corners: bottom left, top left, top right, bottom right.
        const auto c = rt->GetWorldCorners();
        item.corners = {ScreenToWindow(glm::vec2(c[1]), screenSize, windowSize), ScreenToWindow(glm::vec2(c[2]), screenSize, windowSize),
                        ScreenToWindow(glm::vec2(c[3]), screenSize, windowSize), ScreenToWindow(glm::vec2(c[0]), screenSize, windowSize)};
      }
      item.min = item.max = item.corners[0];
      for (const glm::vec2& p : item.corners) {
        item.min = glm::min(item.min, p);
        item.max = glm::max(item.max, p);
      }
      if (world) {
        item.clipMin = {0, 0};
        item.clipMax = windowSize;
      } else {
        ClipOfMasks(list, d, screenSize, windowSize, item);
      }
      if (item.clipMin.x >= item.clipMax.x || item.clipMin.y >= item.clipMax.y) continue;

      if (const auto* text = dynamic_cast<const engine::Text*>(&g)) {
        item.kind = UiItem::Kind::Text;
        item.alignment = text->alignment;
        const float scale = g.canvas() ? g.canvas()->rootCanvas().scaleFactor() : 1.0f;
        item.fontPixels = world ? static_cast<float>(text->fontSize) * world->PixelsPerUnit(*rt)
                                : static_cast<float>(text->fontSize) * scale * (screenSize.y > 0 ? windowSize.y / screenSize.y : 1.0f);
        if (text->richText) {
          for (const engine::RichTextRun& run : engine::RichText::Parse(text->text())) {
            if (run.sprite >= 0 || !run.spriteName.empty() || run.text.empty()) continue;
            engine::Color color = run.color ? *run.color * g.tint() : item.color;
            color.a = (run.color ? run.color->a * g.tint().a : g.color().a * g.tint().a) * list.Alpha(d);
            item.runs.push_back({run.text, color});
          }
        } else if (!text->text().empty()) {
          item.runs.push_back({text->text(), item.color});
        }
        if (item.runs.empty()) continue;
      } else if (const auto* image = dynamic_cast<const engine::Image*>(&g)) {
        if (image->type == engine::Image::Type::Filled) {
          item.filled = true;
          item.fillMethod = image->fillMethod;
          item.fillAmount = image->fillAmount();
          item.fillOrigin = image->fillOrigin;
          item.fillClockwise = image->fillClockwise;
          if (item.fillAmount <= 0) continue;
        }
      }
      out.push_back(std::move(item));
    }
  }
}

}  // namespace kolvex::app
