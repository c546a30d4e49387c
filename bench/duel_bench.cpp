// A whole duel headless: both races of a "Server" duel on a track scene with the race camera,
// the car presentation and the HUD, six cars (the player, the opponent's recorded run, the
// personal-best ghost and the three off-road preview cars), driven by the autoplay's hands on
// the on-screen buttons. The opponent's runs and the ghost are seed runs from
// resources/replays, so no backend is involved (the match report goes to a port nobody
// answers). Counters: game seconds played per CPU second ("x_realtime") and the process's peak
// resident memory ("peak_rss_mb", VmHWM).
//
// BM_WholeDuelThroughScreens is the same duel as a returning player plays it against the real
// kolvex-devbackend on loopback, through every screen: the hub "Initial" (its login), the tours,
// the duel screen (the opponent found, its runs downloaded, Ready), the track loading, both races
// with their results, the duel results (the report) and the rewards pages. The player's account
// is made (and its first duel played) before the timing; each iteration is one more tour duel of
// that player, in a new Application on the same data folder. Its CPU counts this process only
// (the devbackend is another).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/game_scenes.h"
#include "backend/api_client.h"
#include "core/stored_settings.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/time.h"
#include "race/duel_session.h"
#include "race/replay.h"
#include "seed_runs.h"
#include "support/devbackend_process.h"

namespace {

namespace fs = std::filesystem;
using kolvex_bench::SeedFile;
using kolvex_bench::SeedRun;

double PeakResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// A digest of the player's two recorded runs (FNV-1a of their bytes): any change to how the
// cars move shows here, far below the precision of the times.
uint32_t RunsDigest(const kolvex::DuelSession& session) {
  uint32_t h = 2166136261u;
  for (const auto& run : {session.playerLeadReplay, session.playerTailReplay}) {
    if (!run) continue;
    std::vector<uint8_t> bytes;
    run->Write(bytes);
    for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
  }
  return h;
}

void BM_WholeDuel(benchmark::State& state) {
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);
  const fs::path data = fs::temp_directory_path() / ("kolvex-duel-bench-" + std::to_string(::getpid()));
  double gameSeconds = 0;
  int frames = 0;
  uint32_t digest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(data);
    auto app = std::make_unique<engine::Application>(engine::ApplicationOptions::InFolder(data));
    kolvex::app::RegisterGameScenes();
    kolvex_bench::PrepareSeedDuel();
    kolvex::DuelSession& session = kolvex::DuelSession::Instance();
    std::ostringstream out;
    kolvex::app::Autoplay autoplay(*app, {}, out);
    const double start = engine::Time::timeAsDouble();
    state.ResumeTiming();

    if (!autoplay.PlayPreparedDuel()) {
      state.SkipWithError(("the duel did not finish: " + autoplay.failure()).c_str());
      break;
    }

    state.PauseTiming();
    gameSeconds += engine::Time::timeAsDouble() - start;
    frames += autoplay.frames();
    digest = RunsDigest(session);
    kolvex::ApiClient::Configure({});
    app.reset();
    state.ResumeTiming();
  }
  fs::remove_all(data);
  state.counters["game_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  // Game seconds per second of this thread's CPU time.
  state.counters["x_realtime"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["peak_rss_mb"] = PeakResidentMegabytes();
  state.counters["runs_digest"] = digest;
}
BENCHMARK(BM_WholeDuel)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WholeDuelThroughScreens(benchmark::State& state) {
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);
  const fs::path folder = fs::temp_directory_path() / ("kolvex-duel-screens-bench-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  testsupport::DevbackendProcess::Options serverOptions;
  serverOptions.db = folder / "backend.db";
  serverOptions.logLevel = "error";
  testsupport::DevbackendProcess server(serverOptions);
  kolvex::ApiClient::Settings backend;
  backend.backendBaseUrl = server.baseUrl();

  double gameSeconds = 0;
  int frames = 0;
  // One duel: a new application on the player's folder, the autoplay from the hub to the
  // rewards pages.
  auto duel = [&](bool counted) {
    auto app = std::make_unique<engine::Application>(engine::ApplicationOptions::InFolder(folder / "player"));
    kolvex::app::RegisterGameScenes();
    kolvex::ApiClient::Configure(backend);
    kolvex::StoredSettings::ResetCache();
    kolvex::StoredSettings::SetGameMode(kolvex::kServerMode);
    kolvex::DuelSession::Instance().ResetDuel();
    std::ostringstream out;
    kolvex::app::AutoplayOptions options;
    options.mode = kolvex::kServerMode;
    kolvex::app::Autoplay autoplay(*app, options, out);
    const double start = engine::Time::timeAsDouble();
    const int status = autoplay.Run();
    if (counted) {
      gameSeconds += engine::Time::timeAsDouble() - start;
      frames += autoplay.frames();
    }
    kolvex::ApiClient::Configure({});
    kolvex::app::UnregisterGameScenes();
    return status == 0 ? std::string() : autoplay.failure() + "\n" + out.str();
  };
  if (const std::string failure = duel(false); !failure.empty()) {
    state.SkipWithError(("the first duel did not finish: " + failure).c_str());
    return;
  }
  for (auto _ : state) {
    if (const std::string failure = duel(true); !failure.empty()) {
      state.SkipWithError(("the duel did not finish: " + failure).c_str());
      break;
    }
  }
  server.Stop();
  fs::remove_all(folder);
  state.counters["game_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  state.counters["x_realtime"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
BENCHMARK(BM_WholeDuelThroughScreens)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
