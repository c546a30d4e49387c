#pragma once
// The seed runs of resources/replays as the backend serves them, for benchmarks that race
// without a backend.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "engine/paths.h"
#include "kolvex.pb.h"
#include "race/replay.h"

namespace kolvex_bench {

// The seed file of a role folder ("lead", "tail") by driver and track; empty when there is none.
inline std::filesystem::path SeedFile(const std::string& role, const std::string& driver, const std::string& track) {
  const std::filesystem::path folder = engine::Paths::ResourceFolder() / "replays" / role;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(driver + "_" + track + "_", 0) == 0) return entry.path();
  }
  return {};
}

// A seed run as the backend would serve it; null when its name does not parse.
inline std::shared_ptr<kolvex::ReplayDto> SeedRun(const std::filesystem::path& file, const std::string& id) {
  std::string error;
  const std::optional<kolvex::Replay> named = kolvex::Replay::FromFileName(file.filename().string(), &error);
  if (!named) return nullptr;
  std::ifstream in(file, std::ios::binary);
  const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto dto = std::make_shared<kolvex::ReplayDto>();
  dto->set_externalid(id);
  dto->set_trackid(named->trackName);
  dto->set_laptime(named->time);
  dto->set_racecompleted(named->time > 0);
  dto->set_data(body);
  dto->mutable_player()->set_displayname(named->playerName);
  return dto;
}

}  // namespace kolvex_bench
