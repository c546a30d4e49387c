// Analytics: the desktop's JSON lines in the data folder (one event a line, appended, private to
// the user), the standard events' names and parameters, what is refused, and the recording
// double the tests use.

#include "platform/analytics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/paths.h"
#include "platform/services.h"
#include "support/scratch_folder.h"

namespace platform {
namespace {

using kolvex_test::ScratchFolder;

std::vector<nlohmann::json> Lines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

TEST(JsonLinesAnalyticsTest, AppendsOneLinePerEventWithItsTimeNameAndParameters) {
  ScratchFolder dir;
  const auto file = dir.path() / "analytics.jsonl";
  JsonLinesAnalytics analytics(file);
  analytics.Send("NameSubmit", {{"nickname", "Sam"}});
  analytics.Send("NameInputSelect");
  JsonLinesAnalytics again(file);
  again.TutorialComplete();

  const std::vector<nlohmann::json> lines = Lines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "NameSubmit");
  EXPECT_EQ(lines[0]["parameters"], nlohmann::json({{"nickname", "Sam"}}));
  EXPECT_EQ(lines[1]["parameters"], nlohmann::json::object());
  EXPECT_EQ(lines[2]["event"], "tutorial_complete") << "a second writer appends";
  const std::regex utc(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  for (const nlohmann::json& line : lines) {
    EXPECT_TRUE(std::regex_match(line["time"].get<std::string>(), utc)) << line.dump();
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the events may name the player";
}

TEST(JsonLinesAnalyticsTest, WithoutAFileFollowsTheDataFolder) {
  ScratchFolder first, second;
  JsonLinesAnalytics analytics;
  engine::Paths::SetDataFolder(first.path());
  analytics.ScreenVisit("Initial");
  engine::Paths::SetDataFolder(second.path());
  analytics.ScreenVisit("Duel");
  engine::Paths::SetDataFolder({});
  ASSERT_EQ(Lines(first.path() / "analytics.jsonl").size(), 1u);
  const std::vector<nlohmann::json> lines = Lines(second.path() / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["parameters"]["screen_name"], "Duel");
}

TEST(JsonLinesAnalyticsTest, LinesOfEventsSentAtOnceFromThreadsNeverInterleave) {
  ScratchFolder dir;
  const auto file = dir.path() / "analytics.jsonl";
  JsonLinesAnalytics analytics(file);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&analytics, t] {
      for (int i = 0; i < 50; ++i) analytics.Send("Tick", {{"thread", t}, {"i", i}, {"pad", std::string(200, 'x')}});
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(Lines(file).size(), 200u);
}

TEST(JsonLinesAnalyticsTest, AFileThatCannotBeWrittenLosesTheEventAndSaysSoOnce) {
  ScratchFolder dir;
  // A folder where the file should be: it can't be opened for writing.
  std::filesystem::create_directories(dir.path() / "analytics.jsonl");
  JsonLinesAnalytics analytics(dir.path() / "analytics.jsonl");
  engine::LogCapture log;
  analytics.TutorialStart();
  analytics.TutorialSkip();
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u) << log.Text();
  EXPECT_TRUE(log.Contains("can't write"));
}

TEST(AnalyticsTest, StandardEventsHaveFixedNamesAndParameters) {
  RecordingAnalytics analytics;
  analytics.ScreenVisit("Leaderboard");
  analytics.TutorialStart();
  analytics.TutorialStep(102, {{"name", "Outcome"}});
  analytics.TutorialSkip();
  analytics.TutorialComplete();
  const std::vector<AnalyticsEvent> expected = {
      {"screen_visit", {{"screen_name", "Leaderboard"}}},
      {"tutorial_start", nlohmann::json::object()},
      {"tutorial_step", {{"name", "Outcome"}, {"step_index", 102}}},
      {"tutorial_skip", nlohmann::json::object()},
      {"tutorial_complete", nlohmann::json::object()},
  };
  EXPECT_EQ(analytics.events(), expected);
  EXPECT_EQ(analytics.Count("tutorial_step"), 1);
}

TEST(AnalyticsTest, AnEventWithoutANameOrWithParametersThatAreNoObjectIsNotSent) {
  RecordingAnalytics analytics;
  engine::LogCapture log;
  analytics.Send("");
  analytics.Send("Broken", nlohmann::json::array({1, 2}));
  analytics.Send("Broken", 7);
  EXPECT_TRUE(analytics.events().empty());
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 3u) << log.Text();
}

TEST(AnalyticsTest, ServicesGiveTheDataFolderFileUnlessAnotherIsSet) {
  ScratchFolder dir;
  engine::Paths::SetDataFolder(dir.path());
  Services::Reset();
  auto desktop = std::dynamic_pointer_cast<JsonLinesAnalytics>(Services::analytics());
  ASSERT_TRUE(desktop);
  EXPECT_EQ(desktop->file(), dir.path() / "analytics.jsonl");
  auto recording = std::make_shared<RecordingAnalytics>();
  Services::SetAnalytics(recording);
  Services::analytics()->TutorialComplete();
  EXPECT_EQ(recording->names(), std::vector<std::string>{"tutorial_complete"});
  Services::SetAnalytics(nullptr);
  EXPECT_TRUE(std::dynamic_pointer_cast<JsonLinesAnalytics>(Services::analytics()));
  Services::Reset();
  engine::Paths::SetDataFolder({});
}

}  // namespace
}  // namespace platform
