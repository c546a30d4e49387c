#include "engine/ui/text.h"

#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"

namespace engine {

namespace {

bool Same(const TextSettings& a, const TextSettings& b) {
  return a.font == b.font && a.fontSize == b.fontSize && a.fontStyle == b.fontStyle && a.alignment == b.alignment &&
         a.richText == b.richText && a.lineSpacing == b.lineSpacing && a.horizontalOverflow == b.horizontalOverflow &&
         a.verticalOverflow == b.verticalOverflow && a.extents == b.extents;
}

}  // namespace

std::string Text::plainText() const {
  if (!richText) return text_;
  return RichText::PlainText(text_);
}

TextSettings Text::settings() const {
  TextSettings s;
  s.font = Font::Find(font).get();  // families live for the whole process
  s.fontSize = static_cast<float>(fontSize);
  s.fontStyle = fontStyle;
  s.alignment = alignment;
  s.richText = richText;
  s.lineSpacing = lineSpacing;
  s.horizontalOverflow = horizontalOverflow;
  s.verticalOverflow = verticalOverflow;
  if (const RectTransform* rt = rectTransform()) s.extents = rt->rect().size();
  s.sprites = &sprites;
  return s;
}

const TextLayout& Text::CachedLayout(Cached& cache, const TextSettings& s) const {
  std::vector<Sprite*> spriteList;
  spriteList.reserve(sprites.size());
  for (const auto& sp : sprites) spriteList.push_back(sp.get());
  if (!cache.valid || cache.text != text_ || !Same(cache.settings, s) || cache.sprites != spriteList) {
    cache.layout = LayoutText(text_, s);
    cache.text = text_;
    cache.settings = s;
    cache.sprites = std::move(spriteList);
    cache.valid = true;
  }
  return cache.layout;
}

const TextLayout& Text::Layout() const { return CachedLayout(layout_, settings()); }

float Text::preferredWidth() const {
  TextSettings s = settings();
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.alignment = TextAnchor::UpperLeft;
  s.extents = {0, 0};
  return CachedLayout(preferred_, s).size.x;
}

float Text::preferredHeight() const {
  TextSettings s = settings();
  s.verticalOverflow = VerticalWrapMode::Overflow;
  return LayoutText(text_, s).size.y;
}

}  // namespace engine
