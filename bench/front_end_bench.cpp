// The front end's costs: a leaderboard page of 100 rows rebuilt (a new answer laid out over the
// last one) and made on an empty list, against a frame of the same screen at rest; and the
// stored runs of a track found among 1,000 files against a bare listing of the folder.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backend/api_client.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "frontend/front_end_scenes.h"
#include "frontend/leader_board.h"
#include "race/duel_session.h"
#include "race/replay_recorder.h"

namespace {

namespace fs = std::filesystem;

kolvex::LeaderboardDto Page(int rows) {
  kolvex::LeaderboardDto board;
  for (int i = 1; i <= rows; ++i) {
    kolvex::LeaderboardEntryDto* entry = board.add_leaderboardentry();
    entry->set_position(i);
    entry->set_displayname("Driver " + std::to_string(i));
    entry->set_money(100000 - 37 * i);
    entry->set_trophies(5000 - 11 * i);
  }
  return board;
}

// The leaderboard screen with a page of 100 rows on it, the backend out of reach (the screen asks
// once for its track list and shows its error panel, which is put away).
struct BoardScreen {
  BoardScreen() {
    // The screen logs the failed track list; only worse is shown.
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    kolvex::ApiClient::Settings settings;
    settings.backendBaseUrl = "http://127.0.0.1:9";
    kolvex::ApiClient::Configure(settings);
    kolvex::RegisterFrontEndScenes();
    kolvex::UserDto user;
    user.set_username("me");
    kolvex::DuelSession::Instance().SetUser(std::make_shared<kolvex::UserDto>(user));
    engine::SceneManager::LoadScene("LeaderBoard");
    for (int i = 0; i < 30; ++i) app.Frame(1.0f / 30);
    board = engine::FindObjectOfType<kolvex::LeaderBoard>();
    if (board) {
      if (engine::GameObject* error = board->errorPanel.get()) error->SetActive(false);
      board->OnLeaderboardReceived(page, board->requestTag);
    }
    for (int i = 0; i < 5; ++i) app.Frame(1.0f / 30);
  }
  // The backend and the player go with the screen: the benchmarks after it start without them.
  ~BoardScreen() {
    kolvex::ApiClient::Configure({});
    kolvex::DuelSession::Instance().SetUser(nullptr);
  }

  engine::Application app{engine::ApplicationOptions::InFolder(fs::temp_directory_path())};
  kolvex::LeaderboardDto page = Page(100);
  kolvex::LeaderBoard* board = nullptr;
};

void BM_LeaderBoardFrameAtRest(benchmark::State& state) {
  BoardScreen screen;
  if (!screen.board) {
    state.SkipWithError("no leaderboard screen");
    return;
  }
  for (auto _ : state) screen.app.Frame(1.0f / 30);
}
BENCHMARK(BM_LeaderBoardFrameAtRest)->Unit(benchmark::kMicrosecond);

void BM_LeaderBoardFrameRebuilding100Rows(benchmark::State& state) {
  BoardScreen screen;
  if (!screen.board) {
    state.SkipWithError("no leaderboard screen");
    return;
  }
  for (auto _ : state) {
    screen.board->OnLeaderboardReceived(screen.page, screen.board->requestTag);
    screen.app.Frame(1.0f / 30);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_LeaderBoardFrameRebuilding100Rows)->Unit(benchmark::kMicrosecond);

// The first page on an empty list: every row made.
void BM_LeaderBoardFrameMaking100Rows(benchmark::State& state) {
  BoardScreen screen;
  if (!screen.board || !screen.board->rootPanel) {
    state.SkipWithError("no leaderboard screen");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    engine::Transform& rows = *screen.board->rootPanel;
    while (rows.childCount() > 0) engine::DestroyImmediate(rows.GetChild(0).gameObject());
    screen.app.Frame(1.0f / 30);
    state.ResumeTiming();
    screen.board->OnLeaderboardReceived(screen.page, screen.board->requestTag);
    screen.app.Frame(1.0f / 30);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_LeaderBoardFrameMaking100Rows)->Unit(benchmark::kMicrosecond);

// A folder of 1,000 stored runs: ten drivers on five tracks.
struct RunFolder {
  RunFolder() {
    std::string pattern = (fs::temp_directory_path() / "kolvex-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) folder = pattern;
    for (int i = 0; i < 1000; ++i) {
      const std::string name = "Driver" + std::to_string(i % 10) + "_00" + std::to_string(1 + i % 5) + "_" +
                               std::to_string(25 + i % 17) + "_" + std::to_string(10 + i % 89) + "_" +
                               std::to_string(1700000000000 + i) + ".rep";
      std::ofstream(folder / name) << "run";
    }
    kolvex::ReplayRecorder::replayFolder = folder;
  }
  ~RunFolder() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
};

void BM_ListFolderOf1000Runs(benchmark::State& state) {
  RunFolder runs;
  for (auto _ : state) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(runs.folder))
      names.push_back(entry.path().filename().string());
    benchmark::DoNotOptimize(names.data());
  }
}
BENCHMARK(BM_ListFolderOf1000Runs)->Unit(benchmark::kMicrosecond);

void BM_FindAllRunsOf1000(benchmark::State& state) {
  RunFolder runs;
  size_t found = 0;
  for (auto _ : state) {
    std::vector<std::string> names = kolvex::ReplayRecorder::FindAllRuns("001");
    found = names.size();
    benchmark::DoNotOptimize(names.data());
  }
  state.counters["runs"] = static_cast<double>(found);
}
BENCHMARK(BM_FindAllRunsOf1000)->Unit(benchmark::kMicrosecond);

}  // namespace
