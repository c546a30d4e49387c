// The recorder of the player's run: sampling through the countdown and the race at the tuned
// rate, the extra samples and split times at events, handing the run to the duel (Server) or
// keeping the best run of the track as a file (Local), and the folder of stored runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/paths.h"
#include "race/checkpoint.h"
#include "race/duel_session.h"
#include "race/replay_recorder.h"
#include "race/track_loading.h"
#include "tests/support/scratch_folder.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/launch_control.h"

namespace kolvex {
namespace {

namespace fs = std::filesystem;
using testing_vehicle::CarTestBed;

// A stored run file with a readable body of one sample.
void StoreRun(const fs::path& folder, const std::string& player, const std::string& track,
              float time, int64_t timestamp) {
  Replay run;
  run.playerName = player;
  run.trackName = track;
  run.time = time;
  run.timestamp = timestamp;
  run.samplesPerSecond = 20;
  run.points.push_back(ReplayPoint{});
  std::vector<uint8_t> bytes;
  run.Write(bytes);
  kolvex_test::WriteText(folder / run.GetFileName(), std::string(bytes.begin(), bytes.end()));
}

class ReplayRecorderTest : public ::testing::Test {
 protected:
  ReplayRecorderTest() {
    engine::Paths::SetDataFolder(folder.path());
    ReplayRecorder::clock = [] { return int64_t{1700000000000}; };
    TrackLoading::activeTrackSceneNumber = "007";
    testing_vehicle::GroundBox("Ground", {0, 0, 0}, {400, 1, 400}, "Asphalt");
    car = &bed.SpawnPlayer({0, 0.05f, 0});
    recorder = &engine::GameObject::Create("Recorder").AddComponent<ReplayRecorder>();
    auto technical = std::make_shared<TechnicalSettings>();
    technical->replaySamplesPerSecond = 20;
    recorder->technicalSettings = technical;
    gameplay = std::make_shared<GameplaySettings>(GameplaySettings::Get());
    gameplay->stoppageTime = 5;
    gameplay->keepAllReplays = false;
    recorder->gameplaySettings = gameplay;
    recorder->duelSession = &session;
    saved = recorder->OnReplaySaved.Subscribe([this] { ++savedCount; });
    bed.Frame();  // components subscribe in their first frame
    bed.race().gameMode = "Server";
  }
  ~ReplayRecorderTest() override {
    ReplayRecorder::clock = nullptr;
    TrackLoading::activeTrackSceneNumber.clear();
    engine::Paths::SetDataFolder({});
  }

  // The race controller's set-up: the clock is reset, then the reset is announced.
  void ResetRace(float countdown = 3.0f) {
    bed.timer().Reset(countdown);
    bed.race().OnReset.Raise();
  }
  // Checkpoints of the track; they register with the timer in their first frame.
  void AddCheckpoints(int count) {
    for (int i = 0; i < count; ++i) {
      auto& c = engine::GameObject::Create("Checkpoint" + std::to_string(i)).AddComponent<Checkpoint>();
      c.index = i;
    }
    bed.Frame();
    ASSERT_EQ(bed.timer().checkpoints.size(), static_cast<size_t>(count));
  }
  void UseLocalMode() { bed.race().gameMode = "Local"; }

  kolvex_test::ScratchFolder folder;
  CarTestBed bed;
  DuelSession session;
  CarMovement* car = nullptr;
  ReplayRecorder* recorder = nullptr;
  std::shared_ptr<GameplaySettings> gameplay;
  engine::Subscription saved;
  int savedCount = 0;
};

TEST_F(ReplayRecorderTest, SamplesAscendFromMinusTheCountdownAtTheTunedRate) {
  ResetRace(3.0f);
  ASSERT_TRUE(recorder->replay);
  EXPECT_EQ(recorder->replay->trackName, "007");
  EXPECT_EQ(recorder->replay->playerName, "RoruzU");
  EXPECT_FLOAT_EQ(recorder->replay->sampleInterval, 0.05f);
  ASSERT_EQ(recorder->replay->points.size(), 1u);
  EXPECT_FLOAT_EQ(recorder->replay->points[0].time, -3.0f);

  ASSERT_TRUE(bed.RunUntil([&] { return bed.timer().raceStarted; }, 4.0f));
  bed.Run(2.0f);
  const std::vector<ReplayPoint>& points = recorder->replay->points;
  for (size_t i = 1; i < points.size(); ++i) EXPECT_LE(points[i - 1].time, points[i].time) << i;
  // Frames of 0.02 s fall on 0.05 s samples unevenly; the lag compensation keeps 20 per second
  // on average (without it every sample waits three frames: under 17 per second).
  const float span = points.back().time - points.front().time;
  const float timed = static_cast<float>(points.size() - 2);  // less the first and the start's
  EXPECT_NEAR(timed / span, 20.0f, 0.8f);
  // The start signal adds a sample with the clock of the frame before it: just below 0.
  bool startSample = false;
  for (size_t i = 1; i < points.size(); ++i) {
    if (points[i - 1].time < 0 && points[i].time <= 0 && points[i].time > -0.021f) startSample = true;
  }
  EXPECT_TRUE(startSample);
}

TEST_F(ReplayRecorderTest, ANewResetInMidRaceStopsTheEarlierSampling) {
  ResetRace(3.0f);
  bed.Run(0.5f);
  ResetRace(3.0f);
  bed.Run(1.0f);
  // One routine: about 20 samples in the second, not 40.
  EXPECT_NEAR(static_cast<float>(recorder->replay->points.size()), 21.0f, 2.0f);
}

TEST_F(ReplayRecorderTest, ACountdownBegunAgainLeavesARunThatCanBePlayed) {
  // The clock set back in mid-countdown (as the tutorial does on an early throttle), twice.
  ResetRace(4.0f);
  bed.Run(0.6f);
  bed.timer().Reset(4.0f);
  bed.Run(1.3f);
  bed.timer().Reset(4.0f);
  ASSERT_TRUE(bed.RunUntil([&] { return bed.timer().raceStarted; }, 5.0f));
  bed.Run(1.0f);
  bed.timer().Stop();
  recorder->HandleRaceEnd();
  ASSERT_TRUE(recorder->savedReplay);
  const Replay& run = *recorder->savedReplay;
  EXPECT_EQ(run.PlaybackProblem(), std::nullopt);
  // One countdown of 4 s at 20 samples a second, then the race's second, and no more.
  ASSERT_FALSE(run.points.empty());
  EXPECT_NEAR(run.points.front().time, -4.0f, 0.06f);
  EXPECT_NEAR(static_cast<float>(run.points.size()), 5.0f * 20 + 3, 3.0f);
}

TEST_F(ReplayRecorderTest, CheckpointsAndFinishLinesAddSplitsAndSamples) {
  bed.timer().lapCount = 3;
  AddCheckpoints(2);
  ResetRace(0.1f);
  ASSERT_TRUE(bed.RunUntil([&] { return bed.timer().raceStarted; }, 1.0f));
  bed.Run(0.3f);
  const size_t before = recorder->replay->points.size();
  const float now = bed.timer().currentTime;
  bed.timer().OnCheckpointComplete.Raise(1);
  bed.timer().OnPlayerFinishLine.Raise(0);
  ASSERT_TRUE(recorder->replay->checkpointTimes);
  EXPECT_EQ(recorder->replay->checkpointTimes->size(), 6u);  // 2 checkpoints x 3 laps
  EXPECT_FLOAT_EQ((*recorder->replay->checkpointTimes)[1], now);
  ASSERT_TRUE(recorder->replay->finishLineTimes);
  EXPECT_EQ(recorder->replay->finishLineTimes->size(), 2u);
  EXPECT_FLOAT_EQ((*recorder->replay->finishLineTimes)[0], now);
  ASSERT_EQ(recorder->replay->points.size(), before + 2);
  EXPECT_FLOAT_EQ(recorder->replay->points.back().time, now);
}

TEST_F(ReplayRecorderTest, SplitTimesAreSizedByTheTrackNotByTheOpponentsRun) {
  auto opponent = std::make_shared<Replay>();
  opponent->checkpointTimes = std::vector<float>{1.0f};  // a run with fewer splits
  opponent->time = 100;
  bed.timer().SetReplay(opponent);
  AddCheckpoints(3);
  bed.timer().lapCount = 2;
  ResetRace(0.1f);
  ASSERT_TRUE(bed.RunUntil([&] { return bed.timer().raceStarted; }, 1.0f));
  bed.timer().OnCheckpointComplete.Raise(0);
  ASSERT_TRUE(recorder->replay->checkpointTimes);
  EXPECT_EQ(recorder->replay->checkpointTimes->size(), 6u);
  engine::LogCapture log;
  bed.timer().OnCheckpointComplete.Raise(5);
  EXPECT_EQ(recorder->replay->checkpointTimes->size(), 6u);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
  // An index beyond even the track's count keeps its time instead of writing out of range.
  bed.timer().OnCheckpointComplete.Raise(8);
  EXPECT_EQ(recorder->replay->checkpointTimes->size(), 9u);
  bed.timer().OnCheckpointComplete.Raise(-1);
  EXPECT_EQ(recorder->replay->checkpointTimes->size(), 9u);
}

TEST_F(ReplayRecorderTest, TheLaunchGivesTheReactionTime) {
  ResetRace(3.0f);
  car->launchControl->OnLaunch.Raise(0.042f);
  car->launchControl->OnLaunch.Raise(0.5f);  // only the first launch counts
  EXPECT_FLOAT_EQ(recorder->replay->reactionTime, 0.042f);
}

TEST_F(ReplayRecorderTest, WatchingAStoredRunRecordsNothing) {
  auto watched = std::make_shared<Replay>();
  watched->points = {ReplayPoint{}, ReplayPoint{}};
  watched->points[1].time = 1;
  car->replay = watched;
  ResetRace(3.0f);
  EXPECT_FALSE(recorder->replay);
}

TEST_F(ReplayRecorderTest, ServerModeHandsTheFinishedRunToTheDuel) {
  ResetRace(0.1f);
  ASSERT_TRUE(bed.RunUntil([&] { return bed.timer().raceStarted; }, 1.0f));
  bed.Run(0.5f);
  bed.timer().OnRaceEnd.Raise();
  EXPECT_EQ(savedCount, 1);
  EXPECT_FALSE(recorder->replay);
  ASSERT_TRUE(recorder->savedReplay);
  EXPECT_TRUE(recorder->savedReplay->finished);
  EXPECT_EQ(recorder->savedReplay->timestamp, 1700000000000);
  EXPECT_EQ(session.GetCurrentPlayerReplay(), recorder->savedReplay);
  EXPECT_TRUE(folder.Names().empty());  // Server mode keeps no files
  // The sampling ended with the run.
  const size_t samples = recorder->savedReplay->points.size();
  bed.Run(0.5f);
  EXPECT_EQ(recorder->savedReplay->points.size(), samples);
}

TEST_F(ReplayRecorderTest, RunningOutOfTimeGivesTheOpponentsTimePlusTheStoppage) {
  auto dto = std::make_shared<ReplayDto>();
  dto->set_laptime(40.0f);
  session.playerLeads = true;
  session.SetOpponentTailReplayDto(dto);
  ResetRace(0.1f);
  ASSERT_TRUE(bed.RunUntil([&] { return bed.timer().raceStarted; }, 1.0f));
  bed.timer().OnStoppageTimeEnd.Raise();
  ASSERT_TRUE(recorder->savedReplay);
  EXPECT_FLOAT_EQ(recorder->savedReplay->time, 45.0f);
  EXPECT_FALSE(recorder->savedReplay->finished);
  // Crossing the line afterwards records nothing more.
  bed.timer().OnRaceEnd.Raise();
  EXPECT_EQ(savedCount, 1);
  EXPECT_FALSE(recorder->savedReplay->finished);
}

TEST_F(ReplayRecorderTest, TheStoppageDoesNotCloseALocalRun) {
  UseLocalMode();
  ResetRace(0.1f);
  ASSERT_TRUE(bed.RunUntil([&] { return bed.timer().raceStarted; }, 1.0f));
  bed.timer().OnStoppageTimeEnd.Raise();
  EXPECT_TRUE(recorder->replay);
  EXPECT_EQ(savedCount, 0);
}

// ----- Local mode: the best run of the track is kept.

struct LocalCase {
  const char* name;
  float storedTime;  // 0: no stored run
  float runTime;
  bool finished;
  bool head;
  bool keepAll;
  bool stored;       // the new run is written
  int filesOfTrack;  // afterwards
};

class LocalStoreTest : public ReplayRecorderTest, public ::testing::WithParamInterface<LocalCase> {};

TEST_P(LocalStoreTest, KeepsOnlyAStrictlyFasterFinishedHeadRun) {
  const LocalCase& c = GetParam();
  UseLocalMode();
  gameplay->keepAllReplays = c.keepAll;
  if (c.storedTime > 0) {
    StoreRun(folder.path(), "Old", "007", c.storedTime, 1);
    StoreRun(folder.path(), "Old", "007", c.storedTime + 5, 2);
  }
  StoreRun(folder.path(), "Other", "008", 1.0f, 3);  // another track's run is never touched
  ResetRace(0.1f);
  recorder->playerIsHead = c.head;
  recorder->FinishRecording(c.runTime, c.finished);
  EXPECT_EQ(savedCount, 1);
  ASSERT_TRUE(recorder->savedReplay);

  Replay written;
  written.playerName = "RoruzU";
  written.trackName = "007";
  written.time = c.runTime;
  written.timestamp = 1700000000000;
  EXPECT_EQ(fs::exists(folder / written.GetFileName()), c.stored);
  EXPECT_EQ(static_cast<int>(ReplayRecorder::FindAllRuns("007").size()), c.filesOfTrack);
  EXPECT_EQ(ReplayRecorder::FindAllRuns("008").size(), 1u);
  for (const std::string& name : folder.Names()) EXPECT_TRUE(name.ends_with(".rep")) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LocalStoreTest,
    ::testing::Values(LocalCase{"First", 0, 30.0f, true, true, false, true, 1},
                      LocalCase{"Faster", 40.0f, 30.0f, true, true, false, true, 1},
                      LocalCase{"Equal", 30.0f, 30.0f, true, true, false, false, 2},
                      LocalCase{"Slower", 20.0f, 30.0f, true, true, false, false, 2},
                      LocalCase{"Unfinished", 0, 30.0f, false, true, false, false, 0},
                      LocalCase{"NotHead", 0, 30.0f, true, false, false, false, 0},
                      LocalCase{"KeepAll", 20.0f, 30.0f, true, true, true, true, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplayRecorderTest, AStoredRunOfTimeZeroIsBeatenByAnyRun) {
  UseLocalMode();
  StoreRun(folder.path(), "Old", "007", 0.0f, 1);
  ResetRace(0.1f);
  recorder->FinishRecording(30.0f, true);
  const std::vector<std::string> runs = ReplayRecorder::FindAllRuns("007");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], "RoruzU_007_30_00_1700000000000.rep");
}

TEST_F(ReplayRecorderTest, AFailedWriteKeepsTheOldBestAndTheRunStillCompletes) {
  UseLocalMode();
  StoreRun(folder.path(), "Old", "007", 40.0f, 1);
  // A folder in the way of the new file's name makes the final rename fail.
  fs::create_directory(folder / "RoruzU_007_30_00_1700000000000.rep");
  engine::LogCapture log;
  ResetRace(0.1f);
  recorder->FinishRecording(30.0f, true);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Saving replay"));
  EXPECT_TRUE(fs::exists(folder / "Old_007_40_00_1.rep"));
  for (const std::string& name : folder.Names()) EXPECT_FALSE(name.ends_with(".partial")) << name;
  EXPECT_EQ(savedCount, 1);
  ASSERT_TRUE(recorder->savedReplay);
  EXPECT_FLOAT_EQ(recorder->savedReplay->time, 30.0f);
}

TEST_F(ReplayRecorderTest, AnUnwritableFolderIsLoggedAndTheRunStillCompletes) {
  UseLocalMode();
  kolvex_test::WriteText(folder / "file", "x");
  ReplayRecorder::replayFolder = folder / "file" / "replays";  // a file stands in the way
  engine::LogCapture log;
  ResetRace(0.1f);
  recorder->FinishRecording(30.0f, true);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Saving replay"));
  EXPECT_EQ(savedCount, 1);
  EXPECT_TRUE(recorder->savedReplay);
}

TEST_F(ReplayRecorderTest, TheRunIsStoredUnderTheKeyTheRaceLooksUp) {
  UseLocalMode();
  // The local track picker names the track by its scene name; the run is filed by its key.
  TrackLoading::activeTrackSceneNumber = "7_Canyon";
  ResetRace(0.1f);
  EXPECT_EQ(recorder->replay->trackName, "007");
  recorder->FinishRecording(30.0f, true);
  const std::optional<Replay> best = ReplayRecorder::FindBestRun(TrackLoading::ActiveTrackKey());
  ASSERT_TRUE(best);
  EXPECT_FLOAT_EQ(best->time, 30.0f);
  EXPECT_EQ(best->playerName, "RoruzU");
}

TEST_F(ReplayRecorderTest, APlayerNameIsWrittenSoThatItParsesBack) {
  UseLocalMode();
  StoredSettings::SetString(keys::kPlayerName, "Mr_X/../y");
  ResetRace(0.1f);
  recorder->FinishRecording(30.0f, true);
  StoredSettings::DeleteKey(keys::kPlayerName);
  const std::vector<std::string> runs = ReplayRecorder::FindAllRuns("007");
  ASSERT_EQ(runs.size(), 1u);
  const Replay back = ReplayRecorder::Find(runs[0]);
  EXPECT_EQ(back.playerName, ReplayRecorder::FileSafePlayerName("Mr_X/../y"));
  EXPECT_EQ(back.trackName, "007");
  EXPECT_EQ(folder.Names().size(), 1u);  // nothing outside the folder's top level
}

// ----- The folder of stored runs.

class ReplayFolderTest : public ::testing::Test {
 protected:
  ReplayFolderTest() { ReplayRecorder::replayFolder = folder.path(); }
  kolvex_test::ScratchFolder folder;
};

TEST_F(ReplayFolderTest, TheBestRunHasTheLowestTimeAndATimeOfZeroGivesWay) {
  StoreRun(folder.path(), "A", "007", 0.0f, 1);
  StoreRun(folder.path(), "B", "007", 33.0f, 2);
  StoreRun(folder.path(), "C", "007", 31.5f, 3);
  StoreRun(folder.path(), "D", "008", 10.0f, 4);
  kolvex_test::WriteText(folder / "notes.txt", "not a run");
  kolvex_test::WriteText(folder / "broken.rep", "");  // a name that is no run name
  // The walk is in directory order: work out what it must give in this folder.
  std::string expected;
  float bestTime = 0;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    const std::optional<Replay> r = Replay::FromFileName(entry.path().filename().string());
    if (!r || r->trackName != "007") continue;
    if (r->time < bestTime || bestTime == 0) {
      bestTime = r->time;
      expected = r->playerName;
    }
  }
  const std::optional<Replay> best = ReplayRecorder::FindBestRun("007");
  ASSERT_TRUE(best);
  EXPECT_EQ(best->playerName, expected);
  EXPECT_EQ(best->points.size(), 1u);  // the body was read
  EXPECT_FALSE(ReplayRecorder::FindBestRun("009"));
  EXPECT_EQ(ReplayRecorder::FindAllRuns("007").size(), 3u);
}

TEST_F(ReplayFolderTest, ADamagedFileRaisesTheReadingError) {
  kolvex_test::WriteText(folder / "A_007_30_00_1.rep", std::string("\x30\x00", 2));
  EXPECT_THROW(ReplayRecorder::Find("A_007_30_00_1.rep"), ReplayReadError);
  EXPECT_THROW(ReplayRecorder::FindBestRun("007"), ReplayReadError);
}

TEST_F(ReplayFolderTest, FindRefusesNamesThatLeaveTheFolder) {
  for (const char* name : {"../A_007_30_00_1.rep", "sub/A_007_30_00_1.rep", "", "not-a-run.rep"}) {
    EXPECT_THROW(ReplayRecorder::Find(name), std::invalid_argument) << name;
  }
}

TEST_F(ReplayFolderTest, DeletingATrackLeavesTheOthersAndDeletingAllLeavesOtherFiles) {
  StoreRun(folder.path(), "A", "007", 30.0f, 1);
  StoreRun(folder.path(), "B", "007", 31.0f, 2);
  StoreRun(folder.path(), "C", "008", 30.0f, 3);
  kolvex_test::WriteText(folder / "settings.json", "{}");
  ReplayRecorder::DeleteAll("007");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"C_008_30_00_3.rep", "settings.json"}));
  // Logging out leaves no run behind: not one whose name does not parse, not one a save
  // left half-written.
  kolvex_test::WriteText(folder / "broken.rep", "x");
  kolvex_test::WriteText(folder / "D_009_30_00_4.rep.partial", "x");
  ReplayRecorder::DeleteAll();
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"settings.json"}));
}

TEST(ReplayFileNames, PlayerNamesLoseTheirSeparators) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"Ann", "Ann"}, {"a_b", "a-b"}, {"../x", "--x"}, {"a/b\\c", "a-b-c"},
               {"", "-"},      {"x.y", "x.y"}, {"...", "-."}};
  for (const auto& c : cases) {
    EXPECT_EQ(ReplayRecorder::FileSafePlayerName(c.in), c.out) << c.in;
    Replay r;
    r.playerName = ReplayRecorder::FileSafePlayerName(c.in);
    r.trackName = "051_x";
    const std::optional<Replay> back = Replay::FromFileName(r.GetFileName());
    ASSERT_TRUE(back) << c.in;
    EXPECT_EQ(back->playerName, r.playerName);
    EXPECT_EQ(back->trackName, "051_x");
  }
}

TEST(TrackLoadingKeys, KeysComeFromTheNumberAScenesNameBeginsWith) {
  const struct {
    const char* in;
    const char* key;
  } cases[] = {{"051_Canyon", "051"}, {"7", "007"}, {"051", "051"}, {"1234_Long", "1234"},
               {"Canyon", "Canyon"}};
  for (const auto& c : cases) EXPECT_EQ(TrackLoading::KeyOf(c.in), c.key) << c.in;
  TrackLoading::track = "051_Canyon";
  TrackLoading::SetActiveTrack(false, "002");
  EXPECT_EQ(TrackLoading::activeTrackSceneNumber, "051_Canyon");
  TrackLoading::SetActiveTrack(true, "002");
  EXPECT_EQ(TrackLoading::activeTrackSceneNumber, "002");
  TrackLoading::track.clear();
  TrackLoading::activeTrackSceneNumber.clear();
}

}  // namespace
}  // namespace kolvex
