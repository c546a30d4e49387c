#pragma once
// The screen the game draws on: its size in pixels, the safe area (the part not covered by a
// notch or rounded corners), density, full-screen flag and sleep timeout. The platform backend
// sets what the device reports (SetSize, SetSafeArea, SetDpi); tests do the same to play a
// particular phone. Without an application the screen reads as a 1920 x 1080 display.

#include "engine/rect.h"

namespace engine {

struct Resolution {
  int width = 1920;
  int height = 1080;
  int refreshRate = 60;
  friend bool operator==(const Resolution&, const Resolution&) = default;
};

namespace SleepTimeout {
inline constexpr int NeverSleep = -1;
inline constexpr int SystemSetting = -2;
}  // namespace SleepTimeout

class Screen {
 public:
  Screen() = delete;

  static int width();
  static int height();
  static float dpi();
  static Rect safeArea();
  static bool fullScreen();
  static Resolution currentResolution();
  static int sleepTimeout();
  static void SetSleepTimeout(int value);

  // The game asks for a render resolution (the desktop backend resizes its window; headless, the
  // screen takes the size at once). Sizes below 1 pixel are refused.
  static void SetResolution(int width, int height, bool fullScreen);

  // Device facts, fed by the backend or a test. A new size resets the safe area to the whole
  // screen unless a safe area is given after it.
  static void SetSize(int width, int height);
  static void SetSafeArea(const Rect& area);
  static void SetDpi(float dpi);
};

}  // namespace engine
