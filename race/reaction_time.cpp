/*
 * Writes the reaction time into the label with three decimals, and still presents the banner when
 * there is no label.
 */
#include "race/reaction_time.h"

#include "core/format.h"
#include "engine/render/screen.h"

namespace kolvex::banner {

void ReactionTime::ShowReactionTime() {
  if (!reactionTime) return;
  if (engine::Text* label = text.get()) {
    label->SetText(Format("Reaction time: {0:F3}", *reactionTime));
  }
  Present(0.0f, static_cast<float>(engine::Screen::width()), gameplay().reactionTimeDisplayTime);
}

}  // namespace kolvex::banner
