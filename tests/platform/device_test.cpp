#include "platform/device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/log.h"
#include "platform/credential_store.h"
#include "support/scratch_folder.h"

namespace platform {
namespace {

using engine::LogCapture;
using engine::LogLevel;
using kolvex_test::ScratchFolder;
using kolvex_test::WriteText;

const auto kIdentifierShape = ::testing::MatchesRegex("[0-9a-f]{32}");

TEST(DesktopDeviceTest, IdentifierIsMadeOnceAndKeptAcrossRuns) {
  ScratchFolder dir;
  const auto path = dir / "credentials";
  std::string first = DesktopDevice(std::make_shared<FileCredentialStore>(path)).uniqueIdentifier();
  EXPECT_THAT(first, kIdentifierShape) << first;

  // A later run: new store and device objects on the same file.
  DesktopDevice later(std::make_shared<FileCredentialStore>(path));
  EXPECT_EQ(later.uniqueIdentifier(), first);
  EXPECT_EQ(later.uniqueIdentifier(), first);
  EXPECT_EQ(FileCredentialStore(path).Read("device_id"), first);

  // Another installation gets its own.
  ScratchFolder other;
  std::string second =
      DesktopDevice(std::make_shared<FileCredentialStore>(other / "credentials")).uniqueIdentifier();
  EXPECT_THAT(second, kIdentifierShape) << second;
  EXPECT_NE(second, first);
}

TEST(DesktopDeviceTest, MalformedStoredIdentifierIsReplaced) {
  for (const char* bad : {"", "not-an-id", "0123456789ABCDEF0123456789ABCDEF",
                          "0123456789abcdef0123456789abcdef0"}) {
    auto store = std::make_shared<MemoryCredentialStore>();
    store->Write("device_id", bad);
    LogCapture capture;
    std::string id = DesktopDevice(store).uniqueIdentifier();
    EXPECT_THAT(id, kIdentifierShape) << bad;
    EXPECT_EQ(store->Read("device_id"), id);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "malformed")) << bad;
  }
}

TEST(DesktopDeviceTest, IdentifierHoldsForTheRunWhenItCannotBeStored) {
  ScratchFolder dir;
  const auto path = dir / "credentials";
  WriteText(path, R"({"version": 1, "credentials": {}})");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);  // refused by the store
  LogCapture capture;
  DesktopDevice device(std::make_shared<FileCredentialStore>(path));
  std::string id = device.uniqueIdentifier();
  EXPECT_THAT(id, kIdentifierShape);
  EXPECT_EQ(device.uniqueIdentifier(), id);
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "could not be stored"));
}

TEST(DesktopDeviceTest, DescribesThisMachine) {
  DesktopDevice device(std::make_shared<MemoryCredentialStore>());
  EXPECT_EQ(device.appVersion(), KOLVEX_VERSION);
  EXPECT_EQ(device.platformName(), "Linux");
  EXPECT_TRUE(device.internetReachable());

  std::ifstream meminfo("/proc/meminfo");
  std::string label;
  long long kilobytes = 0;
  meminfo >> label >> kilobytes;
  ASSERT_EQ(label, "MemTotal:");
  // Same quantity in MB (not bytes, not pages), allowing for how the kernel rounds each.
  EXPECT_NEAR(device.systemMemorySize(), kilobytes / 1024.0, kilobytes / 1024.0 * 0.01 + 2);
}

}  // namespace
}  // namespace platform
