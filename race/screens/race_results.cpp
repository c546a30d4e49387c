#include "race/screens/race_results.h"

#include <filesystem>
#include <vector>

#include "backend/api_client.h"
#include "core/stored_settings.h"
#include "engine/log.h"
#include "engine/tuning.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/replay.h"
#include "race/replay_recorder.h"

namespace kolvex {

int CountCheckpointsWon(const Replay& player, const Replay* opponent) {
  if (!player.checkpointTimes) return 0;
  const std::vector<float>* theirs =
      opponent && opponent->checkpointTimes ? &*opponent->checkpointTimes : nullptr;
  int count = 0;
  for (size_t i = 0; i < player.checkpointTimes->size(); ++i) {
    const float mine = (*player.checkpointTimes)[i];
    // A checkpoint the player never reached is written with no time (0 or below).
    if (!(mine > 0)) continue;
    if (!theirs || i >= theirs->size() || !((*theirs)[i] > 0) || mine < (*theirs)[i]) ++count;
  }
  return count;
}

namespace {

// The opponent's run as a Replay; none when its body cannot be read (its checkpoints are then
// unknown, which counts as not reached).
std::optional<Replay> ReadOpponentRun(const ReplayDto& dto) {
  try {
    Replay replay;
    replay.FromDto(dto);
    return replay;
  } catch (const std::exception& e) {
    engine::Log::Warning("Opponent run " + dto.externalid() + " is unreadable: " + e.what());
    return std::nullopt;
  }
}

bool WriteRun(const Replay& replay, std::string& out) {
  try {
    out.assign(static_cast<size_t>(replay.GetSize()), '\0');
    replay.Write(std::span<uint8_t>(reinterpret_cast<uint8_t*>(out.data()), out.size()));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

float SignedLapTime(const Replay& replay) { return replay.finished ? replay.time : -replay.time; }

}  // namespace

std::optional<MatchCompletedDto> BuildMatchCompleted(const DuelSession& session,
                                                     std::string* problem) {
  auto fail = [problem](const char* what) -> std::optional<MatchCompletedDto> {
    if (problem) *problem = what;
    return std::nullopt;
  };
  const std::shared_ptr<const Replay> lead = session.playerLeadReplay;
  const std::shared_ptr<const Replay> tail = session.playerTailReplay;
  const std::shared_ptr<const ReplayDto> opponentLead = session.opponentLeadReplayDto();
  const std::shared_ptr<const ReplayDto> opponentTail = session.opponentTailReplayDto();
  if (!lead || !tail) return fail("a run of the player is missing");
  if (!opponentLead || !opponentTail) return fail("a run of the opponent is missing");
  if (!session.duelResult) return fail("the duel has no result");

  MatchCompletedDto match;
  if (!WriteRun(*lead, *match.mutable_playerleadreplaydata()) ||
      !WriteRun(*tail, *match.mutable_playertailreplaydata())) {
    return fail("a run of the player is too large to send");
  }
  // In the race the player led, the opponent drove its Tail run, and the other way round.
  const std::optional<Replay> theirTail = ReadOpponentRun(*opponentTail);
  const std::optional<Replay> theirLead = ReadOpponentRun(*opponentLead);
  const int checkpointsWon = CountCheckpointsWon(*lead, theirTail ? &*theirTail : nullptr) +
                             CountCheckpointsWon(*tail, theirLead ? &*theirLead : nullptr);

  const DuelResult& result = *session.duelResult;
  match.set_trackid(lead->trackName);
  match.set_playerleadtimestamp(static_cast<uint64_t>(lead->timestamp));
  match.set_playerleadlaptime(SignedLapTime(*lead));
  match.set_playertailtimestamp(static_cast<uint64_t>(tail->timestamp));
  match.set_playertaillaptime(SignedLapTime(*tail));
  match.set_opponentleadreplayid(opponentLead->externalid());
  match.set_opponenttailreplayid(opponentTail->externalid());
  match.set_playerwon(result.outcome == DuelOutcome::PlayerWon);
  match.set_raceswon((result.PlayerWonRace1() ? 1 : 0) + (result.PlayerWonRace2() ? 1 : 0));
  match.set_timediff(result.TotalDiff());
  match.set_checkpointswon(checkpointsWon);
  match.set_race1start(session.race1Start);
  match.set_race2start(session.race2Start);
  return match;
}

void LoadRaceResultsTuning(RaceResultsHud& hud) {
  const std::filesystem::path file = engine::TuningFolder() / "RaceResultsHud.json";
  if (!std::filesystem::exists(file)) return;
  const nlohmann::json json = engine::LoadTuningJson(file);
  const engine::TuningReader r(json, file.string());
  r.Optional("timeAnimationDuration", hud.timeAnimationDuration);
  r.Optional("resultsViewDelay", hud.resultsViewDelay);
  r.Optional("finalResultsDelay", hud.finalResultsDelay);
  r.Optional("duelFinishedDelay", hud.duelFinishedDelay);
  r.Optional("waitingForDelay", hud.waitingForDelay);
}

void RaceResultsHud::Start() {
  if (!settings) settings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
  if (DuelSession::Instance().watchingReplay) return;
  engine::Ref<RaceResultsHud> self(this);
  auto call = [self](void (RaceResultsHud::*handler)()) {
    return [self, handler] {
      if (self) ((*self).*handler)();
    };
  };
  if (ReplayRecorder* recorder = ReplayRecorder::Latest()) {
    subscriptions_.Add(recorder->OnReplaySaved.Subscribe(call(&RaceResultsHud::HandleReplaySaved)));
  }
  if (RaceTimer* timer = RaceTimer::Latest()) {
    subscriptions_.Add(timer->OnStoppageTimeEnd.Subscribe(call(&RaceResultsHud::HandleStoppageTimeEnd)));
    subscriptions_.Add(timer->OnOpponentRaceEnd.Subscribe(call(&RaceResultsHud::HandleOpponentRaceEnd)));
  }
  if (Race* race = Race::Latest()) {
    subscriptions_.Add(race->OnReset.Subscribe(call(&RaceResultsHud::HandleRaceReset)));
  }
  HandleRaceReset();
}

float RaceResultsHud::OpponentTime() const {
  const RaceTimer* timer = RaceTimer::Latest();
  const bool finished = timer && timer->replay() && timer->replay()->finished;
  return finished ? DuelSession::Instance().GetCurrentOpponentLapTime()
                  : playerTime + settings->stoppageTime;
}

void RaceResultsHud::HandleRaceReset() {
  waitingForOpponent = false;
  stoppageEnded = false;
  differenceFilled = false;
  raceFinishedShown = false;
}

void RaceResultsHud::HandleReplaySaved() {
  if (StoredSettings::IsLocalMode() || stoppageEnded) return;
  const RaceTimer* timer = RaceTimer::Latest();
  const float clock = timer ? timer->currentTime : 0;
  playerTime = clock;
  waitingForOpponent = clock < OpponentTime();
  // The outcome, the header, the divider and the two times slide in one after the other; the
  // difference comes last.
  Invoke("ShowDifference", 5 * timeAnimationDuration, [this] { ShowDifference(); });
}

void RaceResultsHud::HandleStoppageTimeEnd() {
  if (StoredSettings::IsLocalMode()) return;
  engine::Log::Info("OnStoppageTimeEnd");
  stoppageEnded = true;
  if (waitingForOpponent) {
    FillOpponentTime();
  } else {
    // The player had not finished: the race clock is the player's time.
    const RaceTimer* timer = RaceTimer::Latest();
    playerTime = timer ? timer->currentTime : 0;
    Invoke("ShowDifference", 5 * timeAnimationDuration, [this] { ShowDifference(); });
  }
}

void RaceResultsHud::HandleOpponentRaceEnd() {
  engine::Log::Info("OnOpponentRaceEnd");
  if (waitingForOpponent) FillOpponentTime();
}

void RaceResultsHud::ShowDifference() {
  engine::Log::Info("ShowDifference");
  const RaceTimer* timer = RaceTimer::Latest();
  // The race ends without waiting for an opponent that is not coming (no run could be played):
  // neither does the difference, or the race would never count as shown.
  if (timer && timer->OpponentStillComing()) return;
  differenceFilled = true;
  HandleRaceFinished();
}

void RaceResultsHud::FillOpponentTime() {
  if (differenceFilled) return;
  Invoke("FillInDiffTime", timeAnimationDuration, [this] {
    engine::Log::Info("FillInDiffTime");
    differenceFilled = true;
    HandleRaceFinished();
  });
}

void RaceResultsHud::HandleRaceFinished() {
  if (raceFinishedShown) return;
  raceFinishedShown = true;
  engine::Log::Info("RaceFinished");
  if (racesFinished == 1) {
    Invoke("HandleDuelFinished", duelFinishedDelay, [this] { HandleDuelFinished(); });
  } else {
    racesFinished = 1;
  }
}

void RaceResultsHud::HandleDuelFinished() {
  engine::Log::Info("DuelFinished");
  Invoke("ConcludeDuel", resultsViewDelay - 1, [this] { ConcludeDuel(); });
}

void RaceResultsHud::ConcludeDuel() {
  DuelSession::Instance().FinishDuel(settings->stoppageTime);
  SendMatchCompleted();
  OnDuelConcluded.Raise();
}

void RaceResultsHud::SendMatchCompleted() {
  if (StoredSettings::IsLocalMode() || !settings->UploadReplays()) {
    engine::Log::Info("Replays won't be uploaded to server");
    return;
  }
  std::string problem;
  const std::optional<MatchCompletedDto> match = BuildMatchCompleted(DuelSession::Instance(), &problem);
  if (!match) {
    engine::Log::Error("The match can't be reported: " + problem);
    return;
  }
  ApiClient::ReportRaceCompleted(*match);
}

}  // namespace kolvex
