#pragma once
// Immediate-mode GUI for OnGUI: labels drawn during this frame's GUI pass, in screen pixels from
// the top left (y down, as GUI code is written). The labels of the pass are kept until the next
// frame begins, so backends draw them and tests read them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/application.h"
#include "engine/color.h"
#include "engine/rect.h"
#include "engine/render/texture.h"
#include "engine/ui/text.h"

namespace engine {

struct GUIStyleState {
  Color textColor = Color::black;
  std::shared_ptr<Texture2D> background;
};

struct GUIStyle {
  GUIStyleState normal;
  std::string font;  // empty: the default font
  int fontSize = 0;  // 0: the font's own size
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
};

struct GUISkin {
  GUIStyle label;
  GUIStyle box;
};

struct GuiLabel {
  Rect rect;
  std::string text;
  GUIStyle style;
};

class GUI {
 public:
  GUI() = delete;
  // The skin new styles start from (a white label text on no background by default).
  static GUISkin& skin();
  static void Label(const Rect& position, std::string_view text);
  static void Label(const Rect& position, std::string_view text, const GUIStyle& style);
  // The labels drawn since this frame began.
  static const std::vector<GuiLabel>& labels();
};

class GuiSystem : public System {
 public:
  static GuiSystem& Get();
  void BeginFrame() override { labels.clear(); }
  GUISkin skin;
  std::vector<GuiLabel> labels;
  GuiSystem();
};

}  // namespace engine
