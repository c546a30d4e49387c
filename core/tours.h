#pragma once
// Tours: groups of tracks with an entry fee, a prize and trophies.
// The record sits in core, below the duel session (race/) that holds the tour of the duel being
// started and the tours screen (frontend/) that lists them.

#include <string>
#include <vector>

namespace kolvex {

struct SerializedTour {
  std::string serverId;  // the id the backend knows the tour by
  std::string displayName;
  int trophiesForWinning = 0;
  int trophiesForLoosing = 0;
  int trophiesToComplete = 0;
  int moneyRequired = 0;
  std::vector<std::string> tracks;  // track keys
  int trophiesToUnlock = 0;
};

}  // namespace kolvex
