#pragma once
// A seedable random number generator whose sequence is the same on every platform and compiler:
// the generator (xoshiro128**, seeded through splitmix64) and every mapping to floats, ranges and
// directions are written here in plain IEEE arithmetic (no library distributions and no
// trigonometry, whose results differ between standard libraries).
//
// An instance is not thread-safe; Global() belongs to the main thread.

#include <array>
#include <cstdint>

#include "engine/math.h"

namespace engine {

class Random {
 public:
  struct State {
    std::array<uint32_t, 4> s{};
    friend bool operator==(const State&, const State&) = default;
  };

  explicit Random(uint64_t seed) { InitState(seed); }

  // The generator used by game code; seeded from the clock at first use unless InitState is
  // called on it.
  static Random& Global();

  void InitState(uint64_t seed);
  const State& state() const { return state_; }
  // Restores a state taken with state(). The all-zero state (on which the generator would stay
  // at zero) is replaced by the state of seed 0.
  void SetState(const State& state);

  // Uniform in [0, 1], both ends included.
  float value();
  // Uniform between min and max, both included (either order).
  float Range(float min, float max);
  // Uniform integer in [min, max); min itself when min >= max. Unbiased.
  int Range(int min, int max);
  // Uniform inside (or on) the unit circle / sphere.
  Vector2 insideUnitCircle();
  Vector3 insideUnitSphere();
  // Uniform on the unit sphere.
  Vector3 onUnitSphere();
  // Uniform over all rotations.
  Quaternion rotation();

  // The next raw 32 bits.
  uint32_t NextUInt();

 private:
  State state_;
};

}  // namespace engine
