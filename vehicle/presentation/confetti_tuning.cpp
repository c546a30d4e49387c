/*
 * Reads the confetti record into a ConfettiTuning, starting from the struct's defaults and
 * overwriting them from the generator and piece objects. Optional fields may be absent and then
 * keep the default; a bad value ends the load through Fail.
 */
#include "vehicle/presentation/confetti_tuning.h"

#include <optional>

#include "engine/tuning.h"

namespace kolvex {

ConfettiTuning ConfettiTuning::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json doc = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader r(doc, fileOrName.string());
  ConfettiTuning t;
  const engine::TuningReader g = r.Child("generator");
  g.Optional("startRightAway", t.startRightAway);
  g.Required("initialConfettiCount", t.initialConfettiCount);
  g.Required("maxConfettiCount", t.maxConfettiCount);
  g.Required("confettiGenerationStepMs", t.confettiGenerationStepMs);
  g.Optional("checkBoundingRect", t.checkBoundingRect);
  g.Optional("invertedBoundingRect", t.invertedBoundingRect);
  // Zero is accepted for both counts; a negative value in either is reported under
  // maxConfettiCount.
  if (t.initialConfettiCount < 0 || t.maxConfettiCount < 0) g.Fail("maxConfettiCount", "counts can't be negative");
  const engine::TuningReader p = r.Child("piece");
  p.Optional("material", t.material);
  if (p.Has("size")) {
    std::vector<float> size;
    p.Required("size", size);
    if (size.size() != 2) p.Fail("size", "expected [width, height]");
    // Both elements are read here, so the length check has to come first.
    t.size = {size[0], size[1]};
  }
  p.Required("yAnimationSpeed", t.yAnimationSpeed);
  p.Required("zAnimationSpeed", t.zAnimationSpeed);
  p.Required("rotationSpeedX", t.rotationSpeedX);
  p.Required("rotationSpeedY", t.rotationSpeedY);
  p.Required("alphaStep", t.alphaStep);
  p.Required("startAlpha", t.startAlpha);
  p.Required("maxAlpha", t.maxAlpha);
  p.Required("animationDurationSeconds", t.animationDurationSeconds);
  p.Required("zRange", t.zRange);
  std::vector<std::string> colors;
  p.Optional("colors", colors);
  for (const std::string& text : colors) {
    // The result is empty for text that isn't a colour, and it is dereferenced below, which relies
    // on Fail not returning.
    const std::optional<engine::Color> c = engine::Color::FromHtml(text);
    if (!c) p.Fail("colors", "\"" + text + "\" is not a colour");
    t.colors.push_back(*c);
  }
  if (t.colors.empty()) t.colors.push_back(engine::Color::white);
  return t;
}

}  // namespace kolvex
