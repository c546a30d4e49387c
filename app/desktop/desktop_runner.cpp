#include "app/desktop/desktop_runner.h"

#include <SDL.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/desktop/desktop_input.h"
#include "app/desktop/desktop_presenter.h"
#include "app/desktop/desktop_window.h"
#include "app/desktop/frame_times.h"
#include "app/desktop/screenshot_series.h"
#include "app/desktop/window_pause.h"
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

DesktopSession::DesktopSession(DesktopOptions options) : options_(std::move(options)) {}

DesktopSession::~DesktopSession() {
  // The game goes to the background before it ends, whatever ended it.
  if (app_ && pause_) pause_->Set(*app_, true);
  // The application (and the presenter with its GL objects) goes before the window's context.
  app_.reset();
  window_.reset();
}

bool DesktopSession::Open(std::string* error) {
  window_ = std::make_unique<DesktopWindow>();
  if (!window_->Open("Kolvex", options_.width, options_.height, error)) {
    window_.reset();
    return false;
  }
  const DesktopLook look = DesktopLook::Load();
  started_ = SteadyClock::now();
  engine::ApplicationOptions appOptions;
  appOptions.dataFolder = options_.dataDir;
  appOptions.headless = false;
  appOptions.clock = [started = started_] { return Seconds(started); };
  app_ = std::make_unique<engine::Application>(std::move(appOptions));
  presenter_ = &app_->GetSystem<DesktopPresenter>();
  if (!presenter_->Attach(*window_, look)) {
    *error = "the window's OpenGL lacks what the scene drawing needs";
    code_ = 1;
    return false;
  }
  input_ = std::make_unique<DesktopInput>();
  pause_ = std::make_unique<WindowPause>();
  screenSet_ = window_->drawableSize();
  engine::Screen::SetSize(static_cast<int>(screenSet_.x), static_cast<int>(screenSet_.y));
  input_->SetWindowSize(window_->windowSize(), screenSet_);
  if (!options_.screenshots.empty()) {
    std::error_code made;
    std::filesystem::create_directories(options_.screenshots, made);
    if (made) {
      *error = "the screenshot folder " + options_.screenshots + " can't be made: " + made.message();
      code_ = 1;
      return false;
    }
    series_ = std::make_unique<ScreenshotSeries>(options_.screenshots);
    series_->onRequest = options_.screenshotsOnRequest;
    series_->Attach();
  }
  if (!options_.frameTimes.empty()) frameTimes_ = std::make_unique<FrameTimes>();
  last_ = SteadyClock::now();
  return true;
}

void DesktopSession::WriteShot(const std::string& name, const RgbImage& image) {
  const std::filesystem::path folder = series_->folder();
  std::string writeError;
  if (!WritePng(folder / (name + ".png"), image, &writeError)) {
    engine::Log::Error("Screenshot {} not written: {}", name, writeError);
    return;
  }
  // One item a line: its object path, kind, rectangle [x, y, width, height] in window pixels
  // (origin top left) and, for a text, what it reads and its glyphs' colours ("inks": RGBA,
  // 0-255, each distinct one, then the outline's).
  auto pixels = [](float v) { return std::round(static_cast<double>(v) * 10.0) / 10.0; };
  auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  std::string lines;
  for (const DrawnUiItem& item : presenter_->drawnItems()) {
    nlohmann::json entry = {{"path", item.path},
                            {"kind", item.kind},
                            {"rect", {pixels(item.min.x), pixels(item.min.y), pixels(item.max.x - item.min.x),
                                      pixels(item.max.y - item.min.y)}}};
    if (!item.text.empty()) entry["text"] = item.text;
    if (!item.inks.empty()) {
      nlohmann::json inks = nlohmann::json::array();
      for (const engine::Color& c : item.inks) inks.push_back({channel(c.r), channel(c.g), channel(c.b), channel(c.a)});
      entry["inks"] = inks;
    }
    lines += (lines.empty() ? "\n  " : ",\n  ") + entry.dump();
  }
  const nlohmann::json window = {image.width, image.height};
  std::ofstream out(folder / (name + ".json"));
  out << "{\"image\": " << nlohmann::json(name + ".png").dump()
      << ", \"scene\": " << nlohmann::json(engine::SceneManager::GetActiveScene().name()).dump()
      << ", \"window\": " << window.dump() << ",\n \"items\": [" << lines << "\n ]}\n";
  if (!out) {
    engine::Log::Error("Screenshot record {}.json not written", name);
    return;
  }
  engine::Log::Info("Screenshot {} written ({} UI items)", name, presenter_->drawnItems().size());
}

bool DesktopSession::RequestScreenshot(const std::string& name) {
  return series_ && series_->Request(name, Seconds(started_));
}

bool DesktopSession::ScreenshotDone() const { return !series_ || series_->RequestDone(); }

bool DesktopSession::ended() const {
  return engine::Application::quitRequested() || (options_.frames >= 0 && frame_ >= options_.frames);
}

bool DesktopSession::Step() {
  if (ended()) return false;
  engine::Application& app = *app_;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (const std::optional<bool> background = BackgroundFromEvent(event)) {
      pause_->Set(app, *background);
    }
    if (event.type == SDL_QUIT) {
      engine::Application::Quit();
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
      input_->ReleaseAll(app.input());
    } else {
      input_->Feed(event, app.input());
    }
  }
  if (engine::Application::quitRequested()) {
    pause_->Set(app, true);
    return false;
  }
  if (pause_->paused()) {
    // In the background (the window minimised or hidden) the game stands still, as an app a
    // device sends to the background does: no frames until the window is back, and the first
    // frame then is one frame long (a race goes on where it was left). Waits for the next event.
    SDL_WaitEventTimeout(nullptr, 100);
    resumed_ = true;
    return true;
  }

  // The game asked for another resolution: the window follows; else the screen follows the
  // window (the user resized it).
  const glm::vec2 drawable = window_->drawableSize();
  const glm::vec2 screen(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
  if (screen != screenSet_) {
    window_->Resize(engine::Screen::width(), engine::Screen::height());
    screenSet_ = screen;
  } else if (drawable != screenSet_ && drawable.x > 0 && drawable.y > 0) {
    engine::Screen::SetSize(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
    screenSet_ = drawable;
  }
  input_->SetWindowSize(window_->windowSize(), window_->drawableSize());

  const int vSync = engine::QualitySettings::vSyncCount();
  const int fps = engine::Application::targetFrameRate();
  // Vertical sync as the quality settings ask; without it, a set frame rate is kept by waiting
  // and an unset one by the display's refresh.
  window_->SetSwapInterval(vSync > 0 ? vSync : (fps > 0 ? 0 : 1));

  const bool finalFrame = !options_.screenshot.empty() && options_.frames >= 0 && frame_ == options_.frames - 1;
  if (finalFrame) presenter_->RequestScreenshot();
  std::string due;
  if (series_) {
    due = series_->DueBefore(Seconds(started_));
    if (!due.empty()) presenter_->RequestScreenshot();
    presenter_->KeepDrawnItems(series_->AwaitingScene());
  }
  const std::string sceneBefore = frameTimes_ ? engine::SceneManager::GetActiveScene().name() : std::string();
  const SteadyClock::time_point now = SteadyClock::now();
  const float dt = static_cast<float>(std::chrono::duration<double>(now - last_).count());
  last_ = now;
  // The first frame, and the first after the background, are a frame long (no time before them).
  app.Frame(frame_ == 0 || resumed_ ? 1.0f / 60.0f : std::max(dt, 1e-4f));
  resumed_ = false;
  std::optional<RgbImage> shot = (finalFrame || !due.empty()) ? presenter_->TakeScreenshot() : std::nullopt;
  if (shot && !due.empty()) WriteShot(due, *shot);
  if (shot && finalFrame) finalShot_ = std::make_unique<RgbImage>(std::move(*shot));
  if (series_) {
    // A scene that left in this frame before its picture: the frame not yet shown is its last.
    const std::string left = series_->DueAfter(Seconds(started_));
    if (!left.empty()) {
      if (std::optional<RgbImage> last = presenter_->ReadBack()) WriteShot(left, *last);
    }
  }
  window_->Swap();
  const double frameSeconds = Seconds(now);
  frameSeconds_ += frameSeconds;
  if (frameTimes_) frameTimes_->Add(sceneBefore, engine::SceneManager::GetActiveScene().name(), frameSeconds, Seconds(started_));
  ++frame_;

  // Without vertical sync from the quality settings, frames are paced to the target frame rate
  // (60 when unset): a display that does not sync the swap (a virtual one) would otherwise run
  // the game as fast as the CPU allows, and real-time waits would pass in a few frames.
  if (vSync <= 0) {
    const int pace = fps > 0 ? fps : 60;
    const auto due = now + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(1.0 / pace));
    std::this_thread::sleep_until(due);
  }
  return true;
}

int DesktopSession::Finish() {
  if (frame_ > 0) {
    engine::Log::Info("Ran {} frames in a window: {:.2f} ms a frame (frame and swap), {} scene items, {} UI items",
                      frame_, 1000.0 * frameSeconds_ / static_cast<double>(frame_), presenter_->drawnSceneItems(),
                      presenter_->drawnUiItems());
  }
  if (frameTimes_) {
    if (std::string writeError; !frameTimes_->Write(options_.frameTimes, &writeError)) {
      engine::Log::Error("Frame times not written: {}", writeError);
      code_ = 1;
    } else {
      engine::Log::Info("Frame times of {} scenes written to {}", frameTimes_->scenes().size(), options_.frameTimes);
    }
  }
  if (!options_.screenshot.empty()) {
    std::optional<RgbImage> shot;
    if (finalShot_) shot = std::move(*finalShot_);
    if (!shot) {
      engine::Log::Error("No screenshot: the run ended before its last frame");
      code_ = 1;
    } else if (std::string writeError; !WritePng(options_.screenshot, *shot, &writeError)) {
      engine::Log::Error("Screenshot not written: {}", writeError);
      code_ = 1;
    } else {
      engine::Log::Info("Screenshot {}x{} written to {}", shot->width, shot->height, options_.screenshot);
    }
  }
  return code_;
}

}  // namespace kolvex::app
