#pragma once
// Tours: groups of tracks with an entry fee, a prize and trophies. The list is data
// (resources/tuning/Tours.json); the backend knows each tour by its `serverId` and keeps the
// same figures (the devbackend's economy file, resources/economy/Economy.json).
// The record sits in core, below the duel session (race/) that holds the tour of the duel being
// started and the tours screen (frontend/) that lists them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex {

class Tracks;
struct GameplaySettings;

struct SerializedTour {
  std::string serverId;  // the id the backend knows the tour by
  std::string displayName;
  int trophiesForWinning = 0;
  int trophiesForLoosing = 0;
  int trophiesToComplete = 0;
  int moneyRequired = 0;            // the entry fee; the prize is twice the fee
  std::vector<std::string> tracks;  // track keys
  int trophiesToUnlock = 0;
};

// The tour list. Read only: an element cannot be replaced through the list.
class Tours {
 public:
  // The list of resources/tuning/Tours.json, loaded once.
  static const Tours& Get();
  // Throws engine::TuningError naming the file and the field of a record that is missing a
  // field or holds one of the wrong type, whose `trophiesToComplete` is not above 0 (its cards
  // show the share won), that repeats an earlier tour's `serverId`, or that races on a key no
  // track of `tracks` (the game's list when null) has a scene for.
  static Tours Load(const std::filesystem::path& fileOrName = "Tours", const Tracks* tracks = nullptr);

  int Length() const { return static_cast<int>(tours_.size()); }
  // The element at a position; throws std::out_of_range naming the position outside the list.
  const SerializedTour& Item(int index) const;
  // The first tour whose serverId is the text, or nullptr.
  const SerializedTour* Find(std::string_view serverId) const;
  const std::vector<SerializedTour>& tours() const { return tours_; }

 private:
  std::vector<SerializedTour> tours_;
};

// The scene paths of the tour's tracks that may have to be downloaded, in the tour's order: every
// track but the tutorial's, which ships with the game (GameplaySettings::IsTutorialTrack). The
// sizes measured for a tour's card and the scenes its download fetches are both these.
std::vector<std::string> TourTrackScenePaths(const SerializedTour& tour, const Tracks& tracks,
                                             const GameplaySettings& settings);

}  // namespace kolvex
