#pragma once
// Tests that draw in a real window and read the pixels back. Without a display the test runs
// itself again under a virtual one (`xvfb-run -a`, the test's own executable filtered to the
// test) and passes or fails with that run, so `ctest` runs them anywhere xvfb-run is installed
// (skipped where it is not).
//
//   TEST_F(ScenePixelsTest, Something) {
//     if (!InWindow()) return;     // ran (or skipped) under Xvfb
//     ... build a scene, Draw(), read Pixel(x, y) ...
//   }
//
// The fixture opens a small window with the game's presenter attached (the same drawing the
// executable does) on an application of its own.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

#include "app/desktop/desktop_look.h"
#include "app/desktop/png_image.h"
#include "engine/application.h"
#include "support/scratch_folder.h"

namespace kolvex::app {
class DesktopPresenter;
class DesktopWindow;
}  // namespace kolvex::app

namespace kolvex_test {

class WindowTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 180;

  WindowTest();
  ~WindowTest() override;

  // True in a window (the test goes on); false once the test ran under Xvfb or was skipped.
  bool InWindow();

  // Steps one frame of `dt` seconds and reads the drawn window back.
  const kolvex::app::RgbImage& Draw(float dt = 1.0f / 60.0f);
  // The last drawn picture's pixel, (0, 0) at the top left.
  std::array<int, 3> Pixel(int x, int y) const;

  // The window's size, before InWindow.
  int width = kWidth;
  int height = kHeight;
  kolvex::app::DesktopLook look;
  kolvex::app::DesktopPresenter* presenter = nullptr;
  std::unique_ptr<engine::Application> app;

 private:
  ScratchFolder dir_;
  std::unique_ptr<kolvex::app::DesktopWindow> window_;
  std::optional<kolvex::app::RgbImage> image_;
};

}  // namespace kolvex_test
