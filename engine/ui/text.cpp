#include "engine/ui/text.h"

#include "engine/ui/rich_text.h"

namespace engine {

std::string Text::plainText() const {
  if (!richText) return text_;
  return RichText::PlainText(text_);
}

}  // namespace engine
