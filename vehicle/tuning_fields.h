#pragma once
// Field readers the vehicle's tuning records share: 3-vectors as [x, y, z] arrays.

#include "engine/math.h"
#include "engine/tuning.h"

namespace kolvex {

// Reads [x, y, z] into `out`; a missing field fails when `required`, else keeps `out`.
void ReadVector3(const engine::TuningReader& r, const char* field, engine::Vector3& out,
                 bool required);

// Fails the load unless the value is above 0 (and finite).
void RequirePositive(const engine::TuningReader& r, const char* field, float value);
// Fails the load unless the value is 0 or more (and finite).
void RequireNonNegative(const engine::TuningReader& r, const char* field, float value);

}  // namespace kolvex
