/*
 * Produces the reader's view of a label's string and measures its widest unwrapped line, both
 * honouring the richText switch.
 */
#include "engine/ui/text.h"

#include <algorithm>

#include "engine/ui/rich_text.h"
#include "engine/ui/text_metrics.h"

namespace engine {

std::string Text::plainText() const {
  if (!richText) return text_;
  return RichText::PlainText(text_);
}

float Text::preferredWidth() const {
  const float size = static_cast<float>(fontSize);
  const bool bold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
  float widest = 0, line = 0;
  // The running width `line` lives outside the lambda because a line can span several runs: for
  // "Hi " followed by bold "all\nyou", "Hi " and "all" add up before the newline closes the line.
  auto measure = [&](std::string_view text, bool runBold) {
    const FontStyle style = runBold ? FontStyle::Bold : FontStyle::Normal;
    for (;;) {
      const size_t nl = text.find('\n');
      line += MeasureTextLine(text.substr(0, nl), size, style);
      if (nl == std::string_view::npos) return;
      widest = std::max(widest, line);
      line = 0;
      text.remove_prefix(nl + 1);
    }
  };
  if (richText) {
    for (const RichTextRun& run : RichText::Parse(text_)) {
      if (run.sprite >= 0 || !run.spriteName.empty()) continue;
      measure(run.text, bold || run.bold);
    }
  } else {
    measure(text_, bold);
  }
  // The last line has no newline to close it, so it is compared here.
  return std::max(widest, line);
}

}  // namespace engine
