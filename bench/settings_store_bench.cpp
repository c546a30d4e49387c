// The settings store sits on the frame path (reads by the HUD and cameras, one Flush per
// frame), so its reads, writes and the write of a typical file are measured here.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/log.h"
#include "engine/settings_store.h"

namespace {

namespace fs = std::filesystem;

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "kolvex-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Fifty keys of mixed types, about what the game keeps.
void Fill(engine::SettingsStore& store) {
  for (int i = 0; i < 50; ++i) {
    std::string key = "setting." + std::to_string(i);
    switch (i % 3) {
      case 0: store.SetInt(key, i); break;
      case 1: store.SetFloat(key, static_cast<float>(i) * 0.25f); break;
      default: store.SetString(key, "value of setting number " + std::to_string(i)); break;
    }
  }
}

void BM_SettingsGetInt(benchmark::State& state) {
  engine::SettingsStore store;
  Fill(store);
  store.SetInt("fps", 30);
  for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("fps", 60));
}
BENCHMARK(BM_SettingsGetInt);

void BM_SettingsSetString(benchmark::State& state) {
  engine::SettingsStore store;
  Fill(store);
  const std::string values[2] = {"Medium", "High"};
  int i = 0;
  for (auto _ : state) store.SetString("quality", values[i++ & 1]);
}
BENCHMARK(BM_SettingsSetString);

// One changed key, then the whole 50-key file replaced on disk (temporary, fsync, rename, folder
// fsync): the cost of a frame in which a setting changed.
void BM_SettingsFlush50Keys(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  BenchFolder folder;
  engine::SettingsStore store;
  store.Open(folder.path() / "settings.json");
  Fill(store);
  int i = 0;
  for (auto _ : state) {
    store.SetInt("setting.0", ++i);
    if (!store.Flush()) state.SkipWithError("flush failed");
  }
  engine::Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_SettingsFlush50Keys)->Unit(benchmark::kMicrosecond);

// A frame in which nothing changed: Flush must cost next to nothing.
void BM_SettingsFlushUnchanged(benchmark::State& state) {
  BenchFolder folder;
  engine::SettingsStore store;
  store.Open(folder.path() / "settings.json");
  Fill(store);
  store.Flush();
  for (auto _ : state) benchmark::DoNotOptimize(store.Flush());
}
BENCHMARK(BM_SettingsFlushUnchanged);

void BM_SettingsOpen50Keys(benchmark::State& state) {
  BenchFolder folder;
  const fs::path path = folder.path() / "settings.json";
  {
    engine::SettingsStore store;
    store.Open(path);
    Fill(store);
  }
  for (auto _ : state) {
    engine::SettingsStore store;
    benchmark::DoNotOptimize(store.Open(path));
  }
}
BENCHMARK(BM_SettingsOpen50Keys)->Unit(benchmark::kMicrosecond);

}  // namespace
