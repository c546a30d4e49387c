#include "app/desktop/ui_renderer.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <numbers>
#include <string_view>

namespace kolvex::app {

namespace {

// Rendered at this size and scaled: large enough to stay sharp for big HUD numbers.
constexpr float kFontBakeSize = 48.0f;

const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

ImU32 ToImColor(const engine::Color& c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                               std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)));
}

ImVec2 V(glm::vec2 p) { return ImVec2(p.x, p.y); }

}  // namespace

void UiRenderer::LoadFont() {
  ImGuiIO& io = ImGui::GetIO();
  for (const char* file : kFontFiles) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) continue;
    ImFontConfig config;
    config.OversampleH = 2;
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0100, 0x024F, 0x2000, 0x206F, 0x20A0, 0x20CF, 0};
    font_ = io.Fonts->AddFontFromFileTTF(file, kFontBakeSize, &config, ranges);
    if (font_) return;
  }
  font_ = io.Fonts->AddFontDefault();
}

void UiRenderer::Draw(const std::vector<UiItem>& items, ImDrawList& list) const {
  for (const UiItem& item : items) {
    list.PushClipRect(V(item.clipMin), V(item.clipMax), true);
    if (item.kind == UiItem::Kind::Text) {
      DrawText(item, list);
    } else {
      DrawRect(item, list);
    }
    list.PopClipRect();
  }
}

void UiRenderer::DrawRect(const UiItem& item, ImDrawList& list) const {
  const ImU32 color = ToImColor(item.color);
  if (!item.filled || item.fillAmount >= 1) {
    list.AddQuadFilled(V(item.corners[0]), V(item.corners[1]), V(item.corners[2]), V(item.corners[3]), color);
    return;
  }
  const glm::vec2 lo = item.min, hi = item.max;
  const float f = std::clamp(item.fillAmount, 0.0f, 1.0f);
  using Method = engine::Image::FillMethod;
  switch (item.fillMethod) {
    case Method::Horizontal: {
      const float w = (hi.x - lo.x) * f;
      // Origin 0: from the left edge, 1: from the right.
      if (item.fillOrigin == 1) {
        list.AddRectFilled(ImVec2(hi.x - w, lo.y), V(hi), color);
      } else {
        list.AddRectFilled(V(lo), ImVec2(lo.x + w, hi.y), color);
      }
      return;
    }
    case Method::Vertical: {
      const float h = (hi.y - lo.y) * f;
      // Origin 0: from the bottom edge, 1: from the top (window y grows downward).
      if (item.fillOrigin == 1) {
        list.AddRectFilled(V(lo), ImVec2(hi.x, lo.y + h), color);
      } else {
        list.AddRectFilled(ImVec2(lo.x, hi.y - h), V(hi), color);
      }
      return;
    }
    default: {
      // Radial fills as a pie from the centre, starting at the top (origin 0 is the bottom for
      // the full circle: a quarter turn per origin step).
      const glm::vec2 c = (lo + hi) * 0.5f;
      const float radius = std::max(hi.x - lo.x, hi.y - lo.y) * 0.75f;
      const float pi = std::numbers::pi_v<float>;
      const float start = pi * 0.5f + static_cast<float>(item.fillOrigin) * pi * 0.5f;
      const float span = 2 * pi * f * (item.fillClockwise ? -1.0f : 1.0f);
      list.PushClipRect(V(lo), V(hi), true);
      list.PathLineTo(V(c));
      // ImGui's angles run clockwise on screen (y down); ours are counter-clockwise (y up).
      list.PathArcTo(V(c), radius, -start, -(start + span), 48);
      list.PathFillConvex(color);
      list.PopClipRect();
      return;
    }
  }
}

void UiRenderer::DrawText(const UiItem& item, ImDrawList& list) const {
  ImFont* font = font_ ? font_ : ImGui::GetFont();
  const float size = std::max(item.fontPixels, 1.0f);
  // Lines of runs: each run split at its line breaks.
  struct Piece {
    std::string_view text;
    ImU32 color;
  };
  std::vector<std::vector<Piece>> lines(1);
  for (const UiTextRun& run : item.runs) {
    std::string_view rest = run.text;
    const ImU32 color = ToImColor(run.color);
    for (;;) {
      const size_t nl = rest.find('\n');
      lines.back().push_back({rest.substr(0, nl), color});
      if (nl == std::string_view::npos) break;
      lines.emplace_back();
      rest.remove_prefix(nl + 1);
    }
  }
  auto width = [&](const std::vector<Piece>& line) {
    float w = 0;
    for (const Piece& p : line) {
      w += font->CalcTextSizeA(size, FLT_MAX, 0, p.text.data(), p.text.data() + p.text.size()).x;
    }
    return w;
  };
  const float lineHeight = size * 1.15f;
  const float total = lineHeight * static_cast<float>(lines.size());
  const int a = static_cast<int>(item.alignment);
  const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  const glm::vec2 lo = item.min, hi = item.max;
  float y = row == 0 ? lo.y : row == 1 ? (lo.y + hi.y - total) * 0.5f : hi.y - total;
  for (const std::vector<Piece>& line : lines) {
    const float w = width(line);
    float x = column == 0 ? lo.x : column == 1 ? (lo.x + hi.x - w) * 0.5f : hi.x - w;
    for (const Piece& p : line) {
      if (p.text.empty()) continue;
      list.AddText(font, size, ImVec2(x, y), p.color, p.text.data(), p.text.data() + p.text.size());
      x += font->CalcTextSizeA(size, FLT_MAX, 0, p.text.data(), p.text.data() + p.text.size()).x;
    }
    y += lineHeight;
  }
}

}  // namespace kolvex::app
