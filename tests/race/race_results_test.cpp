// The match report of a finished duel: the checkpoints the player won, and every field of the
// report built from the session's runs and result.

#include "race/screens/race_results.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "race/duel_session.h"
#include "race/replay.h"

namespace kolvex {
namespace {

Replay RunWithCheckpoints(std::optional<std::vector<float>> times) {
  Replay run;
  run.checkpointTimes = std::move(times);
  return run;
}

struct CheckpointCase {
  const char* name;
  std::optional<std::vector<float>> player;
  std::optional<std::vector<float>> opponent;  // none: no readable opponent run
  bool opponentRun;
  int won;
};

class CheckpointsWonTable : public ::testing::TestWithParam<CheckpointCase> {};

TEST_P(CheckpointsWonTable, CountsOnlyCheckpointsThePlayerReachedFirst) {
  const CheckpointCase& c = GetParam();
  const Replay player = RunWithCheckpoints(c.player);
  const Replay opponent = RunWithCheckpoints(c.opponent);
  EXPECT_EQ(CountCheckpointsWon(player, c.opponentRun ? &opponent : nullptr), c.won) << c.name;
}

using V = std::vector<float>;
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckpointsWonTable,
    ::testing::Values(
        CheckpointCase{"all ahead", V{5, 10, 15}, V{6, 11, 16}, true, 3},
        CheckpointCase{"all behind", V{6, 11, 16}, V{5, 10, 15}, true, 0},
        CheckpointCase{"ties are not won", V{5, 10, 15}, V{5, 10, 16}, true, 1},
        CheckpointCase{"beyond the opponent's list", V{5, 10, 15}, V{6}, true, 3},
        CheckpointCase{"player never reached them", V{5, 0, 0}, V{6, 11, 16}, true, 1},
        CheckpointCase{"player unreached against unreached", V{5, 0, -1}, V{6, 0, 0}, true, 1},
        CheckpointCase{"opponent never reached them", V{5, 10, 15}, V{6, 0, 0}, true, 3},
        CheckpointCase{"opponent negative time is unreached", V{7, 10}, V{6, -1}, true, 1},
        CheckpointCase{"no opponent run", V{5, 0, 15}, std::nullopt, false, 2},
        CheckpointCase{"opponent run without checkpoints", V{5, 10}, std::nullopt, true, 2},
        CheckpointCase{"player run without checkpoints", std::nullopt, V{6, 11}, true, 0}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// A playable body with the given checkpoint times.
Replay PlayerRun(const std::string& track, float time, bool finished, int64_t timestamp,
                 std::vector<float> checkpoints) {
  Replay run;
  run.playerName = "Tester";
  run.trackName = track;
  run.time = time;
  run.finished = finished;
  run.timestamp = timestamp;
  run.samplesPerSecond = 20;
  run.sampleInterval = 0.05f;
  run.checkpointTimes = std::move(checkpoints);
  run.finishLineTimes = std::vector<float>{};
  for (int i = 0; i < 3; ++i) {
    ReplayPoint point;
    point.time = 0.05f * static_cast<float>(i);
    run.points.push_back(point);
  }
  return run;
}

std::shared_ptr<ReplayDto> OpponentRun(const std::string& id, float lapTime,
                                       std::vector<float> checkpoints) {
  const Replay body = PlayerRun("002", lapTime, true, 0, std::move(checkpoints));
  auto dto = std::make_shared<ReplayDto>();
  dto->set_externalid(id);
  dto->set_trackid("002");
  dto->set_laptime(lapTime);
  dto->set_racecompleted(true);
  std::vector<uint8_t> bytes;
  body.Write(bytes);
  dto->set_data(std::string(bytes.begin(), bytes.end()));
  return dto;
}

class MatchReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.ResetDuel();
    session.playerLeadReplay = std::make_shared<Replay>(
        PlayerRun("002", 30.0f, true, 1700000000000, {10, 20}));
    // The Tail run did not finish: it reached only its first checkpoint.
    session.playerTailReplay = std::make_shared<Replay>(
        PlayerRun("002", 36.0f, false, 1700000100000, {11, 0}));
    session.SetOpponentLeadReplayDto(OpponentRun("lead-7", 31.0f, {12, 22}));
    session.SetOpponentTailReplayDto(OpponentRun("tail-8", 32.0f, {9, 21}));
    session.race1Start = PERFECT_START;
    session.race2Start = GOOD_START;
    // The player led race 2 here (roles swapped after race 1).
    session.playerLeadsFirst = false;
    session.playerLeads = true;
    session.FinishDuel(5.0f);
    ASSERT_TRUE(session.duelResult);
  }

  DuelSession session;
};

TEST_F(MatchReportTest, FillsEveryFieldFromTheRunsAndTheResult) {
  std::string problem;
  const std::optional<MatchCompletedDto> match = BuildMatchCompleted(session, &problem);
  ASSERT_TRUE(match) << problem;
  EXPECT_EQ(match->trackid(), "002");
  EXPECT_EQ(match->playerleadtimestamp(), 1700000000000u);
  EXPECT_FLOAT_EQ(match->playerleadlaptime(), 30.0f);
  EXPECT_EQ(match->playertailtimestamp(), 1700000100000u);
  EXPECT_FLOAT_EQ(match->playertaillaptime(), -36.0f) << "an unfinished run is sent negative";
  EXPECT_EQ(match->opponentleadreplayid(), "lead-7");
  EXPECT_EQ(match->opponenttailreplayid(), "tail-8");

  // The bodies are the runs' own bytes, exactly GetSize long.
  Replay lead;
  lead.Read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(match->playerleadreplaydata().data()),
                                     match->playerleadreplaydata().size()));
  EXPECT_EQ(static_cast<int>(match->playerleadreplaydata().size()), session.playerLeadReplay->GetSize());
  EXPECT_EQ(lead.checkpointTimes, session.playerLeadReplay->checkpointTimes);
  EXPECT_EQ(static_cast<int>(match->playertailreplaydata().size()), session.playerTailReplay->GetSize());

  // Head race 30 vs the opponent's Tail 32 won; Tail race (unfinished, 36) vs Head 31 lost.
  const DuelResult& result = *session.duelResult;
  EXPECT_EQ(match->raceswon(), 1);
  EXPECT_FLOAT_EQ(match->timediff(), result.TotalDiff());
  EXPECT_EQ(match->playerwon(), result.outcome == DuelOutcome::PlayerWon);
  // Head run {10, 20} against the opponent's Tail {9, 21}: one; Tail run {11, unreached} against
  // the opponent's Head {12, 22}: one (the unreached checkpoint is not won).
  EXPECT_EQ(match->checkpointswon(), 2);
  EXPECT_EQ(match->race1start(), PERFECT_START);
  EXPECT_EQ(match->race2start(), GOOD_START);
}

TEST_F(MatchReportTest, AWonDuelIsReportedAsWon) {
  session.ResetDuel();
  session.playerLeadReplay = std::make_shared<Replay>(PlayerRun("002", 28.0f, true, 1, {10, 20}));
  session.playerTailReplay = std::make_shared<Replay>(PlayerRun("002", 29.0f, true, 2, {10, 20}));
  session.SetOpponentLeadReplayDto(OpponentRun("a", 31.0f, {12, 22}));
  session.SetOpponentTailReplayDto(OpponentRun("b", 32.0f, {12, 22}));
  session.playerLeads = !session.playerLeadsFirst;
  session.FinishDuel(5.0f);
  const std::optional<MatchCompletedDto> match = BuildMatchCompleted(session);
  ASSERT_TRUE(match);
  EXPECT_TRUE(match->playerwon());
  EXPECT_EQ(match->raceswon(), 2);
  EXPECT_LT(match->timediff(), 0);
  EXPECT_EQ(match->checkpointswon(), 4);
}

TEST_F(MatchReportTest, AnUnreadableOpponentRunLeavesEveryReachedCheckpointWon) {
  auto broken = std::make_shared<ReplayDto>(*session.opponentTailReplayDto());
  broken->set_data("xx");
  session.SetOpponentTailReplayDto(broken);
  const std::optional<MatchCompletedDto> match = BuildMatchCompleted(session);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->checkpointswon(), 3);
}

TEST_F(MatchReportTest, NothingIsBuiltWithoutBothRunsOrAResult) {
  std::string problem;
  session.playerTailReplay.reset();
  EXPECT_FALSE(BuildMatchCompleted(session, &problem));
  EXPECT_EQ(problem, "a run of the player is missing");

  DuelSession fresh;
  fresh.playerLeadReplay = session.playerLeadReplay;
  fresh.playerTailReplay = session.playerLeadReplay;
  EXPECT_FALSE(BuildMatchCompleted(fresh, &problem));
  EXPECT_EQ(problem, "a run of the opponent is missing");
  fresh.SetOpponentLeadReplayDto(session.opponentLeadReplayDto());
  fresh.SetOpponentTailReplayDto(session.opponentTailReplayDto());
  EXPECT_FALSE(BuildMatchCompleted(fresh, &problem));
  EXPECT_EQ(problem, "the duel has no result");
}

}  // namespace
}  // namespace kolvex
