// The replay history against a scripted backend: its rows, a run of a track the game does not
// have, a downloaded run that cannot be read, a Tail run, answers after the first ignored; and
// the end of a watch it started.

#include "race/screens/replay_history.h"

#include <gtest/gtest.h>

#include <mutex>

#include "backend/backend_test_support.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/text.h"
#include "frontend/screen_test_support.h"
#include "race/duel_session.h"
#include "race/replay.h"
#include "support/fault_server.h"

namespace kolvex {
namespace {

using kolvex_test::Bytes;
using testsupport::Answer;
using testsupport::FaultServer;

// A playable run of a track: a few samples along a straight.
Replay Run(const std::string& track, float time) {
  Replay run;
  run.playerName = "Ronja";
  run.trackName = track;
  run.samplesPerSecond = 10;
  run.sampleInterval = 0.1f;
  // Eleven samples, at 0 to 1.0 s and one unit apart along z. The lap time passed in is set
  // separately and does not stretch them.
  for (int i = 0; i <= 10; ++i) {
    ReplayPoint p;
    p.position = engine::Vector3(0, 0, static_cast<float>(i));
    p.time = static_cast<float>(i) * 0.1f;
    run.points.push_back(p);
  }
  run.SetTime(time);
  run.finished = true;
  return run;
}

ReplayDto Dto(const std::string& id, const std::string& track, float lapTime, bool lead,
              bool withBody = true) {
  ReplayDto dto;
  dto.set_externalid(id);
  dto.set_trackid(track);
  dto.set_laptime(lapTime);
  dto.set_lead(lead);
  dto.set_racecompleted(true);
  dto.mutable_player()->set_displayname("Ronja");
  // The list is served without bodies and the download with them, so a screen that tried to play a
  // list entry directly would have nothing to read.
  if (withBody) {
    std::vector<uint8_t> body;
    Run(track, lapTime).Write(body);
    // Built from the byte range rather than from a C string, so zero bytes inside the run do not
    // cut it short.
    dto.set_data(std::string(body.begin(), body.end()));
  }
  return dto;
}

// The backend offers a list of three runs and, separately, the bodies for download. A test opens
// the history over the hub scene, clicks a row's Watch button and then reads the session, the
// active scene and the log.
class ReplayHistoryTest : public kolvex_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The client is pointed at the scripted server before a screen opens, because the history
    // fetches its list on opening.
    PointAt(server.baseUrl());
    ReplayDtoList list;
    *list.add_replaydto() = Dto("r1", "002", 31.456f, true, false);
    *list.add_replaydto() = Dto("r2", "999", 29.0f, false, false);
    *list.add_replaydto() = Dto("r3", "001", 40.0f, false, false);
    server.Always("GET", "replay", Answer::Ok(Bytes(list)));
    // The server's threads read the runs on offer while the test may change them.
    server.Handle("POST", "replay/download", [this](const testsupport::RecordedRequest& request, int) {
      GetReplaysRequestDto ids;
      ids.ParseFromString(request.body);
      ReplayDtoList answer;
      std::lock_guard lock(downloadsMutex);
      // Only the first id asked for is looked up, and each stored run under that id goes into the
      // answer. An id without a run gets a 404.
      for (const auto& [known, run] : downloads) {
        if (ids.replayids_size() > 0 && ids.replayids(0) == known) *answer.add_replaydto() = run;
      }
      return answer.replaydto_size() > 0 ? Answer::Ok(Bytes(answer)) : Answer::Status(404);
    });
    // Only r1 and r3 can be downloaded. r2 is on a track the game does not have, and no request
    // for it is expected.
    Offer("r1", Dto("r1", "002", 31.456f, true));
    Offer("r3", Dto("r3", "001", 40.0f, false));
    // Something that is no run: a previous duel's state, which a watch must not inherit.
    DuelSession& session = DuelSession::Instance();
    session.opponent = std::make_shared<OpponentDto>();
    session.tourState = TourSelectionState::TourSelected;
  }
  // Offers a run for download under its id.
  void Offer(const std::string& id, const ReplayDto& dto) {
    // The lock is needed even in the test's own thread, since the download handler reads the same
    // vector on the server's threads.
    std::lock_guard lock(downloadsMutex);
    downloads.emplace_back(id, dto);
  }
  void OpenHistory() {
    // The hub is loaded first and the history added on top of it. Row2 is the last of the three
    // rows, so its presence means the list has arrived and been laid out.
    Open("Initial");
    Open("ReplayHistory", engine::LoadSceneMode::Additive);
    ASSERT_TRUE(PumpUntil([] { return engine::UiDriver::Find("rootPanel/Row2") != nullptr; }));
  }
  ReplayHistory* history() { return engine::FindObjectOfType<ReplayHistory>(); }
  // Rows are counted from 0 here, while the number shown to the player starts at 1: Watch(2)
  // clicks the row that reads "3.".
  void Watch(int row) {
    engine::UiDriver ui(*app);
    ui.Click("Row" + std::to_string(row) + "/Watch");
  }

  std::mutex downloadsMutex;
  std::vector<std::pair<std::string, ReplayDto>> downloads;  // guarded by downloadsMutex
  // Last, so that it stops answering before the runs it offers are gone.
  FaultServer server;
};

TEST_F(ReplayHistoryTest, EachRunIsARowNumberedFromOne) {
  // A watch flag left on from before must be cleared by opening the screen, so it is set here
  // first.
  DuelSession::Instance().watchingReplay = true;
  engine::LogCapture log;
  OpenHistory();
  EXPECT_FALSE(DuelSession::Instance().watchingReplay) << "the screen starts with no watch";
  EXPECT_TRUE(log.Contains("Replays fetched"));
  struct Row {
    std::string number, track, time, player, lead;
  };
  // The lap time is rounded to two decimals: 31.456 shows as 31.46, and 29 keeps its zeros. Track
  // 999 has no name to show, yet its row is still listed.
  const std::vector<Row> rows = {{"1.", "Harbor", "31.46", "Ronja", "lead"},
                                 {"2.", "Unknown", "29.00", "Ronja", "chase"},
                                 {"3.", "Canyon", "40.00", "Ronja", "chase"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string row = "Row" + std::to_string(i) + "/";
    EXPECT_EQ(engine::UiDriver::TextOf(row + "Number"), rows[i].number);
    EXPECT_EQ(engine::UiDriver::TextOf(row + "TrackName"), rows[i].track);
    EXPECT_EQ(engine::UiDriver::TextOf(row + "LapTime"), rows[i].time);
    EXPECT_EQ(engine::UiDriver::TextOf(row + "Player"), rows[i].player);
    EXPECT_EQ(engine::UiDriver::TextOf(row + "Lead"), rows[i].lead);
  }
}

TEST_F(ReplayHistoryTest, ARunOfATrackTheGameDoesNotHaveLoadsNothing) {
  OpenHistory();
  engine::LogCapture log;
  Watch(1);
  // Twenty frames give a wrongly sent download or scene load time to appear before its absence is
  // checked.
  PumpFrames(20);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Unknown track 999")) << log.Text();
  EXPECT_TRUE(server.RequestsTo("POST", "replay/download").empty());
  EXPECT_FALSE(DuelSession::Instance().watchingReplay);
  EXPECT_TRUE(kolvex_test::SceneLoaded("ReplayHistory"));
}

TEST_F(ReplayHistoryTest, ADownloadedRunThatCannotBeReadLoadsNothing) {
  ReplayDto broken = Dto("r1", "002", 31.456f, true);
  broken.set_data("no replay body");
  {
    std::lock_guard lock(downloadsMutex);
    // r1 was offered first, so it is at the front. It is replaced in place because Offer would
    // append a second r1 and the answer would then hold both.
    downloads.front().second = broken;
  }
  OpenHistory();
  engine::LogCapture log;
  Watch(0);
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("Replay data loaded"); }));
  // The log line marks the arrival of the download; the extra frames would let a scene load that
  // followed it become visible.
  PumpFrames(5);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "The replay r1 cannot be read")) << log.Text();
  EXPECT_FALSE(DuelSession::Instance().watchingReplay);
  // The flag has to stay off after a failure, because once it is on, further downloads are
  // ignored.
  EXPECT_FALSE(history()->sceneRequested);
  EXPECT_TRUE(kolvex_test::SceneLoaded("ReplayHistory"));
}

TEST_F(ReplayHistoryTest, ATailRunIsWatchedAsTheChasersRecordingOnItsTrack) {
  OpenHistory();
  engine::LogCapture log;
  // Row 2 is r3, a chase run on track 001, so it must land in the tail replay and leave the lead
  // replay empty.
  Watch(2);
  ASSERT_TRUE(PumpUntil([] { return kolvex_test::ActiveScene() == "001_Canyon"; })) << log.Text();
  EXPECT_TRUE(log.Contains("Loading scene 001_Canyon"));
  const DuelSession& session = DuelSession::Instance();
  EXPECT_TRUE(session.watchingReplay);
  EXPECT_FALSE(session.playerLeads);
  EXPECT_FALSE(session.IsSecondRace()) << "the watch is the first race of its own";
  ASSERT_TRUE(session.playerTailReplay);
  EXPECT_FALSE(session.playerLeadReplay);
  EXPECT_FLOAT_EQ(session.playerTailReplay->time, 40.0f);
  // SetUp left an opponent and a selected tour in the session; both must be gone, or the watch
  // would carry on that duel.
  EXPECT_FALSE(session.opponent) << "no earlier opponent: no rematch path";
  EXPECT_EQ(session.tourState, TourSelectionState::None);
  EXPECT_TRUE(ReplayHistory::WatchingFromHistory());
}

TEST_F(ReplayHistoryTest, OnlyTheFirstDownloadBackLoadsAScene) {
  OpenHistory();
  engine::LogCapture log;
  ReplayHistory* screen = history();
  // The handler is called directly, twice and with no frame in between, which fixes the order of
  // two answers that real downloads could swap.
  screen->OnReplayLoaded(Dto("r3", "001", 40.0f, false));
  EXPECT_TRUE(screen->sceneRequested);
  screen->OnReplayLoaded(Dto("r1", "002", 31.456f, true));
  PumpFrames(3);
  EXPECT_EQ(kolvex_test::ActiveScene(), "001_Canyon");
  EXPECT_FALSE(DuelSession::Instance().playerLeadReplay) << "the later answer is ignored";
  size_t loads = 0;
  // The comparison adds 1 for a matching line and 0 otherwise. Exactly one load shows that the
  // second answer did not even start one, which the active scene alone could not prove.
  for (const engine::LogLine& line : log.Lines())
    loads += line.text.find("Loading scene") != std::string::npos;
  EXPECT_EQ(loads, 1u);
}

TEST_F(ReplayHistoryTest, TheEndOfAWatchItStartedIsTheHubNotTheDuelScreen) {
  OpenHistory();
  // Row 0 is r1, a lead run on track 002, so this also takes the lead side of a watch through to
  // its end.
  Watch(0);
  ASSERT_TRUE(PumpUntil([] { return kolvex_test::ActiveScene() == "002_Harbor"; }));
  ASSERT_TRUE(ReplayHistory::WatchingFromHistory());
  // Cleared after the watch has begun, so the last check sees only what ending it sends.
  server.ClearRecords();
  // Called without an instance, since the track's scene is the active one by now. It must go back
  // to the hub and empty the session of the watched run.
  ReplayHistory::EndWatching();
  PumpFrames(5);
  EXPECT_EQ(kolvex_test::ActiveScene(), "Initial");
  const DuelSession& session = DuelSession::Instance();
  EXPECT_FALSE(session.watchingReplay);
  EXPECT_FALSE(session.watchingOpponent);
  EXPECT_FALSE(session.playerLeadReplay);
  EXPECT_FALSE(session.opponent);
  EXPECT_FALSE(ReplayHistory::WatchingFromHistory());
  EXPECT_TRUE(server.RequestsTo("POST", "race/started").empty()) << "no match is reported";
}

}  // namespace
}  // namespace kolvex
