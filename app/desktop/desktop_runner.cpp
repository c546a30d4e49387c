#include "app/desktop/desktop_runner.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/desktop/desktop_input.h"
#include "app/desktop/desktop_presenter.h"
#include "app/desktop/desktop_window.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/render/quality_settings.h"
#include "engine/render/screen.h"
#include "engine/scene.h"

namespace kolvex::app {

namespace {

using SteadyClock = std::chrono::steady_clock;

double Seconds(SteadyClock::time_point since) {
  return std::chrono::duration<double>(SteadyClock::now() - since).count();
}

}  // namespace

std::optional<int> RunDesktop(const DesktopOptions& options,
                              const std::function<void(engine::Application&)>& setup) {
  DesktopWindow window;
  std::string error;
  if (!window.Open("Kolvex", options.width, options.height, &error)) {
    engine::Log::Warning("No window ({}); running headless", error);
    return std::nullopt;
  }
  const DesktopLook look = DesktopLook::Load();

  const SteadyClock::time_point started = SteadyClock::now();
  engine::ApplicationOptions appOptions;
  appOptions.dataFolder = options.dataDir;
  appOptions.headless = false;
  appOptions.clock = [started] { return Seconds(started); };
  int code = 0;
  {
    engine::Application app(std::move(appOptions));
    auto& presenter = app.GetSystem<DesktopPresenter>();
    if (!presenter.Attach(window, look)) {
      engine::Log::Error("The scene can't be drawn: the window's OpenGL lacks what it needs");
      return 1;
    }
    DesktopInput input;
    glm::vec2 screenSet = window.drawableSize();
    engine::Screen::SetSize(static_cast<int>(screenSet.x), static_cast<int>(screenSet.y));
    input.SetWindowSize(window.windowSize(), screenSet);
    setup(app);

    SteadyClock::time_point last = SteadyClock::now();
    double frameSeconds = 0;
    int64_t frame = 0;
    while (!engine::Application::quitRequested() && (options.frames < 0 || frame < options.frames)) {
      SDL_Event event;
      while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
          engine::Application::Quit();
        } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          input.ReleaseAll(app.input());
        } else {
          input.Feed(event, app.input());
        }
      }
      if (engine::Application::quitRequested()) break;

      // The game asked for another resolution: the window follows; else the screen follows the
      // window (the user resized it).
      const glm::vec2 drawable = window.drawableSize();
      const glm::vec2 screen(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
      if (screen != screenSet) {
        window.Resize(engine::Screen::width(), engine::Screen::height());
        screenSet = screen;
      } else if (drawable != screenSet && drawable.x > 0 && drawable.y > 0) {
        engine::Screen::SetSize(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
        screenSet = drawable;
      }
      input.SetWindowSize(window.windowSize(), window.drawableSize());

      const int vSync = engine::QualitySettings::vSyncCount();
      const int fps = engine::Application::targetFrameRate();
      // Vertical sync as the quality settings ask; without it, a set frame rate is kept by waiting
      // and an unset one by the display's refresh.
      window.SetSwapInterval(vSync > 0 ? vSync : (fps > 0 ? 0 : 1));

      if (!options.screenshot.empty() && options.frames >= 0 && frame == options.frames - 1) {
        presenter.RequestScreenshot();
      }
      const SteadyClock::time_point now = SteadyClock::now();
      const float dt = static_cast<float>(std::chrono::duration<double>(now - last).count());
      last = now;
      app.Frame(frame == 0 ? 1.0f / 60.0f : std::max(dt, 1e-4f));
      window.Swap();
      frameSeconds += Seconds(now);
      ++frame;

      if (vSync <= 0 && fps > 0) {
        const auto due = now + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(1.0 / fps));
        std::this_thread::sleep_until(due);
      }
    }
    if (frame > 0) {
      engine::Log::Info("Ran {} frames in a window: {:.2f} ms a frame (frame and swap), {} scene items, {} UI items",
                        frame, 1000.0 * frameSeconds / static_cast<double>(frame), presenter.drawnSceneItems(),
                        presenter.drawnUiItems());
    }
    if (!options.screenshot.empty()) {
      std::optional<RgbImage> shot = presenter.TakeScreenshot();
      if (!shot) {
        engine::Log::Error("No screenshot: the run ended before its last frame");
        code = 1;
      } else if (std::string writeError; !WritePng(options.screenshot, *shot, &writeError)) {
        engine::Log::Error("Screenshot not written: {}", writeError);
        code = 1;
      } else {
        engine::Log::Info("Screenshot {}x{} written to {}", shot->width, shot->height, options.screenshot);
      }
    }
  }
  return code;
}

}  // namespace kolvex::app
