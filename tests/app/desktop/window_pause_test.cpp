/*
 * Checks pausing in two stages: which SDL events mean background, foreground or neither, and how
 * WindowPause passes repeated states on to a component as changes only.
 */
#include "app/desktop/window_pause.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/component.h"
#include "engine/game_object.h"

namespace kolvex::app {
namespace {

// The rest of the event stays zeroed, so the cases differ only in the window event code.
SDL_Event WindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

TEST(BackgroundFromEvent, MinimisingHidingAndQuittingPauseRestoringAndShowingResume) {
  const std::vector<std::pair<SDL_Event, std::optional<bool>>> cases = {
      {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), true},
      {WindowEvent(SDL_WINDOWEVENT_HIDDEN), true},
      {WindowEvent(SDL_WINDOWEVENT_RESTORED), false},
      {WindowEvent(SDL_WINDOWEVENT_SHOWN), false},
      {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), std::nullopt},
      {WindowEvent(SDL_WINDOWEVENT_RESIZED), std::nullopt},
      {SDL_Event{.type = SDL_QUIT}, true},
      {SDL_Event{.type = SDL_KEYDOWN}, std::nullopt},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // The index is printed because a failing SDL_Event has no readable form of its own.
    EXPECT_EQ(BackgroundFromEvent(cases[i].first), cases[i].second) << "case " << i;
  }
}

// Keeps the calls in order, so a repeated or missing notification shows up as well as a wrong
// value.
struct PauseProbe final : engine::Component {
  std::vector<bool> heard;
  void OnApplicationPause(bool paused) override { heard.push_back(paused); }
};

TEST(WindowPause, TheGameHearsEachChangeOnce) {
  engine::Application app;
  auto& probe = engine::GameObject::Create("Probe").AddComponent<PauseProbe>();
  WindowPause pause;
  // Adds nothing to the record, since a new WindowPause already counts as running; the five calls
  // therefore leave three entries.
  pause.Set(app, false);  // running already
  pause.Set(app, true);   // minimised
  pause.Set(app, true);   // then hidden
  pause.Set(app, false);  // restored
  pause.Set(app, true);   // quitting
  EXPECT_EQ(probe.heard, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(pause.paused());
}

}  // namespace
}  // namespace kolvex::app
