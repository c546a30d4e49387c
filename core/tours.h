#pragma once
// Tours: groups of tracks with an entry fee, a prize and trophies. The list is data
// (resources/tuning/Tours.json); the backend knows each tour by its `serverId` and keeps the
// same figures (the devbackend's economy file, resources/economy/Economy.json).
// The record sits in core, below the duel session (race/) that holds the tour of the duel being
// started and the tours screen (frontend/) that lists them.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex {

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
  // field or holds one of the wrong type.
  static Tours Load(const std::filesystem::path& fileOrName = "Tours");

  int Length() const { return static_cast<int>(tours_.size()); }
  // The element at a position; throws std::out_of_range naming the position outside the list.
  const SerializedTour& Item(int index) const;
  // The first tour whose serverId is the text, or nullptr.
  const SerializedTour* Find(std::string_view serverId) const;
  const std::vector<SerializedTour>& tours() const { return tours_; }

 private:
  std::vector<SerializedTour> tours_;
};

}  // namespace kolvex
