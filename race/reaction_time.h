#pragma once
// The reaction-time banner: after the start it shows "Reaction time: 0.123" sliding out to the
// right. Kept in its own namespace: the wire enum of start grades is kolvex::ReactionTime.

#include "race/start_banner.h"

namespace kolvex::banner {

class ReactionTime : public StartBanner {
 public:
  // Shows the banner; nothing while no reaction time is known.
  void ShowReactionTime();
};

}  // namespace kolvex::banner
