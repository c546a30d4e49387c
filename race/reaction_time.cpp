#include "race/reaction_time.h"

#include <spdlog/fmt/fmt.h>

#include "engine/render/screen.h"

namespace kolvex::banner {

void ReactionTime::ShowReactionTime() {
  if (!reactionTime) return;
  if (engine::Text* label = text.get()) {
    label->SetText(fmt::format("Reaction time: {:.3f}", *reactionTime));
  }
  Present(0.0f, static_cast<float>(engine::Screen::width()), gameplay().reactionTimeDisplayTime);
}

}  // namespace kolvex::banner
