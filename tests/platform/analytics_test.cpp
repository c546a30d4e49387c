// The desktop's analytics: one JSON line per event, appended; a line that cannot be written is
// said once per run of failures. And the network kind a device reports.

#include "platform/analytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/log.h"
#include "engine/paths.h"
#include "platform/device.h"
#include "support/scratch_folder.h"

namespace platform {
namespace {

std::vector<nlohmann::json> Lines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(DesktopAnalyticsTest, EachEventIsOneLineAppended) {
  kolvex_test::ScratchFolder dir;
  const auto file = dir / "analytics.jsonl";
  kolvex_test::WriteText(file, R"({"event":"earlier","params":{},"time":1})"
                               "\n");
  DesktopAnalytics analytics(file);
  analytics.ScreenVisit("Leaderboard");
  analytics.Event("NameSubmit", {{"nickname", std::string("Zo\xC3\xAB \xFF")}});
  const std::vector<nlohmann::json> lines = Lines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "earlier") << "appended, not replaced";
  EXPECT_EQ(lines[1]["event"], "screen_visit");
  EXPECT_EQ(lines[1]["params"], (nlohmann::json{{"screen_name", "Leaderboard"}}));
  EXPECT_GT(lines[1]["time"].get<int64_t>(), 1600000000000);
  // Bytes that are not UTF-8 are replaced, the line stays JSON.
  EXPECT_EQ(lines[2]["params"]["nickname"], "Zo\xC3\xAB \xEF\xBF\xBD");
}

TEST(DesktopAnalyticsTest, ALineThatCannotBeWrittenIsSaidOnceAndDropped) {
  kolvex_test::ScratchFolder dir;
  DesktopAnalytics analytics(dir / "gone" / "analytics.jsonl");
  engine::LogCapture log;
  for (int i = 0; i < 5; ++i) analytics.ScreenVisit("Leaderboard");
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u) << log.Text();
  std::filesystem::create_directory(dir / "gone");
  analytics.ScreenVisit("Settings");
  EXPECT_EQ(Lines(dir / "gone" / "analytics.jsonl").size(), 1u);
  std::filesystem::remove_all(dir / "gone");
  analytics.ScreenVisit("Settings");
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u) << "a new run of failures is said again";
}

TEST(DesktopAnalyticsTest, TheDefaultWritesIntoTheDataFolderOfTheMoment) {
  kolvex_test::ScratchFolder first, second;
  Analytics::SetCurrent(nullptr);
  engine::Paths::SetDataFolder(first.path());
  Analytics::current()->ScreenVisit("Leaderboard");
  engine::Paths::SetDataFolder(second.path());
  Analytics::current()->ScreenVisit("Settings");
  engine::Paths::SetDataFolder({});
  ASSERT_EQ(Lines(first / "analytics.jsonl").size(), 1u);
  ASSERT_EQ(Lines(second / "analytics.jsonl").size(), 1u);
  EXPECT_EQ(Lines(second / "analytics.jsonl")[0]["params"]["screen_name"], "Settings");
}

class OfflineDevice final : public Device {
 public:
  std::string uniqueIdentifier() const override { return "x"; }
  std::string appVersion() const override { return "1"; }
  std::string platformName() const override { return "Test"; }
  int systemMemorySize() const override { return 1; }
  bool internetReachable() const override { return reachable; }
  bool reachable = false;
};

TEST(DeviceReachabilityTest, ADeviceReportsItsKindOfNetwork) {
  OfflineDevice device;
  EXPECT_EQ(device.internetReachability(), NetworkReachability::NotReachable);
  device.reachable = true;
  EXPECT_EQ(device.internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork)
      << "reachable, of no other kind: a local area network";
  kolvex_test::ScratchFolder dir;
  DesktopDevice desktop(nullptr);
  EXPECT_EQ(desktop.internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
}

}  // namespace
}  // namespace platform
