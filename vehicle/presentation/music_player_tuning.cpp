/*
 * Fills the record from its JSON file; a negative fade time is turned down after reading, and
 * volume, which starts at 1, may be left out.
 */
#include "vehicle/presentation/music_player_tuning.h"

#include "engine/tuning.h"
#include "vehicle/tuning_fields.h"

namespace kolvex {

MusicPlayerTuning MusicPlayerTuning::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json doc = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader r(doc, fileOrName.string());
  MusicPlayerTuning t;
  r.Required("fadeTime", t.fadeTime);
  RequireNonNegative(r, "fadeTime", t.fadeTime);
  r.Required("clip", t.clip);
  r.Optional("volume", t.volume);
  return t;
}

}  // namespace kolvex
