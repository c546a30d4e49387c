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
  void SetText(std::string text) {
    text_ = std::move(text);
    ++writes_;
  }
  // How many times SetText was called: a screen that sets a text only when it changes writes it
  // once per change (benchmarks and tests count it).
  int writes() const { return writes_; }
  // The text without markup; sprite tags are dropped.
  std::string plainText() const;

  int fontSize = 36;
  std::string font;  // the font asset's name; empty: the default font
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  float lineSpacing = 1.0f;

  const char* kind() const override { return "Text"; }

 private:
  std::string text_;
  int writes_ = 0;
};

}  // namespace engine
