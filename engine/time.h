#pragma once
// The time bases of a frame. Game time is scaled by `timeScale` (0 freezes it); real time runs
// on the application's clock, which a test or a benchmark may replace.

#include <cstdint>
#include <functional>

namespace engine {

class Time {
 public:
  // Game time at the start of this frame (in a fixed step: the time of that step).
  static float time();
  // Game duration of the last frame (in a fixed step: fixedDeltaTime).
  static float deltaTime();
  static float unscaledDeltaTime();
  static float unscaledTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float fixedTime();
  static double fixedTimeAsDouble();
  static float timeScale();
  static void SetTimeScale(float scale);
  // Longest game frame counted (longer frames are cut, so a hitch makes no burst of steps).
  static float maximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  // Game time since the last single scene load.
  static float timeSinceLevelLoad();
  static uint64_t frameCount();
  static bool inFixedTimeStep();
  static double timeAsDouble();
};

// The source of real time, in seconds since start-up.
using Clock = std::function<double()>;

}  // namespace engine
