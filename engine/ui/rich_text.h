#pragma once
// Rich-text markup in UI strings: <color=#RRGGBB[AA]> or <color=name> ... </color>, <b>, <i>,
// <size=N>, and sprite tags <sprite=N> / <sprite index=N> / <sprite name="x"> (an inline icon).
// Texts keep the markup as written; PlainText gives what a reader sees (sprite tags as one
// placeholder character each, or dropped) and Parse splits the text into runs with their colour,
// style and size.
// Tags that are not well formed are shown as they stand, as a text renderer does.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.h"

namespace engine {

struct RichTextRun {
  std::string text;
  std::optional<Color> color;  // none: the text's own colour
  bool bold = false;
  bool italic = false;
  std::optional<int> size;  // <size=N>: the font size of the run; none: the text's own
  int sprite = -1;          // >= 0: this run is the inline sprite of that index
  std::string spriteName;   // for <sprite name="x">
};

class RichText {
 public:
  RichText() = delete;
  static std::vector<RichTextRun> Parse(std::string_view text);
  // The visible characters; each sprite becomes `spritePlaceholder` (nothing when empty).
  static std::string PlainText(std::string_view text, std::string_view spritePlaceholder = "");
  // Wraps text in a colour tag ("<color=#RRGGBBAA>text</color>").
  static std::string Colored(std::string_view text, const Color& color);
};

}  // namespace engine
