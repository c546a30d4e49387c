#pragma once
// Track pieces for the car tests, laid out as the track files lay them out: ground pieces on the
// "Ground" layer with a surface material, off-track strips tagged "Offtrack" on the same layer,
// obstacles on the "Obstacle" layer. Metres, +y up, the road's top at y 0.

#include <string>

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/physics/collider.h"

namespace kolvex::testing_vehicle {

// A static box whose top face lies at `top` (centre x/z, size x/y/z).
engine::BoxCollider& GroundBox(const std::string& name, const engine::Vector3& topCenter,
                               const engine::Vector3& size, const std::string& material);
// A flat piece tagged "Offtrack", raised `height` above y 0 so the wheels meet it first.
engine::BoxCollider& OfftrackStrip(const std::string& name, const engine::Vector3& topCenter,
                                   const engine::Vector3& size, float height = 0.02f);
engine::BoxCollider& Obstacle(const std::string& name, const engine::Vector3& center,
                              const engine::Vector3& size);
// A ramp along +z from `start` (on the road) rising by `rise` over the horizontal `run`, `width`
// wide; its far end drops off.
engine::BoxCollider& Ramp(const std::string& name, const engine::Vector3& start, float run,
                          float rise, float width);

// The flat test ground: a wide asphalt plate (x < 100) with a dirt plate beside it (x > 100),
// z from -100 to 3900 (enough for a run to top speed).
void FlatGround();

// Named places of the flat test ground.
inline constexpr float kDirtLaneX = 200.0f;
inline constexpr float kAsphaltLaneX = 0.0f;

}  // namespace kolvex::testing_vehicle
