#pragma once
// The desktop frame: opens the window, makes the application (real time), then steps frames with
// real time deltas for its caller until the window is closed, the game quits or the frame limit
// is reached: each frame feeds SDL's input events, keeps the engine's screen at the window's size,
// steps the frame (whose Present phase draws and plays), swaps, and paces to the target frame
// rate when vertical sync does not. The window's minimising, hiding and restoring reach the game
// as the application's pause and resume (window_pause.h), and the game is paused before it ends.

#include <glm/glm.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Application;
}

namespace kolvex::app {

struct DesktopOptions {
  std::string dataDir;
  int frames = -1;         // stop after this many frames (-1: until closed)
  std::string screenshot;  // PNG written after the last frame, when set
  // Folder of the screenshot series (ScreenshotSeries): a PNG and a .json per screen; empty: none.
  std::string screenshots;
  // File of the frame times by scene (FrameTimes), written at the end; empty: none.
  std::string frameTimes;
  // The series pictures only the screens asked for (RequestScreenshot), not every scene load.
  bool screenshotsOnRequest = false;
  int width = 1280;
  int height = 720;
};

class DesktopPresenter;
class FrameTimes;
class DesktopWindow;
class DesktopInput;
class ScreenshotSeries;
struct RgbImage;
class WindowPause;

// Whether a display can be asked for a window (an X or Wayland display is named).
bool DisplayAvailable();

// The window and the application in it, stepped one frame at a time by whoever owns the flow
// (the app: the start-up scene's loop, or the duel flow, which waits on the backend and races).
class DesktopSession {
 public:
  explicit DesktopSession(DesktopOptions options);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // Opens the window and makes the application; false (with `error`) when no window can be
  // opened; then `code()` tells whether the caller may fall back to headless (0) or failed.
  bool Open(std::string* error);
  engine::Application& app() { return *app_; }
  // The drawing of the window (screenshots, counts); null until Open succeeded.
  DesktopPresenter* presenter() { return presenter_; }
  // One frame: the window's events, the screen's size, the frame with the real time since the
  // last one, the swap, the pacing to the target frame rate. While the window is minimised or
  // hidden (the game in the background) no frame is stepped: it waits for the next event.
  // False once the window was closed, the game quit or the frame limit was reached (nothing is
  // stepped then).
  bool Step();
  // Writes the screenshot when asked and logs the frame time; returns the exit code.
  int Finish();
  // The window was closed, the game quit or the frame limit was reached.
  bool ended() const;
  // With a screenshot series: a picture named `name` of the screen shown half a second from now
  // (once per name). False when there is no series, the name was taken or one is still waiting.
  bool RequestScreenshot(const std::string& name);
  // No asked-for picture is still to be taken.
  bool ScreenshotDone() const;
  // Non-zero once something failed (a window without the OpenGL the drawing needs).
  int code() const { return code_; }

 private:
  // Writes a picture of the series and the record of its drawn UI items.
  void WriteShot(const std::string& name, const RgbImage& image);

  DesktopOptions options_;
  std::unique_ptr<DesktopWindow> window_;
  std::unique_ptr<engine::Application> app_;
  std::unique_ptr<DesktopInput> input_;
  std::unique_ptr<WindowPause> pause_;
  DesktopPresenter* presenter_ = nullptr;
  std::unique_ptr<ScreenshotSeries> series_;
  std::unique_ptr<FrameTimes> frameTimes_;
  // The picture of the last frame, for --screenshot.
  std::unique_ptr<RgbImage> finalShot_;
  glm::vec2 screenSet_{0.0f};
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point last_;
  bool resumed_ = false;  // back from the background: the next frame counts no time before it
  double frameSeconds_ = 0;
  int64_t frame_ = 0;
  int code_ = 0;
};

}  // namespace kolvex::app
