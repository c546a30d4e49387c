/*
 * Validates values as tuning records load, reporting each failure through the reader under the
 * field's name.
 */
#include "vehicle/tuning_fields.h"

#include <cmath>

namespace kolvex {

void ReadVector3(const engine::TuningReader& r, const char* field, engine::Vector3& out,
                 bool required) {
  const nlohmann::json& json = r.json();
  auto it = json.find(field);
  // An explicit null counts as a missing field.
  if (it == json.end() || it->is_null()) {
    if (required) r.Fail(field, "missing field");
    return;
  }
  if (!it->is_array() || it->size() != 3) r.Fail(field, "expected an array of three numbers");
  engine::Vector3 v;
  for (int i = 0; i < 3; ++i) {
    const nlohmann::json& c = (*it)[static_cast<size_t>(i)];
    if (!c.is_number()) r.Fail(field, "expected an array of three numbers");
    v[i] = c.get<float>();
    if (!std::isfinite(v[i])) r.Fail(field, "expected finite numbers");
  }
  // Assigned only after all three components pass, so a bad array never leaves a half-written
  // vector.
  out = v;
}

void RequirePositive(const engine::TuningReader& r, const char* field, float value) {
  // NaN fails every comparison, so the negated test rejects it; infinity passes that test and
  // needs the second one.
  if (!(value > 0) || !std::isfinite(value)) r.Fail(field, "must be above 0");
}

void RequireNonNegative(const engine::TuningReader& r, const char* field, float value) {
  if (!(value >= 0) || !std::isfinite(value)) r.Fail(field, "must be 0 or more");
}

}  // namespace kolvex
