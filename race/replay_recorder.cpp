#include "race/replay_recorder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/paths.h"

namespace kolvex {

namespace {

namespace fs = std::filesystem;

Replay ReadBody(Replay run, const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::invalid_argument("No stored run " + file.filename().string());
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  run.Read(bytes);
  return run;
}

}  // namespace

std::optional<Replay> ReplayRecorder::FindBestRun(std::string_view trackKey) {
  const fs::path folder = engine::Paths::DataFolder();
  std::error_code ec;
  std::optional<Replay> best;
  fs::path bestFile;
  float bestTime = 0;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".rep") continue;
    std::optional<Replay> r = Replay::FromFileName(entry.path().filename().string());
    if (!r || r->trackName != trackKey) continue;
    if (r->time < bestTime || bestTime == 0) {
      bestTime = r->time;
      bestFile = entry.path();
      best = std::move(r);
    }
  }
  if (!best) return std::nullopt;
  return ReadBody(std::move(*best), bestFile);
}

Replay ReplayRecorder::Find(std::string_view fileName) {
  std::optional<Replay> r = Replay::FromFileName(fileName);
  if (!r || fs::path(fileName).has_parent_path()) {
    throw std::invalid_argument("Not a stored run's name: " + std::string(fileName));
  }
  return ReadBody(std::move(*r), engine::Paths::DataFolder() / std::string(fileName));
}

}  // namespace kolvex
