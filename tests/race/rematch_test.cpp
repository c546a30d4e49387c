// The rematch offer on the duel results screen against a scripted backend: the opponent asks in
// a close duel (highlight, pulsing outline) and a click counts "Rematch in 5" ... "1" down into
// "Duel" with the same opponent; in a far duel it leaves; the player may ask first; without the
// fee the click ends the offer; the opponent request names the same player; an opponent that
// left stays gone; the chances fall with the total time difference.

#include "race/screens/rematch_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <string>
#include <vector>

#include "backend/api_client.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/presentation_recorder.h"
#include "engine/render/texture.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "race/duel_session.h"
#include "race/screens/duel_results.h"
#include "race/screens/race_results.h"
#include "tests/race/support/results_fixture.h"

namespace kolvex {
namespace {

using kolvex_test::Bytes;
using kolvex_test::Parse;
using testsupport::Answer;

// The label is a child of the button, while the countdown and the outline hang under the
// controller's own object, so hiding one does not touch the other.
constexpr const char* kButton = "DuelResultsCanvas/buttonRematch";
constexpr const char* kLabel = "DuelResultsCanvas/buttonRematch/Text";
constexpr const char* kCountdown = "DuelResultsCanvas/rematchController/textCountdown";
constexpr const char* kOutline = "DuelResultsCanvas/rematchController/imageOutline";

// SetUp puts a known opponent, tour and purse into the session and scripts the backend. A test
// then calls OpenDuel, acts through the UI and steps frames: PumpUntil where it waits for the
// backend, RunUntil where a delay in game time is due. A rematch that goes through ends with
// CountIntoTheDuel and then ExpectTheRematchStarted, which needs the Duel scene active.
class RematchTest : public kolvex_test::ResultsScreensFixture {
 protected:
  void SetUp() override {
    ResultsScreensFixture::SetUp();
    // Duel is registered with one bare object, so nothing in that scene changes the session before
    // the test has looked at what the rematch left in it.
    engine::SceneRegistry::Register("scenes/Duel.scene", [](engine::Scene&) { engine::GameObject::Create("DuelScreen"); });
    DuelSession& session = DuelSession::Instance();
    // The opponent is copied, changed and stored under a new pointer, so another holder of the old
    // object does not see the change.
    OpponentDto opponent = *session.opponent;
    opponent.set_userid(77);
    opponent.set_leadreplay("lead-1");
    opponent.set_tailreplay("tail-2");
    session.opponent = std::make_shared<OpponentDto>(opponent);
    session.activeTour.serverId = "1";
    // A fee of 100 against 500 in the purse lets the offer through; a test that wants it refused
    // lowers the money below 100.
    session.activeTour.moneyRequired = 100;
    SetMoney(500);
    // The answer is the same player, id 77, but with other replay ids. Finding lead-7 in the
    // session afterwards proves that the answer was taken, since the old opponent still had
    // lead-1.
    OpponentDto again;
    again.set_playername("Sam");
    again.set_userid(77);
    again.set_leadreplay("lead-7");
    again.set_tailreplay("tail-8");
    again.set_playertrackrecord(29.5f);
    // The wildcard stands for the tour id. A test that needs another answer calls Always again
    // with the same pattern before it opens the duel.
    server.Always("GET", "v2/race/*", Answer::Ok(Bytes(again)));
    server.Always("POST", "race/started", Answer::Ok());
  }
  void TearDown() override {
    // The scene registry and the session outlive the test, so the scene and the tour are taken out
    // again here, or later tests would find them.
    engine::SceneRegistry::Unregister("scenes/Duel.scene");
    DuelSession::Instance().activeTour = {};
    ResultsScreensFixture::TearDown();
  }

  static void SetMoney(int money) {
    // Works on a copy of the session's user, so a user must already be set; SetUp calls this only
    // after the base fixture's own set-up.
    UserDto user = *DuelSession::Instance().user();
    user.set_money(money);
    DuelSession::Instance().SetUser(std::make_shared<UserDto>(user));
  }

  // A finished duel with this total difference (player minus opponent), its results screen
  // opened; `tune` sets the offer's values before it starts.
  void OpenDuel(float totalDiff, const std::function<void(RematchController&)>& tune) {
    DuelSession& session = DuelSession::Instance();
    // This is the session as it stands after the second race: the player who led first is now the
    // chaser, and both of the player's runs are present.
    session.playerLeadsFirst = true;
    session.playerLeads = false;
    session.playerLeadReplay = std::make_shared<Replay>(MakeRun("Tester", 30, true));
    session.playerTailReplay = std::make_shared<Replay>(MakeRun("Tester", 30, true));
    DuelResult result;
    result.playerTime1 = result.playerTime2 = 30;
    result.opponentTime1 = 30;
    // The opponent's second time carries the whole difference. For -0.5 it becomes 30.5, so the
    // totals are 60 against 60.5 and the player is half a second ahead.
    result.opponentTime2 = 30 - totalDiff;
    result.outcome = totalDiff < 0 ? DuelOutcome::PlayerWon : DuelOutcome::OpponentWon;
    session.duelResult = result;
    session.tourState = TourSelectionState::Completed;
    LoadScene();
    // The controller exists only once the scene is loaded, and the values must be in place before
    // the results are shown, since the offer starts from there.
    tune(rematch());
    overlay().ShowDuelResults();
    ASSERT_TRUE(RunUntil([&] { return rematch().hasStarted(); }, 10));
  }

  // Looked up afresh on each call rather than kept, because a test that loops over cases loads the
  // scene again. The scene must be loaded before the call.
  static RematchController& rematch() { return *engine::FindObjectOfType<RematchController>(true); }
  // Steps up to `seconds` of game time; while the backend client has a request out each frame
  // also waits 5 ms of real time, so the answer keeps to the game-time delays it races against.
  bool RunUntil(const std::function<bool()>& done, float seconds) {
    // Rounded down to whole frames. The condition is tested before each frame, so one that already
    // holds costs no game time.
    const int frames = static_cast<int>(seconds / kDt);
    for (int i = 0; i < frames && !done(); ++i) {
      app->Frame(kDt);
      if (ApiClient::RequestsInFlight() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked once more because the last frame allowed may be the one that fulfils it.
    return done();
  }
  static std::string Label() { return engine::UiDriver::TextOf(kLabel); }
  static const engine::Text& LabelText() { return *engine::GameObject::Find(kLabel)->GetComponent<engine::Text>(); }
  static bool Interactable() { return engine::GameObject::Find(kButton)->GetComponent<engine::Button>()->interactable(); }
  static std::string ButtonSprite() {
    const auto& sprite = engine::GameObject::Find(kButton)->GetComponent<engine::Image>()->sprite();
    return sprite ? sprite->name : std::string();
  }
  // The countdown's texts as drawn, with the game time each came at, until "Duel" loads (the
  // last one is drawn in the frame that asks for the load).
  std::vector<std::pair<std::string, float>> CountIntoTheDuel() {
    std::vector<std::pair<std::string, float>> shown;
    engine::PresentationRecorder& recorder = engine::PresentationRecorder::Get();
    recorder.Start(1);
    // The limit of 600 frames makes a countdown that never reaches the duel end in a failed check
    // instead of an endless loop.
    for (int i = 0; i < 600 && engine::SceneManager::GetActiveScene().name() != "Duel"; ++i) {
      app->Frame(kDt);
      const engine::WidgetRecord* text = recorder.last()->FindWidget(kCountdown);
      const std::string now = text ? text->plainText : std::string();
      // A text stays up for many frames but is noted only when it differs from the last one, so
      // "Rematch in 5" gives one entry with the time of its first frame. Frames without a visible
      // text are skipped.
      if (!now.empty() && (shown.empty() || shown.back().first != now)) shown.emplace_back(now, recorder.last()->time);
    }
    recorder.Stop();
    return shown;
  }
  void ExpectTheRematchStarted() {
    DuelSession& session = DuelSession::Instance();
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Duel");
    ASSERT_TRUE(session.opponent);
    EXPECT_EQ(session.opponent->leadreplay(), "lead-7") << "the opponent found again";
    EXPECT_FLOAT_EQ(session.trackRecord, 29.5f);
    EXPECT_EQ(session.tourState, TourSelectionState::None) << "the duel screen takes the known opponent";
    EXPECT_FALSE(session.duelResult);
    EXPECT_EQ(session.activeTour.serverId, "1") << "the same tour";
    // Reported as the countdown began, answered or not by now.
    ASSERT_TRUE(PumpUntil([&] { return server.Attempts("POST", "race/started") >= 1; }));
    // The wait above accepts one or more reports so that it can end; this line then fails if the
    // match was reported twice.
    ASSERT_EQ(server.Attempts("POST", "race/started"), 1);
    // The report must carry the replay ids of the newly found opponent; its tail replay goes out
    // as the chase replay.
    const MatchStartedDto started = Parse<MatchStartedDto>(server.RequestsTo("POST", "race/started")[0].body);
    EXPECT_EQ(started.tourid(), "1");
    EXPECT_EQ(started.opponentleadreplayid(), "lead-7");
    EXPECT_EQ(started.opponentchasereplayid(), "tail-8");
  }
};

TEST_F(RematchTest, TheOpponentAsksInACloseDuelAndAClickCountsDownIntoTheDuel) {
  OpenDuel(-0.5f, [](RematchController& r) {
    r.opponentRequestRematchProbability = 1;
    r.optimalRematchDiff = 1;
  });
  EXPECT_FLOAT_EQ(rematch().rematchFactor, rematch().diffProbabilityFactor) << "within the optimal difference";
  // The opponent is asked for again: the same player of the same tour.
  ASSERT_TRUE(PumpUntil([&] { return server.Attempts("GET", "v2/race/*") == 1; }));
  // The wildcard count above gave one request in total, and this exact path finds one too, so no
  // other tour was asked.
  const std::vector<testsupport::RecordedRequest> requests = server.RequestsTo("GET", "v2/race/1");
  ASSERT_EQ(requests.size(), 1u);
  const testsupport::RecordedRequest& asked = requests[0];
  EXPECT_EQ(asked.path, "/v2/race/1");
  EXPECT_EQ(asked.Param("opponentId"), "77");

  // Within 1 to 3 s: the request, the highlight and the pulsing outline.
  const float started = engine::Time::time();
  ASSERT_TRUE(RunUntil([&] { return rematch().opponentRequested; }, 4));
  const float after = engine::Time::time() - started;
  // One frame of slack on either side, since the request can be noticed only at the end of a whole
  // frame.
  EXPECT_GE(after, 1 - kDt);
  EXPECT_LE(after, 3 + kDt);
  EXPECT_EQ(Label(), "Opponent wants a rematch!");
  EXPECT_EQ(ButtonSprite(), "RematchHighlight");
  ASSERT_TRUE(Visible(kOutline));
  // Half an animation on, the outline must be larger than its normal size; the check asks only for
  // more than 1, not for a point on the curve.
  Run(rematch().animationDuration / 2);
  EXPECT_GT(engine::GameObject::Find(kOutline)->transform().localScale().y, 1) << "growing";

  ui->Click(kButton);
  EXPECT_EQ(Label(), "Rematch accepted!");
  EXPECT_FALSE(Interactable());
  EXPECT_FALSE(Visible(kOutline));
  const std::vector<std::pair<std::string, float>> texts = CountIntoTheDuel();
  ASSERT_EQ(texts.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    // Index 0 must read "Rematch in 5" and index 4 "Rematch in 1"; no text for 0 is expected.
    EXPECT_EQ(texts[i].first, "Rematch in " + std::to_string(5 - i));
    if (i > 0) {
      EXPECT_NEAR(texts[i].second - texts[i - 1].second, 1, kDt + 1e-4f) << "a second apart";
    }
  }
  ExpectTheRematchStarted();
}

TEST_F(RematchTest, ThePlayerMayAskFirstAndTheOpponentAccepts) {
  OpenDuel(0.3f, [](RematchController& r) {
    // With a request chance of 0 the opponent does not ask by itself, so the click alone must
    // bring the rematch about. The accept chance of 1 takes the luck out of the reply.
    r.opponentRequestRematchProbability = 0;
    r.opponentAcceptRematchProbability = 1;
  });
  ui->Click(kButton);
  EXPECT_EQ(Label(), "Waiting for opponent...");
  EXPECT_TRUE(rematch().playerRequested);
  // The reply is settled in the click itself, though the label still says waiting: the player sees
  // it only after a delay and once the opponent is found.
  EXPECT_TRUE(rematch().acceptDecided);
  ASSERT_TRUE(PumpUntil([&] { return rematch().rematchOpponentFound; }));
  ASSERT_TRUE(RunUntil([&] { return Visible(kCountdown); }, 4));
  EXPECT_EQ(Label(), "Rematch accepted!");
  EXPECT_EQ(LabelText().color(), rematch().disabledTextColor);
  // Recording begins when the countdown is already visible, but still within its first second, so
  // all five texts are caught.
  EXPECT_EQ(CountIntoTheDuel().size(), 5u);
  ExpectTheRematchStarted();
}

TEST_F(RematchTest, InAFarDuelTheOpponentLeaves) {
  // Capturing starts before the duel opens because the probability is logged as the offer starts.
  engine::LogCapture log;
  OpenDuel(12.0f, [](RematchController& r) {
    r.opponentRequestRematchProbability = 1;
    r.optimalRematchDiff = 1;
    r.maxRematchDiff = 8;
  });
  // The chance reaches zero at 1 + 8 = 9 s of difference. At 12 s the factor is 0, and even a
  // request probability of 1 comes to nothing.
  EXPECT_FLOAT_EQ(rematch().rematchFactor, 0);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "probability 0")) << log.Text();
  ASSERT_TRUE(RunUntil([&] { return rematch().opponentLeft; }, 4));
  EXPECT_EQ(Label(), "Opponent left");
  EXPECT_FALSE(Interactable());
  EXPECT_EQ(LabelText().color(), rematch().disabledTextColor);
  // Four more seconds outlast the longest shipped delay of 3 s, so a request still pending would
  // show up in the counts below.
  Run(4);
  EXPECT_EQ(server.Attempts("GET", "v2/race/*"), 0) << "nobody to ask for";
  EXPECT_EQ(server.Attempts("POST", "race/started"), 0);
}

TEST_F(RematchTest, WithoutTheFeeTheClickEndsTheOffer) {
  // 50 is below the fee of 100. The accept chance stays at 1, so it is the money alone that stops
  // the rematch.
  SetMoney(50);
  OpenDuel(0.3f, [](RematchController& r) {
    r.opponentRequestRematchProbability = 0;
    r.opponentAcceptRematchProbability = 1;
  });
  ui->Click(kButton);
  EXPECT_EQ(Label(), "Not enough money");
  EXPECT_FALSE(Interactable());
  EXPECT_EQ(ButtonSprite(), "Rematch");
  // The opponent's leave, due later, changes nothing more; nothing is asked or reported.
  Run(4);
  EXPECT_EQ(Label(), "Not enough money");
  EXPECT_EQ(server.Attempts("GET", "v2/race/*"), 0);
  EXPECT_EQ(server.Attempts("POST", "race/started"), 0);
}

TEST_F(RematchTest, AnOpponentThatCannotBeFoundAgainLeaves) {
  struct Case {
    const char* what;
    Answer answer;
    int attempts;
  };
  OpponentDto nameless;
  nameless.set_leadreplay("lead-7");
  // An answer without a player name counts as not found and is not asked for again, hence one
  // attempt. A 404 is retried, so the outcome is known only after the first try and all the
  // retries.
  for (const Case& c : {Case{"no name", Answer::Ok(Bytes(nameless)), 1},
                        Case{"a failure", Answer::Status(404), 1 + ApiClient::maxRetries}}) {
    SCOPED_TRACE(c.what);
    // The records are cleared for each case, or the attempts of the first would be added to those
    // of the second.
    server.ClearRecords();
    server.Always("GET", "v2/race/*", c.answer);
    OpenDuel(0.3f, [](RematchController& r) { r.opponentRequestRematchProbability = 1; });
    // The answer is in before the opponent's request is due.
    ASSERT_TRUE(PumpUntil([&] { return server.Attempts("GET", "v2/race/*") == c.attempts; }));
    // The server has counted the request, but the answer still needs a few frames to reach the
    // controller.
    PumpFrames(3);
    EXPECT_FALSE(rematch().rematchOpponentFound);
    ASSERT_TRUE(RunUntil([&] { return rematch().opponentLeft; }, 4));
    EXPECT_FALSE(rematch().opponentRequested);
    EXPECT_EQ(Label(), "Opponent left");
  }
}

TEST_F(RematchTest, AnOpponentThatLeftStaysGoneWhenItsAcceptComesLater) {
  // The leave of the first roll comes at 1 s, before the opponent is found; the accept at 2 s.
  server.Always("GET", "v2/race/*", Answer::Ok(Bytes(*DuelSession::Instance().opponent)).Held());
  OpenDuel(0.3f, [](RematchController& r) {
    r.opponentRequestRematchProbability = 0;
    r.opponentAcceptRematchProbability = 1;
    // Equal minimum and maximum pin the random delays, which fixes the order: leave at 1 s, accept
    // at 2 s.
    r.minOpponentLeaveTime = r.maxOpponentLeaveTime = 1;
    r.minOpponentRematchTime = r.maxOpponentRematchTime = 2;
  });
  ui->Click(kButton);
  ASSERT_TRUE(PumpUntil([&] { return server.Attempts("GET", "v2/race/*") == 1; }));
  // The limit of 1.5 s lies between the two delays, so the leave must have come before the accept
  // is due.
  ASSERT_TRUE(RunUntil([&] { return rematch().opponentLeft; }, 1.5f));
  server.ReleaseHeld();
  ASSERT_TRUE(PumpUntil([&] { return rematch().rematchOpponentFound; }));
  // Two more seconds carry the clock past the accept at 2 s, now with an opponent found; having
  // left must still win.
  Run(2);
  EXPECT_EQ(Label(), "Opponent left");
  EXPECT_FALSE(Visible(kCountdown));
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "ResultsTrack");
  EXPECT_EQ(server.Attempts("POST", "race/started"), 0);
}

struct FactorCase {
  float totalDiff;
  float probability;  // of the opponent's first request
};

TEST_F(RematchTest, TheChanceFallsWithTheTotalDifferenceBeyondTheOptimalOne) {
  // Request 0.5, factor 0.8, optimal 1 s, span 8 s.
  const FactorCase cases[] = {{-0.5f, 0.4f}, {1.0f, 0.4f}, {-5.0f, 0.2f}, {7.0f, 0.1f}, {9.0f, 0}, {30.0f, 0}};
  // The sign does not count, only the distance beyond 1 s. For -5 the excess is 4 of 8, leaving
  // half: 0.8 x 0.5 x 0.5 = 0.2. For 7 it is 6 of 8, leaving a quarter, so 0.1. From 9 on nothing
  // is left.
  for (const FactorCase& c : cases) {
    SCOPED_TRACE(c.totalDiff);
    // A capture per case, so that the dice line of an earlier duel cannot satisfy the check for
    // this one.
    engine::LogCapture log;
    OpenDuel(c.totalDiff, [](RematchController& r) {
      r.opponentRequestRematchProbability = 0.5f;
      r.diffProbabilityFactor = 0.8f;
      r.optimalRematchDiff = 1;
      r.maxRematchDiff = 8;
    });
    EXPECT_NEAR(rematch().rematchFactor * rematch().opponentRequestRematchProbability, c.probability, 1e-6f);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Opponent rematch dice ")) << log.Text();
  }
}

TEST(RematchTuningTest, TheShippedOfferHasItsDefaultsAndTexts) {
  // A bare controller without scene or backend is enough here, since only the loading of the
  // tuning is tested.
  RematchController rematch;
  ASSERT_NO_THROW(LoadRematchTuning(rematch));
  EXPECT_EQ(rematch.disabledTextColor, (engine::Color{0.7f, 0.7f, 0.7f, 1}));
  EXPECT_FLOAT_EQ(rematch.maxRematchDiff, 8);
  EXPECT_FLOAT_EQ(rematch.minOpponentRematchTime, 1);
  EXPECT_FLOAT_EQ(rematch.maxOpponentRematchTime, 3);
  EXPECT_FLOAT_EQ(rematch.minOpponentLeaveTime, 1);
  EXPECT_FLOAT_EQ(rematch.maxOpponentLeaveTime, 3);
  EXPECT_FLOAT_EQ(rematch.yOffsetAnimation, 20);
  EXPECT_EQ(rematch.countdownSeconds, 5);
  EXPECT_FLOAT_EQ(rematch.outlineMaxZScale, 1);
  // These texts are checked only for being present; the label checks of the tests above are what
  // pins their wording.
  for (const std::string* text : {&rematch.textYouWant, &rematch.textAccepted, &rematch.textLeft, &rematch.textOpponentRematch}) {
    EXPECT_FALSE(text->empty());
  }
}

}  // namespace
}  // namespace kolvex
