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
#include "backend/api_client.h"
#include "core/stored_settings.h"
#include "race/duel_session.h"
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

// A Server duel on track 001 that needs no backend: the opponent Ronja with her two seed runs,
// Tavi's as the personal best, and the backend client pointed at a port nobody answers (the
// match report goes nowhere).
inline void PrepareSeedDuel() {
  kolvex::ApiClient::Settings nowhere;
  nowhere.backendBaseUrl = "http://127.0.0.1:9";
  kolvex::ApiClient::Configure(nowhere);
  kolvex::StoredSettings::ResetCache();
  kolvex::StoredSettings::SetGameMode(kolvex::kServerMode);
  kolvex::DuelSession& session = kolvex::DuelSession::Instance();
  // Every duel the same one: the player leads race 1 (a finished duel leaves the other role to
  // the next, so the duels of one process would alternate).
  session.playerLeads = true;
  session.ResetDuel();
  kolvex::OpponentDto opponent;
  opponent.set_playername("Ronja");
  session.opponent = std::make_shared<kolvex::OpponentDto>(opponent);
  session.SetOpponentLeadReplayDto(SeedRun(SeedFile("lead", "Ronja", "001"), "1"));
  session.SetOpponentTailReplayDto(SeedRun(SeedFile("tail", "Ronja", "001"), "2"));
  session.SetPersonalBestReplayDto(SeedRun(SeedFile("lead", "Tavi", "001"), "3"));
}

}  // namespace kolvex_bench
