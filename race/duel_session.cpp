#include "race/duel_session.h"

#include <charconv>
#include <cmath>

#include "core/skins.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/math.h"

namespace kolvex {

DuelSession& DuelSession::Instance() {
  // Made once, even when a worker thread is the first to ask, and never destroyed: an answer that
  // completes while the process exits still finds it.
  static DuelSession* const session = new DuelSession();
  return *session;
}

DuelSession::DuelSession() = default;

void DuelSession::ResetDuel() {
  tourState = TourSelectionState::None;
  const DuelId duel = duelId_.fetch_add(1) + 1;
  // Null entries of the new duel: an answer for the old one that lands later is refused.
  opponentLead_.Store(nullptr, duel);
  opponentTail_.Store(nullptr, duel);
  playerLeadReplay.reset();
  playerTailReplay.reset();
  playerLeadsFirst = playerLeads;
  personalBest_.Store(nullptr, duel);
  opponent.reset();
  duelResult.reset();
  watchingOpponent = false;
  race1Start = BAD;
  race2Start = BAD;
  rewards_.Store(nullptr, duel);
}

void DuelSession::FinishDuel(float stoppageTime) {
  if (!playerLeadReplay || !playerTailReplay || duelResult) return;
  engine::Log::Info("Duel finished");
  tourState = TourSelectionState::Completed;

  // An opponent run that did not finish, or never arrived, gets the player's time of that race
  // plus the stoppage time. The opponent led the race the player ran as Tail, and vice versa.
  const std::shared_ptr<const ReplayDto> opponentHead = opponentLeadReplayDto();
  const std::shared_ptr<const ReplayDto> opponentTail = opponentTailReplayDto();
  const float headTime = opponentHead && opponentHead->racecompleted()
                             ? opponentHead->laptime()
                             : playerTailReplay->time + stoppageTime;
  const float tailTime = opponentTail && opponentTail->racecompleted()
                             ? opponentTail->laptime()
                             : playerLeadReplay->time + stoppageTime;

  DuelResult result;
  if (playerLeads) {
    // Led race 2, so chased in race 1.
    result.playerTime1 = playerTailReplay->time;
    result.playerTime2 = playerLeadReplay->time;
    result.opponentTime1 = headTime;
    result.opponentTime2 = tailTime;
  } else {
    result.playerTime1 = playerLeadReplay->time;
    result.playerTime2 = playerTailReplay->time;
    result.opponentTime1 = tailTime;
    result.opponentTime2 = headTime;
  }
  // Only the sum counts, not the races won; a sum that is not a number is a draw.
  const float total = result.TotalDiff();
  if (total < 0) {
    result.outcome = DuelOutcome::PlayerWon;
  } else if (total > 0) {
    result.outcome = DuelOutcome::OpponentWon;
  } else {
    result.outcome = DuelOutcome::Draw;
  }
  duelResult = result;
  UpdateTrackBest();
}

void DuelSession::Surrender() {
  if (watchingReplay || duelResult) return;
  tourState = TourSelectionState::Completed;
  DuelResult result;
  result.outcome = DuelOutcome::Surrendered;
  auto lapTimeOf = [](const std::shared_ptr<const ReplayDto>& dto) {
    return dto ? dto->laptime() : 0.0f;
  };
  if (IsSecondRace()) {
    const bool ledRace2 = playerLeads;
    const std::shared_ptr<const Replay>& race1Recording = ledRace2 ? playerTailReplay
                                                                   : playerLeadReplay;
    result.playerTime1 = race1Recording ? race1Recording->time : 0.0f;
    result.opponentTime1 = lapTimeOf(ledRace2 ? opponentLeadReplayDto() : opponentTailReplayDto());
    result.opponentTime2 = lapTimeOf(GetCurrentOpponentReplayDto());
  } else {
    result.opponentTime1 = lapTimeOf(GetCurrentOpponentReplayDto());
  }
  duelResult = result;
}

void DuelSession::SetCurrentPlayerReplay(std::shared_ptr<const Replay> replay) {
  if (playerLeads) {
    playerLeadReplay = std::move(replay);
  } else {
    playerTailReplay = std::move(replay);
  }
}

std::shared_ptr<const Replay> DuelSession::GetCurrentPlayerReplay() const {
  return playerLeads ? playerLeadReplay : playerTailReplay;
}

std::shared_ptr<const ReplayDto> DuelSession::GetCurrentOpponentReplayDto() const {
  return playerLeads ? opponentTailReplayDto() : opponentLeadReplayDto();
}

float DuelSession::GetCurrentOpponentLapTime() const {
  std::shared_ptr<const ReplayDto> dto = GetCurrentOpponentReplayDto();
  return dto ? dto->laptime() : 0.0f;
}

void DuelSession::SetCurrentOpponentLapTime(float time) {
  std::shared_ptr<const ReplayDto> dto = GetCurrentOpponentReplayDto();
  if (!dto) {
    engine::Log::Warning("No opponent run to give the lap time {} to", time);
    return;
  }
  // The stored message is shared with readers: replace it with a changed copy.
  auto changed = std::make_shared<ReplayDto>(*dto);
  changed->set_laptime(time);
  if (playerLeads) {
    SetOpponentTailReplayDto(std::move(changed));
  } else {
    SetOpponentLeadReplayDto(std::move(changed));
  }
}

int DuelSession::RecordedRaceCount() const {
  return (playerLeadReplay ? 1 : 0) + (playerTailReplay ? 1 : 0);
}

void DuelSession::UpdateTrackBest() {
  const Replay* lead = playerLeadReplay.get();
  const Replay* tail = playerTailReplay.get();
  // Only a finished run can be a record.
  std::optional<float> best;
  for (const Replay* run : {lead, tail}) {
    if (run && run->finished && run->time > 0 && (!best || run->time < *best)) best = run->time;
  }
  if (!best) return;
  if (!engine::Approximately(trackRecord, 0.0f) && !(*best < trackRecord)) return;

  if (!lead || lead->trackName.empty()) {
    engine::Log::Info("Empty track id in replay");
    return;
  }
  // The key's number: its digits before any "_" and further text ("051_Canyon" -> 51).
  const std::string& name = lead->trackName;
  const std::string_view digits = std::string_view(name).substr(0, name.find('_'));
  int32_t key = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), key);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
    engine::Log::Warning("Track key {} is not a track number; no track record kept",
                         engine::QuoteForLog(name));
    return;
  }
  for (TrackBest& entry : trackBests) {
    if (entry.trackId == key) {
      if (*best < entry.bestTime) entry.bestTime = *best;
      return;
    }
  }
  trackBests.push_back(TrackBest{key, trackRecord, *best});
}

const CarDto* DuelSession::SelectedCar(const UserDto& user) {
  if (user.cardto_size() == 0) {
    engine::Log::Error("The player has no car");
    return nullptr;
  }
  const int selected = user.selectedcar();
  if (selected >= 0 && selected < user.cardto_size()) return &user.cardto(selected);
  engine::Log::Warning("Selected car {} is not among the player's {} cars: car 0 instead", selected,
                       user.cardto_size());
  return &user.cardto(0);
}

void DuelSession::LoadPlayerSkin(const Skins& catalogue, std::function<void()> done) {
  const std::shared_ptr<const UserDto> record = user();
  const CarDto* car = record ? SelectedCar(*record) : nullptr;
  const std::shared_ptr<Skin> skin = car ? catalogue.EntryFor(car->selectedskin(), "the player's car") : nullptr;
  if (!skin) {
    if (done) done();
    return;
  }
  const std::weak_ptr<Skin> weak = skin;
  skin->LoadMaterials(
      [this, weak, done] {
        if (std::shared_ptr<Skin> loaded = weak.lock()) playerSkin = std::move(loaded);
        if (done) done();
      },
      [done] {
        if (done) done();
      });
}

}  // namespace kolvex
