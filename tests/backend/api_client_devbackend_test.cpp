// The backend client against the real kolvex-devbackend on loopback: every operation round-trips
// and lands on its callback with the decoded answer, the account survives a logout, and a
// thousand requests in flight all complete.
//
// Built only where the devbackend's test helper is part of the tree.
#if __has_include("support/devbackend_process.h")

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "backend/api_client.h"
#include "backend/backend_test_support.h"
#include "backend/credentials.h"
#include "backend/devbackend_client_test.h"
#include "engine/log.h"
#include "race/replay.h"
#include "support/devbackend_process.h"

namespace kolvex {
namespace {

using kolvex_test::Outcome;
using kolvex_test::ReplayOutcome;

// Three tests drive ApiClient against a running backend, each starting with Login, which leaves
// the credential in the stored settings. Await starts an operation, pumps until a callback has
// run, checks how it ran and hands back the answer. Calls that take no callbacks, such as GetShop
// and the race reports, show their results through DuelSession or the log instead. The long test
// is one chain: ids from the opponent's answer feed the download and the reports, and purchases
// are compared with the user returned by an earlier step, so its steps can't be reordered freely.
class ApiClientDevbackendTest : public kolvex_test::DevbackendClientTest {
 protected:
  // Runs one operation to its callback; fails the test (with the failure text) when it failed.
  template <class T, class Call>
  std::optional<T> Await(const char* what, Call call) {
    Outcome<T> outcome;
    call(outcome.Success(), outcome.Failure());
    EXPECT_TRUE(PumpUntil([&] { return outcome.done(); })) << what << " never called back";
    // One call in total also rules out that success and failure have both run by now.
    EXPECT_EQ(outcome.calls, 1) << what;
    EXPECT_FALSE(outcome.onOtherThread) << what;
    EXPECT_TRUE(outcome.value) << what << " failed: " << outcome.error.value_or("");
    // The optional is empty after a failure. The checks above are EXPECTs, since gtest's fatal
    // ones need a void function, so callers must ASSERT the result before they dereference it.
    return outcome.value;
  }

  std::optional<UserDto> Login() {
    return Await<UserDto>("Login", [](auto ok, auto fail) { ApiClient::Login(ok, fail); });
  }

  // A short valid run on the track.
  static Replay PlayerRun(const std::string& track, float time, int64_t timestamp) {
    Replay replay;
    replay.trackName = track;
    replay.playerName = "Tester";
    replay.time = time;
    replay.finished = true;
    replay.timestamp = timestamp;
    replay.samplesPerSecond = 10;
    replay.sampleInterval = 0.1f;
    // One checkpoint at half the run's time: a 40 s run passes it at 20 s.
    replay.checkpointTimes = std::vector<float>{time / 2};
    // Three points at 0, 0.1 and 0.2 s, in step with the 10 samples per second set above. They
    // cover only the start of the run, whatever its time says.
    for (int i = 0; i < 3; ++i) {
      ReplayPoint point;
      point.time = static_cast<float>(i) * 0.1f;
      point.position = engine::Vector3(0.0f, 0.0f, static_cast<float>(i));
      point.forward = true;
      replay.points.push_back(point);
    }
    replay.finishLineTimes = std::vector<float>{};
    return replay;
  }

  static std::string BodyOf(const Replay& replay) {
    std::vector<uint8_t> bytes;
    replay.Write(bytes);
    // Building the string from the iterator pair keeps zero bytes, which a C string would cut off
    // at.
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(ApiClientDevbackendTest, EveryOperationRoundTrips) {
  // The capture starts before the login, so the scan at the end of the test covers every request
  // made here.
  engine::LogCapture log;
  std::optional<UserDto> user = Login();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->displayname(), "Tester");
  EXPECT_EQ(user->username(), "Tester_" + device->uniqueIdentifier());
  ASSERT_GT(user->cardto_size(), 0);
  const std::string car = user->cardto(0).name();
  EXPECT_EQ(StoredSettings::GetAuthorization(), Credentials::EncodeBasic(*user));

  DuelSession& session = DuelSession::Instance();
  // No callback is passed; the shop's arrival in the session is the only sign that the answer
  // came.
  ApiClient::GetShop();
  ASSERT_TRUE(PumpUntil([&] { return session.shop() != nullptr; }));
  EXPECT_GT(session.shop()->tokenpacks_size(), 0);
  EXPECT_GT(session.shop()->moneypacks_size(), 0);

  // A duel: opponent, start report, the opponent's runs, both races reported.
  std::optional<OpponentDto> opponent = Await<OpponentDto>(
      "GetOpponent", [](auto ok, auto fail) { ApiClient::GetOpponent("1", ok, fail); });
  ASSERT_TRUE(opponent);
  ASSERT_FALSE(opponent->leadreplay().empty());
  ASSERT_FALSE(opponent->tailreplay().empty());
  std::optional<OpponentDto> rematch = Await<OpponentDto>(
      "GetOpponent (rematch)", [&](auto ok, auto fail) {
        // The last argument names the opponent wanted, so the answer must be the same user again.
        ApiClient::GetOpponent("1", ok, fail, opponent->userid());
      });
  ASSERT_TRUE(rematch);
  EXPECT_EQ(rematch->userid(), opponent->userid());

  MatchStartedDto started;
  started.set_tourid("1");
  started.set_opponentleadreplayid(opponent->leadreplay());
  started.set_opponentchasereplayid(opponent->tailreplay());
  // Nothing waits for this report; the test goes straight on to the download.
  ApiClient::ReportRaceStarted(started);

  ReplayOutcome download;
  ApiClient::DownloadReplays(opponent->leadreplay(), opponent->tailreplay(),
                             opponent->playerbestreplay(), download.Success(),
                             download.Failure());
  ASSERT_TRUE(PumpUntil([&] { return download.done(); }));
  ASSERT_TRUE(download.value) << download.error.value_or("");
  // The replays are read from the session, where the download has put them by the time its
  // callback runs.
  auto head = session.opponentLeadReplayDto();
  auto tail = session.opponentTailReplayDto();
  ASSERT_TRUE(head && tail);
  EXPECT_EQ(head->externalid(), opponent->leadreplay());
  EXPECT_EQ(tail->externalid(), opponent->tailreplay());
  EXPECT_TRUE(head->lead());
  EXPECT_FALSE(tail->lead());
  // A lap time of 41.2 must come with a completed race; zero or a negative time must come with one
  // that was not completed.
  EXPECT_EQ(head->racecompleted(), head->laptime() > 0) << "completion follows the time's sign";
  Replay headBody;
  ASSERT_NO_THROW(headBody.FromDto(*head)) << "the served body reads";
  // The player's runs below are made on the opponent's track, so both sides of the duel share it.
  const std::string track = head->trackid();
  ASSERT_FALSE(track.empty());

  const int64_t now = 1767000000000;
  const Replay lead = PlayerRun(track, 40.0f, now);
  // The chase run's timestamp is 60000 higher, which keeps the two runs apart.
  const Replay chase = PlayerRun(track, 42.0f, now + 60000);
  ApiClient::UploadReplay(lead, true);
  MatchCompletedDto completed;
  completed.set_trackid(track);
  completed.set_playerleadreplaydata(BodyOf(lead));
  completed.set_playerleadtimestamp(static_cast<uint64_t>(lead.timestamp));
  completed.set_playerleadlaptime(lead.time);
  completed.set_playertailreplaydata(BodyOf(chase));
  completed.set_playertailtimestamp(static_cast<uint64_t>(chase.timestamp));
  completed.set_playertaillaptime(chase.time);
  completed.set_opponentleadreplayid(opponent->leadreplay());
  completed.set_opponenttailreplayid(opponent->tailreplay());
  // These result figures are set by hand; they are not worked out from the two runs.
  completed.set_playerwon(true);
  completed.set_raceswon(2);
  completed.set_timediff(-2.0f);
  completed.set_checkpointswon(2);
  completed.set_race1start(GOOD_START);
  completed.set_race2start(BAD);
  ApiClient::ReportRaceCompleted(completed);
  // The report and the upload are separate requests that may finish in either order, so both signs
  // are awaited before the replays are listed.
  ASSERT_TRUE(PumpUntil([&] {
    return session.rewards() != nullptr && log.Contains("Replay upload success");
  }));
  ASSERT_TRUE(session.rewards()->has_user());
  EXPECT_EQ(session.user()->username(), user->username());

  // GetReplays takes only a success callback, so a failed request would show up here as one that
  // never called back.
  std::optional<ReplayDtoList> mine = Await<ReplayDtoList>(
      "GetReplays", [](auto ok, auto) { ApiClient::GetReplays(ok); });
  ASSERT_TRUE(mine);
  // The lead run was sent both by the upload and in the report, so this sets a floor and no exact
  // count.
  EXPECT_GE(mine->replaydto_size(), 2) << "the duel's two runs at least";

  ReplayOutcome trackReplay;
  ApiClient::GetTrackReplay(41.0f, track, trackReplay.Success(), trackReplay.Failure());
  ASSERT_TRUE(PumpUntil([&] { return trackReplay.done(); }));
  EXPECT_TRUE(trackReplay.succeeded) << trackReplay.error.value_or("");

  Outcome<LeaderboardDto> board;
  std::string tag;
  ApiClient::GetLeaderboard(
      track, std::nullopt, std::nullopt, std::nullopt, 10,
      [&](const LeaderboardDto& b, const std::string& t) {
        board.value = b;
        tag = t;
      },
      board.Failure(), "request-1", false);
  // The handwritten success callback takes the request tag as well and sets only the value, so the
  // wait looks at value and error and not at done().
  ASSERT_TRUE(PumpUntil([&] { return board.value || board.error; }));
  ASSERT_TRUE(board.value) << board.error.value_or("");
  EXPECT_EQ(tag, "request-1");
  EXPECT_GE(board.value->leaderboardentry_size(), 1);

  std::optional<TrackListDto> tracks = Await<TrackListDto>(
      "GetLeaderboardTracks", [](auto ok, auto fail) { ApiClient::GetLeaderboardTracks(ok, fail); });
  ASSERT_TRUE(tracks);
  EXPECT_GT(tracks->track_size(), 0);

  std::optional<UserDto> afterAd = Await<UserDto>(
      "AddMoneyForAd", [](auto ok, auto fail) { ApiClient::AddMoneyForAd(ok, fail); });
  ASSERT_TRUE(afterAd);
  // The balance in the rewards is the baseline, as it already includes what the duel paid.
  EXPECT_GT(afterAd->money(), session.rewards()->user().money());

  UserDto flags;
  flags.set_basictutorialdone(true);
  std::optional<UserDto> updated = Await<UserDto>(
      "UpdateUser", [&](auto ok, auto fail) { ApiClient::UpdateUser(flags, ok, fail); });
  ASSERT_TRUE(updated);
  EXPECT_TRUE(updated->basictutorialdone());

  std::optional<UserDto> upgraded = Await<UserDto>(
      "BuyStatLevel", [&](auto ok, auto fail) { ApiClient::BuyStatLevel(car, ENGINE, ok, fail); });
  ASSERT_TRUE(upgraded);
  // The level is compared with the first login's, since no step in between upgrades the car.
  EXPECT_EQ(upgraded->cardto(0).enginelevel(), user->cardto(0).enginelevel() + 1);

  BuyTokensDto tokens;
  tokens.set_packid(session.shop()->tokenpacks(0).externalid());
  // A fresh id gives each run of the test its own purchase.
  tokens.set_externalpurchaseid("transaction-" + ApiClient::NewRequestId());
  tokens.set_platform(Android);
  std::optional<UserDto> withTokens = Await<UserDto>(
      "BuyTokens", [&](auto ok, auto fail) { ApiClient::BuyTokens(tokens, ok, fail); });
  ASSERT_TRUE(withTokens);
  // The baseline is the user after the upgrade, so whatever that step cost can't disturb the sum:
  // 50 tokens and a pack of 100 must give 150.
  EXPECT_EQ(withTokens->tokens(), upgraded->tokens() + session.shop()->tokenpacks(0).tokencount());

  BuyMoneyDto money;
  money.set_packid(session.shop()->moneypacks(0).externalid());
  std::optional<UserDto> withMoney = Await<UserDto>(
      "BuyMoneyWithTokens", [&](auto ok, auto fail) { ApiClient::BuyMoneyWithTokens(money, ok, fail); });
  ASSERT_TRUE(withMoney);
  EXPECT_EQ(withMoney->money(), withTokens->money() + session.shop()->moneypacks(0).moneytoobtain());

  std::optional<UserDto> bought = Await<UserDto>(
      "BuySkin", [&](auto ok, auto fail) { ApiClient::BuySkin(car, 1, ok, fail); });
  ASSERT_TRUE(bought);
  // Selecting comes after buying the same skin, so the car owns it by then.
  std::optional<UserDto> selected = Await<UserDto>(
      "SelectSkin", [&](auto ok, auto fail) { ApiClient::SelectSkin(car, 1, ok, fail); });
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->cardto(0).selectedskin(), 1);

  std::optional<UserDto> daily = Await<UserDto>(
      "ClaimDailyReward", [](auto ok, auto fail) { ApiClient::ClaimDailyReward(ok, fail); });
  ASSERT_TRUE(daily);
  EXPECT_GT(daily->money(), selected->money());

  // Nothing was resent or failed on the way.
  for (const engine::LogLine& line : log.Lines()) {
    // rfind from position 0 matches only at the start of the line: "Retry no 1" fails the test,
    // while the same words further in do not.
    EXPECT_EQ(line.text.rfind("Retry no", 0), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find(" failed: "), std::string::npos) << line.text;
  }
}

TEST_F(ApiClientDevbackendTest, LogoutAndLoginWithTheSameNameReachTheSameAccount) {
  std::optional<UserDto> first = Login();
  ASSERT_TRUE(first);
  std::optional<UserDto> richer = Await<UserDto>(
      "AddMoneyForAd", [](auto ok, auto fail) { ApiClient::AddMoneyForAd(ok, fail); });
  ASSERT_TRUE(richer);

  StoredSettings::ClearAll();  // the settings screen's log-out
  ASSERT_FALSE(StoredSettings::GetAuthorization());
  // ClearAll wiped the player's name too, so it has to be set again before the login for the same
  // username to come out.
  StoredSettings::SetString(keys::kPlayerName, "Tester");
  std::optional<UserDto> again = Login();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->username(), first->username());
  // The ad's money tells the old account from a new one that merely has the same username.
  EXPECT_EQ(again->money(), richer->money());

  // A stored credential with the wrong password is refused, and kept for a person to fix.
  const std::string wrong = EncodeBase64(first->username() + ":not-the-password");
  ASSERT_TRUE(StoredSettings::SetAuthorization(wrong));
  // Await would fail the test on a refused login, so the outcome is handled directly here.
  Outcome<UserDto> refused;
  ApiClient::Login(refused.Success(), refused.Failure());
  ASSERT_TRUE(PumpUntil([&] { return refused.done(); }));
  EXPECT_EQ(refused.error, "Unauthorized");
  EXPECT_EQ(StoredSettings::GetAuthorization(), wrong);
}

TEST_F(ApiClientDevbackendTest, AThousandRequestsInFlightAllComplete) {
  ASSERT_TRUE(Login());
  // Waiting for a connection counts against the timeout, so this test gives the queue room.
  PointAt(server->baseUrl(), /*timeout=*/60.0, /*maxConnections=*/16);
  constexpr int kRequests = 1000;
  // Both vectors get their full size before the first request, so the outcomes that the callbacks
  // write to never move in memory.
  std::vector<Outcome<TrackListDto>> tracks(kRequests / 2);
  std::vector<Outcome<OpponentDto>> opponents(kRequests / 2);
  for (int i = 0; i < kRequests / 2; ++i) {
    ApiClient::GetLeaderboardTracks(tracks[i].Success(), tracks[i].Failure());
    ApiClient::GetOpponent("1", opponents[i].Success(), opponents[i].Failure());
  }
  // Returns at the first unfinished request, so a pump with many still open usually costs a short
  // scan.
  auto allDone = [&] {
    for (const auto& o : tracks) {
      if (!o.done()) return false;
    }
    for (const auto& o : opponents) {
      if (!o.done()) return false;
    }
    return true;
  };
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil(allDone)) << "requests were lost";
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  int failures = 0;
  // A request counts as one failure if it called back more or less than once, or ended without a
  // value; two callbacks with a value still count.
  for (const auto& o : tracks) failures += (o.calls != 1 || !o.value) ? 1 : 0;
  for (const auto& o : opponents) failures += (o.calls != 1 || !o.value) ? 1 : 0;
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(server->Running()) << "the server survived";
  // The time is recorded for the report only; no limit is checked against it.
  RecordProperty("seconds_for_1000_requests", std::to_string(seconds));
}

}  // namespace
}  // namespace kolvex

#endif  // __has_include("support/devbackend_process.h")
