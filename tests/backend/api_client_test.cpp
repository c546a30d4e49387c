/*
 * Tests ApiClient from call to callback. All tests but the last script answers by method and path
 * on the fixture's server, start one or more calls, pump frames until the results are in, then
 * check callback values, recorded requests, log lines and stored state. StoredSettings holds the
 * credential that requests carry, and DuelSession::Instance() receives shops, rewards, users and
 * replays, so a test prepares both before the call that depends on them. Calls without callbacks
 * are followed through the session or through the server's attempt counts. The last test checks
 * static helpers directly and needs no server.
 */
#include "backend/api_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <locale>
#include <regex>
#include <set>
#include <sstream>

#include "backend/backend_test_support.h"
#include "backend/credentials.h"
#include "engine/log.h"
#include "engine/time.h"
#include "platform/http_client.h"
#include "race/replay.h"
#include "support/fault_server.h"
#include "support/refusing_port.h"

namespace kolvex {
namespace {

using kolvex_test::BackendClientTest;
using kolvex_test::Bytes;
using kolvex_test::Outcome;
using kolvex_test::Parse;
using kolvex_test::ReplayOutcome;
using testsupport::Answer;
using testsupport::FaultServer;
using testsupport::RecordedRequest;

// Fixture with its own scripted server. GoogleTest builds a new object for each TEST_F, so scripts
// and recorded requests don't carry over from one test to the next.
class ApiClientTest : public BackendClientTest {
 protected:
  // The base set-up runs first, then the client is aimed at this fixture's server. The server is a
  // member, so it has been constructed by the time SetUp asks for its address. Tests that need
  // another address or timeout call PointAt again.
  void SetUp() override {
    BackendClientTest::SetUp();
    PointAt(server.baseUrl());
  }

  // Every "Retry no N" line, in order.
  static std::vector<std::string> RetryLines(const engine::LogCapture& log) {
    std::vector<std::string> lines;
    for (const engine::LogLine& line : log.Lines()) {
      // rfind with position 0 can match only at the start, so this is a prefix test: a line that
      // merely mentions a retry further on is left out.
      if (line.text.rfind("Retry no ", 0) == 0) lines.push_back(line.text);
    }
    return lines;
  }

  // Returns the single request recorded for this method and path. A count other than one is
  // reported as a failure but doesn't stop the test, because ASSERT macros can't be used in a
  // function that returns a value.
  RecordedRequest OnlyRequestTo(std::string_view method, std::string_view path) {
    std::vector<RecordedRequest> requests = server.RequestsTo(method, path);
    EXPECT_EQ(requests.size(), 1u) << method << " " << path;
    // With nothing recorded, front() would be undefined behaviour, so an empty request is returned
    // and the caller's own checks fail instead.
    return requests.empty() ? RecordedRequest{} : requests.front();
  }

  FaultServer server;
};

// The money value serves as a marker: tests give different answers different amounts to see which
// answer reached which callback.
UserDto UserNamed(std::string displayName, int money = 0) {
  UserDto user;
  user.set_displayname(std::move(displayName));
  user.set_money(money);
  return user;
}

// A user as the login needs it, wrapped in the response message. Tests pass an empty name or
// password, or a name with a colon, to make the answer unusable.
UserDtoResponse LoginAnswer(std::string username, std::string password) {
  UserDtoResponse answer;
  UserDto* user = answer.mutable_userdto();
  user->set_displayname("Server Name");
  user->set_username(std::move(username));
  user->set_password(std::move(password));
  user->set_money(500);
  return answer;
}

// The id identifies a run in the session and in the log. The lap time matters where the log prints
// it.
ReplayDto RunWithId(std::string id, float lapTime = 40) {
  ReplayDto dto;
  dto.set_externalid(std::move(id));
  dto.set_laptime(lapTime);
  dto.set_racecompleted(true);
  // Stands for another player's replay body, which must never reach a log line.
  dto.set_data("REPLAY-BODY-BYTES");
  return dto;
}

// Keeps the order given, which matters because downloaded runs are stored by position: lead, tail,
// then personal best.
ReplayDtoList ListOf(std::initializer_list<ReplayDto> runs) {
  ReplayDtoList list;
  for (const ReplayDto& run : runs) *list.add_replaydto() = run;
  return list;
}

// ---------------------------------------------------------------------------------------------
// Login and the credential

TEST_F(ApiClientTest, LoginSendsTheLoginUserAndStoresTheAnsweredCredential) {
  // The stored player name shows up twice in the login request below: as the display name and as
  // the first part of the username.
  StoredSettings::SetString(keys::kPlayerName, "P");
  server.Always("POST", "user/login", Answer::Ok(Bytes(LoginAnswer("srv_user", "srv_pw"))));
  engine::LogCapture log;
  Outcome<UserDto> login;
  ApiClient::Login(login.Success(), login.Failure());
  // Nothing has been pumped yet, so even an answer that has already arrived must not have run the
  // callback.
  EXPECT_FALSE(login.done()) << "results come through a frame, never inside the call";
  ASSERT_TRUE(PumpUntil([&] { return login.done(); }));

  // Stops here when there is no user, since the next line dereferences it; the error text is
  // printed to show why.
  ASSERT_TRUE(login.value) << login.error.value_or("");
  EXPECT_EQ(login.value->username(), "srv_user");
  EXPECT_FALSE(login.onOtherThread) << "callbacks run on the main thread";
  // The credential is the Base64 form of username, colon and password, taken from the answer and
  // not from what the login sent.
  EXPECT_EQ(StoredSettings::GetAuthorization(), EncodeBase64("srv_user:srv_pw"));
  EXPECT_TRUE(log.Contains("User data loaded"));
  EXPECT_TRUE(log.Contains("Received user data for: Server Name"));

  RecordedRequest request = OnlyRequestTo("POST", "user/login");
  EXPECT_EQ(request.Header("Content-Type"), "application/x-protobuf");
  EXPECT_EQ(request.Header("Accept"), "application/x-protobuf");
  // With no credential stored: "Basic " and nothing after it (the server trims the space).
  EXPECT_THAT(request.Header("Authorization"), ::testing::AnyOf("Basic ", "Basic"));
  UserDto sent = Parse<UserDto>(request.body);
  // Without a stored credential the login identifies itself by device: player name "P", an
  // underscore and the device identifier as the username, and the identifier alone as the
  // password.
  EXPECT_EQ(sent.username(), "P_" + device->uniqueIdentifier());
  EXPECT_EQ(sent.password(), device->uniqueIdentifier());
  EXPECT_EQ(sent.displayname(), "P");
  EXPECT_EQ(sent.appversion(), "1.2.3");

  // Every later request carries the stored credential.
  server.Always("GET", "leaderboard/tracks", Answer::Ok());
  Outcome<TrackListDto> tracks;
  ApiClient::GetLeaderboardTracks(tracks.Success(), tracks.Failure());
  ASSERT_TRUE(PumpUntil([&] { return tracks.done(); }));
  EXPECT_EQ(OnlyRequestTo("GET", "leaderboard/tracks").Header("Authorization"),
            "Basic " + EncodeBase64("srv_user:srv_pw"));

  // A later login sends the stored username and password, not the device identity.
  Outcome<UserDto> again;
  ApiClient::Login(again.Success(), again.Failure());
  ASSERT_TRUE(PumpUntil([&] { return again.done(); }));
  // The first login is at index 0, so this is the second one. at() throws if the second request
  // was never recorded, which fails the test without reading past the end.
  UserDto second = Parse<UserDto>(server.RequestsTo("POST", "user/login").at(1).body);
  EXPECT_EQ(second.username(), "srv_user");
  EXPECT_EQ(second.password(), "srv_pw");
}

// A login answer can arrive with status 200 and still be useless. Whatever is missing or
// malformed, the caller gets one failure with the same text, and the credential stored before must
// survive.
TEST_F(ApiClientTest, LoginAnswerWithoutAUsableUserFailsAndKeepsTheCredential) {
  const std::string stored = EncodeBase64("known:secret");
  ASSERT_TRUE(StoredSettings::SetAuthorization(stored));
  UserDtoResponse noUser;
  noUser.set_statuscode(OK);
  // The colon case matters because username and password are joined by a colon: "a:b" with "pw"
  // would give "a:b:pw", and splitting that at the first colon yields the username "a".
  const std::pair<const char*, std::string> answers[] = {
      {"empty body", ""},
      {"no user record", Bytes(noUser)},
      {"empty username", Bytes(LoginAnswer("", "pw"))},
      {"empty password", Bytes(LoginAnswer("name", ""))},
      {"colon in the username", Bytes(LoginAnswer("a:b", "pw"))},
  };
  for (const auto& [what, body] : answers) {
    SCOPED_TRACE(what);
    // Scripts the same route anew on each pass, so the login that follows meets this case's body.
    server.Always("POST", "user/login", Answer::Ok(body));
    Outcome<UserDto> login;
    ApiClient::Login(login.Success(), login.Failure());
    ASSERT_TRUE(PumpUntil([&] { return login.done(); }));
    EXPECT_EQ(login.error, ApiClient::kNoUserInLoginAnswer);
    EXPECT_FALSE(login.value);
    // One call means the failure is reported once, and that success isn't reported beside it.
    EXPECT_EQ(login.calls, 1);
    EXPECT_EQ(StoredSettings::GetAuthorization(), stored);
  }
}

// The Authorization header must be built for each attempt, not once per call. Otherwise a resend
// would go out with a credential that has been replaced in the meantime.
TEST_F(ApiClientTest, AResendReadsTheCredentialStoredByThen) {
  ASSERT_TRUE(StoredSettings::SetAuthorization("first"));
  // One 503 and then a good answer gives exactly two requests, one on each side of the credential
  // change.
  server.FailFirst("GET", "v2/race/*", 1, Answer::Status(503), Answer::Ok());
  Outcome<OpponentDto> opponent;
  ApiClient::GetOpponent("1", opponent.Success(), opponent.Failure());
  // The resend waits for frames, so the first attempt is alone until the test pumps.
  ASSERT_TRUE(server.WaitForRequests(1));
  ASSERT_TRUE(StoredSettings::SetAuthorization("second"));
  ASSERT_TRUE(PumpUntil([&] { return opponent.done(); }));
  ASSERT_TRUE(opponent.value);
  std::vector<RecordedRequest> requests = server.RequestsTo("GET", "v2/race/1");
  // Both entries are indexed next, so the count has to be certain first.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("Authorization"), "Basic first");
  EXPECT_EQ(requests[1].Header("Authorization"), "Basic second");
}

// ---------------------------------------------------------------------------------------------
// Resends and failure texts

TEST_F(ApiClientTest, ThreeFailuresThenSuccessCountsTheRetriesDown) {
  OpponentDto answer;
  answer.set_playername("Opp");
  // Three 500 answers use up the three resends, and the fourth attempt succeeds: the most failures
  // a resent call can survive.
  server.FailFirst("GET", "v2/race/*", 3, Answer::Status(500), Answer::Ok(Bytes(answer)));
  engine::LogCapture log;
  Outcome<OpponentDto> opponent;
  ApiClient::GetOpponent("1", opponent.Success(), opponent.Failure());
  ASSERT_TRUE(PumpUntil([&] { return opponent.done(); }));
  ASSERT_TRUE(opponent.value) << opponent.error.value_or("");
  EXPECT_EQ(opponent.value->playername(), "Opp");
  // The three failed attempts must stay hidden from the caller, who hears only of the final
  // result.
  EXPECT_EQ(opponent.calls, 1);
  EXPECT_EQ(server.Attempts("GET", "v2/race/*"), 4);
  // The number logged is the count of resends still available when the attempt failed, so it runs
  // 3, 2, 1 and the successful fourth attempt logs nothing.
  EXPECT_THAT(RetryLines(log), ::testing::ElementsAre("Retry no 3", "Retry no 2", "Retry no 1"));
}

TEST_F(ApiClientTest, FourTimeoutsEndInUnknownError) {
  // Replaces the address set in SetUp with the same one and a short timeout, so that four attempts
  // run out quickly.
  PointAt(server.baseUrl(), /*timeout=*/0.2);
  // The body is good but comes far too late, so the failure is due to the timeout and not to the
  // content.
  server.Always("GET", "v2/race/*", Answer::Ok(Bytes(OpponentDto())).After(30));
  engine::LogCapture log;
  Outcome<OpponentDto> opponent;
  ApiClient::GetOpponent("1", opponent.Success(), opponent.Failure());
  ASSERT_TRUE(PumpUntil([&] { return opponent.done(); }));
  // Timeouts get this fixed text instead of the transport's message; the last test checks the same
  // mapping on a single response.
  EXPECT_EQ(opponent.error, "Unknown error");
  EXPECT_EQ(opponent.calls, 1);
  // One first attempt plus three resends.
  EXPECT_EQ(server.Attempts("GET", "v2/race/*"), 4);
  EXPECT_THAT(RetryLines(log), ::testing::ElementsAre("Retry no 3", "Retry no 2", "Retry no 1"));
}

TEST_F(ApiClientTest, AFrozenGameStillResendsAndHearsOfTheLastFailure) {
  // A tutorial lesson saves its flag while the game stands at time scale 0.
  server.Always("PUT", "auth", Answer::Status(500));
  // Time scale 0 stops game time. A resend delay measured in game time would never end, so the
  // wait has to run on real time.
  engine::Time::SetTimeScale(0);
  engine::LogCapture log;
  Outcome<UserDto> saved;
  UserDto flags;
  flags.set_opponentoverlaptutorialdone(true);
  ApiClient::UpdateUser(flags, saved.Success(), saved.Failure());
  // The result is kept in a variable so the time scale is put back before the ASSERT below can
  // leave the test. The scale is global and would otherwise stay at 0 for later tests.
  const bool done = PumpUntil([&] { return saved.done(); });
  engine::Time::SetTimeScale(1);
  ASSERT_TRUE(done) << "the resends waited on game time";
  EXPECT_EQ(saved.error, "InternalServerError");
  EXPECT_EQ(saved.calls, 1);
  EXPECT_EQ(server.Attempts("PUT", "auth"), 4);
  EXPECT_THAT(RetryLines(log), ::testing::ElementsAre("Retry no 3", "Retry no 2", "Retry no 1"));
}

// Success means status 200 alone. Other 2xx codes and redirects are failures too, are resent like
// a 500, and end with the status name as the error text.
TEST_F(ApiClientTest, EveryStatusButTwoHundredIsAResentFailureNamedAfterItsCode) {
  // 418 and 599 have no name in the client, so their error text is the number itself.
  const std::pair<int, const char*> cases[] = {
      {201, "Created"},  {204, "NoContent"}, {302, "Found"},
      {401, "Unauthorized"}, {404, "NotFound"}, {500, "InternalServerError"},
      {418, "418"},      {599, "599"}};
  // Sized once, before any callback is handed out, so the elements stay in place while calls still
  // in flight report into them.
  std::vector<Outcome<OpponentDto>> outcomes(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The status doubles as the tour id, as in "v2/race/404", which gives each case its own route
    // and its own attempt count although all cases run at once.
    const std::string tour = std::to_string(cases[i].first);
    server.Always("GET", "v2/race/" + tour, Answer::Status(cases[i].first));
    ApiClient::GetOpponent(tour, outcomes[i].Success(), outcomes[i].Failure());
  }
  // The calls overlap and may finish in any order, so the wait ends only when no outcome is left
  // open.
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& o : outcomes) {
      if (!o.done()) return false;
    }
    return true;
  }));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first);
    EXPECT_EQ(outcomes[i].error, cases[i].second);
    EXPECT_FALSE(outcomes[i].value);
    // Four attempts again: none of these statuses ends the call early.
    EXPECT_EQ(server.Attempts("GET", "v2/race/" + std::to_string(cases[i].first)), 4);
  }
}

// A 201 looks like success but isn't accepted as one. The purchase is sent again, and the caller
// gets the user from the 200 answer.
TEST_F(ApiClientTest, CreatedOnceIsResentAndThenSucceeds) {
  server.FailFirst("POST", "shop/buyTokens", 1, Answer::Status(201), Answer::Ok(Bytes(UserNamed("u", 7))));
  engine::LogCapture log;
  Outcome<UserDto> bought;
  ApiClient::BuyTokens(BuyTokensDto(), bought.Success(), bought.Failure());
  ASSERT_TRUE(PumpUntil([&] { return bought.done(); }));
  ASSERT_TRUE(bought.value);
  EXPECT_EQ(bought.value->money(), 7);
  EXPECT_EQ(server.Attempts("POST", "shop/buyTokens"), 2);
  // One failure uses one resend, so the countdown stops after its first number.
  EXPECT_THAT(RetryLines(log), ::testing::ElementsAre("Retry no 3"));
}

TEST_F(ApiClientTest, ARefusedConnectionTakesTheFailurePath) {
  // Stands in for the server here: it refuses connections, so no HTTP status ever comes back and
  // the error has to come from the transport.
  kolvex_test::RefusingPort refusing;
  PointAt(refusing.baseUrl());
  engine::LogCapture log;
  // Two kinds of call: GetOpponent is resent after a failure, GetLeaderboardTracks is not. Both
  // must end in the same error text.
  Outcome<OpponentDto> resent;
  Outcome<TrackListDto> once;
  ApiClient::GetOpponent("1", resent.Success(), resent.Failure());
  ApiClient::GetLeaderboardTracks(once.Success(), once.Failure());
  ASSERT_TRUE(PumpUntil([&] { return resent.done() && once.done(); }));
  // Checked first, because the next lines dereference the error.
  ASSERT_TRUE(resent.error);
  EXPECT_FALSE(resent.error->empty());
  EXPECT_NE(*resent.error, "Unknown error") << "the transport's own message";
  // All three lines come from GetOpponent; the tracks call makes one attempt and logs no retry.
  EXPECT_EQ(RetryLines(log).size(), 3u);
  ASSERT_TRUE(once.error);
  // The same message, but for the time the transport says it tried ("after 0 ms", "after 3 ms").
  const auto untimed = [](const std::string& message) {
    // Turns "after 0 ms" and "after 3 ms" both into "after N ms", so the comparison doesn't depend
    // on how long each attempt took.
    return std::regex_replace(message, std::regex("after [0-9]+ ms"), "after N ms");
  };
  EXPECT_EQ(untimed(*once.error), untimed(*resent.error));
}

TEST_F(ApiClientTest, DroppedAndCutOffAnswersAreResent) {
  UserDto user = UserNamed("u", 3);
  // The first attempt gets no answer, the second a cut-off one and the third the whole user. That
  // makes three attempts, and shows that a partial body counts as a transport failure and not as
  // an unreadable answer.
  server.Script("POST", "auth/claimDailyReward",
                {Answer::Dropped(), Answer::Truncated(Bytes(user) + "padding")},
                Answer::Ok(Bytes(user)));
  Outcome<UserDto> claimed;
  ApiClient::ClaimDailyReward(claimed.Success(), claimed.Failure());
  ASSERT_TRUE(PumpUntil([&] { return claimed.done(); }));
  ASSERT_TRUE(claimed.value) << claimed.error.value_or("");
  EXPECT_EQ(claimed.value->money(), 3);
  EXPECT_EQ(server.Attempts("POST", "auth/claimDailyReward"), 3);
}

// These operations report their first failure directly. The server answers 500 throughout, so a
// resend would raise an attempt count and add a retry line.
TEST_F(ApiClientTest, OneAttemptOperationsMakeExactlyOne) {
  for (const char* route : {"race/replay", "replay/download", "leaderboard/tracks"}) {
    // Two of the three routes are GET requests; the download is a POST because it sends its ids in
    // the body.
    server.Always(route == std::string("race/replay") || route == std::string("leaderboard/tracks")
                      ? "GET"
                      : "POST",
                  route, Answer::Status(500));
  }
  server.Always("PUT", "car/buyLevel", Answer::Status(500));
  engine::LogCapture log;
  ReplayOutcome trackReplay, download, single;
  Outcome<TrackListDto> tracks;
  Outcome<UserDto> level;
  ApiClient::GetTrackReplay(40, "001", trackReplay.Success(), trackReplay.Failure());
  ApiClient::DownloadReplays("a", "b", "c", download.Success(), download.Failure());
  // The single-id form uses the same route as the three-id form, which is why that route counts
  // two attempts below: one per call.
  ApiClient::DownloadReplays("a", single.Success(), single.Failure());
  ApiClient::GetLeaderboardTracks(tracks.Success(), tracks.Failure());
  ApiClient::BuyStatLevel("Car", ENGINE, level.Success(), level.Failure());
  ASSERT_TRUE(PumpUntil([&] {
    return trackReplay.done() && download.done() && single.done() && tracks.done() &&
           level.done();
  }));
  // Let any (wrong) resend have its frames and its time.
  PumpFrames(30);
  // The outcomes have different types, but their errors share one type, so pointers to the errors
  // let one loop check them all.
  for (const std::optional<std::string>* error :
       {&trackReplay.error, &download.error, &single.error, &tracks.error, &level.error}) {
    EXPECT_EQ(*error, "InternalServerError");
  }
  EXPECT_EQ(server.Attempts("GET", "race/replay"), 1);
  EXPECT_EQ(server.Attempts("POST", "replay/download"), 2);
  EXPECT_EQ(server.Attempts("GET", "leaderboard/tracks"), 1);
  EXPECT_EQ(server.Attempts("PUT", "car/buyLevel"), 1);
  EXPECT_TRUE(RetryLines(log).empty());
  // Replay failures are also logged at error level, with the status name added to a fixed text.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to load replay InternalServerError"));
}

// A complete answer that can't be decoded differs from a lost one: it isn't resent, whichever
// operation it belongs to, and it must leave the shop, rewards, replays and credential as they
// were.
TEST_F(ApiClientTest, AnUndecodableAnswerFailsAtOnceAndChangesNothing) {
  for (const char* route : {"user/login", "race/completed", "auth/claimDailyReward",
                            "replay/download", "leaderboard/get"}) {
    server.Always("POST", route, Answer::Garbage());
  }
  server.Always("GET", "v2/race/*", Answer::Garbage());
  server.Always("GET", "shop", Answer::Garbage());
  // An empty shop put in as a marker. The check at the end compares pointers, so even replacing it
  // with another empty shop would be noticed.
  auto shopBefore = std::make_shared<ShopDto>();
  DuelSession::Instance().SetShop(shopBefore);
  ASSERT_TRUE(StoredSettings::SetAuthorization("kept"));

  Outcome<UserDto> login, claim;
  Outcome<OpponentDto> opponent;
  Outcome<LeaderboardDto> board;
  ReplayOutcome download;
  ApiClient::Login(login.Success(), login.Failure());
  ApiClient::ClaimDailyReward(claim.Success(), claim.Failure());  // decoded on the main thread
  ApiClient::GetOpponent("1", opponent.Success(), opponent.Failure());
  ApiClient::DownloadReplays("a", "b", std::nullopt, download.Success(), download.Failure());
  // The leaderboard's success callback also receives the caller's tag, so it can't be taken from
  // Outcome. This one fills in the value by hand, while failure goes through Outcome as usual.
  ApiClient::GetLeaderboard(std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10,
                            [&](const LeaderboardDto& b, const std::string&) { board.value = b; },
                            board.Failure(), "tag", false);
  // This call and the next take no callbacks, so the wait below watches the server's attempt
  // counts for them.
  ApiClient::GetShop();
  ApiClient::ReportRaceCompleted(MatchCompletedDto());
  ASSERT_TRUE(PumpUntil([&] {
    return login.done() && claim.done() && opponent.done() && download.done() && board.done() &&
           server.Attempts("GET", "shop") > 0 && server.Attempts("POST", "race/completed") > 0;
  }));
  // An attempt is counted when the request arrives, which says nothing about its answer having
  // been handled. The extra frames let those answers land and give a resend the chance to show
  // itself.
  PumpFrames(30);
  for (const std::optional<std::string>* error :
       {&login.error, &claim.error, &opponent.error, &download.error, &board.error}) {
    EXPECT_EQ(*error, ApiClient::kUnreadableAnswer);
  }
  for (const char* route : {"user/login", "race/completed", "auth/claimDailyReward",
                            "replay/download", "leaderboard/get"}) {
    // Repeating a login, purchase or reward could apply it twice, so one attempt is the limit even
    // for operations that are resent after other failures.
    EXPECT_EQ(server.Attempts("POST", route), 1) << route << ": the server has acted already";
  }
  EXPECT_EQ(server.Attempts("GET", "shop"), 1);
  EXPECT_EQ(DuelSession::Instance().shop(), shopBefore);
  EXPECT_FALSE(DuelSession::Instance().rewards());
  EXPECT_FALSE(DuelSession::Instance().opponentLeadReplayDto());
  EXPECT_EQ(StoredSettings::GetAuthorization(), "kept");
}

// In protobuf, zero bytes are a valid message with all fields at their defaults, so an empty body
// decodes. What it means then depends on the operation, as the checks at the end show.
TEST_F(ApiClientTest, EmptyAnswersAreDefaultMessages) {
  server.Always("POST", "user/login", Answer::Empty());
  server.Always("GET", "shop", Answer::Empty());
  server.Always("GET", "race/replay", Answer::Empty());
  server.Always("GET", "v2/race/*", Answer::Empty());
  Outcome<UserDto> login;
  Outcome<OpponentDto> opponent;
  ReplayOutcome trackReplay;
  ApiClient::Login(login.Success(), login.Failure());
  ApiClient::GetShop();
  ApiClient::GetTrackReplay(41, "001", trackReplay.Success(), trackReplay.Failure());
  ApiClient::GetOpponent("1", opponent.Success(), opponent.Failure());
  ASSERT_TRUE(PumpUntil([&] {
    // GetShop has no callback; a stored shop shows that its answer was handled.
    return login.done() && trackReplay.done() && opponent.done() &&
           DuelSession::Instance().shop() != nullptr;
  }));
  EXPECT_EQ(login.error, ApiClient::kNoUserInLoginAnswer) << "the login needs a user";
  EXPECT_EQ(DuelSession::Instance().shop()->tokenpacks_size(), 0) << "an empty shop is stored";
  // No track replay is a normal result: success is reported with a null replay, so a caller has to
  // test the pointer.
  EXPECT_TRUE(trackReplay.succeeded);
  EXPECT_FALSE(trackReplay.value) << "no track replay";
  ASSERT_TRUE(opponent.value);
  // A message with nothing set serializes to an empty string, so this shows that no field was
  // filled in.
  EXPECT_EQ(opponent.value->SerializeAsString(), "");
}

// Answers are decoded into messages that earlier answers of the same type used: each answer must
// still read as exactly itself, and a message the game still holds is never reused meanwhile.
TEST_F(ApiClientTest, EachAnswerReadsAsItselfWhateverCameBeforeIt) {
  // Builds a page of the given length. Rows without names reveal leftovers: if a reused message
  // weren't cleared, a name from an earlier page would show up in them.
  auto boardOf = [](int rows, bool withNames) {
    LeaderboardDto board;
    for (int i = 0; i < rows; ++i) {
      LeaderboardEntryDto* entry = board.add_leaderboardentry();
      entry->set_position(i + 1);
      if (withNames) entry->set_displayname("A rather long player name number " + std::to_string(i));
      entry->set_trophies(100 - i);
    }
    return board;
  };
  // A long page, a short page without names, an empty page, a page of 64 KiB and more (decoded
  // apart from the reused messages).
  const std::vector<LeaderboardDto> pages = {boardOf(50, true), boardOf(3, false), boardOf(0, true),
                                             boardOf(2000, true)};
  // The order matters: 3 rows without names follow 50 rows with names, so surplus rows or old
  // names would make the bytes differ.
  for (const LeaderboardDto& page : pages) {
    server.Always("POST", "leaderboard/get", Answer::Ok(Bytes(page)));
    std::optional<std::string> seen;
    ApiClient::GetLeaderboard(std::nullopt, std::nullopt, std::nullopt, std::nullopt, 50,
                              [&](const LeaderboardDto& board, const std::string&) {
                                // Serialized inside the callback, because the board is passed by
                                // reference and its message may be used again for a later answer.
                                seen = board.SerializeAsString();
                              },
                              nullptr, "tag", false);
    ASSERT_TRUE(PumpUntil([&] { return seen.has_value(); }));
    EXPECT_EQ(*seen, page.SerializeAsString()) << page.leaderboardentry_size() << " rows";
  }

  // The two shops fill different fields. If the second were decoded over the first, the token pack
  // would remain beside the money pack.
  ShopDto firstShop, secondShop;
  firstShop.add_tokenpacks()->set_externalid("first");
  secondShop.add_moneypacks()->set_externalid("second");
  server.Always("GET", "shop", Answer::Ok(Bytes(firstShop)));
  ApiClient::GetShop();
  ASSERT_TRUE(PumpUntil([&] { return DuelSession::Instance().shop() != nullptr; }));
  // Holding this pointer is the point of the test: the second answer has to go into another
  // message while this one is in use.
  std::shared_ptr<const ShopDto> kept = DuelSession::Instance().shop();
  server.Always("GET", "shop", Answer::Ok(Bytes(secondShop)));
  ApiClient::GetShop();
  // Comparing pointers is reliable here, because the first shop is still owned and no new object
  // can have its address.
  ASSERT_TRUE(PumpUntil([&] { return DuelSession::Instance().shop() != kept; }));
  EXPECT_EQ(kept->SerializeAsString(), firstShop.SerializeAsString()) << "a held answer is kept";
  EXPECT_EQ(DuelSession::Instance().shop()->SerializeAsString(), secondShop.SerializeAsString());
}

// ---------------------------------------------------------------------------------------------
// Paths, queries and bodies of every operation

TEST_F(ApiClientTest, EveryOperationReachesItsEndpointAndItsCallback) {
  // This is the same credential that the login answer below produces. The login runs alongside the
  // other calls, so only with equal values can the header check at the end hold in any order of
  // arrival.
  ASSERT_TRUE(StoredSettings::SetAuthorization(EncodeBase64("me:pw")));
  OpponentDto opponentAnswer;
  opponentAnswer.set_playername("Opp");
  opponentAnswer.set_userid(42);
  MatchCompletedRewardsDto rewardsAnswer;
  // The 250 is checked in the session's rewards and the 1250 in its user, so the two can't be
  // mixed up.
  rewardsAnswer.set_money(250);
  *rewardsAnswer.mutable_user() = UserNamed("after race", 1250);
  LeaderboardDto boardAnswer;
  boardAnswer.add_leaderboardentry()->set_displayname("first");
  boardAnswer.add_leaderboardentry()->set_displayname("second");
  TrackListDto tracksAnswer;
  tracksAnswer.add_track("001");
  ShopDto shopAnswer;
  shopAnswer.add_tokenpacks()->set_externalid("pack");

  server.Always("POST", "user/login", Answer::Ok(Bytes(LoginAnswer("me", "pw"))));
  // The wildcard serves both GetOpponent calls, for tours 1 and 2.
  server.Always("GET", "v2/race/*", Answer::Ok(Bytes(opponentAnswer)));
  server.Always("GET", "race/replay", Answer::Ok(Bytes(RunWithId("best"))));
  // The ids name the slots by position: first the lead run, then the tail run, then the personal
  // best.
  server.Always("POST", "replay/download",
                Answer::Ok(Bytes(ListOf({RunWithId("h"), RunWithId("t"), RunWithId("pb")}))));
  server.Always("POST", "replay", Answer::Ok());
  server.Always("POST", "race/started", Answer::Ok());
  server.Always("POST", "race/completed", Answer::Ok(Bytes(rewardsAnswer)));
  server.Always("GET", "replay", Answer::Ok(Bytes(ListOf({RunWithId("mine")}))));
  server.Always("POST", "leaderboard/get", Answer::Ok(Bytes(boardAnswer)));
  server.Always("GET", "leaderboard/tracks", Answer::Ok(Bytes(tracksAnswer)));
  // From here on the user answers carry the amounts 1 to 7, which tie each callback to its route
  // further down.
  server.Always("POST", "auth/addMoney", Answer::Ok(Bytes(UserNamed("ad", 1))));
  server.Always("PUT", "auth", Answer::Ok(Bytes(UserNamed("updated", 2))));
  server.Always("PUT", "car/buyLevel", Answer::Ok(Bytes(UserNamed("upgraded", 3))));
  server.Always("GET", "shop", Answer::Ok(Bytes(shopAnswer)));
  server.Always("POST", "shop/buyTokens", Answer::Ok(Bytes(UserNamed("tokens", 4))));
  server.Always("POST", "shop/buyMoneyWithTokens", Answer::Ok(Bytes(UserNamed("money", 5))));
  // Selecting and buying a skin share this script, so both callbacks expect 6. The wildcard is for
  // POST, so the PUT to car/buyLevel keeps its own answer.
  server.Always("POST", "car/*", Answer::Ok(Bytes(UserNamed("skin", 6))));
  server.Always("POST", "auth/claimDailyReward", Answer::Ok(Bytes(UserNamed("daily", 7))));

  Replay upload;
  upload.trackName = "004_Dunes";
  upload.time = 38.5f;
  upload.finished = true;
  upload.timestamp = 99;
  MatchStartedDto started;
  started.set_tourid("t1");
  MatchCompletedDto completed;
  completed.set_trackid("004");
  completed.set_playerwon(true);
  UserDto flags;
  flags.set_basictutorialdone(true);
  BuyTokensDto tokens;
  tokens.set_packid("pack");
  tokens.set_externalpurchaseid("tx-1");
  BuyMoneyDto money;
  money.set_packid("m1");

  Outcome<UserDto> login, ad, update, level, buyTokens, buyMoney, select, buy, daily;
  Outcome<OpponentDto> opponent, rematch;
  Outcome<ReplayDtoList> mine;
  Outcome<TrackListDto> tracks;
  ReplayOutcome trackReplay, download;
  std::optional<std::string> boardTag;
  // No page can have -1 entries, so the value shows whether the callback ran at all.
  int boardEntries = -1;

  // All calls start before the first frame is pumped. They are in flight together, and nothing
  // below may rely on the order of their answers.
  ApiClient::Login(login.Success(), login.Failure());
  ApiClient::GetOpponent("1", opponent.Success(), opponent.Failure());
  // The extra argument is an opponent's user id. It appears as the query opponentId=42, while the
  // call above leaves the query empty.
  ApiClient::GetOpponent("2", rematch.Success(), rematch.Failure(), 42);
  ApiClient::GetTrackReplay(41.25f, "007_Canyon", trackReplay.Success(), trackReplay.Failure());
  ApiClient::DownloadReplays("h", "t", "pb", download.Success(), download.Failure());
  ApiClient::UploadReplay(upload, true);
  ApiClient::ReportRaceStarted(started);
  ApiClient::ReportRaceCompleted(completed);
  ApiClient::GetReplays(mine.Success());
  ApiClient::GetLeaderboard("004", std::nullopt, "EU", std::nullopt, 25,
                            [&](const LeaderboardDto& board, const std::string& tag) {
                              boardEntries = board.leaderboardentry_size();
                              boardTag = tag;
                            },
                            nullptr, "request-7", true);
  ApiClient::GetLeaderboardTracks(tracks.Success(), tracks.Failure());
  ApiClient::AddMoneyForAd(ad.Success(), ad.Failure());
  ApiClient::UpdateUser(flags, update.Success(), update.Failure());
  ApiClient::BuyStatLevel("Red Car", GEARBOX, level.Success(), level.Failure());
  ApiClient::GetShop();
  ApiClient::BuyTokens(tokens, buyTokens.Success(), buyTokens.Failure());
  ApiClient::BuyMoneyWithTokens(money, buyMoney.Success(), buyMoney.Failure());
  ApiClient::SelectSkin("Red Car/2", 3, select.Success(), select.Failure());
  ApiClient::BuySkin("Red Car/2", 4, buy.Success(), buy.Failure());
  ApiClient::ClaimDailyReward(daily.Success(), daily.Failure());

  DuelSession& session = DuelSession::Instance();
  // Where there is a callback the wait uses it. Shop and rewards are awaited in the session, and
  // the upload and race start, whose answers leave nothing to look at, by their arrival at the
  // server.
  ASSERT_TRUE(PumpUntil([&] {
    return login.done() && ad.done() && update.done() && level.done() && buyTokens.done() &&
           buyMoney.done() && select.done() && buy.done() && daily.done() && opponent.done() &&
           rematch.done() && mine.done() && tracks.done() && trackReplay.done() &&
           download.done() && boardTag && session.shop() && session.rewards() &&
           server.Attempts("POST", "replay") > 0 && server.Attempts("POST", "race/started") > 0;
  }));

  // Callbacks got the decoded answers.
  EXPECT_EQ(login.value->username(), "me");
  EXPECT_EQ(opponent.value->playername(), "Opp");
  EXPECT_EQ(rematch.value->userid(), 42);
  EXPECT_EQ(trackReplay.value->externalid(), "best");
  // The callback receives the lead run, the first in the list; the other two are reachable only
  // through the session.
  EXPECT_EQ(download.value->externalid(), "h");
  EXPECT_EQ(mine.value->replaydto(0).externalid(), "mine");
  EXPECT_EQ(boardEntries, 2);
  EXPECT_EQ(boardTag, "request-7");
  EXPECT_EQ(tracks.value->track(0), "001");
  EXPECT_EQ(ad.value->money(), 1);
  EXPECT_EQ(update.value->money(), 2);
  EXPECT_EQ(level.value->money(), 3);
  EXPECT_EQ(buyTokens.value->money(), 4);
  EXPECT_EQ(buyMoney.value->money(), 5);
  EXPECT_EQ(select.value->money(), 6);
  EXPECT_EQ(buy.value->money(), 6);
  EXPECT_EQ(daily.value->money(), 7);
  // Answers stored in the session.
  EXPECT_EQ(session.shop()->tokenpacks(0).externalid(), "pack");
  EXPECT_EQ(session.rewards()->money(), 250);
  // The user comes from inside the rewards answer: storing the rewards also replaces the session's
  // player record.
  EXPECT_EQ(session.user()->money(), 1250);
  EXPECT_EQ(session.opponentLeadReplayDto()->externalid(), "h");
  EXPECT_EQ(session.opponentTailReplayDto()->externalid(), "t");
  EXPECT_EQ(session.personalBestReplayDto()->externalid(), "pb");

  // Paths and queries.
  EXPECT_EQ(OnlyRequestTo("GET", "v2/race/1").query, "");
  EXPECT_EQ(OnlyRequestTo("GET", "v2/race/2").query, "opponentId=42");
  // The track id is the part of the name before the underscore, so "007_Canyon" becomes 007 with
  // its leading zeros kept.
  EXPECT_EQ(OnlyRequestTo("GET", "race/replay").query, "time=41.25&trackId=007&lead=False");
  std::vector<std::string> skinPaths;
  // The encoded paths are collected by prefix and compared without order. In "Red Car/2" the space
  // becomes %20 and the slash %2F; a bare slash would split the car name into two path segments.
  for (const RecordedRequest& r : server.Requests()) {
    if (r.path.rfind("/car/Red", 0) == 0) skinPaths.push_back(r.path);
  }
  EXPECT_THAT(skinPaths, ::testing::UnorderedElementsAre("/car/Red%20Car%2F2/skin/3/select",
                                                         "/car/Red%20Car%2F2/skin/4/buy"));
  // The request id has the usual UUID layout, groups of 8, 4, 4, 4 and 12 hexadecimal digits, in
  // lower case.
  EXPECT_TRUE(std::regex_match(OnlyRequestTo("POST", "auth/addMoney").Param("requestId"),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                          "[0-9a-f]{12}")));
  // Bodies.
  GetReplaysRequestDto ids = Parse<GetReplaysRequestDto>(OnlyRequestTo("POST", "replay/download").body);
  EXPECT_THAT(ids.replayids(), ::testing::ElementsAre("h", "t", "pb"));
  ReplayDto uploaded = Parse<ReplayDto>(OnlyRequestTo("POST", "replay").body);
  // The upload must match what ToReplayDto makes of the same replay and flag, so a change to that
  // conversion needs no change here.
  EXPECT_EQ(uploaded.SerializeAsString(), Credentials::ToReplayDto(upload, true).SerializeAsString());
  EXPECT_EQ(Parse<MatchStartedDto>(OnlyRequestTo("POST", "race/started").body).tourid(), "t1");
  EXPECT_TRUE(Parse<MatchCompletedDto>(OnlyRequestTo("POST", "race/completed").body).playerwon());
  LeaderboardRequestDto board = Parse<LeaderboardRequestDto>(OnlyRequestTo("POST", "leaderboard/get").body);
  LeaderboardRequestDto expectedBoard;
  expectedBoard.set_track("004");
  expectedBoard.set_region("EU");
  expectedBoard.set_pagesize(25);
  expectedBoard.set_trophies(true);
  // Comparing the bytes also covers the two arguments passed as nullopt: had they been sent as
  // empty fields, the request would differ from the expected one.
  EXPECT_EQ(board.SerializeAsString(), expectedBoard.SerializeAsString());
  // A partial update sends only the flags it changes.
  EXPECT_EQ(OnlyRequestTo("PUT", "auth").body, flags.SerializeAsString());
  BuyStatLevelDto upgrade = Parse<BuyStatLevelDto>(OnlyRequestTo("PUT", "car/buyLevel").body);
  EXPECT_EQ(upgrade.carname(), "Red Car");
  EXPECT_EQ(upgrade.part(), GEARBOX);
  EXPECT_EQ(OnlyRequestTo("POST", "shop/buyTokens").body, tokens.SerializeAsString());
  EXPECT_EQ(OnlyRequestTo("POST", "shop/buyMoneyWithTokens").body, money.SerializeAsString());
  // Requests without a message carry no body and no content type.
  for (const RecordedRequest& request : server.Requests()) {
    SCOPED_TRACE(request.method + " " + request.path);
    EXPECT_EQ(request.Header("Authorization"), "Basic " + EncodeBase64("me:pw"));
    EXPECT_EQ(request.Header("Accept"), "application/x-protobuf");
    // The content type goes with the body: a GET or a POST without a message must have neither.
    if (request.body.empty()) {
      EXPECT_FALSE(request.HasHeader("Content-Type"));
    } else {
      EXPECT_EQ(request.Header("Content-Type"), "application/x-protobuf");
    }
  }
  // Lists what was sent, so a wrong total can be traced to the operation that was missing or
  // repeated.
  std::string seen;
  for (const RecordedRequest& r : server.Requests()) seen += r.method + " " + r.path + "\n";
  // The 20 calls above are 19 operations, with GetOpponent made twice. A larger number would mean
  // a resend.
  EXPECT_EQ(server.Requests().size(), 20u) << "one request per operation:\n" << seen;
}

// Numbers in a query must not follow the player's regional settings, or the server would read a
// different time or none.
TEST_F(ApiClientTest, QueryNumbersUseAPointWhateverTheLocale) {
  // Swaps the decimal and thousands signs and groups digits by three, so a locale-dependent 1234.5
  // would come out as "1.234,5".
  struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  // The locale takes ownership of the facet, so it needs no delete. global() returns the previous
  // locale, which is put back below.
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  std::ostringstream probe;
  // A stream takes the global locale when it is constructed, so this one, made after the change,
  // shows whether the change works.
  probe << 41.25;
  ASSERT_EQ(probe.str(), "41,25") << "the locale is not in effect";

  server.Always("GET", "race/replay", Answer::Empty());
  ReplayOutcome a, b, c;
  ApiClient::GetTrackReplay(41.25f, "7", a.Success(), a.Failure());
  // Covers a negative number and a track name with an underscore. The neighbouring calls pass
  // names without one, which are sent whole.
  ApiClient::GetTrackReplay(-3.5f, "012_Hills", b.Success(), b.Failure());
  ApiClient::GetTrackReplay(1234.5f, "9", c.Success(), c.Failure());
  // Kept in a variable so the old locale is back before the ASSERT on it can end the test.
  const bool done = PumpUntil([&] { return a.done() && b.done() && c.done(); });
  std::locale::global(saved);
  ASSERT_TRUE(done);
  // The three requests may arrive in any order, and a multiset would still show a query that was
  // sent twice.
  std::multiset<std::string> queries;
  for (const RecordedRequest& r : server.RequestsTo("GET", "race/replay")) queries.insert(r.query);
  EXPECT_THAT(queries, ::testing::UnorderedElementsAre("time=41.25&trackId=7&lead=False",
                                                       "time=-3.5&trackId=012&lead=False",
                                                       "time=1234.5&trackId=9&lead=False"));
}

// The id is made once per call and kept for its resends, which lets a server recognise a repeated
// request for the same advert.
TEST_F(ApiClientTest, AdvertMoneyKeepsItsRequestIdAcrossResends) {
  // Two failures and a success give three requests for the first call. The second call adds one,
  // hence the four expected below.
  server.FailFirst("POST", "auth/addMoney", 2, Answer::Status(502), Answer::Ok(Bytes(UserNamed("u"))));
  Outcome<UserDto> first;
  ApiClient::AddMoneyForAd(first.Success(), first.Failure());
  ASSERT_TRUE(PumpUntil([&] { return first.done(); }));
  Outcome<UserDto> second;
  ApiClient::AddMoneyForAd(second.Success(), second.Failure());
  ASSERT_TRUE(PumpUntil([&] { return second.done(); }));
  ASSERT_TRUE(first.value && second.value);

  std::vector<RecordedRequest> requests = server.RequestsTo("POST", "auth/addMoney");
  ASSERT_EQ(requests.size(), 4u);
  // Index 0 is the first call's first attempt, 1 and 2 are its resends, and 3 belongs to the
  // second call.
  const std::string id = requests[0].Param("requestId");
  EXPECT_EQ(requests[1].Param("requestId"), id);
  EXPECT_EQ(requests[2].Param("requestId"), id);
  EXPECT_NE(requests[3].Param("requestId"), id) << "a new call is a new advert";
}

// ---------------------------------------------------------------------------------------------
// Replay downloads

TEST_F(ApiClientTest, DownloadStoresRunsByPositionAndLogsNoBody) {
  DuelSession& session = DuelSession::Instance();
  // Stored beforehand to show what happens to a slot for which the answer brings no run.
  auto earlierBest = std::make_shared<ReplayDto>(RunWithId("earlier-best"));
  session.SetPersonalBestReplayDto(earlierBest);
  // Two runs in answer to three ids, so the third position is missing.
  server.Always("POST", "replay/download", Answer::Ok(Bytes(ListOf({RunWithId("h"), RunWithId("t")}))));
  engine::LogCapture log;
  ReplayOutcome download;
  // Two ids and an empty third: an empty text is an id too.
  ApiClient::DownloadReplays("h", "t", "", download.Success(), download.Failure());
  ASSERT_TRUE(PumpUntil([&] { return download.done(); }));
  GetReplaysRequestDto ids = Parse<GetReplaysRequestDto>(OnlyRequestTo("POST", "replay/download").body);
  // An empty string is sent as an id, whereas nullopt leaves the id out, as the undecodable-answer
  // test does with its third argument.
  EXPECT_THAT(ids.replayids(), ::testing::ElementsAre("h", "t", ""));
  ASSERT_TRUE(download.value);
  // Both are shared pointers and must point to the same object, not to two equal copies.
  EXPECT_EQ(download.value, session.opponentLeadReplayDto()) << "the stored run is the one given";
  EXPECT_EQ(session.opponentTailReplayDto()->externalid(), "t");
  // A missing position leaves its slot alone; it doesn't clear it.
  EXPECT_EQ(session.personalBestReplayDto(), earlierBest) << "the answer had no third run";
  // The ids are logged tail first and then lead, the reverse of the order in the request.
  EXPECT_TRUE(log.Contains("Replays loaded, order:True t h"));

  // Three runs: the log names ids and times, never the bodies.
  server.Always("POST", "replay/download",
                Answer::Ok(Bytes(ListOf({RunWithId("h"), RunWithId("t"), RunWithId("pb", 39.5f)}))));
  ReplayOutcome three;
  ApiClient::DownloadReplays("h", "t", "pb", three.Success(), three.Failure());
  ASSERT_TRUE(PumpUntil([&] { return three.done(); }));
  EXPECT_EQ(session.personalBestReplayDto()->externalid(), "pb");
  // With a third run, its id and lap time are added to the line, here pb and 39.5.
  EXPECT_TRUE(log.Contains("Replays loaded, order:True t h pb 39.5"));
  EXPECT_EQ(log.Text().find("REPLAY-BODY-BYTES"), std::string::npos) << log.Text();
}

TEST_F(ApiClientTest, DownloadWithoutARunFailsAndTheSingleIdFormUsesThePlayersCredential) {
  ASSERT_TRUE(StoredSettings::SetAuthorization("player-credential"));
  // The list decodes without error but holds no run. Unlike the missing track replay, this counts
  // as a failure, since the caller asked for a definite run.
  server.Always("POST", "replay/download", Answer::Ok(Bytes(ReplayDtoList())));
  engine::LogCapture log;
  ReplayOutcome single;
  ApiClient::DownloadReplays("only", single.Success(), single.Failure());
  ASSERT_TRUE(PumpUntil([&] { return single.done(); }));
  EXPECT_EQ(single.error, ApiClient::kNoReplayInAnswer);
  EXPECT_FALSE(single.succeeded);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to load replay No replay in the answer"));
  RecordedRequest request = OnlyRequestTo("POST", "replay/download");
  EXPECT_EQ(request.Header("Authorization"), "Basic player-credential");
  // The single-id form sends a list of one id, with no empty entries for tail and personal best.
  EXPECT_THAT(Parse<GetReplaysRequestDto>(request.body).replayids(), ::testing::ElementsAre("only"));
  EXPECT_FALSE(DuelSession::Instance().opponentLeadReplayDto());

  // A caller-given value replaces the whole header.
  ReplayOutcome given;
  ApiClient::DownloadReplays("x", std::nullopt, std::nullopt, given.Success(), given.Failure(),
                             "Bearer abc");
  ASSERT_TRUE(PumpUntil([&] { return given.done(); }));
  // Index 1 is the second download. The given text is used as it stands, with no "Basic " put
  // before it, although a credential is stored.
  EXPECT_EQ(server.RequestsTo("POST", "replay/download").at(1).Header("Authorization"),
            "Bearer abc");
}

// Answers belong to the duel in which they were requested. One that lands after ResetDuel must not
// write its rewards, user or replays into the new duel.
TEST_F(ApiClientTest, AnswersOfAnEarlierDuelLandingLateAreDropped) {
  DuelSession& session = DuelSession::Instance();
  auto userBefore = std::make_shared<UserDto>(UserNamed("before", 10));
  session.SetUser(userBefore);
  MatchCompletedRewardsDto rewards;
  rewards.set_money(999);
  *rewards.mutable_user() = UserNamed("from the old duel", 5000);
  // Held answers wait at the server until ReleaseHeld, which makes it certain that they land after
  // the reset.
  server.Always("POST", "race/completed", Answer::Ok(Bytes(rewards)).Held());
  server.Always("POST", "replay/download", Answer::Ok(Bytes(ListOf({RunWithId("old")}))).Held());

  ReplayOutcome download;
  ApiClient::ReportRaceCompleted(MatchCompletedDto());
  ApiClient::DownloadReplays("old", "old-tail", std::nullopt, download.Success(),
                             download.Failure());
  // Both requests must be on their way before the reset; otherwise they would count as part of the
  // new duel.
  ASSERT_TRUE(server.WaitForRequests(2));
  session.ResetDuel();  // the player moved on to a new duel meanwhile
  // A request may be recorded a moment before it starts waiting: release until both answered.
  ASSERT_TRUE(PumpUntil([&] {
    server.ReleaseHeld();
    return download.done();
  }));
  // The race report has no callback to wait for, so these frames give its answer time to land and,
  // if it were wrongly accepted, to show in the session.
  PumpFrames(20);
  // The caller isn't left waiting: a dropped download is reported as a failure with its own text.
  EXPECT_EQ(download.error, ApiClient::kEarlierDuel);
  EXPECT_FALSE(session.opponentLeadReplayDto());
  EXPECT_FALSE(session.rewards());
  // The same pointer as before: the reset keeps the player record, and the late rewards don't
  // replace it.
  EXPECT_EQ(session.user(), userBefore);
}

TEST_F(ApiClientTest, RewardsWithoutAUserKeepThePlayerRecord) {
  DuelSession& session = DuelSession::Instance();
  auto userBefore = std::make_shared<UserDto>(UserNamed("before", 10));
  session.SetUser(userBefore);
  MatchCompletedRewardsDto rewards;
  // Trophies are set but no user, so storing the rewards must not overwrite the player record with
  // an empty one.
  rewards.set_trophies(3);
  server.Always("POST", "race/completed", Answer::Ok(Bytes(rewards)));
  ApiClient::ReportRaceCompleted(MatchCompletedDto());
  ASSERT_TRUE(PumpUntil([&] { return session.rewards() != nullptr; }));
  EXPECT_EQ(session.rewards()->trophies(), 3);
  EXPECT_EQ(session.user(), userBefore);
}

// ---------------------------------------------------------------------------------------------
// The credential stays secret

TEST_F(ApiClientTest, TheCredentialNeverReachesTheSettingsFileALogLineOrAnErrorText) {
  StoredSettings::SetString(keys::kPlayerName, "Visible Name");
  // Username and password are built from the device identifier, which makes them distinctive
  // enough for a plain text search to find them.
  const std::string password = "pw-" + device->uniqueIdentifier();
  const std::string username = "user-" + device->uniqueIdentifier();
  const std::string credential = EncodeBase64(username + ":" + password);
  server.Always("POST", "user/login", Answer::Ok(Bytes(LoginAnswer(username, password))));
  // Three routes fail in different ways, by status, unreadable body and lost connection, so
  // several sources of error text and log lines get searched.
  server.Always("POST", "shop/buyTokens", Answer::Status(401));
  server.Always("GET", "v2/race/*", Answer::Garbage());
  server.Always("PUT", "car/buyLevel", Answer::Dropped());

  engine::LogCapture log;
  std::vector<std::string> errors;
  auto collect = [&](const std::string& e) { errors.push_back(e); };
  Outcome<UserDto> login;
  ApiClient::Login(login.Success(), login.Failure());
  ASSERT_TRUE(PumpUntil([&] { return login.done(); }));
  // Without the credential in place, the calls below wouldn't carry it and the search would prove
  // nothing.
  ASSERT_EQ(StoredSettings::GetAuthorization(), credential);
  int done = 0;
  // Collects the text and counts the failure; the success callbacks are null because all four
  // calls are meant to fail.
  auto count = [&](const std::string& e) {
    collect(e);
    ++done;
  };
  ApiClient::BuyTokens(BuyTokensDto(), nullptr, count);
  ApiClient::GetOpponent("1", nullptr, count);
  ApiClient::BuyStatLevel("Car", SHOCKS, nullptr, count);
  // Scripted only after the first login has stored its credential. This second login sends the
  // stored username and password and is refused.
  server.Always("POST", "user/login", Answer::Status(401));
  ApiClient::Login(nullptr, count);
  ASSERT_TRUE(PumpUntil([&] { return done == 4; }));

  const std::string settings = SettingsFileText();
  std::string everything = log.Text() + settings;
  for (const std::string& e : errors) everything += e;
  // The encoded credential is searched for as well as its parts, since Base64 hides the plain
  // words from a text search.
  for (const std::string& secret : {credential, password, username, device->uniqueIdentifier()}) {
    EXPECT_EQ(everything.find(secret), std::string::npos) << "found " << secret;
  }
  // Shows that the log was really being captured, so finding no secret in it means something. The
  // display name may appear.
  EXPECT_TRUE(log.Contains("Received user data for: Server Name"));
}

// Uses plain TEST because the helpers need neither server nor settings; the responses are filled
// in by hand.
TEST(ApiClientNamesTest, StatusNamesAndFailureTexts) {
  EXPECT_EQ(ApiClient::StatusName(404), "NotFound");
  EXPECT_EQ(ApiClient::StatusName(500), "InternalServerError");
  EXPECT_EQ(ApiClient::StatusName(307), "TemporaryRedirect");
  EXPECT_EQ(ApiClient::StatusName(426), "UpgradeRequired");
  // A status without a name, such as 0, is given as its number.
  EXPECT_EQ(ApiClient::StatusName(0), "0");

  platform::HttpResponse ok;
  ok.status = 200;
  // No error at all, as opposed to an empty text, is what marks a response as successful.
  EXPECT_FALSE(ApiClient::GetError(ok));
  platform::HttpResponse timeout;
  timeout.failure = platform::HttpFailure::Timeout;
  timeout.error = "Operation timed out after 200 milliseconds";
  // For a timeout the kind of failure decides, and the transport's own message is dropped.
  EXPECT_EQ(ApiClient::GetError(timeout), "Unknown error");
  platform::HttpResponse other;
  other.failure = platform::HttpFailure::Other;
  other.error = "Recv failure: Connection reset by peer";
  // Any other transport failure keeps its message unchanged.
  EXPECT_EQ(ApiClient::GetError(other), other.error);

  std::set<std::string> ids;
  // A set drops duplicates, so a repeated id among the hundred would leave fewer than 100 entries.
  for (int i = 0; i < 100; ++i) ids.insert(ApiClient::NewRequestId());
  EXPECT_EQ(ids.size(), 100u);
}

}  // namespace
}  // namespace kolvex
