#pragma once
// What the devbackend does for each endpoint of the game's wire API, apart from HTTP: decode the
// request message, check it, act on the database under the rules, encode the answer. The HTTP
// layer (HttpServer) only routes, authenticates through Authenticate and copies the Reply out.
//
// Every operation answers a Reply, never throws for bad input: a body that does not decode, or
// decodes to something the rules refuse, is a 4xx with a short plain-text reason. Reasons never
// quote what the request carried. Database failures do throw (DatabaseError); the HTTP layer
// answers them 500.
//
// Privacy: no answer carries another player's username or password. Runs, opponents and
// leaderboard rows name players by display name; the asking player's own record and own
// leaderboard row carry the username the player authenticated with (the server keeps only a
// hash of it), and only the login answer carries the password, the one the player just sent.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "devbackend/credential_cache.h"
#include "devbackend/database.h"
#include "devbackend/rules.h"

namespace google::protobuf {
class MessageLite;
}

namespace kolvex {
class UserDto;
class CarDto;
class ReplayDto;
class MatchCompletedDto;
class MatchCompletedRewardsDto;
}  // namespace kolvex

namespace kolvex::devbackend {

class DuelRecords;
struct MatchRecord;
struct OpponentRuns;

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "application/x-protobuf";

  static Reply Message(const google::protobuf::MessageLite& message);
  // 200 with no body at all.
  static Reply Empty();
  static Reply Error(int status, std::string reason);
};

// An authenticated player.
struct Caller {
  int64_t accountId = 0;
  // As the player sent it; used only to fill the player's own answers.
  std::string username;
};

class BackendService {
 public:
  // Limits of what the service accepts.
  static constexpr size_t kMaxCredentialPart = 256;  // bytes of a username or a password
  static constexpr size_t kMaxDisplayName = 64;      // bytes
  static constexpr size_t kMaxDownloadIds = 10;
  static constexpr float kMaxLapTime = 3600.0f;  // seconds
  static constexpr int kHistoryLength = 50;
  static constexpr int kMaxPageSize = 100;  // leaderboard rows a page holds at most

  BackendService(Database& database, const Rules& rules);

  // The player of an Authorization header value, or none (answer 401).
  std::optional<Caller> Authenticate(std::string_view authorization);

  Reply Login(std::string_view body);
  Reply GetOpponent(const Caller& caller, std::string_view tourId,
                    std::optional<std::string_view> opponentId);
  Reply GetTrackReplay(const Caller& caller, std::optional<std::string_view> time,
                       std::optional<std::string_view> trackId,
                       std::optional<std::string_view> lead);
  Reply DownloadReplays(const Caller& caller, std::string_view body);
  Reply UploadReplay(const Caller& caller, std::string_view body);
  Reply ReportRaceStarted(const Caller& caller, std::string_view body);
  Reply ReportRaceCompleted(const Caller& caller, std::string_view body);
  Reply GetReplays(const Caller& caller);
  Reply GetLeaderboard(const Caller& caller, std::string_view body);
  Reply GetLeaderboardTracks(const Caller& caller);
  Reply AddMoneyForAd(const Caller& caller, std::optional<std::string_view> requestId);
  Reply UpdateUser(const Caller& caller, std::string_view body);
  Reply BuyStatLevel(const Caller& caller, std::string_view body);
  Reply GetShop(const Caller& caller);
  Reply BuyTokens(const Caller& caller, std::string_view body);
  Reply BuyMoneyWithTokens(const Caller& caller, std::string_view body);
  Reply SelectSkin(const Caller& caller, std::string_view carName, std::string_view skinIndex);
  Reply BuySkin(const Caller& caller, std::string_view carName, std::string_view skinIndex);
  Reply ClaimDailyReward(const Caller& caller);

  // Stores the runs of a seed folder (DIR/lead/*.rep recorded as Head, DIR/tail/*.rep and
  // DIR/*.rep as Tail) as runs of seed drivers, who own runs but cannot log in. Runs already
  // stored are skipped, so importing at every start adds nothing twice. Answers how many runs
  // were added; files that are not valid runs are skipped with a warning.
  int ImportSeedRuns(const std::filesystem::path& folder);

  // The lookup key under which a username is stored.
  static std::string UsernameKey(std::string_view username);

 private:
  using Session = Database::Session;

  void FillUser(Session& session, int64_t accountId, const std::string& username,
                UserDto& user) const;
  void FillCar(Session& session, int64_t accountId, CarDto& car) const;
  void FillRun(Session& session, int64_t runId, bool withData, ReplayDto& replay) const;
  Reply UserReply(Session& session, const Caller& caller) const;
  int64_t CreateAccount(Session& session, const std::string& usernameKey,
                        const std::string& passwordHash, const std::string& displayName,
                        const std::string& appVersion);
  int64_t SeedAccount(Session& session, const std::string& displayName);
  bool TourUnlocked(DuelRecords& records, int64_t accountId, const TourRule& tour) const;
  // Opens every tour whose trophy mark the player's trophies reach.
  void UnlockTours(DuelRecords& records, int64_t accountId, int trophies);
  int64_t BestRun(Session& session, int64_t accountId, const std::string& trackId) const;

  // Pays the fee of an offered match and marks it started; a refusal when the player cannot.
  std::optional<Reply> PayEntryFee(DuelRecords& records, const Caller& caller, MatchRecord& match);

  // The steps of ReportRaceCompleted, in their order. Each that may refuse answers the refusal
  // (or, for a resend, the answer), none to go on.
  // The rewards of the report already taken, when this is a resend of it.
  std::optional<Reply> AnswerResentReport(Session& session, DuelRecords& records,
                                          const Caller& caller, const OpponentRuns& opponent,
                                          const MatchCompletedDto& report) const;
  // The duel's match with its fee paid: the open one against these runs, or one opened now for a
  // duel whose start was never reported.
  std::optional<Reply> StartedMatchOfReport(DuelRecords& records, const Caller& caller,
                                            const OpponentRuns& opponent, const std::string& track,
                                            std::optional<MatchRecord>& match);
  std::optional<Reply> OpenMatchWithoutStart(DuelRecords& records, const Caller& caller,
                                             const OpponentRuns& opponent,
                                             const std::string& track,
                                             std::optional<MatchRecord>& match);
  // What the duel earns by the rules: trophies, prize or fee back, and the money of the races.
  MatchCompletedRewardsDto DuelRewards(const MatchCompletedDto& report, const TourRule* tour,
                                       const MatchRecord& match, int64_t trophiesBefore) const;
  // A won duel's blueprints, given to the part furthest behind.
  void AwardBlueprints(DuelRecords& records, int64_t accountId,
                       MatchCompletedRewardsDto& rewards) const;
  // Pays the rewards into the account and the tour's progress, opens the tours the trophies
  // reach, and fills in the player's place on the trophy board and the places gained.
  void PayRewards(DuelRecords& records, int64_t accountId, const MatchCompletedDto& report,
                  const TourRule* tour, int64_t trophiesBefore, MatchCompletedRewardsDto& rewards);

  Database& database_;
  const Rules& rules_;
  CredentialCache verified_;
  std::mt19937_64 random_;  // guarded by the database session (used only inside one)
};

}  // namespace kolvex::devbackend
