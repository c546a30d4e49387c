#include "race/replay_recorder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/paths.h"

namespace kolvex {

namespace {

namespace fs = std::filesystem;

std::shared_ptr<Replay> ReadBody(Replay identity, const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto run = std::make_shared<Replay>(std::move(identity));
  run->Read(bytes);
  return run;
}

}  // namespace

std::shared_ptr<Replay> ReplayRecorder::FindBestRun(std::string_view trackKey) {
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
  if (!best) return nullptr;
  return ReadBody(std::move(*best), bestFile);
}

std::shared_ptr<Replay> ReplayRecorder::Find(std::string_view fileName) {
  std::optional<Replay> r = Replay::FromFileName(fileName);
  if (!r) return nullptr;
  return ReadBody(std::move(*r), engine::Paths::DataFolder() / std::string(fileName));
}

}  // namespace kolvex
