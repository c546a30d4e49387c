#pragma once
// The game's only way to the backend: one operation per endpoint.
//
// Every operation is called on the main thread and returns at once. It sends one HTTP request
// under the backend base URL, with a body encoded from a wire message (or none) and the header
// Authorization "Basic " + the stored credential. The answer is decoded and handed to `onSuccess`,
// or a failure text to `onError`; both run on the main thread (posted to MainThreadInvoker and run
// at its next drain), at most one of them, once. Either may be empty.
//
// Resends: the operations that go through the generic sender resend a failed attempt (a transport
// failure, a timeout, any status but 200) up to `maxRetries` times, `retryDelay` apart in real
// time (so a game frozen at time scale 0 still resends), and report only the last failure. GetTrackReplay, DownloadReplays, GetLeaderboardTracks
// and BuyStatLevel make exactly one attempt. An answer of status 200 whose body does not decode
// is reported at once, never resent: the server has acted on the request.
//
// Failure texts: the transport's message, the status code's name ("NotFound", "Created", or the
// number for a code without a name), "Unknown error" (a timeout) or kUnreadableAnswer. They never
// hold a credential, a password or a body.
//
// Three answers are stored into the duel session on the worker thread, before any callback:
// the match rewards (with their user record), the shop, and the downloaded runs. Rewards and runs
// carry the duel they were asked for and are dropped when another duel has begun since.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kolvex.pb.h"

namespace platform {
struct HttpResponse;
}

namespace kolvex {

class Replay;

class ApiClient {
 public:
  template <class T>
  using OnSuccess = std::function<void(const T&)>;
  using OnError = std::function<void(const std::string&)>;
  // A run, or null where an operation says it may be absent.
  using OnReplay = std::function<void(std::shared_ptr<const ReplayDto>)>;
  using OnLeaderboard = std::function<void(const LeaderboardDto&, const std::string& tag)>;

  // Resends allowed after the first attempt, and the game-time delay before each.
  static constexpr int maxRetries = 3;
  static constexpr float retryDelay = 0.1f;
  // Seconds one attempt may take, connecting and waiting for a connection included.
  static constexpr double requestTimeout = 5.0;
  // No public backend exists; the game is pointed at one with --backend (the devbackend locally).
  static constexpr const char* kDefaultBackendBaseUrl = "https://backend.kolvex.invalid";

  // Failure texts of this client's own.
  static constexpr const char* kUnknownError = "Unknown error";
  static constexpr const char* kUnreadableAnswer = "Unreadable answer";
  static constexpr const char* kNoUserInLoginAnswer = "No user in the login answer";
  static constexpr const char* kNoReplayInAnswer = "No replay in the answer";
  static constexpr const char* kEarlierDuel = "The answer belongs to an earlier duel";

  struct Settings {
    std::string backendBaseUrl = kDefaultBackendBaseUrl;
    double requestTimeout = ApiClient::requestTimeout;
    // Connections open to the backend at once; requests beyond it wait (inside their timeout).
    int maxConnections = 8;
  };
  // Points the client at a backend. Takes effect for the next request: the shared HTTP client is
  // replaced, and requests still in flight on the old one end as failures.
  static void Configure(Settings settings);
  // Operations sent and not yet ended: counted from the call until its answer or last failure
  // has been handed to the main thread's queue, resends and the waits between them included.
  static int RequestsInFlight();
  static Settings settings();

  // POST "user/login" with Credentials::BuildLoginUser. On success the answer's user record is
  // kept with Credentials::StoreUser, then given to onSuccess. An answer without a user, or with
  // an empty username or password, goes to onError and the stored credential stays as it was.
  static void Login(OnSuccess<UserDto> onSuccess, OnError onError);
  // GET "v2/race/<tour id>", with "?opponentId=<id>" for a rematch.
  static void GetOpponent(const std::string& tourId, OnSuccess<OpponentDto> onSuccess,
                          OnError onError, std::optional<int64_t> opponentId = std::nullopt);
  // GET "race/replay?time=<race time>&trackId=<track key>&lead=False", once. An empty answer
  // gives onSuccess(null).
  static void GetTrackReplay(float raceTime, const std::string& trackName, OnReplay onSuccess,
                             OnError onError);
  // POST "replay/download" with one id, once, with the player's own credential.
  static void DownloadReplays(const std::string& replayId, OnReplay onSuccess, OnError onError);
  // POST "replay/download" with up to three ids, once. The answer's runs are stored by position:
  // the first in opponentLeadReplayDto, the second in opponentTailReplayDto, the third in
  // personalBestReplayDto (a field without a run in the answer keeps what it held); then
  // onSuccess gets the first. An answer with no run goes to onError. `authorization`, when given,
  // is the complete Authorization value sent in place of the player's credential.
  static void DownloadReplays(const std::string& firstId, std::optional<std::string> secondId,
                              std::optional<std::string> thirdId, OnReplay onSuccess,
                              OnError onError,
                              std::optional<std::string> authorization = std::nullopt);
  // POST "replay" with Credentials::ToReplayDto; no callbacks.
  static void UploadReplay(const Replay& replay, bool lead);
  // POST "race/started"; no callbacks.
  static void ReportRaceStarted(const MatchStartedDto& match);
  // POST "race/completed"; the rewards and their user record land in the duel session.
  static void ReportRaceCompleted(const MatchCompletedDto& match);
  // GET "replay": the player's recorded runs; no failure callback.
  static void GetReplays(OnSuccess<ReplayDtoList> onSuccess);
  // POST "leaderboard/get"; the filters are sent only when given. onSuccess gets `tag` back.
  static void GetLeaderboard(std::optional<std::string> track, std::optional<std::string> country,
                             std::optional<std::string> region, std::optional<std::string> city,
                             int32_t pageSize, OnLeaderboard onSuccess, OnError onError,
                             std::string tag, bool trophies);
  // GET "leaderboard/tracks", once.
  static void GetLeaderboardTracks(OnSuccess<TrackListDto> onSuccess, OnError onError);
  // POST "auth/addMoney?requestId=<id>": one fresh id per call, the same on every resend.
  static void AddMoneyForAd(OnSuccess<UserDto> onSuccess, OnError onError);
  // PUT "auth" with a record holding only the fields to change.
  static void UpdateUser(const UserDto& user, OnSuccess<UserDto> onSuccess, OnError onError);
  // PUT "car/buyLevel", once.
  static void BuyStatLevel(const std::string& carName, Part part, OnSuccess<UserDto> onSuccess,
                           OnError onError);
  // GET "shop"; the offers land in the duel session.
  static void GetShop();
  // POST "shop/buyTokens".
  static void BuyTokens(const BuyTokensDto& purchase, OnSuccess<UserDto> onSuccess,
                        OnError onError);
  // POST "shop/buyMoneyWithTokens".
  static void BuyMoneyWithTokens(const BuyMoneyDto& purchase, OnSuccess<UserDto> onSuccess,
                                 OnError onError);
  // POST "car/<car name>/skin/<index>/select".
  static void SelectSkin(const std::string& carName, int32_t skinIndex,
                         OnSuccess<UserDto> onSuccess, OnError onError);
  // POST "car/<car name>/skin/<index>/buy".
  static void BuySkin(const std::string& carName, int32_t skinIndex, OnSuccess<UserDto> onSuccess,
                      OnError onError);
  // POST "auth/claimDailyReward".
  static void ClaimDailyReward(OnSuccess<UserDto> onSuccess, OnError onError);

  // The failure text of a finished attempt; nullopt when it succeeded (status 200).
  static std::optional<std::string> GetError(const platform::HttpResponse& response);
  // "NotFound" for 404 and so on; the decimal number for a code without a name.
  static std::string StatusName(int status);
  // 128 fresh random bits as 8-4-4-4-12 lower-case hex digits.
  static std::string NewRequestId();
};

}  // namespace kolvex
