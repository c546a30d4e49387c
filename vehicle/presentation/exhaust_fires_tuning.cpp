/*
 * Loads the exhaust flame record: the shared material, variant count and position first, then the
 * small and big sets, both through ReadFlameSet. Problems are reported through the reader, which
 * knows the file and the field.
 */
#include "vehicle/presentation/exhaust_fires_tuning.h"

#include "engine/tuning.h"
#include "vehicle/tuning_fields.h"

namespace kolvex {

using engine::TuningReader;
using nlohmann::json;

namespace {

// Fills one set in place. Duration has to be positive, and a set without lights is valid and
// leaves the list empty.
void ReadFlameSet(const TuningReader& r, const char* field, ExhaustFiresTuning::Set& out) {
  const TuningReader s = r.Child(field);
  s.Required("duration", out.duration);
  RequirePositive(s, "duration", out.duration);
  s.Required("alphaPower", out.alphaPower);
  if (!s.Has("lights")) return;
  const json& lights = s.json().at("lights");
  if (!lights.is_array()) s.Fail("lights", "expected a list");
  for (size_t i = 0; i < lights.size(); ++i) {
    // The qualified name carries the index, so an error in the second light points to lights[1]
    // within its set.
    const TuningReader l(lights[i], s.file(), s.Qualified("lights[" + std::to_string(i) + "]"));
    ExhaustFiresTuning::Set::Light light;
    ReadVector3(l, "position", light.position, false);
    l.Required("intensity", light.intensity);
    out.lights.push_back(std::move(light));
  }
}

}  // namespace

ExhaustFiresTuning ExhaustFiresTuning::Load(const std::filesystem::path& fileOrName) {
  const json doc = engine::LoadTuningJson(fileOrName);
  const TuningReader r(doc, fileOrName.string());
  ExhaustFiresTuning t;
  r.Required("material", t.material);
  r.Optional("variants", t.variants);
  if (t.variants < 1) r.Fail("variants", "a flame set needs at least one variant");
  ReadVector3(r, "position", t.position, false);
  ReadFlameSet(r, "small", t.small);
  ReadFlameSet(r, "big", t.big);
  return t;
}

}  // namespace kolvex
