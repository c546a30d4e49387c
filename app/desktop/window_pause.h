#pragma once
// The game's background state in a window: minimising or hiding the window sends the game to the
// background (the engine's application pause, true), restoring or showing it brings it back
// (false), and quitting sends it to the background first, as a device does before it ends an app.
// The engine hears each change once.

#include <SDL.h>

#include <optional>

namespace engine {
class Application;
}

namespace kolvex::app {

// true: the event sends the game to the background; false: it brings it back; nullopt: neither.
std::optional<bool> BackgroundFromEvent(const SDL_Event& event);

class WindowPause {
 public:
  // Sends Application::Pause(paused) when it differs from the last one sent.
  void Set(engine::Application& app, bool paused);
  bool paused() const { return paused_; }

 private:
  bool paused_ = false;
};

}  // namespace kolvex::app
