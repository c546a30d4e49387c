/*
 * Reduces SDL events to an optional background state and passes the engine only changes from the
 * last state sent, starting from not paused.
 */
#include "app/desktop/window_pause.h"

#include "engine/application.h"

namespace kolvex::app {

std::optional<bool> BackgroundFromEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) return true;
  if (event.type != SDL_WINDOWEVENT) return std::nullopt;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      return true;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      return false;
    default:
      return std::nullopt;
  }
}

void WindowPause::Set(engine::Application& app, bool paused) {
  if (paused == paused_) return;
  // Stored before the call, so a repeated Set from within Pause returns early.
  paused_ = paused;
  app.Pause(paused);
}

}  // namespace kolvex::app
