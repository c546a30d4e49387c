#pragma once
// Two-dimensional gradient noise: smooth, deterministic, and the same on every run and platform.

namespace engine {

// Gradient noise at (x, y), mapped to about 0..1: exactly 0.5 at every integer lattice point,
// varying smoothly in between, repeating every 256 units along each axis. Non-finite input
// gives 0.5.
float PerlinNoise(float x, float y);

}  // namespace engine
