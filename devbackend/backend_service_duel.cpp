// Duels: opponents, runs, match start and completion, leaderboards, seed runs.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <system_error>
#include <vector>

#include "devbackend/backend_service.h"
#include "devbackend/service_util.h"
#include "engine/log.h"
#include "kolvex.pb.h"
#include "race/replay.h"

namespace kolvex::devbackend {

struct BackendService::MatchRecord {
  int64_t id = 0;
  std::string tourId;
  std::string trackId;
  int64_t opponentId = 0;
  bool tutorial = false;
  int state = 0;  // 0 offered, 1 started (fee paid), 2 completed
  int64_t feePaid = 0;
};

namespace {

constexpr int kOffered = 0;
constexpr int kStarted = 1;
constexpr int kCompleted = 2;

bool Parse(google::protobuf::MessageLite& message, std::string_view body) {
  return message.ParseFromArray(body.data(), static_cast<int>(body.size()));
}

// A replay id as the server writes it: the decimal row id of the run.
std::optional<int64_t> RunId(std::string_view text) {
  std::optional<int64_t> id = ParseInt64(text);
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

bool BasicTutorialDone(Database::Session& session, int64_t accountId) {
  auto statement = session.Prepare("SELECT basic_tutorial_done FROM accounts WHERE id = ?1");
  statement.Bind(1, accountId);
  return statement.Step() && statement.Int(0) != 0;
}

struct RunOwner {
  int64_t accountId = 0;
  std::string trackId;
};

std::optional<RunOwner> OwnerOf(Database::Session& session, int64_t runId) {
  auto statement = session.Prepare("SELECT account_id, track_id FROM runs WHERE id = ?1");
  statement.Bind(1, runId);
  if (!statement.Step()) return std::nullopt;
  return RunOwner{statement.Int(0), statement.Text(1)};
}

// Stores a run unless the player stored it before (same track, time stamp and role); answers
// its id either way, and tells through `added` which it was.
int64_t InsertRun(Database::Session& session, int64_t accountId, const std::string& trackId,
                  uint64_t timestamp, float lapTime, bool lead, std::string_view data,
                  bool* added = nullptr) {
  session
      .Prepare(
          "INSERT INTO runs(account_id, track_id, timestamp, lap_time, lead, data, created_ms) "
          "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
          "ON CONFLICT(account_id, track_id, timestamp, lead) DO NOTHING")
      .Bind(1, accountId)
      .Bind(2, trackId)
      .Bind(3, static_cast<int64_t>(timestamp))
      .Bind(4, static_cast<double>(lapTime))
      .Bind(5, lead)
      .BindBlob(6, data)
      .Bind(7, BackendService::NowMs())
      .Run();
  if (added != nullptr) *added = session.Changes() > 0;
  auto statement = session.Prepare(
      "SELECT id FROM runs WHERE account_id = ?1 AND track_id = ?2 AND timestamp = ?3 AND "
      "lead = ?4");
  statement.Bind(1, accountId)
      .Bind(2, trackId)
      .Bind(3, static_cast<int64_t>(timestamp))
      .Bind(4, lead);
  statement.Step();
  return statement.Int(0);
}

}  // namespace

void BackendService::FillRun(Session& session, int64_t runId, bool withData,
                             ReplayDto& replay) const {
  auto statement = session.Prepare(
      "SELECT r.track_id, r.timestamp, r.lap_time, r.lead, r.data, a.display_name "
      "FROM runs r JOIN accounts a ON a.id = r.account_id WHERE r.id = ?1");
  statement.Bind(1, runId);
  if (!statement.Step()) throw DatabaseError("run " + std::to_string(runId) + " vanished");
  const auto lapTime = static_cast<float>(statement.Real(2));
  replay.set_externalid(std::to_string(runId));
  // Only the display name: a run never tells whose account it came from.
  replay.mutable_player()->set_displayname(statement.Text(5));
  replay.set_trackid(statement.Text(0));
  replay.set_timestamp(static_cast<uint64_t>(statement.Int(1)));
  replay.set_laptime(lapTime);
  if (withData) replay.set_data(statement.Blob(4));
  replay.set_lead(statement.Int(3) != 0);
  // The game never sets the flag itself: a finished run is uploaded with a positive time.
  replay.set_racecompleted(lapTime > 0.0f);
}

int64_t BackendService::BestRun(Session& session, int64_t accountId,
                                const std::string& trackId) const {
  auto statement = session.Prepare(
      "SELECT id FROM runs WHERE account_id = ?1 AND track_id = ?2 AND lap_time > 0 "
      "ORDER BY lap_time ASC, id ASC LIMIT 1");
  statement.Bind(1, accountId).Bind(2, trackId);
  return statement.Step() ? statement.Int(0) : 0;
}

std::optional<BackendService::MatchRecord> BackendService::OpenMatch(Session& session,
                                                                     int64_t accountId,
                                                                     int64_t leadRun,
                                                                     int64_t tailRun) const {
  auto statement = session.Prepare(
      "SELECT id, tour_id, track_id, opponent_id, tutorial, state, fee_paid FROM matches "
      "WHERE account_id = ?1 AND opponent_lead_run = ?2 AND opponent_tail_run = ?3 AND "
      "state < 2 ORDER BY id DESC LIMIT 1");
  statement.Bind(1, accountId).Bind(2, leadRun).Bind(3, tailRun);
  if (!statement.Step()) return std::nullopt;
  MatchRecord match;
  match.id = statement.Int(0);
  match.tourId = statement.Text(1);
  match.trackId = statement.Text(2);
  match.opponentId = statement.Int(3);
  match.tutorial = statement.Int(4) != 0;
  match.state = static_cast<int>(statement.Int(5));
  match.feePaid = statement.Int(6);
  return match;
}

std::optional<Reply> BackendService::PayEntryFee(Session& session, const Caller& caller,
                                                 const MatchRecord& match) {
  const TourRule* tour = rules_.FindTour(match.tourId);
  const int64_t fee = match.tutorial || tour == nullptr ? 0 : tour->entryFee;
  {
    auto statement = session.Prepare("SELECT money FROM accounts WHERE id = ?1");
    statement.Bind(1, caller.accountId);
    statement.Step();
    if (statement.Int(0) < fee) return Reply::Error(402, "not enough money for the entry fee");
  }
  session.Prepare("UPDATE accounts SET money = money - ?1 WHERE id = ?2")
      .Bind(1, fee)
      .Bind(2, caller.accountId)
      .Run();
  session.Prepare("UPDATE matches SET state = ?1, fee_paid = ?2 WHERE id = ?3")
      .Bind(1, kStarted)
      .Bind(2, fee)
      .Bind(3, match.id)
      .Run();
  return std::nullopt;
}

Reply BackendService::GetOpponent(const Caller& caller, std::string_view tourId,
                                  std::optional<std::string_view> opponentIdText) {
  const TourRule* tour = rules_.FindTour(tourId);
  if (tour == nullptr) return Reply::Error(404, "no such tour");
  std::optional<int64_t> wanted;
  if (opponentIdText) {
    wanted = ParseInt64(*opponentIdText);
    if (!wanted) return Reply::Error(400, "opponentId is not a number");
  }

  Session session = database_.Begin(Database::Write);
  if (!TourUnlocked(session, caller.accountId, *tour)) {
    return Reply::Error(403, "the tour is locked");
  }
  const bool tutorial =
      tour->serverId == rules_.tutorialTourId && !BasicTutorialDone(session, caller.accountId);

  std::vector<std::string> regular;
  for (const std::string& track : tour->tracks) {
    if (track != rules_.tutorialTrack) regular.push_back(track);
  }
  auto candidatesOn = [&](const std::vector<std::string>& tracks) {
    std::vector<std::pair<int64_t, std::string>> found;
    for (const std::string& track : tracks) {
      auto statement = session.Prepare(
          "SELECT DISTINCT account_id FROM runs WHERE track_id = ?1 AND account_id != ?2 AND "
          "(?3 = 0 OR account_id = ?4) ORDER BY account_id");
      statement.Bind(1, track)
          .Bind(2, caller.accountId)
          .Bind(3, wanted.has_value())
          .Bind(4, wanted.value_or(0));
      while (statement.Step()) found.emplace_back(statement.Int(0), track);
    }
    return found;
  };
  std::vector<std::pair<int64_t, std::string>> candidates;
  if (tutorial) candidates = candidatesOn({rules_.tutorialTrack});
  if (candidates.empty()) candidates = candidatesOn(regular);
  if (candidates.empty()) {
    return Reply::Error(404, wanted ? "that opponent has no run on this tour's tracks"
                                    : "no opponent has a run on this tour's tracks");
  }
  const auto& [opponent, track] =
      candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(random_)];

  // The opponent's run of each role: one recorded in that role if there is one, a finished one
  // before an unfinished one, the latest first; the Tail run is another run when there is one.
  int64_t leadRun = 0;
  {
    auto statement = session.Prepare(
        "SELECT id FROM runs WHERE account_id = ?1 AND track_id = ?2 "
        "ORDER BY lead DESC, (lap_time > 0) DESC, timestamp DESC, id DESC LIMIT 1");
    statement.Bind(1, opponent).Bind(2, track);
    statement.Step();
    leadRun = statement.Int(0);
  }
  int64_t tailRun = leadRun;
  {
    auto statement = session.Prepare(
        "SELECT id FROM runs WHERE account_id = ?1 AND track_id = ?2 AND id != ?3 "
        "ORDER BY lead ASC, (lap_time > 0) DESC, timestamp DESC, id DESC LIMIT 1");
    statement.Bind(1, opponent).Bind(2, track).Bind(3, leadRun);
    if (statement.Step()) tailRun = statement.Int(0);
  }

  OpponentDto dto;
  {
    auto statement =
        session.Prepare("SELECT display_name, mmr, trophies FROM accounts WHERE id = ?1");
    statement.Bind(1, opponent);
    statement.Step();
    dto.set_playername(statement.Text(0));
    dto.set_mmr(static_cast<int>(statement.Int(1)));
    dto.set_trophies(static_cast<int>(statement.Int(2)));
  }
  dto.set_leadreplay(std::to_string(leadRun));
  dto.set_tailreplay(std::to_string(tailRun));
  FillCar(session, opponent, *dto.mutable_car());
  if (const int64_t best = BestRun(session, caller.accountId, track); best != 0) {
    auto statement = session.Prepare("SELECT lap_time FROM runs WHERE id = ?1");
    statement.Bind(1, best);
    statement.Step();
    dto.set_playertrackrecord(static_cast<float>(statement.Real(0)));
    dto.set_playerbestreplay(std::to_string(best));
  }
  dto.set_userid(opponent);

  session
      .Prepare(
          "INSERT INTO matches(account_id, tour_id, track_id, opponent_id, opponent_lead_run, "
          "opponent_tail_run, tutorial, state, created_ms) "
          "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
      .Bind(1, caller.accountId)
      .Bind(2, tour->serverId)
      .Bind(3, track)
      .Bind(4, opponent)
      .Bind(5, leadRun)
      .Bind(6, tailRun)
      .Bind(7, tutorial)
      .Bind(8, kOffered)
      .Bind(9, NowMs())
      .Run();
  session.Commit();
  return Reply::Message(dto);
}

Reply BackendService::GetTrackReplay(const Caller& caller, std::optional<std::string_view> time,
                                     std::optional<std::string_view> trackId,
                                     std::optional<std::string_view> lead) {
  if (!time || !trackId || !lead) return Reply::Error(400, "time, trackId and lead are required");
  const std::optional<float> t = ParseFloat(*time);
  if (!t) return Reply::Error(400, "time is not a number");
  if (!IsTrackKey(*trackId)) return Reply::Error(400, "trackId is not a track key");
  const std::optional<bool> wantLead = ParseBool(*lead);
  if (!wantLead) return Reply::Error(400, "lead is neither True nor False");

  Session session = database_.Begin(Database::Read);
  // Someone else's finished run that the player can beat: the fastest one slower than the
  // player's time, else the slowest there is. A player who did not finish (negative time) gets
  // the slowest.
  int64_t run = 0;
  if (*t > 0) {
    auto statement = session.Prepare(
        "SELECT id FROM runs WHERE track_id = ?1 AND account_id != ?2 AND lap_time > ?3 "
        "ORDER BY (lead = ?4) DESC, lap_time ASC, id ASC LIMIT 1");
    statement.Bind(1, *trackId)
        .Bind(2, caller.accountId)
        .Bind(3, static_cast<double>(*t))
        .Bind(4, *wantLead);
    if (statement.Step()) run = statement.Int(0);
  }
  if (run == 0) {
    auto statement = session.Prepare(
        "SELECT id FROM runs WHERE track_id = ?1 AND account_id != ?2 AND lap_time > 0 "
        "ORDER BY (lead = ?3) DESC, lap_time DESC, id ASC LIMIT 1");
    statement.Bind(1, *trackId).Bind(2, caller.accountId).Bind(3, *wantLead);
    if (statement.Step()) run = statement.Int(0);
  }
  // No run at all: an empty answer, which the game reads as "no replay".
  if (run == 0) return Reply::Empty();
  ReplayDto replay;
  FillRun(session, run, true, replay);
  return Reply::Message(replay);
}

Reply BackendService::DownloadReplays(const Caller&, std::string_view body) {
  GetReplaysRequestDto request;
  if (!Parse(request, body)) return Reply::Error(400, "the body is not a GetReplaysRequestDto");
  if (request.replayids_size() == 0) return Reply::Error(400, "no replay id was asked for");
  if (static_cast<size_t>(request.replayids_size()) > kMaxDownloadIds) {
    return Reply::Error(400, "too many replay ids");
  }
  Session session = database_.Begin(Database::Read);
  ReplayDtoList list;
  // The game files the answers by position, so the list follows the order asked and ends at the
  // first id that is empty or unknown: a later run never slides into an earlier one's place.
  for (const std::string& text : request.replayids()) {
    const std::optional<int64_t> id = RunId(text);
    if (!id || !OwnerOf(session, *id)) break;
    FillRun(session, *id, true, *list.add_replaydto());
  }
  if (list.replaydto_size() == 0) return Reply::Error(404, "no such replay");
  return Reply::Message(list);
}

Reply BackendService::UploadReplay(const Caller& caller, std::string_view body) {
  ReplayDto request;
  if (!Parse(request, body)) return Reply::Error(400, "the body is not a ReplayDto");
  const std::string key(TrackKeyOf(request.trackid()));
  if (auto error = CheckRun(key, request.timestamp(), request.laptime(), request.data())) {
    return Reply::Error(400, *error);
  }
  Session session = database_.Begin(Database::Write);
  // A resend of the same run (same track, time stamp and role) finds the run stored before.
  const int64_t id = InsertRun(session, caller.accountId, key, request.timestamp(),
                               request.laptime(), request.lead(), request.data());
  ReplayDto stored;
  FillRun(session, id, false, stored);
  session.Commit();
  return Reply::Message(stored);
}

Reply BackendService::GetReplays(const Caller& caller) {
  Session session = database_.Begin(Database::Read);
  std::vector<int64_t> ids;
  {
    auto statement = session.Prepare(
        "SELECT id FROM runs WHERE account_id = ?1 ORDER BY created_ms DESC, id DESC LIMIT ?2");
    statement.Bind(1, caller.accountId).Bind(2, kHistoryLength);
    while (statement.Step()) ids.push_back(statement.Int(0));
  }
  // The list names the runs; the player downloads the one to watch by its id.
  ReplayDtoList list;
  for (int64_t id : ids) FillRun(session, id, false, *list.add_replaydto());
  return Reply::Message(list);
}

Reply BackendService::ReportRaceStarted(const Caller& caller, std::string_view body) {
  MatchStartedDto request;
  if (!Parse(request, body)) return Reply::Error(400, "the body is not a MatchStartedDto");
  const std::optional<int64_t> leadRun = RunId(request.opponentleadreplayid());
  const std::optional<int64_t> tailRun = RunId(request.opponentchasereplayid());
  if (!leadRun || !tailRun) return Reply::Error(400, "the replay ids are not replay ids");

  Session session = database_.Begin(Database::Write);
  std::optional<MatchRecord> match = OpenMatch(session, caller.accountId, *leadRun, *tailRun);
  if (!match) {
    // Started without an offer of this server (the offer may have been made before a restart
    // with another file): take the duel as the message describes it.
    const TourRule* tour = rules_.FindTour(request.tourid());
    if (tour == nullptr) return Reply::Error(404, "no such tour");
    if (!TourUnlocked(session, caller.accountId, *tour)) {
      return Reply::Error(403, "the tour is locked");
    }
    const std::optional<RunOwner> lead = OwnerOf(session, *leadRun);
    const std::optional<RunOwner> tail = OwnerOf(session, *tailRun);
    if (!lead || !tail) return Reply::Error(404, "no such replay");
    if (lead->accountId != tail->accountId || lead->trackId != tail->trackId ||
        lead->accountId == caller.accountId) {
      return Reply::Error(400, "the two runs are not one opponent's runs on one track");
    }
    const bool tutorial = tour->serverId == rules_.tutorialTourId &&
                          lead->trackId == rules_.tutorialTrack &&
                          !BasicTutorialDone(session, caller.accountId);
    session
        .Prepare(
            "INSERT INTO matches(account_id, tour_id, track_id, opponent_id, opponent_lead_run, "
            "opponent_tail_run, tutorial, state, created_ms) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .Bind(1, caller.accountId)
        .Bind(2, tour->serverId)
        .Bind(3, lead->trackId)
        .Bind(4, lead->accountId)
        .Bind(5, *leadRun)
        .Bind(6, *tailRun)
        .Bind(7, tutorial)
        .Bind(8, kOffered)
        .Bind(9, NowMs())
        .Run();
    match = OpenMatch(session, caller.accountId, *leadRun, *tailRun);
  }
  // The duel screen, the rematch and a retry may all report one duel: the fee is paid once.
  if (match->state == kOffered) {
    if (std::optional<Reply> refused = PayEntryFee(session, caller, *match)) return *refused;
  }
  Reply reply = UserReply(session, caller);
  session.Commit();
  return reply;
}

Reply BackendService::ReportRaceCompleted(const Caller& caller, std::string_view body) {
  MatchCompletedDto request;
  if (!Parse(request, body)) return Reply::Error(400, "the body is not a MatchCompletedDto");
  const std::string track(TrackKeyOf(request.trackid()));
  if (!IsTrackKey(track)) return Reply::Error(400, "the track is not a track key");
  const std::optional<int64_t> leadRun = RunId(request.opponentleadreplayid());
  const std::optional<int64_t> tailRun = RunId(request.opponenttailreplayid());
  if (!leadRun || !tailRun) return Reply::Error(400, "the replay ids are not replay ids");
  if (auto error = CheckRun(track, request.playerleadtimestamp(), request.playerleadlaptime(),
                            request.playerleadreplaydata())) {
    return Reply::Error(400, "Head run: " + *error);
  }
  if (auto error = CheckRun(track, request.playertailtimestamp(), request.playertaillaptime(),
                            request.playertailreplaydata())) {
    return Reply::Error(400, "Tail run: " + *error);
  }
  if (request.raceswon() < 0 || request.raceswon() > 2) {
    return Reply::Error(400, "racesWon is not 0, 1 or 2");
  }
  if (request.checkpointswon() < 0) return Reply::Error(400, "checkpointsWon is negative");
  if (!ReactionTime_IsValid(request.race1start()) || !ReactionTime_IsValid(request.race2start())) {
    return Reply::Error(400, "a start grade is not a ReactionTime");
  }
  // The game calls a duel won exactly when the total difference is negative.
  if (request.playerwon() && !(request.timediff() < 0.0f)) {
    return Reply::Error(400, "a won duel must have a negative time difference");
  }

  Session session = database_.Begin(Database::Write);
  {
    // A resend of a report already taken (the same opponent runs and the same runs of the
    // player) answers what the first one earned. Looked for first: a rematch against the same
    // runs may already be open, and a late resend must not complete it.
    auto statement = session.Prepare(
        "SELECT rewards FROM matches WHERE account_id = ?1 AND opponent_lead_run = ?2 AND "
        "opponent_tail_run = ?3 AND state = 2 AND lead_timestamp = ?4 AND tail_timestamp = ?5 "
        "ORDER BY id DESC LIMIT 1");
    statement.Bind(1, caller.accountId)
        .Bind(2, *leadRun)
        .Bind(3, *tailRun)
        .Bind(4, static_cast<int64_t>(request.playerleadtimestamp()))
        .Bind(5, static_cast<int64_t>(request.playertailtimestamp()));
    if (statement.Step()) {
      MatchCompletedRewardsDto rewards;
      rewards.ParseFromString(statement.Blob(0));
      FillUser(session, caller.accountId, caller.username, *rewards.mutable_user());
      return Reply::Message(rewards);
    }
  }
  std::optional<MatchRecord> match = OpenMatch(session, caller.accountId, *leadRun, *tailRun);
  if (!match) {
    // A duel whose start report never arrived: the tour is the first of the player's open tours
    // that has the track.
    const std::optional<RunOwner> lead = OwnerOf(session, *leadRun);
    const std::optional<RunOwner> tail = OwnerOf(session, *tailRun);
    if (!lead || !tail) return Reply::Error(404, "no such replay");
    if (lead->accountId != tail->accountId || lead->accountId == caller.accountId ||
        lead->trackId != track || tail->trackId != track) {
      return Reply::Error(400, "the opponent runs are not one opponent's runs on this track");
    }
    const bool tutorial =
        track == rules_.tutorialTrack && !BasicTutorialDone(session, caller.accountId);
    const TourRule* tour = tutorial ? rules_.FindTour(rules_.tutorialTourId) : nullptr;
    for (const TourRule& candidate : rules_.tours) {
      if (tour != nullptr) break;
      if (std::find(candidate.tracks.begin(), candidate.tracks.end(), track) !=
              candidate.tracks.end() &&
          TourUnlocked(session, caller.accountId, candidate)) {
        tour = &candidate;
      }
    }
    if (tour == nullptr) return Reply::Error(409, "none of the player's tours has this track");
    session
        .Prepare(
            "INSERT INTO matches(account_id, tour_id, track_id, opponent_id, opponent_lead_run, "
            "opponent_tail_run, tutorial, state, created_ms) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .Bind(1, caller.accountId)
        .Bind(2, tour->serverId)
        .Bind(3, track)
        .Bind(4, lead->accountId)
        .Bind(5, *leadRun)
        .Bind(6, *tailRun)
        .Bind(7, tutorial)
        .Bind(8, kOffered)
        .Bind(9, NowMs())
        .Run();
    match = OpenMatch(session, caller.accountId, *leadRun, *tailRun);
  }
  if (match->trackId != track) return Reply::Error(400, "the runs are not of the duel's track");
  if (match->state == kOffered) {
    if (std::optional<Reply> refused = PayEntryFee(session, caller, *match)) return *refused;
    match = OpenMatch(session, caller.accountId, *leadRun, *tailRun);
  }

  InsertRun(session, caller.accountId, track, request.playerleadtimestamp(),
            request.playerleadlaptime(), true, request.playerleadreplaydata());
  InsertRun(session, caller.accountId, track, request.playertailtimestamp(),
            request.playertaillaptime(), false, request.playertailreplaydata());

  const TourRule* tour = rules_.FindTour(match->tourId);
  const bool won = request.playerwon();
  const bool lost = !won && request.timediff() > 0.0f;  // a zero or NaN difference is a draw

  int64_t trophiesNow = 0;
  {
    auto statement = session.Prepare("SELECT trophies FROM accounts WHERE id = ?1");
    statement.Bind(1, caller.accountId);
    statement.Step();
    trophiesNow = statement.Int(0);
  }
  MatchCompletedRewardsDto rewards;
  int trophies = 0;
  int money = 0;
  if (tour != nullptr) {
    if (won) {
      trophies = tour->trophiesForWinning;
      money = tour->Prize();
    } else if (lost) {
      trophies = -static_cast<int>(std::min<int64_t>(tour->trophiesForLoosing, trophiesNow));
    } else {
      money = static_cast<int>(match->feePaid);  // a draw gives the fee back
    }
  }
  rewards.set_trophies(trophies);
  rewards.set_money(money);
  rewards.set_raceswonmoney(rules_.raceWonMoney * request.raceswon());
  int timeDiffMoney = 0;
  if (won && std::isfinite(request.timediff())) {
    const double seconds = std::floor(-static_cast<double>(request.timediff()));
    timeDiffMoney = static_cast<int>(std::min<double>(
        rules_.timeDiffMoneyMax, seconds * static_cast<double>(rules_.timeDiffMoneyPerSecond)));
  }
  rewards.set_timediffmoney(timeDiffMoney);
  rewards.set_checkpointswonmoney(rules_.checkpointWonMoney *
                                  std::min(request.checkpointswon(), rules_.maxCheckpointsPaid));
  rewards.set_perfectstartmoney(rules_.startMoney[static_cast<size_t>(request.race1start())] +
                                rules_.startMoney[static_cast<size_t>(request.race2start())]);
  if (won) {
    // Blueprints go to the part furthest behind, so a player who keeps winning keeps all three
    // parts moving.
    auto statement = session.Prepare(
        "SELECT suspensions_level, engine_level, gearbox_level FROM cars "
        "WHERE account_id = ?1 AND position = 0");
    statement.Bind(1, caller.accountId);
    int part = 0;
    if (statement.Step()) {
      for (int p = 1; p < 3; ++p) {
        if (statement.Int(p) < statement.Int(part)) part = p;
      }
    }
    rewards.set_part(static_cast<Part>(part));
    rewards.set_blueprints(rules_.winBlueprints);
  }
  const int64_t total = static_cast<int64_t>(rewards.money()) + rewards.raceswonmoney() +
                        rewards.timediffmoney() + rewards.checkpointswonmoney() +
                        rewards.perfectstartmoney();

  const int rankBefore = TrophyRank(session, caller.accountId);
  session
      .Prepare(
          "UPDATE accounts SET money = money + ?1, money_earned = money_earned + ?1, "
          "trophies = MAX(0, trophies + ?2), mmr = MAX(0, mmr + ?3) WHERE id = ?4")
      .Bind(1, total)
      .Bind(2, trophies)
      .Bind(3, won    ? rules_.mmrChange
               : lost ? -rules_.mmrChange
                      : 0)
      .Bind(4, caller.accountId)
      .Run();
  if (tour != nullptr) {
    session
        .Prepare(
            "INSERT INTO tour_progress(account_id, tour_id) VALUES(?1, ?2) "
            "ON CONFLICT(account_id, tour_id) DO NOTHING")
        .Bind(1, caller.accountId)
        .Bind(2, tour->serverId)
        .Run();
    session
        .Prepare(
            "UPDATE tour_progress SET trophies = MAX(0, MIN(?1, trophies + ?2)) "
            "WHERE account_id = ?3 AND tour_id = ?4")
        .Bind(1, tour->trophiesToComplete)
        .Bind(2, won    ? tour->trophiesForWinning
                 : lost ? -tour->trophiesForLoosing
                        : 0)
        .Bind(3, caller.accountId)
        .Bind(4, tour->serverId)
        .Run();
  }
  if (won) {
    static constexpr const char* kAddBlueprints[] = {
        "UPDATE cars SET suspensions_blueprints = suspensions_blueprints + ?1 "
        "WHERE account_id = ?2 AND position = 0",
        "UPDATE cars SET engine_blueprints = engine_blueprints + ?1 "
        "WHERE account_id = ?2 AND position = 0",
        "UPDATE cars SET gearbox_blueprints = gearbox_blueprints + ?1 "
        "WHERE account_id = ?2 AND position = 0",
    };
    session.Prepare(kAddBlueprints[static_cast<int>(rewards.part())])
        .Bind(1, rewards.blueprints())
        .Bind(2, caller.accountId)
        .Run();
  }
  UnlockTours(session, caller.accountId,
              static_cast<int>(std::max<int64_t>(0, trophiesNow + trophies)));
  const int rankAfter = TrophyRank(session, caller.accountId);
  rewards.set_leaderboardposition(rankAfter);
  rewards.set_leaderboardpositionchange(rankBefore - rankAfter);

  session
      .Prepare(
          "UPDATE matches SET state = ?1, lead_timestamp = ?2, tail_timestamp = ?3, rewards = ?4 "
          "WHERE id = ?5")
      .Bind(1, kCompleted)
      .Bind(2, static_cast<int64_t>(request.playerleadtimestamp()))
      .Bind(3, static_cast<int64_t>(request.playertailtimestamp()))
      .BindBlob(4, rewards.SerializeAsString())
      .Bind(5, match->id)
      .Run();
  FillUser(session, caller.accountId, caller.username, *rewards.mutable_user());
  session.Commit();
  return Reply::Message(rewards);
}

Reply BackendService::GetLeaderboard(const Caller& caller, std::string_view body) {
  LeaderboardRequestDto request;
  if (!Parse(request, body)) return Reply::Error(400, "the body is not a LeaderboardRequestDto");
  if (request.pagesize() < 1) return Reply::Error(400, "pageSize must be at least 1");
  if (request.page() < 0) return Reply::Error(400, "page is negative");
  if (!request.track().empty() && !IsTrackKey(request.track())) {
    return Reply::Error(400, "track is not a track key");
  }
  const int pageSize = std::min(request.pagesize(), rules_.maxPageSize);

  struct Row {
    int64_t accountId;
    std::string displayName;
    int64_t money;
    int64_t trophies;
    double lapTime;
  };
  std::vector<Row> rows;
  Session session = database_.Begin(Database::Read);
  {
    // Each board is one constant statement; the filters are bound values, an empty one matching
    // everyone. All three take the same four parameters (the boards without a track name bind
    // ?4 in a condition that always holds), so one set of bindings serves them. Seed drivers
    // race on the track boards but earn nothing, so they stay off the money and trophy boards.
    const char* sql =
        !request.track().empty()
            ? "SELECT a.id, a.display_name, a.money_earned, a.trophies, MIN(r.lap_time) AS best "
              "FROM runs r JOIN accounts a ON a.id = r.account_id "
              "WHERE r.track_id = ?4 AND r.lap_time > 0 AND (?1 = '' OR a.country = ?1) AND "
              "(?2 = '' OR a.region = ?2) AND (?3 = '' OR a.city = ?3) "
              "GROUP BY a.id ORDER BY best ASC, a.id ASC"
        : request.trophies()
            ? "SELECT id, display_name, money_earned, trophies, 0 FROM accounts "
              "WHERE seed = 0 AND (?1 = '' OR country = ?1) AND (?2 = '' OR region = ?2) AND "
              "(?3 = '' OR city = ?3) AND ?4 = ?4 ORDER BY trophies DESC, id ASC"
            : "SELECT id, display_name, money_earned, trophies, 0 FROM accounts "
              "WHERE seed = 0 AND (?1 = '' OR country = ?1) AND (?2 = '' OR region = ?2) AND "
              "(?3 = '' OR city = ?3) AND ?4 = ?4 ORDER BY money_earned DESC, id ASC";
    auto statement = session.Prepare(sql);
    statement.Bind(1, request.country())
        .Bind(2, request.region())
        .Bind(3, request.city())
        .Bind(4, request.track());
    while (statement.Step()) {
      rows.push_back(Row{statement.Int(0), statement.Text(1), statement.Int(2), statement.Int(3),
                         statement.Real(4)});
    }
  }
  auto mine = std::find_if(rows.begin(), rows.end(),
                           [&](const Row& row) { return row.accountId == caller.accountId; });
  const int myIndex = mine == rows.end() ? -1 : static_cast<int>(mine - rows.begin());
  int page = request.page();
  if (request.showmine() && myIndex >= 0) page = myIndex / pageSize;
  const int64_t first = static_cast<int64_t>(page) * pageSize;
  const int64_t last = std::min<int64_t>(first + pageSize, static_cast<int64_t>(rows.size()));

  LeaderboardDto board;
  auto add = [&](int index) {
    const Row& row = rows[static_cast<size_t>(index)];
    LeaderboardEntryDto* entry = board.add_leaderboardentry();
    entry->set_position(index + 1);
    entry->set_displayname(row.displayName);
    entry->set_money(static_cast<int>(row.money));
    entry->set_laptime(static_cast<float>(row.lapTime));
    entry->set_trophies(static_cast<int>(row.trophies));
    // Only the asking player's own row names a username, the one the player sent.
    if (row.accountId == caller.accountId) entry->set_username(caller.username);
  };
  for (int64_t i = first; i < last; ++i) add(static_cast<int>(i));
  if (myIndex >= last) {
    // The player's row below the page, after a separator counting the rows left out.
    LeaderboardEntryDto* separator = board.add_leaderboardentry();
    separator->set_displayname("SEPARATOR");
    separator->set_username("SEPARATOR");
    separator->set_position(static_cast<int>(myIndex - last));
    add(myIndex);
  }
  return Reply::Message(board);
}

Reply BackendService::GetLeaderboardTracks(const Caller&) {
  TrackListDto list;
  for (const std::string& key : rules_.LeaderboardTracks()) list.add_track(key);
  return Reply::Message(list);
}

int BackendService::ImportSeedRuns(const std::filesystem::path& folder) {
  struct SeedFile {
    std::filesystem::path path;
    bool lead;
  };
  std::vector<SeedFile> files;
  auto collect = [&files](const std::filesystem::path& dir, bool lead) {
    std::error_code error;
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      if (entry.is_regular_file() && entry.path().extension() == ".rep") {
        found.push_back(entry.path());
      }
    }
    std::sort(found.begin(), found.end());
    for (auto& path : found) files.push_back(SeedFile{std::move(path), lead});
  };
  collect(folder, false);
  collect(folder / "lead", true);
  collect(folder / "tail", false);

  Session session = database_.Begin(Database::Write);
  int added = 0;
  for (const SeedFile& file : files) {
    std::optional<Replay> identity = Replay::FromFileName(file.path.filename().string());
    if (!identity) {
      engine::Log::Warning("Seed run {} skipped: not a run's file name", file.path.string());
      continue;
    }
    std::ifstream in(file.path, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      engine::Log::Warning("Seed run {} skipped: it cannot be read", file.path.string());
      continue;
    }
    if (identity->playerName.empty()) {
      engine::Log::Warning("Seed run {} skipped: no driver name", file.path.string());
      continue;
    }
    const std::string track(TrackKeyOf(identity->trackName));
    // The file name's time has two decimals; the body's is the exact race time.
    float time = identity->time;
    try {
      Replay replay;
      replay.Read(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
      time = replay.time;
    } catch (const std::exception&) {
      // CheckRun below names the fault.
    }
    if (identity->timestamp < 0) {
      engine::Log::Warning("Seed run {} skipped: negative time stamp", file.path.string());
      continue;
    }
    // Seed runs are finished runs.
    time = std::fabs(time);
    if (auto error = CheckRun(track, static_cast<uint64_t>(identity->timestamp), time, body)) {
      engine::Log::Warning("Seed run {} skipped: {}", file.path.string(), *error);
      continue;
    }
    const int64_t driver = SeedAccount(session, identity->playerName);
    bool inserted = false;
    InsertRun(session, driver, track, static_cast<uint64_t>(identity->timestamp), time, file.lead,
              body, &inserted);
    if (inserted) ++added;
  }
  session.Commit();
  return added;
}

}  // namespace kolvex::devbackend
