/*
 * Gives a test a drawable window by one of two paths, both chosen in InWindow. With a display it
 * opens the window, then the application, then attaches the presenter, and returns true. Without
 * one it reruns the current test in a child process, takes over its result and returns false. Draw
 * and Pixel need the first path, and Pixel reads the image Draw stored last.
 */
#include "app/desktop/window_test.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/spawn_process.h"
#include "app/desktop/desktop_presenter.h"
#include "app/desktop/desktop_runner.h"
#include "app/desktop/desktop_window.h"

extern char** environ;

namespace kolvex_test {

namespace {

using kolvex_test::FindOnPath;
using kolvex_test::RunProcess;

// Set in the run under Xvfb, so it never starts another.
constexpr const char* kChildFlag = "KOLVEX_WINDOW_TEST_CHILD";



}  // namespace

WindowTest::WindowTest() = default;

WindowTest::~WindowTest() {
  // The presenter's GL objects go before the window's context.
  app.reset();
  window_.reset();
}

bool WindowTest::InWindow() {
  if (!kolvex::app::DisplayAvailable()) {
    if (std::getenv(kChildFlag)) {
      ADD_FAILURE() << "no display under xvfb-run";
      return false;
    }
    const std::string xvfb = FindOnPath("xvfb-run");
    if (xvfb.empty()) {
      // GTEST_SKIP contains a bare return, which does not compile in a function returning bool, so
      // a void lambda holds it.
      [] { GTEST_SKIP() << "xvfb-run is not installed"; }();
      return false;
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Limits the child to this test, for example --gtest_filter=ScenePixelsTest.Something.
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    ScopedEnv child(kChildFlag, "1");
    ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    // Under the sanitizers: the GL driver and D-Bus keep allocations at exit that are not ours.
    ScopedEnv leaks("ASAN_OPTIONS", "detect_leaks=0");
    const std::filesystem::path log = dir_.path() / "window-test.log";
    // Resolved here because /proc/self would mean another process once xvfb-run looked it up.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int code = RunProcess(XvfbRun(xvfb, "1280x720x24", {self, filter}), log);
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(code, 0) << "under xvfb-run:\n" << output;
    // A skipped test also exits with 0, so only the output tells a skip from a pass.
    if (code == 0 && output.find("[  SKIPPED ]") != std::string::npos) {
      [&] { GTEST_SKIP() << output; }();
    }
    return false;
  }
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  window_ = std::make_unique<kolvex::app::DesktopWindow>();
  std::string error;
  if (!window_->Open("Kolvex test", width, height, &error)) {
    ADD_FAILURE() << "no window: " << error;
    return false;
  }
  engine::ApplicationOptions options = engine::ApplicationOptions::InFolder(dir_.path());
  options.headless = false;
  app = std::make_unique<engine::Application>(std::move(options));
  presenter = &app->GetSystem<kolvex::app::DesktopPresenter>();
  if (!presenter->Attach(*window_, look)) {
    ADD_FAILURE() << "the scene programs do not build";
    return false;
  }
  return true;
}

// The returned reference is to image_, so the next Draw overwrites it.
const kolvex::app::RgbImage& WindowTest::Draw(float dt) {
  presenter->RequestScreenshot();
  app->Frame(dt);
  window_->Swap();
  image_ = presenter->TakeScreenshot();
  if (!image_) {
    ADD_FAILURE() << "nothing drawn";
    // ADD_FAILURE does not stop the test, and dereferencing an empty optional below would be
    // undefined.
    image_ = kolvex::app::RgbImage{};
  }
  return *image_;
}

std::array<int, 3> WindowTest::Pixel(int x, int y) const {
  // Answers -1 in each channel when there is no picture or the point lies outside it.
  if (!image_ || x < 0 || y < 0 || x >= image_->width || y >= image_->height) return {-1, -1, -1};
  // Rows are packed with three values a pixel: at width 320, pixel (2, 1) starts at (320 + 2) * 3
  // = 966.
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(image_->width) + static_cast<size_t>(x)) * 3;
  return {image_->pixels[i], image_->pixels[i + 1], image_->pixels[i + 2]};
}

}  // namespace kolvex_test
