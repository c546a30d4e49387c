/*
 * Checks the locator that hands out the platform services: what it makes by default, what a Set
 * call replaces and what a reset drops. The services are reached through static calls, so their
 * state outlives a test, and the fixture resets them on both sides of each one. The defaults keep
 * their files in the data folder, which the fixture points at a scratch folder. Credentials and
 * device are linked: the default device stores its identifier in the current credential store, so
 * replacing the store replaces that device too.
 */
#include "platform/services.h"

#include <gtest/gtest.h>

#include "engine/paths.h"
#include "platform/adverts.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/device.h"
#include "platform/local_adverts.h"
#include "platform/local_store.h"
#include "platform/notifications.h"
#include "platform/store.h"
#include "support/scratch_folder.h"

namespace platform {
namespace {

using kolvex_test::ScratchFolder;

// The members are built before the constructor body runs, so the folder and the environment
// variable are in place when the services are first reset.
class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() {
    engine::Paths::SetDataFolder(dir_.path());
    Services::Reset();
  }
  // The body runs before the members are destroyed: the services are dropped while their folder
  // still exists.
  ~ServicesTest() override {
    Services::Reset();
    engine::Paths::SetDataFolder({});
  }
  ScratchFolder dir_;
  // The tests never reach the real keyring of the machine they run on.
  kolvex_test::ScopedEnv preferFile_{"KOLVEX_CREDENTIAL_STORE", "file"};
};

class FixedDevice final : public Device {
 public:
  std::string uniqueIdentifier() const override { return "fixed"; }
  std::string appVersion() const override { return "9.9"; }
  std::string platformName() const override { return "Test"; }
  int systemMemorySize() const override { return 512; }
  bool internetReachable() const override { return false; }
};

TEST_F(ServicesTest, DefaultsKeepTheDeviceIdentifierInTheDataFolder) {
  auto credentials = Services::credentials();
  ASSERT_TRUE(credentials);
  EXPECT_EQ(credentials->kind(), "file");
  EXPECT_EQ(Services::credentials(), credentials);

  std::string id = Services::device()->uniqueIdentifier();
  // A second store opened on the same folder shows that the identifier reached the disk.
  EXPECT_EQ(FileCredentialStore(dir_ / "credentials").Read("device_id"), id);

  // A later run finds the same identifier.
  Services::Reset();
  EXPECT_EQ(Services::device()->uniqueIdentifier(), id);
}

TEST_F(ServicesTest, TheDefaultStoreIsTheOneTheDataFolderChose) {
  auto first = Services::credentials();
  EXPECT_EQ(first->kind(), "file");
  EXPECT_EQ(kolvex_test::ReadText(dir_ / "credential-store"), "file\n");

  // A folder whose credentials were written to the keyring reads them there in later runs,
  // whatever the preference says.
  Services::Reset();
  // The environment variable still says "file" here, so only the written choice can explain the
  // other kind.
  kolvex_test::WriteText(dir_ / "credential-store", "secret-service\n");
  EXPECT_EQ(Services::credentials()->kind(), "secret-service");
}

TEST_F(ServicesTest, ReplacingTheCredentialsMovesTheDefaultDeviceWithThem) {
  auto before = Services::device();
  auto memory = std::make_shared<MemoryCredentialStore>();
  Services::SetCredentials(memory);
  EXPECT_EQ(Services::credentials(), memory);
  std::string id = Services::device()->uniqueIdentifier();
  // The old device is still held by `before`, so a new one cannot reuse its address and pass for
  // it.
  EXPECT_NE(Services::device(), before);
  EXPECT_EQ(memory->Read("device_id"), id);

  // A device set on purpose stays when the credentials change.
  auto fixed = std::make_shared<FixedDevice>();
  Services::SetDevice(fixed);
  Services::SetCredentials(std::make_shared<MemoryCredentialStore>());
  EXPECT_EQ(Services::device(), fixed);
  EXPECT_EQ(Services::device()->uniqueIdentifier(), "fixed");

  // Null takes the replacement away, and the next request gets a default again.
  Services::SetDevice(nullptr);
  Services::SetCredentials(nullptr);
  EXPECT_EQ(Services::credentials()->kind(), "file");
  EXPECT_NE(Services::device(), fixed);
}

TEST_F(ServicesTest, TheDesktopStandInsServeTheDeviceServicesUntilOthersAreSet) {
  // The cast gives null for another type, so the assertion checks which implementation is the
  // default.
  auto store = std::dynamic_pointer_cast<LocalStore>(Services::store());
  ASSERT_TRUE(store);
  EXPECT_EQ(store->paymentsFile(), dir_ / "local-store.json");
  EXPECT_EQ(Services::store(), store) << "one store for the run";
  EXPECT_TRUE(std::dynamic_pointer_cast<LocalAdverts>(Services::adverts()));
  EXPECT_TRUE(std::dynamic_pointer_cast<SystemWallClock>(Services::clock()));

  // The notifications read the clock set before they are made.
  auto clock = std::make_shared<ManualWallClock>(std::chrono::system_clock::now());
  Services::SetClock(clock);
  EXPECT_EQ(Services::clock(), clock);
  auto notifications = std::dynamic_pointer_cast<FileNotifications>(Services::notifications());
  ASSERT_TRUE(notifications);
  notifications->RegisterChannel({"c", "C", "C", Importance::Low});
  EXPECT_TRUE(std::filesystem::exists(dir_ / "notifications.json"));

  auto recording = std::make_shared<RecordingNotifications>();
  auto adverts = std::make_shared<RecordingAdverts>();
  Services::SetNotifications(recording);
  Services::SetAdverts(adverts);
  EXPECT_EQ(Services::notifications(), recording);
  EXPECT_EQ(Services::adverts(), adverts);
  Services::SetAdverts(nullptr);
  EXPECT_TRUE(std::dynamic_pointer_cast<LocalAdverts>(Services::adverts()));

  // The test still holds the old objects, so unequal pointers prove that the reset let go of both
  // the defaults and the replacements.
  Services::Reset();
  EXPECT_NE(Services::store(), store);
  EXPECT_NE(Services::notifications(), recording);
  EXPECT_NE(Services::clock(), clock);
}

}  // namespace
}  // namespace platform
