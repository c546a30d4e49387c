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
#include "devbackend/duel_records.h"
#include "devbackend/service_util.h"
#include "engine/log.h"
#include "kolvex.pb.h"
#include "race/replay.h"

namespace kolvex::devbackend {

namespace {

// An empty body is valid wire data, so for a message without required fields it decodes to
// defaults and this answers true. Callers therefore check the fields they need after a successful
// parse.
bool Parse(google::protobuf::MessageLite& message, std::string_view body) {
  return message.ParseFromArray(body.data(), static_cast<int>(body.size()));
}

// A replay id as the server writes it: the decimal row id of the run.
std::optional<int64_t> RunId(std::string_view text) {
  // Zero and negative ids are refused along with text that is no number. Zero must not pass as an
  // id, because BestRun and GetTrackReplay use 0 for "no run found".
  std::optional<int64_t> id = ParseInt64(text);
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

// Derived from the report by OutcomeOf wherever it is needed, so the rewards, the blueprints and
// the rating change of one duel all follow the same verdict.
enum class DuelOutcome { Won, Lost, Drawn };

// The game calls a duel won exactly when the total time difference is negative (the report is
// refused otherwise); a zero or NaN difference is a draw.
DuelOutcome OutcomeOf(const MatchCompletedDto& report) {
  // The won flag is looked at first. Without it, a difference of 1.5 is a loss and 0 is a draw;
  // NaN compares false with everything, so it falls through to the draw as well.
  if (report.playerwon()) return DuelOutcome::Won;
  return report.timediff() > 0.0f ? DuelOutcome::Lost : DuelOutcome::Drawn;
}

// The opponent runs a start or completion report names, when both ids are run ids.
std::optional<OpponentRuns> OpponentRunsOf(std::string_view leadId, std::string_view tailId) {
  // Looks at the text of the ids only; whether the runs exist is settled later against the
  // database. Both ids may be equal, since GetOpponent offers one run in both roles when the
  // opponent has no second one on the track.
  const std::optional<int64_t> lead = RunId(leadId);
  const std::optional<int64_t> tail = RunId(tailId);
  if (!lead || !tail) return std::nullopt;
  return OpponentRuns{*lead, *tail};
}

// Why a completion report cannot be true, or none when it can.
std::optional<Reply> CheckCompletedReport(const MatchCompletedDto& report,
                                          const std::string& track,
                                          const std::optional<OpponentRuns>& opponent) {
  // Everything here is judged from the message alone, so a report that cannot be true is refused
  // before a database session is opened. A null opponent stops here too, which is why
  // ReportRaceCompleted may dereference it afterwards.
  if (!IsTrackKey(track)) return Reply::Error(400, "the track is not a track key");
  if (!opponent) return Reply::Error(400, "the replay ids are not replay ids");
  if (auto error = CheckRun(track, report.playerleadtimestamp(), report.playerleadlaptime(),
                            report.playerleadreplaydata())) {
    return Reply::Error(400, "Head run: " + *error);
  }
  if (auto error = CheckRun(track, report.playertailtimestamp(), report.playertaillaptime(),
                            report.playertailreplaydata())) {
    return Reply::Error(400, "Tail run: " + *error);
  }
  // A duel is two races, Head and Tail. DuelRewards multiplies this count by the money of a won
  // race with no limit of its own, so the range has to hold from here on.
  if (report.raceswon() < 0 || report.raceswon() > 2) {
    return Reply::Error(400, "racesWon is not 0, 1 or 2");
  }
  // DuelRewards caps the count from above only; a negative one would pass through its std::min and
  // turn into negative money.
  if (report.checkpointswon() < 0) return Reply::Error(400, "checkpointsWon is negative");
  // DuelRewards uses both grades as indexes into rules_.startMoney, so a number outside the enum
  // has to be stopped before it gets there.
  if (!ReactionTime_IsValid(report.race1start()) || !ReactionTime_IsValid(report.race2start())) {
    return Reply::Error(400, "a start grade is not a ReactionTime");
  }
  // Written as "not less than zero" rather than "at least zero" so that NaN is refused too: NaN <
  // 0 is false, and its negation is true.
  if (report.playerwon() && !(report.timediff() < 0.0f)) {
    return Reply::Error(400, "a won duel must have a negative time difference");
  }
  return std::nullopt;
}

// The player's two runs of a reported duel, stored as runs other players meet.
void StorePlayerRuns(DuelRecords& records, int64_t accountId, const std::string& track,
                     const MatchCompletedDto& report) {
  // The flag after the lap time is the role: true stores the Head run, false the Tail run. Role
  // and time stamp are part of what StoreRun recognises a run by, so a run that was uploaded on
  // its own before is found again.
  records.StoreRun({accountId, track, report.playerleadtimestamp(), report.playerleadlaptime(),
                    true, report.playerleadreplaydata()});
  records.StoreRun({accountId, track, report.playertailtimestamp(), report.playertaillaptime(),
                    false, report.playertailreplaydata()});
}

// The part furthest behind (SHOCKS, ENGINE, GEARBOX on a tie), so a player who keeps winning
// keeps all three parts moving. SHOCKS for a player without a car.
CarPart LowestPart(const std::optional<std::array<int64_t, 3>>& levels) {
  // The strict comparison keeps the earlier part on a tie. Levels 3, 2, 2 move from index 0 to
  // index 1, and index 2 does not replace it because 2 is not less than 2. The cast at the end
  // needs the CarPart values to follow the order of the levels array.
  int part = 0;
  if (levels) {
    for (int p = 1; p < 3; ++p) {
      if ((*levels)[static_cast<size_t>(p)] < (*levels)[static_cast<size_t>(part)]) part = p;
    }
  }
  return static_cast<CarPart>(part);
}

}  // namespace

void BackendService::FillRun(Session& session, int64_t runId, bool withData,
                             ReplayDto& replay) const {
  // One joined query reads the run and its owner's display name. The column numbers used below
  // follow the order of this SELECT list, so the two must change together.
  auto statement = session.Prepare(
      "SELECT r.track_id, r.timestamp, r.lap_time, r.lead, r.data, a.display_name "
      "FROM runs r JOIN accounts a ON a.id = r.account_id WHERE r.id = ?1");
  statement.Bind(1, runId);
  // Callers pass ids they have just read, stored or checked with OwnerOf in the same session. A
  // missing row is therefore a database fault and not bad input, and it throws instead of
  // answering a 4xx.
  if (!statement.Step()) throw DatabaseError("run " + std::to_string(runId) + " vanished");
  const auto lapTime = static_cast<float>(statement.Real(2));
  // The decimal text written here is what RunId reads back when the game names the run in a
  // download or in a start or completion report.
  replay.set_externalid(std::to_string(runId));
  // Only the display name: a run never tells whose account it came from.
  replay.mutable_player()->set_displayname(statement.Text(5));
  replay.set_trackid(statement.Text(0));
  replay.set_timestamp(static_cast<uint64_t>(statement.Int(1)));
  replay.set_laptime(lapTime);
  // The recording is the bulky part of a run. GetReplays and UploadReplay leave it out;
  // GetTrackReplay and DownloadReplays, whose answers are meant to be raced or watched, ask for
  // it.
  if (withData) replay.set_data(statement.Blob(4));
  replay.set_lead(statement.Int(3) != 0);
  // The game never sets the flag itself: a finished run is uploaded with a positive time.
  replay.set_racecompleted(lapTime > 0.0f);
}

int64_t BackendService::BestRun(Session& session, int64_t accountId,
                                const std::string& trackId) const {
  // Unfinished runs have no positive lap time and are filtered out, otherwise they would sort
  // ahead of every real time. Of equal times the run with the lowest id wins, so the answer is
  // stable between calls.
  auto statement = session.Prepare(
      "SELECT id FROM runs WHERE account_id = ?1 AND track_id = ?2 AND lap_time > 0 "
      "ORDER BY lap_time ASC, id ASC LIMIT 1");
  statement.Bind(1, accountId).Bind(2, trackId);
  // 0 means the player has no finished run on the track; callers test for it before using the id.
  return statement.Step() ? statement.Int(0) : 0;
}

std::optional<Reply> BackendService::PayEntryFee(DuelRecords& records, const Caller& caller,
                                                 MatchRecord& match) {
  // A tutorial match is free, and so is one whose tour the rules do not contain. With a fee of
  // 100, a player holding 100 may start and is left with 0, while one holding 99 gets the 402 with
  // nothing taken.
  const TourRule* tour = rules_.FindTour(match.tourId);
  const int64_t fee = match.tutorial || tour == nullptr ? 0 : tour->entryFee;
  if (records.Money(caller.accountId) < fee) {
    return Reply::Error(402, "not enough money for the entry fee");
  }
  records.TakeMoney(caller.accountId, fee);
  // The fee is written to the row and also to the caller's copy of the match. DuelRewards reads
  // feePaid from that copy to give the fee back after a draw, so when fee and result arrive in one
  // request the two must agree.
  records.MarkStarted(match.id, fee);
  match.state = MatchState::Started;
  match.feePaid = fee;
  return std::nullopt;
}

Reply BackendService::GetOpponent(const Caller& caller, std::string_view tourId,
                                  std::optional<std::string_view> opponentIdText) {
  // The tour and the optional opponent id are checked before the session opens. The rest picks an
  // opponent and a track at random, picks that opponent's two runs, and stores the offer that
  // later reports are matched against.
  const TourRule* tour = rules_.FindTour(tourId);
  if (tour == nullptr) return Reply::Error(404, "no such tour");
  std::optional<int64_t> wanted;
  if (opponentIdText) {
    wanted = ParseInt64(*opponentIdText);
    if (!wanted) return Reply::Error(400, "opponentId is not a number");
  }

  // A write session even though most of the work is reading: the offer is inserted at the end, and
  // random_ may be used only inside a session.
  Session session = database_.Begin(Database::Write);
  DuelRecords records(session);
  if (!TourUnlocked(records, caller.accountId, *tour)) {
    return Reply::Error(403, "the tour is locked");
  }
  const bool tutorial =
      tour->serverId == rules_.tutorialTourId && !records.BasicTutorialDone(caller.accountId);

  // The tutorial track is kept out of the ordinary draw, so a regular duel on a tour that lists it
  // never lands there.
  std::vector<std::string> regular;
  for (const std::string& track : tour->tracks) {
    if (track != rules_.tutorialTrack) regular.push_back(track);
  }
  // Lists one entry for each pair of opponent and track. DISTINCT makes an opponent with twenty
  // runs on a track count once there, but one with runs on two tracks is listed twice and is twice
  // as likely to be drawn.
  auto candidatesOn = [&](const std::vector<std::string>& tracks) {
    std::vector<std::pair<int64_t, std::string>> found;
    for (const std::string& track : tracks) {
      auto statement = session.Prepare(
          "SELECT DISTINCT account_id FROM runs WHERE track_id = ?1 AND account_id != ?2 AND "
          "(?3 = 0 OR account_id = ?4) ORDER BY account_id");
      // Parameter 3 switches the opponent filter: bound as false it makes the condition true for
      // everybody and parameter 4 is ignored; bound as true it leaves only the wanted account.
      statement.Bind(1, track)
          .Bind(2, caller.accountId)
          .Bind(3, wanted.has_value())
          .Bind(4, wanted.value_or(0));
      while (statement.Step()) found.emplace_back(statement.Int(0), track);
    }
    return found;
  };
  std::vector<std::pair<int64_t, std::string>> candidates;
  // A tutorial duel draws from the tutorial track first. If nobody suitable has a run there, the
  // tour's other tracks are tried, with the wanted opponent still applied.
  if (tutorial) candidates = candidatesOn({rules_.tutorialTrack});
  if (candidates.empty()) candidates = candidatesOn(regular);
  if (candidates.empty()) {
    return Reply::Error(404, wanted ? "that opponent has no run on this tour's tracks"
                                    : "no opponent has a run on this tour's tracks");
  }
  // The distribution includes both ends, hence size minus one. The empty check above must come
  // first, because for an empty list that subtraction would wrap around to a huge index.
  const auto& [opponent, track] =
      candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(random_)];

  // The opponent's run of each role: one recorded in that role if there is one, a finished one
  // before an unfinished one, the latest first; the Tail run is another run when there is one.
  int64_t leadRun = 0;
  {
    // The step's result needs no check: the opponent and track come from a row of runs read in
    // this same session, so at least one run matches. The role only sorts and does not filter, so
    // a Tail run is taken when no Head run exists.
    auto statement = session.Prepare(
        "SELECT id FROM runs WHERE account_id = ?1 AND track_id = ?2 "
        "ORDER BY lead DESC, (lap_time > 0) DESC, timestamp DESC, id DESC LIMIT 1");
    statement.Bind(1, opponent).Bind(2, track);
    statement.Step();
    leadRun = statement.Int(0);
  }
  // Starts as the Head run and stays so when the opponent has no other run on this track. With two
  // Head runs and no Tail run, the second best Head run is used here.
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
  // Without a finished run of the player on this track, both the record and the best replay stay
  // unset in the answer.
  if (const int64_t best = BestRun(session, caller.accountId, track); best != 0) {
    auto statement = session.Prepare("SELECT lap_time FROM runs WHERE id = ?1");
    statement.Bind(1, best);
    statement.Step();
    dto.set_playertrackrecord(static_cast<float>(statement.Real(0)));
    dto.set_playerbestreplay(std::to_string(best));
  }
  dto.set_userid(opponent);

  // The offer is keyed by the player and the pair of run ids. The start and completion reports
  // carry only those ids, and OpenMatch uses them to find the tour, track and tutorial flag fixed
  // here.
  records.InsertMatch({.accountId = caller.accountId,
                       .tourId = tour->serverId,
                       .trackId = track,
                       .opponentId = opponent,
                       .opponentRuns = {leadRun, tailRun},
                       .tutorial = tutorial});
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

  // Needs a write session because an open tutorial match may have its Tail run replaced below.
  Session session = database_.Begin(Database::Write);
  // Someone else's finished run that the player can beat: the fastest one slower than the
  // player's time, else the slowest there is. A player who did not finish (negative time) gets
  // the slowest.
  int64_t run = 0;
  if (*t > 0) {
    // The wanted role sorts before the time. For a player at 62.5 and runs of 63 (Tail) and 70
    // (Head), asking for lead gives 70; only with no slower Head run would 63 be chosen.
    auto statement = session.Prepare(
        "SELECT id FROM runs WHERE track_id = ?1 AND account_id != ?2 AND lap_time > ?3 "
        "ORDER BY (lead = ?4) DESC, lap_time ASC, id ASC LIMIT 1");
    statement.Bind(1, *trackId)
        .Bind(2, caller.accountId)
        .Bind(3, static_cast<double>(*t))
        .Bind(4, *wantLead);
    if (statement.Step()) run = statement.Int(0);
  }
  // Reached without a positive time and also when nobody is slower than the player. With other
  // runs at 60, 63 and 70 and a player at 75, the first query finds nothing and this one gives 70,
  // if all three have the same role.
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
  // The tutorial duel races the easier run in its second race (the player leads, the run
  // chases): the open tutorial match takes it as its Tail run, so the report naming it is the
  // report of that match.
  DuelRecords records(session);
  const std::string track(*trackId);
  if (std::optional<int64_t> match = records.OpenTutorialMatch(caller.accountId, track)) {
    records.SetTailRun(*match, run);
  }
  session.Commit();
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
  DuelRecords records(session);
  ReplayDtoList list;
  // The game files the answers by position, so the list follows the order asked and ends at the
  // first id that is empty or unknown: a later run never slides into an earlier one's place.
  for (const std::string& text : request.replayids()) {
    const std::optional<int64_t> id = RunId(text);
    // OwnerOf is asked first because FillRun throws for an unknown run, which would turn a stale
    // id into a 500. Asked for "12", "" and "15", the answer holds run 12 alone, even if run 15
    // exists.
    if (!id || !records.OwnerOf(*id)) break;
    FillRun(session, *id, true, *list.add_replaydto());
  }
  if (list.replaydto_size() == 0) return Reply::Error(404, "no such replay");
  return Reply::Message(list);
}

Reply BackendService::UploadReplay(const Caller& caller, std::string_view body) {
  ReplayDto request;
  if (!Parse(request, body)) return Reply::Error(400, "the body is not a ReplayDto");
  // The track is reduced to its key first, and that key is both checked and stored. Storing the
  // name as sent would hide the run from the queries, which compare track_id with keys.
  const std::string key(TrackKeyOf(request.trackid()));
  if (auto error = CheckRun(key, request.timestamp(), request.laptime(), request.data())) {
    return Reply::Error(400, *error);
  }
  Session session = database_.Begin(Database::Write);
  // A resend of the same run (same track, time stamp and role) finds the run stored before.
  const int64_t id = DuelRecords(session).StoreRun(
      {caller.accountId, key, request.timestamp(), request.laptime(), request.lead(),
       request.data()});
  ReplayDto stored;
  // The answer is read back from the stored row, so a resend gets the id of the run stored the
  // first time. The recording is left out, as the player has just sent it.
  FillRun(session, id, false, stored);
  session.Commit();
  return Reply::Message(stored);
}

Reply BackendService::GetReplays(const Caller& caller) {
  Session session = database_.Begin(Database::Read);
  std::vector<int64_t> ids;
  {
    // Newest by created_ms, not by the time stamp the run itself carries, and at most
    // kHistoryLength of them. The ids are gathered first, and each run is then filled by a query
    // of its own.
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
  const std::optional<OpponentRuns> opponent =
      OpponentRunsOf(request.opponentleadreplayid(), request.opponentchasereplayid());
  if (!opponent) return Reply::Error(400, "the replay ids are not replay ids");

  Session session = database_.Begin(Database::Write);
  DuelRecords records(session);
  // A match found here was checked when it was created, so the tour, owner and track checks below
  // apply only to a duel that has to be created now.
  std::optional<MatchRecord> match = records.OpenMatch(caller.accountId, *opponent);
  if (!match) {
    // Started without an offer of this server (the offer may have been made before a restart
    // with another file): take the duel as the message describes it.
    const TourRule* tour = rules_.FindTour(request.tourid());
    if (tour == nullptr) return Reply::Error(404, "no such tour");
    if (!TourUnlocked(records, caller.accountId, *tour)) {
      return Reply::Error(403, "the tour is locked");
    }
    const std::optional<RunOwner> lead = records.OwnerOf(opponent->lead);
    const std::optional<RunOwner> tail = records.OwnerOf(opponent->tail);
    if (!lead || !tail) return Reply::Error(404, "no such replay");
    // The ids come from the message, so they could name any runs. Both must belong to one account
    // and one track, and that account must not be the player's own.
    if (lead->accountId != tail->accountId || lead->trackId != tail->trackId ||
        lead->accountId == caller.accountId) {
      return Reply::Error(400, "the two runs are not one opponent's runs on one track");
    }
    const bool tutorial = tour->serverId == rules_.tutorialTourId &&
                          lead->trackId == rules_.tutorialTrack &&
                          !records.BasicTutorialDone(caller.accountId);
    match = MatchRecord{.accountId = caller.accountId,
                        .tourId = tour->serverId,
                        .trackId = lead->trackId,
                        .opponentId = lead->accountId,
                        .opponentRuns = *opponent,
                        .tutorial = tutorial};
    // The new id is put into the record because PayEntryFee marks the match started by it.
    match->id = records.InsertMatch(*match);
  }
  // The duel screen, the rematch and a retry may all report one duel: the fee is paid once.
  if (match->state == MatchState::Offered) {
    // A refusal returns before Commit, as do the other refusals in this function.
    if (std::optional<Reply> refused = PayEntryFee(records, caller, *match)) return *refused;
  }
  // Built after the fee is taken, so the money the player sees is already the reduced amount.
  Reply reply = UserReply(session, caller);
  session.Commit();
  return reply;
}

std::optional<Reply> BackendService::AnswerResentReport(Session& session, DuelRecords& records,
                                                        const Caller& caller,
                                                        const OpponentRuns& opponent,
                                                        const MatchCompletedDto& report) const {
  // Four values identify a report: the opponent's two run ids and the time stamps of the player's
  // two runs. A rematch against the same opponent runs has new time stamps and is not mistaken for
  // a resend.
  const std::optional<std::string> taken = records.CompletedRewards(
      caller.accountId, opponent, report.playerleadtimestamp(), report.playertailtimestamp());
  if (!taken) return std::nullopt;
  MatchCompletedRewardsDto rewards;
  rewards.ParseFromString(*taken);
  // The stored rewards hold no user record, since ReportRaceCompleted serialises them before
  // filling it. The resend thus shows the earnings of the first report next to the player's state
  // as it is now.
  FillUser(session, caller.accountId, caller.username, *rewards.mutable_user());
  return Reply::Message(rewards);
}

std::optional<Reply> BackendService::OpenMatchWithoutStart(DuelRecords& records,
                                                           const Caller& caller,
                                                           const OpponentRuns& opponent,
                                                           const std::string& track,
                                                           std::optional<MatchRecord>& match) {
  const std::optional<RunOwner> lead = records.OwnerOf(opponent.lead);
  const std::optional<RunOwner> tail = records.OwnerOf(opponent.tail);
  if (!lead || !tail) return Reply::Error(404, "no such replay");
  // The runs must belong to one other player and lie on the reported track. The match takes its
  // track from the report, so a run from elsewhere would otherwise be recorded under the wrong
  // one.
  if (lead->accountId != tail->accountId || lead->accountId == caller.accountId ||
      lead->trackId != track || tail->trackId != track) {
    return Reply::Error(400, "the opponent runs are not one opponent's runs on this track");
  }
  // The tour is the tutorial's for the tutorial duel, else the first of the player's open tours
  // that has the track.
  const bool tutorial =
      track == rules_.tutorialTrack && !records.BasicTutorialDone(caller.accountId);
  // If the rules lack the tutorial tour, this is null and the loop below searches the ordinary
  // tours. The loop leaves at its first line once a tour is set, so the order of rules_.tours
  // decides between several that share the track.
  const TourRule* tour = tutorial ? rules_.FindTour(rules_.tutorialTourId) : nullptr;
  for (const TourRule& candidate : rules_.tours) {
    if (tour != nullptr) break;
    if (std::find(candidate.tracks.begin(), candidate.tracks.end(), track) !=
            candidate.tracks.end() &&
        TourUnlocked(records, caller.accountId, candidate)) {
      tour = &candidate;
    }
  }
  if (tour == nullptr) return Reply::Error(409, "none of the player's tours has this track");
  match = MatchRecord{.accountId = caller.accountId,
                      .tourId = tour->serverId,
                      .trackId = track,
                      .opponentId = lead->accountId,
                      .opponentRuns = opponent,
                      .tutorial = tutorial};
  // The match is only recorded here. The fee is left to StartedMatchOfReport, which handles new
  // matches and offered ones in the same way.
  match->id = records.InsertMatch(*match);
  return std::nullopt;
}

std::optional<Reply> BackendService::StartedMatchOfReport(DuelRecords& records,
                                                          const Caller& caller,
                                                          const OpponentRuns& opponent,
                                                          const std::string& track,
                                                          std::optional<MatchRecord>& match) {
  // When this function answers none, match is filled and started; when it answers a refusal, the
  // caller must not use it.
  match = records.OpenMatch(caller.accountId, opponent);
  if (!match) {
    // A duel whose start report never arrived.
    if (std::optional<Reply> refused =
            OpenMatchWithoutStart(records, caller, opponent, track, match)) {
      return refused;
    }
  }
  // OpenMatch finds the match by run ids alone, so the reported track still has to be compared.
  // Otherwise the player's runs would be stored under a track that the duel was not raced on.
  if (match->trackId != track) return Reply::Error(400, "the runs are not of the duel's track");
  // The duel was offered or has just been opened, but no start was reported. The fee is taken now,
  // before any reward, so a player who cannot pay it gets the 402 and the result does not count.
  if (match->state == MatchState::Offered) return PayEntryFee(records, caller, *match);
  return std::nullopt;
}

MatchCompletedRewardsDto BackendService::DuelRewards(const MatchCompletedDto& report,
                                                     const TourRule* tour,
                                                     const MatchRecord& match,
                                                     int64_t trophiesBefore) const {
  // Only computes and writes nothing; AwardBlueprints and PayRewards do the paying. Money for
  // races, checkpoints and starts is earned whatever the outcome, while trophies, prize, refund
  // and time money depend on it.
  const DuelOutcome outcome = OutcomeOf(report);
  MatchCompletedRewardsDto rewards;
  int trophies = 0;
  int money = 0;
  // The match names its tour by id, and the rules may not contain it. Then there are no trophies,
  // no prize and no refund, but the money for the races is still worked out below.
  if (tour != nullptr) {
    switch (outcome) {
      case DuelOutcome::Won:
        trophies = tour->trophiesForWinning;
        money = tour->Prize();
        break;
      case DuelOutcome::Lost:
        // A loss takes no more trophies than the player has: with 3 trophies and a rule of 10 the
        // change is -3, so the total ends at 0.
        trophies = -static_cast<int>(std::min<int64_t>(tour->trophiesForLoosing, trophiesBefore));
        break;
      case DuelOutcome::Drawn:
        money = static_cast<int>(match.feePaid);  // a draw gives the fee back
        break;
    }
  }
  rewards.set_trophies(trophies);
  rewards.set_money(money);
  rewards.set_raceswonmoney(rules_.raceWonMoney * report.raceswon());
  int timeDiffMoney = 0;
  // Minus infinity counts as negative and passes the check of the report, so it is caught here and
  // earns no time money.
  if (outcome == DuelOutcome::Won && std::isfinite(report.timediff())) {
    // Only whole seconds count: a difference of -3.7 gives 3, and -0.9 gives 0. The limit is
    // applied while the value is still a double, so a huge difference is cut down before the
    // conversion to int could overflow.
    const double secondsAhead = std::floor(-static_cast<double>(report.timediff()));
    timeDiffMoney = static_cast<int>(
        std::min<double>(rules_.timeDiffMoneyMax,
                         secondsAhead * static_cast<double>(rules_.timeDiffMoneyPerSecond)));
  }
  rewards.set_timediffmoney(timeDiffMoney);
  rewards.set_checkpointswonmoney(rules_.checkpointWonMoney *
                                  std::min(report.checkpointswon(), rules_.maxCheckpointsPaid));
  // Both starts are paid and added up. CheckCompletedReport has already made sure that the two
  // grades are values of the enum.
  rewards.set_perfectstartmoney(rules_.startMoney[static_cast<size_t>(report.race1start())] +
                                rules_.startMoney[static_cast<size_t>(report.race2start())]);
  return rewards;
}

void BackendService::AwardBlueprints(DuelRecords& records, int64_t accountId,
                                     MatchCompletedRewardsDto& rewards) const {
  // The part is chosen from the levels as they stand before this award. The cast to Part needs
  // both enums to number the parts alike.
  const CarPart part = LowestPart(records.PartLevels(accountId));
  rewards.set_part(static_cast<Part>(part));
  rewards.set_blueprints(rules_.winBlueprints);
  // The blueprints go to the account here, and the message carries the same part and amount.
  // PayRewards does not add them again.
  records.AddBlueprints(accountId, part, rules_.winBlueprints);
}

void BackendService::PayRewards(DuelRecords& records, int64_t accountId,
                                const MatchCompletedDto& report, const TourRule* tour,
                                int64_t trophiesBefore, MatchCompletedRewardsDto& rewards) {
  const DuelOutcome outcome = OutcomeOf(report);
  // The first operand is widened, so the whole sum is done in 64 bits and several large int
  // amounts cannot overflow on the way.
  const int64_t money = static_cast<int64_t>(rewards.money()) + rewards.raceswonmoney() +
                        rewards.timediffmoney() + rewards.checkpointswonmoney() +
                        rewards.perfectstartmoney();
  const int mmr = outcome == DuelOutcome::Won    ? rules_.mmrChange
                  : outcome == DuelOutcome::Lost ? -rules_.mmrChange
                                                 : 0;
  // Must be read before PayDuel changes the trophies; read afterwards, it would equal the new rank
  // and the reported change would be 0.
  const int rankBefore = records.TrophyRank(accountId);
  records.PayDuel(accountId, money, rewards.trophies(), mmr);
  if (tour != nullptr) {
    // Progress on a loss uses the tour's full figure, unlike the trophy change, which DuelRewards
    // limits to what the player holds. With 3 trophies and a rule of 10, the trophies move by -3
    // and the progress is asked to move by -10.
    const int progress = outcome == DuelOutcome::Won    ? tour->trophiesForWinning
                         : outcome == DuelOutcome::Lost ? -tour->trophiesForLoosing
                                                        : 0;
    records.OpenTour(accountId, tour->serverId);
    records.MoveTourProgress(accountId, tour->serverId, progress, tour->trophiesToComplete);
  }
  // The new total is worked out from the count read before the payment, with zero as its floor,
  // and decides which further tours open.
  UnlockTours(records, accountId,
              static_cast<int>(std::max<int64_t>(0, trophiesBefore + rewards.trophies())));
  const int rankAfter = records.TrophyRank(accountId);
  rewards.set_leaderboardposition(rankAfter);
  // A smaller rank is better, so old minus new is positive for a climb: from place 12 to place 9
  // gives 3. Falling back gives a negative number.
  rewards.set_leaderboardpositionchange(rankBefore - rankAfter);
}

Reply BackendService::ReportRaceCompleted(const Caller& caller, std::string_view body) {
  MatchCompletedDto report;
  if (!Parse(report, body)) return Reply::Error(400, "the body is not a MatchCompletedDto");
  // The order from here on matters: check the message, look for a resend, find or open the match
  // and take its fee, store the runs, work out and pay the rewards, then mark the match completed.
  // One commit at the end covers all the writes.
  const std::string track(TrackKeyOf(report.trackid()));
  const std::optional<OpponentRuns> opponent =
      OpponentRunsOf(report.opponentleadreplayid(), report.opponenttailreplayid());
  if (std::optional<Reply> refused = CheckCompletedReport(report, track, opponent)) {
    return *refused;
  }

  Session session = database_.Begin(Database::Write);
  DuelRecords records(session);
  // A resend of a report already taken (the same opponent runs and the same runs of the player)
  // answers what the first one earned. Looked for first: a rematch against the same runs may
  // already be open, and a late resend must not complete it.
  if (std::optional<Reply> earlier =
          AnswerResentReport(session, records, caller, *opponent, report)) {
    return *earlier;
  }
  std::optional<MatchRecord> match;
  if (std::optional<Reply> refused =
          StartedMatchOfReport(records, caller, *opponent, track, match)) {
    return *refused;
  }
  // Comes after the last possible refusal, so a report that is turned down stores no runs for
  // other players to meet.
  StorePlayerRuns(records, caller.accountId, track, report);

  const TourRule* tour = rules_.FindTour(match->tourId);
  // Read before anything is paid. It limits the trophies lost and is the base from which
  // PayRewards works out the new total.
  const int64_t trophiesBefore = records.Trophies(caller.accountId);
  MatchCompletedRewardsDto rewards = DuelRewards(report, tour, *match, trophiesBefore);
  if (OutcomeOf(report) == DuelOutcome::Won) {
    // Runs before the rewards are serialised below, so that the stored copy, and with it the
    // answer to a resend, names the blueprints too.
    AwardBlueprints(records, caller.accountId, rewards);
  }
  PayRewards(records, caller.accountId, report, tour, trophiesBefore, rewards);
  // The rewards are stored before the user record is filled in. This keeps the username, which the
  // server holds only as a hash, out of the match row.
  records.MarkCompleted(match->id, report.playerleadtimestamp(), report.playertailtimestamp(),
                        rewards.SerializeAsString());
  // Filled after the payment, so the player sees the new money, trophies and blueprints in the
  // same answer.
  FillUser(session, caller.accountId, caller.username, *rewards.mutable_user());
  session.Commit();
  return Reply::Message(rewards);
}

Reply BackendService::GetLeaderboard(const Caller& caller, std::string_view body) {
  LeaderboardRequestDto request;
  if (!Parse(request, body)) return Reply::Error(400, "the body is not a LeaderboardRequestDto");
  // Besides refusing nonsense, this keeps the division that finds the player's own page from
  // dividing by zero.
  if (request.pagesize() < 1) return Reply::Error(400, "pageSize must be at least 1");
  if (request.page() < 0) return Reply::Error(400, "page is negative");
  if (!request.track().empty() && !IsTrackKey(request.track())) {
    return Reply::Error(400, "track is not a track key");
  }
  // Pages are counted in the capped size. A request for 500 rows gets 100, and its page 1 then
  // starts at index 100, not 500.
  const int pageSize = std::min(request.pagesize(), kMaxPageSize);

  // The whole filtered board is read into memory, because a row's position is simply its index and
  // the player's own row may lie on any page.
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
  // -1 says the player is not on this board, for example without a finished run on the track or
  // when a place filter excludes them. It also keeps the own row from being added below the page.
  const int myIndex = mine == rows.end() ? -1 : static_cast<int>(mine - rows.begin());
  int page = request.page();
  // At index 137 with 50 rows a page, the player is on page 2, which covers indexes 100 to 149. A
  // player who is not on the board gets the page asked for.
  if (request.showmine() && myIndex >= 0) page = myIndex / pageSize;
  // Multiplied in 64 bits, as a large page number would overflow an int. For a page past the end,
  // last is the row count and lies below first, so the loop adds nothing and the board is empty.
  const int64_t first = static_cast<int64_t>(page) * pageSize;
  const int64_t last = std::min<int64_t>(first + pageSize, static_cast<int64_t>(rows.size()));

  LeaderboardDto board;
  auto add = [&](int index) {
    const Row& row = rows[static_cast<size_t>(index)];
    LeaderboardEntryDto* entry = board.add_leaderboardentry();
    // Positions count from 1 over the filtered board, so a player's place within a city is the
    // place among that city's rows only.
    entry->set_position(index + 1);
    entry->set_displayname(row.displayName);
    entry->set_money(static_cast<int>(row.money));
    entry->set_laptime(static_cast<float>(row.lapTime));
    entry->set_trophies(static_cast<int>(row.trophies));
    // Only the asking player's own row names a username, the one the player sent.
    if (row.accountId == caller.accountId) entry->set_username(caller.username);
  };
  for (int64_t i = first; i < last; ++i) add(static_cast<int>(i));
  // With rows 0 to 9 shown and the player at index 14, a separator with the count 4 follows for
  // indexes 10 to 13, then the player's row at position 15. A player ranked above the page shown
  // is not added.
  if (myIndex >= last) {
    // The player's row below the page, after a separator counting the rows left out (none when
    // the player's row is the next one).
    if (myIndex > last) {
      LeaderboardEntryDto* separator = board.add_leaderboardentry();
      separator->set_displayname("SEPARATOR");
      separator->set_username("SEPARATOR");
      // In a separator, the position field holds the number of rows skipped and not a rank.
      separator->set_position(static_cast<int>(myIndex - last));
    }
    add(myIndex);
  }
  return Reply::Message(board);
}

Reply BackendService::GetLeaderboardTracks(const Caller&) {
  TrackListDto list;
  // The list comes from the rules alone, so no session is opened and tracks without any run are
  // included.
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
    // With the error code passed in, a folder that does not exist gives an empty iteration instead
    // of an exception, so the lead and tail folders are optional. Subfolders are not entered, so
    // their files are not picked up by the first call as well.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      if (entry.is_regular_file() && entry.path().extension() == ".rep") {
        found.push_back(entry.path());
      }
    }
    // Directory order is unspecified. Sorting makes the runs go in by the same order whenever the
    // folder content is the same, and equal times are later decided by run id.
    std::sort(found.begin(), found.end());
    for (auto& path : found) files.push_back(SeedFile{std::move(path), lead});
  };
  collect(folder, false);
  collect(folder / "lead", true);
  collect(folder / "tail", false);

  // All files share one session and one commit. A file that fails a check is only skipped, so it
  // does not hold up the others.
  Session session = database_.Begin(Database::Write);
  int added = 0;
  for (const SeedFile& file : files) {
    // The file name supplies the driver, the track and the time stamp; the recording inside
    // supplies the exact time.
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
    // The name decides which seed driver owns the run, so a run without one has no account to go
    // to.
    if (identity->playerName.empty()) {
      engine::Log::Warning("Seed run {} skipped: no driver name", file.path.string());
      continue;
    }
    const std::string track(TrackKeyOf(identity->trackName));
    // The file name's time has two decimals; the body's is the exact race time.
    float time = identity->time;
    // If the recording cannot be read, time keeps the value from the file name and the loop
    // carries on to CheckRun, so the warning comes from the same place as for other invalid runs.
    try {
      Replay replay;
      replay.Read(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
      time = replay.time;
    } catch (const std::exception&) {
      // CheckRun below names the fault.
    }
    // Has to come before the conversion to an unsigned value below, where -1 would become
    // 18446744073709551615.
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
    // Asked for only after the file has passed its checks, so that a skipped file does not leave
    // behind a driver without runs.
    const int64_t driver = SeedAccount(session, identity->playerName);
    bool inserted = false;
    DuelRecords(session).StoreRun(
        {driver, track, static_cast<uint64_t>(identity->timestamp), time, file.lead, body},
        &inserted);
    // StoreRun reports through the flag whether the run was new. A second import of the same
    // folder finds its runs already stored and answers 0.
    if (inserted) ++added;
  }
  session.Commit();
  return added;
}

}  // namespace kolvex::devbackend
