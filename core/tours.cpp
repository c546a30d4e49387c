#include "core/tours.h"

#include <stdexcept>

#include "engine/tuning.h"

namespace kolvex {

const Tours& Tours::Get() {
  static const Tours loaded = Load();
  return loaded;
}

Tours Tours::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const std::string file = fileOrName.string();
  const engine::TuningReader root(json, file);
  auto list = json.find("tours");
  if (list == json.end() || !list->is_array()) root.Fail("tours", "expected an array of tours");
  Tours out;
  for (size_t i = 0; i < list->size(); ++i) {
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

}  // namespace kolvex
