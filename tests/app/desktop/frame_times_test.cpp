/*
 * Checks how FrameTimes splits a run into load time and steady frames for each scene, and the
 * record it writes. The tests feed Add made-up frames, giving the scene before and after, the
 * frame's length in seconds and the clock, so no real timing is involved. The results are read
 * back through scenes() and firstShown(), or from the JSON that Write leaves in a scratch folder.
 */
#include "app/desktop/frame_times.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "support/scratch_folder.h"

namespace kolvex::app {
namespace {

constexpr int kSettle = FrameTimes::kSettleFrames;

TEST(FrameTimesTest, EachVisitsSwitchAndSettlingAreItsLoadTheRestItsSteadyFrames) {
  FrameTimes times("MainMenu");
  times.Add("", "Initial", 0.200, 0.2);  // the first scene's first frame
  for (int i = 0; i < kSettle; ++i) times.Add("Initial", "Initial", 0.050, 0.3);
  times.Add("Initial", "Initial", 0.004, 0.4);
  // The frame counts for the scene it ends in: charged to Initial, its 0.300 would top the 0.250
  // expected there.
  times.Add("Initial", "MainMenu", 0.300, 0.6);  // the switch: the menu shown at its end
  for (int i = 0; i < kSettle; ++i) times.Add("MainMenu", "MainMenu", 0.040, 0.7);
  for (int i = 1; i <= 20; ++i) times.Add("MainMenu", "MainMenu", 0.001 * i, 0.8);
  times.Add("MainMenu", "Initial", 0.150, 1.0);  // back again: a second load of the same scene
  for (int i = 0; i < kSettle; ++i) times.Add("Initial", "Initial", 0.250, 1.1);
  times.Add("Initial", "Initial", 0.006, 1.2);

  ASSERT_EQ(times.scenes().size(), 2u);
  const FrameTimes::Scene& initial = times.scenes()[0];
  EXPECT_EQ(initial.name, "Initial");
  // The largest over both visits: 0.200 and 0.050 in the first, 0.150 and 0.250 in the second.
  EXPECT_DOUBLE_EQ(initial.worstLoad, 0.250);
  ASSERT_EQ(initial.frames.size(), 2u);
  EXPECT_DOUBLE_EQ(initial.Worst(), 0.006);
  EXPECT_DOUBLE_EQ(initial.Mean(), 0.005);

  const FrameTimes::Scene& menu = times.scenes()[1];
  EXPECT_DOUBLE_EQ(menu.worstLoad, 0.300);
  ASSERT_EQ(menu.frames.size(), 20u);
  EXPECT_DOUBLE_EQ(menu.Worst(), 0.020);
  EXPECT_DOUBLE_EQ(menu.Percentile95(), 0.019);  // the 19th of 20
  ASSERT_TRUE(times.firstShown());
  EXPECT_DOUBLE_EQ(*times.firstShown(), 0.6);
}

TEST(FrameTimesTest, TheRecordNamesAWatchedSceneThatNeverCame) {
  kolvex_test::ScratchFolder folder;
  FrameTimes times("MainMenu");
  times.Add("", "Initial", 0.1, 0.1);
  const std::string path = (folder.path() / "frames.json").string();
  std::string error;
  ASSERT_TRUE(times.Write(path, &error)) << error;
  std::ifstream in(path);
  const nlohmann::json record = nlohmann::json::parse(in);
  EXPECT_TRUE(record["firstShown"]["seconds"].is_null());
  ASSERT_EQ(record["scenes"].size(), 1u);
  EXPECT_EQ(record["scenes"][0]["frames"], 0);
  // The 0.1 seconds given to Add come out as 100 milliseconds; with no steady frame the percentile
  // is 0.
  EXPECT_DOUBLE_EQ(record["scenes"][0]["loadMs"].get<double>(), 100.0);
  EXPECT_DOUBLE_EQ(record["scenes"][0]["p95Ms"].get<double>(), 0.0);
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));

  // Write doesn't create a folder that isn't there: it returns false and fills in the error.
  EXPECT_FALSE(times.Write((folder.path() / "missing" / "frames.json").string(), &error));
  EXPECT_NE(error.find("can't write"), std::string::npos) << error;
}

}  // namespace
}  // namespace kolvex::app
