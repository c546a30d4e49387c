#pragma once
// A UI text label. The string keeps its rich-text markup (colour and sprite tags) as set;
// plainText() is the text a player reads, for tests and logs.

#include <string>
#include <string_view>

#include "engine/ui/graphic.h"

namespace engine {

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Text : public Graphic {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  // The text without markup; sprite tags are dropped.
  std::string plainText() const;
  // The width of its widest line as drawn, in the text's units (engine/ui/text_metrics.h; bold
  // runs measured bold, inline sprites taking no width).
  float preferredWidth() const;

  int fontSize = 36;
  std::string font;  // the font asset's name; empty: the default font
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  float lineSpacing = 1.0f;

  const char* kind() const override { return "Text"; }

 private:
  std::string text_;
};

}  // namespace engine
