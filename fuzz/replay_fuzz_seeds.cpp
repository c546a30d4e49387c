// Writes the starting corpus of the replay fuzz targets: a few real bodies and file names.
// Usage: replay_fuzz_seeds CORPUS_DIR (creates CORPUS_DIR/replay_reader_fuzz and
// CORPUS_DIR/replay_file_name_fuzz).

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "race/replay.h"

namespace {

// The identity fields are fixed, so samples differ just in their numbers of points, checkpoints
// and finish lines.
kolvex::Replay Sample(int samples, int checkpoints, int finishLines) {
  kolvex::Replay r;
  r.playerName = "Ann";
  r.trackName = "051_Canyon";
  r.samplesPerSecond = 30;
  r.sampleInterval = 1.0f / 30;
  r.time = 41.2f;
  r.reactionTime = 0.21f;
  r.timestamp = 1700000000123;
  r.finished = true;
  // Creates the list even for zero checkpoints, so the replay holds an empty list rather than
  // none.
  r.checkpointTimes.emplace();
  for (int i = 0; i < checkpoints; ++i) r.checkpointTimes->push_back(5.0f * (i + 1));
  for (int i = 0; i < samples; ++i) {
    kolvex::ReplayPoint p;
    p.position = {0.5f * i, 0.1f, 2.0f * i};
    // Cycles through -3 to 3: i = 6 gives 3 and i = 7 starts again at -3.
    p.steerAngle = (i % 7) - 3.0f;
    // Point times start at -3 s and would reach 0 at i = 90, so the samples built here have
    // negative times throughout.
    p.time = i / 30.0f - 3.0f;
    p.forward = i % 2 == 0;
    p.left = i % 5 == 0;
    r.points.push_back(p);
  }
  r.finishLineTimes.emplace();
  for (int i = 0; i < finishLines; ++i) r.finishLineTimes->push_back(20.0f * (i + 1));
  return r;
}

void Save(const std::filesystem::path& path, const std::string& bytes) {
  // Binary mode keeps newline bytes in a body from being translated on some platforms.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: replay_fuzz_seeds CORPUS_DIR\n";
    return 2;
  }
  engine::Log::SetConsoleEnabled(false);
  const std::filesystem::path root = argv[1];
  const auto bodies = root / "replay_reader_fuzz";
  const auto names = root / "replay_file_name_fuzz";
  std::filesystem::create_directories(bodies);
  std::filesystem::create_directories(names);

  // Covers a replay with empty lists and one with finish lines but no checkpoints.
  const std::vector<kolvex::Replay> replays = {Sample(0, 0, 0), Sample(3, 2, 1), Sample(20, 4, 2),
                                               Sample(2, 0, 10)};
  int i = 0;
  for (const kolvex::Replay& r : replays) {
    std::vector<uint8_t> body;
    r.Write(body);
    Save(bodies / ("seed" + std::to_string(i++)), std::string(body.begin(), body.end()));
  }
  // One name comes from GetFileName; the others are literals, one of them with a minus sign.
  const std::vector<std::string> fileNames = {
      replays[1].GetFileName(), "Ann_3_41_20_1700000000123.rep", "Jo_Ann_001_7_00_0.rep",
      "Fi_001_-1_50_2.rep"};
  // Numbering can restart at seed0 because the names go to their own directory.
  i = 0;
  for (const std::string& name : fileNames) Save(names / ("seed" + std::to_string(i++)), name);
  return 0;
}
