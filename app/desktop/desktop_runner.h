#pragma once
// The desktop frame loop: opens the window, makes the application (real time), lets the caller
// load its scenes, then steps frames with real time deltas until the window is closed, the game
// quits or the frame limit is reached: each frame feeds SDL's input events, keeps the engine's
// screen at the window's size, steps the frame (whose Present phase draws and plays), swaps, and
// paces to the target frame rate when vertical sync does not.

#include <functional>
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
  int width = 1280;
  int height = 720;
};

// Runs the game in a window. `setup` runs once the application exists (register scenes, load the
// first one). Returns nullopt when no window could be opened (the caller may run headless), else
// the exit code.
std::optional<int> RunDesktop(const DesktopOptions& options, const std::function<void(engine::Application&)>& setup);

}  // namespace kolvex::app
