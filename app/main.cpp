// kolvex: the game. Starts at the hub scene "Initial", in a window when a display is there, or
// headless (--headless, or no display), stepping frames as fast as it can.

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "app/autoplay.h"
#include "app/first_session.h"
#include "app/desktop/desktop_runner.h"
#include "app/game_scenes.h"
#include "backend/api_client.h"
#include "core/project_settings.h"
#include "core/stored_settings.h"
#include "core/tracks.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "race/track_loading.h"

namespace {

struct Options {
  bool headless = false;
  int frames = -1;
  std::string dataDir;
  std::string backend;
  bool autoplay = false;
  std::string track;
  std::string mode;
  std::string screenshot;
  std::string screenshots;
  std::string frameTimes;
  std::optional<float> steeringDeadZone;
  std::string tutorial = "play";
  // "first": the autoplay plays a new player's whole first session (app/first_session.h).
  std::string session;
  // The first session's step it goes on from, in a game started again after one ended on the way.
  std::string from;
};

// Requests still in flight when a run ends (a failed step, a closed window) are cancelled and
// their threads stopped while the application and the log their answers reach still exist.
struct StopRequestsAtEnd {
  ~StopRequestsAtEnd() { kolvex::ApiClient::Configure({}); }
};

void ConfigureBackend(const Options& options) {
  if (options.backend.empty()) return;
  kolvex::ApiClient::Settings backend = kolvex::ApiClient::settings();
  backend.backendBaseUrl = options.backend;
  kolvex::ApiClient::Configure(backend);
}

// The autoplay's options from the command line: Local without a backend, Server with one,
// unless the mode is given.
kolvex::app::AutoplayOptions AutoplayOptionsOf(const Options& options) {
  kolvex::app::AutoplayOptions autoplay;
  autoplay.mode = !options.mode.empty() ? options.mode
                  : options.backend.empty() ? std::string(kolvex::kLocalMode)
                                            : std::string(kolvex::kServerMode);
  autoplay.track = options.track;
  autoplay.steeringDeadZone = options.steeringDeadZone;
  autoplay.tutorial = options.tutorial == "skip" ? kolvex::app::AutoplayOptions::Tutorial::Skip
                                                 : kolvex::app::AutoplayOptions::Tutorial::Play;
  return autoplay;
}

// The start-up scene plays what the options ask for: the game mode --mode names, Local without
// a --backend to play against, and otherwise the mode the player chose in the settings (Server
// for a new player), which a start must not overwrite; Local races --track when given.
void PrepareStartScene(const Options& options) {
  if (!options.mode.empty()) {
    kolvex::StoredSettings::SetGameMode(options.mode);
  } else if (options.backend.empty()) {
    kolvex::StoredSettings::SetGameMode(kolvex::kLocalMode);
  }
  if (options.track.empty()) return;
  if (const kolvex::Tracks::Track* track = kolvex::Tracks::Get().Find(options.track); track && track->hasScene()) {
    kolvex::TrackLoading::track = kolvex::Tracks::SceneNameFromPath(track->scene.scenePath);
  } else {
    engine::Log::Warning("No track \"{}\" in the track list", options.track);
  }
}

int RunHeadless(const Options& options) {
  if (!options.screenshots.empty()) engine::Log::Warning("--screenshots needs a window; none are written headless");
  if (!options.frameTimes.empty()) engine::Log::Warning("--frame-times needs a window; none are written headless");
  engine::ApplicationOptions appOptions;
  appOptions.dataFolder = options.dataDir;
  appOptions.headless = true;
  engine::Application app(std::move(appOptions));
  const StopRequestsAtEnd stopRequests;
  kolvex::app::RegisterGameScenes();
  ConfigureBackend(options);

  if (options.autoplay) {
    const kolvex::app::AutoplayOptions autoplay = AutoplayOptionsOf(options);
    if (autoplay.mode == kolvex::kServerMode && options.backend.empty()) {
      std::cerr << "kolvex: --mode Server needs --backend URL" << std::endl;
      return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    if (!options.session.empty()) {
      if (options.backend.empty()) {
        std::cerr << "kolvex: --session first needs --backend URL" << std::endl;
        return 2;
      }
      kolvex::app::FirstSession session(app, autoplay, std::cout);
      if (!options.from.empty()) session.ResumeFrom(options.from);
      const int status = session.Run();
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      engine::Log::Info("First session: {} frames, {:.1f} s of game time in {:.3f} s", session.frames(),
                        engine::Time::time(), seconds);
      if (status != 0) std::cerr << "kolvex: " << session.failure() << std::endl;
      return status;
    }
    kolvex::app::Autoplay player(app, autoplay, std::cout);
    const int status = player.Run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    engine::Log::Info("Autoplay ran {} frames in {:.3f} s", player.frames(), seconds);
    if (status != 0) std::cerr << "kolvex: " << player.failure() << std::endl;
    return status;
  }

  const std::string start = kolvex::app::StartScene();
  if (start.empty()) {
    engine::Log::Warning("No start scene is registered; running an empty scene");
  } else {
    PrepareStartScene(options);
    engine::SceneManager::LoadScene(start);
  }
  // Headless frames are stepped at the target frame rate's delta, as fast as the CPU allows.
  const auto started = std::chrono::steady_clock::now();
  int64_t frame = 0;
  while (!engine::Application::quitRequested() && (options.frames < 0 || frame < options.frames)) {
    app.Frame(engine::Application::TargetFrameSeconds());
    ++frame;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  engine::Log::Info("Ran {} frames in {:.3f} s ({} scene '{}')", frame, seconds,
                    engine::SceneManager::sceneCount(), engine::SceneManager::GetActiveScene().name());
  return 0;
}

// The game in a window; nullopt when none can be opened (the caller runs headless). It opens on
// the start-up scene "Initial", which starts a Server duel against --backend or a Local race of
// --track, the player at the keyboard, mouse or touch screen. With --autoplay (or without a
// start-up scene) the duel flow of the autoplay plays instead, its pilot driving, and the window
// then stays until closed; with --autoplay --session first the first session plays and the
// window closes after its last step.
std::optional<int> RunWindowed(const Options& options) {
  kolvex::app::DesktopOptions desktop;
  desktop.dataDir = options.dataDir;
  desktop.frames = options.frames;
  desktop.screenshot = options.screenshot;
  desktop.screenshots = options.screenshots;
  desktop.frameTimes = options.frameTimes;
  // The first session pictures each screen it reaches.
  desktop.screenshotsOnRequest = options.autoplay && !options.session.empty();
  kolvex::app::DesktopSession session(desktop);
  std::string error;
  if (!session.Open(&error)) {
    if (session.code() != 0) {
      engine::Log::Error("The scene can't be drawn: {}", error);
      return session.code();
    }
    engine::Log::Warning("No window ({}); running headless", error);
    return std::nullopt;
  }
  const StopRequestsAtEnd stopRequests;
  kolvex::app::RegisterGameScenes();
  ConfigureBackend(options);

  int status = 0;
  const std::string start = kolvex::app::StartScene();
  if (!start.empty() && !options.autoplay) {
    PrepareStartScene(options);
    engine::SceneManager::LoadScene(start);
  } else {
    kolvex::app::AutoplayOptions flowOptions = AutoplayOptionsOf(options);
    flowOptions.pilot = options.autoplay;
    if (flowOptions.mode == kolvex::kServerMode && options.backend.empty()) {
      std::cerr << "kolvex: --mode Server needs --backend URL" << std::endl;
      return 2;
    }
    std::string failure;
    if (options.autoplay && !options.session.empty()) {
      if (options.backend.empty()) {
        std::cerr << "kolvex: --session first needs --backend URL" << std::endl;
        return 2;
      }
      kolvex::app::FirstSession first(session.app(), flowOptions, std::cout);
      if (!options.from.empty()) first.ResumeFrom(options.from);
      first.SetFrameStepper([&session] { return session.Step(); });
      // One picture per screen, numbered in the order they were first reached.
      int pictures = 0;
      first.SetScreenObserver([&session, &pictures](const std::string& screen) {
        std::string name = fmt::format("{:02}-{}", pictures + 1, screen);
        for (char& c : name) c = c == ' ' ? '-' : c;
        if (session.RequestScreenshot(name)) ++pictures;
      });
      first.SetScreenWait([&session] { return session.ScreenshotDone(); });
      status = first.Run();
      failure = first.failure();
    } else {
      kolvex::app::Autoplay flow(session.app(), flowOptions, std::cout);
      flow.SetFrameStepper([&session] { return session.Step(); });
      status = flow.Run();
      failure = flow.failure();
    }
    // Closing the window (or reaching --frames) ends the flow early; that is no failure.
    if (session.ended()) {
      status = 0;
    } else if (status != 0) {
      std::cerr << "kolvex: " << failure << std::endl;
    }
  }
  // The window stays until closed, except after the scripted session, which ends with its last
  // step.
  if (!(options.autoplay && !options.session.empty())) {
    while (session.Step()) {
    }
  }
  const int code = session.Finish();
  return status != 0 ? status : code;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Kolvex: asynchronous one-against-one racing duels"};
  Options options;
  cli.add_flag("--headless", options.headless, "Run without a window");
  cli.add_option("--frames", options.frames, "Stop after this many frames");
  cli.add_option("--data-dir", options.dataDir, "Folder for settings, credentials and local runs");
  cli.add_option("--backend", options.backend, "Base URL of the game backend");
  cli.add_flag("--autoplay", options.autoplay, "The test driver plays");
  cli.add_option("--track", options.track, "Track key to race (autoplay, Local mode)");
  cli.add_option("--mode", options.mode, "Game mode of the autoplay: Server or Local (default: Server with --backend, else Local)")
      ->check(CLI::IsMember({"Server", "Local"}));
  cli.add_option("--steering-dead-zone", options.steeringDeadZone,
                 "Autoplay: degrees off the target within which the pilot runs straight")
      ->check(CLI::Range(0.0f, 45.0f));
  cli.add_option("--tutorial", options.tutorial, "Autoplay: play the tutorial duel's lessons, or skip it")
      ->check(CLI::IsMember({"play", "skip"}));
  cli.add_option("--session", options.session,
                 "Autoplay: play a new player's whole first session against --backend (name entry to log-out)")
      ->check(CLI::IsMember({"first"}));
  cli.add_option("--from", options.from,
                 "With --session first: go on from this step, on the data folder of a session that ended on the way")
      ->check(CLI::IsMember(kolvex::app::FirstSession::ResumableSteps()));
  cli.add_option("--screenshot", options.screenshot, "Write a PNG of the window's last frame (with --frames)");
  cli.add_option("--frame-times", options.frameTimes,
                 "Write each screen's frame times in the window (JSON) and the time to the main menu");
  cli.add_option("--screenshots", options.screenshots,
                 "Window: write a PNG and a .json of its UI items per screen into this folder (<Scene>.png 1 s after "
                 "each scene loads, race-start.png at countdown step 2, mid-race.png 10 s into the race)");
  CLI11_PARSE(cli, argc, argv);
  if (!options.from.empty() && options.session.empty()) {
    std::cerr << "kolvex: --from needs --session first" << std::endl;
    return 2;
  }

  try {
    kolvex::ApplyProjectSettings();
    if (!options.headless && kolvex::app::DisplayAvailable()) {
      if (std::optional<int> code = RunWindowed(options)) return *code;
    }
    return RunHeadless(options);
  } catch (const std::exception& e) {
    engine::Log::Error("Fatal: {}", e.what());
    return 1;
  }
}
