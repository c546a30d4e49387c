/*
 * Loads the tour list from tuning JSON, checks it and answers lookups by position or server id.
 * Load reads one record at a time and stops at the first bad one with an error that names the
 * field, so a finished list has unique ids, positive completion targets and only tracks that have
 * a scene. Those checks need the track list, which is loaded first when the caller passes none.
 * TourTrackScenePaths then turns a tour's track keys into scene paths.
 */
#include "core/tours.h"

#include <stdexcept>

#include "core/gameplay_settings.h"
#include "core/tracks.h"
#include "engine/tuning.h"

namespace kolvex {

const Tours& Tours::Get() {
  // Initialised on the first call; if Load throws, nothing is kept and the next call tries again.
  static const Tours loaded = Load();
  return loaded;
}

Tours Tours::Load(const std::filesystem::path& fileOrName, const Tracks* tracks) {
  const Tracks& trackList = tracks ? *tracks : Tracks::Get();
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const std::string file = fileOrName.string();
  const engine::TuningReader root(json, file);
  auto list = json.find("tours");
  if (list == json.end() || !list->is_array()) root.Fail("tours", "expected an array of tours");
  Tours out;
  for (size_t i = 0; i < list->size(); ++i) {
    // The path given to the reader puts the record's position into its messages, such as tours[3]
    // for the fourth.
    const engine::TuningReader r((*list)[i], file, "tours[" + std::to_string(i) + "]");
    SerializedTour tour;
    r.Required("serverId", tour.serverId);
    r.Required("displayName", tour.displayName);
    r.Required("trophiesForWinning", tour.trophiesForWinning);
    r.Required("trophiesForLoosing", tour.trophiesForLoosing);
    r.Required("trophiesToComplete", tour.trophiesToComplete);
    r.Required("moneyRequired", tour.moneyRequired);
    r.Required("tracks", tour.tracks);
    r.Required("trophiesToUnlock", tour.trophiesToUnlock);
    // The card's progress is the share of this target won: a target of 0 would divide by it.
    if (tour.trophiesToComplete <= 0) r.Fail("trophiesToComplete", "expected at least 1");
    // Cards, progress records and match reports find a tour by its id: one id, one tour.
    if (const SerializedTour* earlier = out.Find(tour.serverId)) {
      // The earlier record's position is its pointer's distance from the start of the vector, so a
      // repeat of the first tour's id reports tours[0]. The pointer is used before the push_back
      // below, which may move the elements.
      r.Fail("serverId", "\"" + tour.serverId + "\" is the id of tours[" +
                             std::to_string(earlier - out.tours_.data()) + "] already");
    }
    // A duel of the tour loads the track's scene and its card shows the track's picture.
    for (size_t k = 0; k < tour.tracks.size(); ++k) {
      const Tracks::Track* track = trackList.Find(tour.tracks[k]);
      if (!track || !track->hasScene()) {
        r.Fail("tracks[" + std::to_string(k) + "]",
               "no track with a scene has the key \"" + tour.tracks[k] + "\"");
      }
    }
    out.tours_.push_back(std::move(tour));
  }
  return out;
}

const SerializedTour& Tours::Item(int index) const {
  if (index < 0 || index >= Length()) {
    throw std::out_of_range("Tour not found: index " + std::to_string(index) + " (the list has " +
                            std::to_string(Length()) + ")");
  }
  return tours_[static_cast<size_t>(index)];
}

const SerializedTour* Tours::Find(std::string_view serverId) const {
  for (const SerializedTour& tour : tours_) {
    if (tour.serverId == serverId) return &tour;
  }
  return nullptr;
}

std::vector<std::string> TourTrackScenePaths(const SerializedTour& tour, const Tracks& tracks,
                                             const GameplaySettings& settings) {
  std::vector<std::string> paths;
  for (const std::string& key : tour.tracks) {
    // Tested before the lookup, so a tutorial track is left out whether or not the list has it.
    if (settings.IsTutorialTrack(key)) continue;
    const Tracks::Track* track = tracks.Find(key);
    // The list passed in need not be the one Load checked against, so a key without a scene is
    // skipped here and the result can be shorter than the tour's track list.
    if (track && track->hasScene()) paths.push_back(track->scene.scenePath);
  }
  return paths;
}

}  // namespace kolvex
