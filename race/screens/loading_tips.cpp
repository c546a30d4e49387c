/*
 * Hands out loading tips from a fixed list, using a stored index to go through it once in order
 * before drawing at random.
 */
#include "race/screens/loading_tips.h"

#include <algorithm>

#include "core/stored_settings.h"
#include "engine/random.h"

namespace kolvex {

// The order matters, because stored indices point into it: moving a tip changes what a player
// partway through sees next. kCount must change with the list, since too few entries would leave
// empty tips at the end and too many would not compile.
const std::array<std::string_view, LoadingTips::kCount> LoadingTips::tips = {
    "When you are Head, your opponent gets slowed if they overlap you.",
    "Releasing throttle is usually enough to get you out of trouble.",
    "In each Duel, you are Head in one race and Tail in the other.",
    "Negative reaction time means you started too early.",
    "Sometimes you are Head in the first race, sometimes in the second.",
    "Positive reaction time means you started too late.",
    "When you are Tail, your opponent can\u2019t see you.",
    "Learning the track is halfway to victory.",
    "You don\u2019t see the opponent when you are Head.",
    "Being fast off road requires a different approach.",
    "When you are Tail, overlapping the opponent slows you down.",
    "Higher tours bring more blueprints.",
    "Overtaking can be risky.",
    "Speed is addictive.",
    "When you are Head it\u2019s about the track. When you are Tail it\u2019s about the opponent.",
    "Being brave sometimes gets you that few extra milliseconds.",
    "Finding the perfect line is necessary for achieving the best time.",
    "Releasing throttle activates the air brake. It works in the air too.",
    "\"Speed is nothing without control.\"",
    "Speed wins races. Consistency wins tours.",
    "\"Skill comes to those who appreciate it.\"",
};

std::string LoadingTips::NextTip() {
  const int index = std::max(0, StoredSettings::GetTipIndex());
  // Index 20 shows the last tip and stores 21; from then on the index stays put and the random
  // draw below takes over, which may repeat a tip.
  if (index < kCount) {
    StoredSettings::SetTipIndex(index + 1);
    return std::string(tips[static_cast<size_t>(index)]);
  }
  return std::string(tips[static_cast<size_t>(engine::Random::Global().Range(0, kCount))]);
}

}  // namespace kolvex
