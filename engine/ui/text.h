#pragma once
// A UI text label. The string keeps its rich-text markup (colour, style, size and sprite tags) as
// set; plainText() is the text a player reads, for tests and logs. The text is laid out in its
// rectangle with the font's own metrics (engine/ui/text_layout.h), headless as in the window, so
// its preferred size can be measured anywhere.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine {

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
  std::string font;  // the font family's name; empty: the default family (DejaVu Sans)
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  float lineSpacing = 1.0f;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
  // The sprites inline sprite tags show: <sprite=N> and <sprite index=N> the N-th,
  // <sprite name="x"> the one named x.
  std::vector<std::shared_ptr<Sprite>> sprites;

  // The layout in the text's rectangle (canvas units from its top-left corner, y down); the last
  // one is kept while nothing it depends on changes.
  const TextLayout& Layout() const;
  // The width the text needs on one line (its longest line, nothing wrapped), and the height
  // its lines need when wrapped to the rectangle's width.
  float preferredWidth() const;
  float preferredHeight() const;
  TextSettings settings() const;

  const char* kind() const override { return "Text"; }

 private:
  std::string text_;
  struct Cached {
    std::string text;
    TextSettings settings;
    std::vector<Sprite*> sprites;
    TextLayout layout;
    bool valid = false;
  };
  mutable Cached layout_;
  mutable Cached preferred_;
  const TextLayout& CachedLayout(Cached& cache, const TextSettings& settings) const;
  int writes_ = 0;
};

}  // namespace engine
