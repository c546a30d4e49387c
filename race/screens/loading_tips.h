#pragma once
// The tips the loading screen shows, one per load: every player sees each tip once, in order,
// then tips drawn at random. The stored "tips" setting counts how far a player has come.

#include <array>
#include <string>
#include <string_view>

namespace kolvex {

class LoadingTips {
 public:
  static constexpr int kCount = 21;
  static const std::array<std::string_view, kCount> tips;

  // The tip to show now: tip i for a stored index i up to the last (the index then moves on),
  // afterwards one of all tips at random. A stored index below 0 counts as 0.
  static std::string NextTip();
};

}  // namespace kolvex
