/*
 * Fills the tyre effects record from JSON over the struct's initial values, then appends one
 * emitter for each entry of an optional list. The two curves, the minimum speed and the minimum
 * slip are required.
 */
#include "vehicle/presentation/tire_effects_tuning.h"

#include "engine/tuning.h"

namespace kolvex {

using engine::TuningReader;
using nlohmann::json;

TireEffectsTuning TireEffectsTuning::Load(const std::filesystem::path& fileOrName) {
  const json doc = engine::LoadTuningJson(fileOrName);
  const TuningReader r(doc, fileOrName.string());
  TireEffectsTuning t;
  r.Optional("asphalt", t.asphalt);
  r.Optional("maxMarks", t.maxMarks);
  r.Required("skidMarkAlphaForSideslip", t.skidMarkAlphaForSideslip);
  r.Required("minSpeed", t.minSpeed);
  r.Required("minSlip", t.minSlip);
  r.Required("tireTempPerSlip", t.tireTempPerSlip);
  r.Optional("sparksLifetime", t.sparksLifetime);
  if (r.Has("emitters")) {
    const json& list = doc.at("emitters");
    if (!list.is_array()) r.Fail("emitters", "expected a list");
    for (size_t i = 0; i < list.size(); ++i) {
      // The index goes into the reader's place name, so an error in the second entry points at
      // emitters[1].
      const TuningReader e(list[i], r.file(), "emitters[" + std::to_string(i) + "]");
      TireEffectsTuning::Emitter em;
      e.Required("surface", em.surface);
      e.Optional("solid", em.solid);
      e.Optional("speedRatio", em.speedRatio);
      e.Required("rate", em.rate);
      e.Optional("startLifetime", em.startLifetime);
      e.Optional("startSize", em.startSize);
      // Entries keep file order, and a surface listed twice gives two emitters.
      t.emitters.push_back(em);
    }
  }
  return t;
}

}  // namespace kolvex
