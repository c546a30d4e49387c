/*
 * Keeps no counter: each step reads the label's own ending, so a text without a trailing dot
 * becomes "Loading." next.
 */
#include "frontend/widgets/loading_text.h"

#include <string_view>

#include "engine/ui/text.h"

namespace kolvex {

namespace {
bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}
}  // namespace

void LoadingText::Start() { StartRoutine(AnimateDots()); }

engine::Routine LoadingText::AnimateDots() {
  while (true) {
    co_await engine::Seconds(0.3);
    engine::Text* t = text.get();
    if (!t) continue;
    const std::string& now = t->text();
    // The longest ending is tested first, because "Loading..." also ends with ".." and ".".
    if (EndsWith(now, "...")) {
      t->SetText("Loading");
    } else if (EndsWith(now, "..")) {
      t->SetText("Loading...");
    } else if (EndsWith(now, ".")) {
      t->SetText("Loading..");
    } else {
      t->SetText("Loading.");
    }
  }
}

}  // namespace kolvex
