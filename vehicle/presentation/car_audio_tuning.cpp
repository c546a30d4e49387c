/*
 * Reads the car's sound settings from a JSON document into a CarAudioTuning. Load works through
 * the root object and then one child reader per section, filling a default-constructed struct, so
 * the member initialisers are the values the optional reads start from.
 */
#include "vehicle/presentation/car_audio_tuning.h"

#include "engine/tuning.h"
#include "vehicle/tuning_fields.h"

namespace kolvex {

using engine::TuningReader;

namespace {

// Both skid sections share this shape, so a key added here is read for road and dirt alike.
void ReadSkid(const TuningReader& r, const char* field, CarAudioTuning::Skid& out) {
  const TuningReader s = r.Child(field);
  s.Required("clip", out.clip);
  s.Optional("surfaces", out.surfaces);
  s.Required("skidVolumeForSideslip", out.skidVolumeForSideslip);
}

}  // namespace

CarAudioTuning CarAudioTuning::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json doc = engine::LoadTuningJson(fileOrName);
  const TuningReader r(doc, fileOrName.string());
  CarAudioTuning t;
  r.Required("soundMaxRpm", t.soundMaxRpm);
  RequirePositive(r, "soundMaxRpm", t.soundMaxRpm);
  r.Optional("masterVolume", t.masterVolume);
  r.Optional("pitchMultiplier", t.pitchMultiplier);
  r.Optional("cylinders", t.cylinders);
  r.Optional("playerGroup", t.playerGroup);
  r.Optional("opponentGroup", t.opponentGroup);
  // The engine volume curve sits in the exhaust section because ExhaustSounds is the part that
  // receives it.
  const TuningReader e = r.Child("exhaust");
  e.Optional("single", t.exhaustSingle);
  e.Optional("multiple", t.exhaustMultiple);
  e.Required("engineSoundVolume", t.engineSoundVolume);
  ReadSkid(r, "skid", t.skid);
  ReadSkid(r, "dirtSkid", t.dirtSkid);
  const TuningReader d = r.Child("dirt");
  d.Required("clip", t.dirtClip);
  d.Required("maxSpeed", t.dirtMaxSpeed);
  d.Optional("surfaces", t.dirtSurfaces);
  r.Required("scratchClip", t.scratchClip);
  const TuningReader c = r.Child("collision");
  c.Optional("obstacle", t.hitObstacle);
  c.Optional("ground", t.hitGround);
  return t;
}

}  // namespace kolvex
