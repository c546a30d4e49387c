/*
 * Checks how a data folder settles on the keyring or a file for its credentials, and that the
 * keyring store gives back what was written. The choice tests use a fake keyring that counts how
 * often it is asked, and calling ChooseCredentialStore again on the same folder plays a later run,
 * steered by the marker file the first call left. The store tests use a private keyring from a
 * child process, a socket that never replies, or keys that must be refused.
 */
#include "platform/secret_credential_store.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "engine/log.h"
#include "support/child_process.h"
#include "support/private_keyring.h"
#include "support/scratch_folder.h"

namespace platform {
namespace {

using kolvex_test::ReadText;
using kolvex_test::ScratchFolder;
using kolvex_test::ScopedEnv;
using kolvex_test::WriteText;

// A keyring the test controls: whether it answers, and what the choice asked of it.
struct FakeKeyring {
  // Read at the moment of each probe, so a test can flip it between two choices.
  bool answering = true;
  int probes = 0;
  int opens = 0;
  // Kept across "runs", as a real keyring keeps its items.
  std::shared_ptr<MemoryCredentialStore> items = std::make_shared<MemoryCredentialStore>();

  // Both functions hold a pointer to this object, which must outlive them. The counters run on
  // over several Access() calls, so a test compares totals, not counts per choice.
  KeyringAccess Access() {
    KeyringAccess access;
    access.answers = [this] {
      ++probes;
      return answering;
    };
    access.open = [this]() -> std::shared_ptr<CredentialStore> {
      ++opens;
      // The same object each time, so comparing pointers shows that the keyring was chosen.
      return items;
    };
    return access;
  }
};

class CredentialStoreChoiceTest : public ::testing::Test {
 protected:
  std::string Marker() { return ReadText(folder / kCredentialStoreMarker); }
  bool HasMarker() { return std::filesystem::exists(folder / kCredentialStoreMarker); }

  ScratchFolder folder;
  FakeKeyring keyring;
};

TEST_F(CredentialStoreChoiceTest, AnAnsweringKeyringIsChosenAndKeptForLaterRuns) {
  auto first = ChooseCredentialStore(folder.path(), keyring.Access());
  EXPECT_EQ(first, keyring.items);
  EXPECT_EQ(keyring.probes, 1);
  // The newline belongs to the marker: ReadText gives the file as it is, and the comparison is
  // exact.
  EXPECT_EQ(Marker(), "secret-service\n");
  ASSERT_TRUE(first->Write("authorization", "abc"));

  // A later run whose keyring does not answer still reads there (where the value is), rather
  // than switch to a file that never had it.
  keyring.answering = false;
  auto later = ChooseCredentialStore(folder.path(), keyring.Access());
  EXPECT_EQ(later, keyring.items);
  EXPECT_EQ(keyring.probes, 1) << "a kept choice is not asked again";
  EXPECT_EQ(later->Read("authorization"), "abc");
  // Neither run may have created the file, including the one whose keyring was silent.
  EXPECT_FALSE(std::filesystem::exists(folder / kCredentialFileName));
}

TEST_F(CredentialStoreChoiceTest, WithoutAKeyringTheFileIsChosenAndKeptWhenOneAppears) {
  keyring.answering = false;
  auto first = ChooseCredentialStore(folder.path(), keyring.Access());
  // Fatal, because the pointer is used right below.
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind(), "file");
  EXPECT_EQ(Marker(), "file\n");
  ASSERT_TRUE(first->Write("authorization", "abc"));

  keyring.answering = true;
  auto later = ChooseCredentialStore(folder.path(), keyring.Access());
  EXPECT_EQ(later->kind(), "file");
  EXPECT_EQ(later->Read("authorization"), "abc");
  // Still the one probe of the first run. The marker alone decided the second, though the keyring
  // would now have answered.
  EXPECT_EQ(keyring.probes, 1);
  EXPECT_EQ(keyring.opens, 0);
}

TEST_F(CredentialStoreChoiceTest, CredentialsKeptBeforeTheChoiceStayInTheirFile) {
  // An install from before the choice was kept: its credentials are in the file, and a keyring
  // that answers now does not hide them.
  ASSERT_TRUE(FileCredentialStore(folder / kCredentialFileName).Write("authorization", "old"));
  // There is no marker yet; the credentials file is the only trace of earlier use, and it must be
  // enough to decide.
  auto store = ChooseCredentialStore(folder.path(), keyring.Access());
  EXPECT_EQ(store->kind(), "file");
  EXPECT_EQ(store->Read("authorization"), "old");
  // Asking would have been misleading here: the fake answers, and choosing it would leave "old"
  // out of reach. The marker written now settles later runs too.
  EXPECT_EQ(keyring.probes, 0);
  EXPECT_EQ(Marker(), "file\n");
}

TEST_F(CredentialStoreChoiceTest, APreferenceSettlesAFirstChoiceWithoutAsking) {
  // The keyring would answer, so without the preference it would have been chosen.
  auto store = ChooseCredentialStore(folder.path(), keyring.Access(), "file");
  EXPECT_EQ(store->kind(), "file");
  EXPECT_EQ(keyring.probes, 0);
  EXPECT_EQ(Marker(), "file\n");
  // ... but never overrides a choice already made.
  EXPECT_EQ(ChooseCredentialStore(folder.path(), keyring.Access(), "secret-service")->kind(),
            "file");

  // A second folder, since the first has its choice already. Here the preference wins although the
  // keyring is silent, so it is taken without checking that the store works.
  ScratchFolder other;
  keyring.answering = false;
  EXPECT_EQ(ChooseCredentialStore(other.path(), keyring.Access(), "secret-service"),
            keyring.items);
  // Covers the three choices made so far in this test, as the counter is never reset.
  EXPECT_EQ(keyring.probes, 0);
  EXPECT_EQ(ReadText(other / kCredentialStoreMarker), "secret-service\n");
}

TEST_F(CredentialStoreChoiceTest, AnUnreadableMarkerIsReportedAndLeftAsItIs) {
  engine::LogCapture log;
  WriteText(folder / kCredentialStoreMarker, "tpm\n");
  auto store = ChooseCredentialStore(folder.path(), keyring.Access());
  // The keyring answers, so a first choice made by probing ends there.
  EXPECT_EQ(store, keyring.items) << "chosen as if there were no marker";
  EXPECT_EQ(Marker(), "tpm\n") << "a marker this version does not know is not replaced";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "unknown store"));

  // The second case: a directory in the marker's place, which cannot be read as text. The keyring
  // is silent this time, so the choice falls on the file, and the directory has to stay.
  std::filesystem::remove(folder / kCredentialStoreMarker);
  std::filesystem::create_directory(folder / kCredentialStoreMarker);
  keyring.answering = false;
  EXPECT_EQ(ChooseCredentialStore(folder.path(), keyring.Access())->kind(), "file");
  EXPECT_TRUE(std::filesystem::is_directory(folder / kCredentialStoreMarker));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "is not a regular file"));
}

TEST_F(CredentialStoreChoiceTest, MarkerWhitespaceIsForgiven) {
  WriteText(folder / kCredentialStoreMarker, "  secret-service\r\n\n");
  EXPECT_EQ(ChooseCredentialStore(folder.path(), keyring.Access()), keyring.items);
  // This is what proves that the marker was understood. Had it been ignored, the answering keyring
  // would have been chosen just the same, but with one probe.
  EXPECT_EQ(keyring.probes, 0);
}

// ---------------------------------------------------------------------------------------------
// The libsecret store itself

// Runs `part` against a keyring of its own (support/private_keyring.h), from a child process.
void WithPrivateKeyring(const std::function<void()>& part) {
  kolvex_test::PrivateKeyring keyring;
  // A fatal failure leaves this helper, not the test that called it, so a test should have nothing
  // after the call that depends on it.
  ASSERT_TRUE(keyring.running()) << keyring.failure();
  // A child, so that the changed bus address stays out of the test process. It must be set before
  // the first connection, since a process already connected to a session bus goes on using that
  // one.
  kolvex_test::RunInChildProcess([&] {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", keyring.address().c_str(), 1);
    part();
  });
}

TEST(SecretCredentialStoreTest, KeepsValuesByteForBytePerFolder) {
  WithPrivateKeyring([] {
    ScratchFolder folder;
    ASSERT_TRUE(SecretCredentialStore(folder.path()).Answers());
    // The length is given because the text has a zero byte after "cred", where a plain C string
    // would end after 4 of the 16 bytes. The last byte, 0xff, is not valid UTF-8, so a store that
    // treats values as text would damage it.
    const std::string value("cred\0ential \xc3\xa9 \xff", 16);
    {
      SecretCredentialStore store(folder.path());
      ASSERT_TRUE(store.Write("authorization", value));
      // The new value is one byte longer, so the read below can tell a replaced value from a kept
      // one.
      ASSERT_TRUE(store.Write("authorization", value + "2")) << "a write replaces";
      ASSERT_TRUE(store.Write("device_id", "0123"));
    }
    // Fresh stores: what they read comes from the keyring, not from a copy in memory.
    SecretCredentialStore again(folder.path());
    EXPECT_EQ(again.Read("authorization"), value + "2");
    EXPECT_EQ(again.Read("device_id"), "0123");
    EXPECT_EQ(again.Read("missing"), std::nullopt);
    ScratchFolder otherFolder;
    EXPECT_EQ(SecretCredentialStore(otherFolder.path()).Read("authorization"), std::nullopt)
        << "another data folder shares nothing";

    EXPECT_TRUE(again.Delete("authorization"));
    // Deleting a missing key counts as success, so a caller need not check whether it exists.
    EXPECT_TRUE(again.Delete("authorization")) << "gone is gone";
    EXPECT_TRUE(again.Delete("device_id"));
    EXPECT_EQ(SecretCredentialStore(folder.path()).Read("authorization"), std::nullopt);
    EXPECT_EQ(SecretCredentialStore(folder.path()).Read("device_id"), std::nullopt);
  });
}

TEST(SecretCredentialStoreTest, AnAnsweringKeyringIsChosenAndReadByALaterRun) {
  WithPrivateKeyring([] {
    ScratchFolder folder;
    // Started before the first choice, so the check at the end covers the log of both runs.
    engine::LogCapture log;
    auto first = ChooseCredentialStore(folder.path(), SystemKeyring(folder.path()));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind(), SecretCredentialStore::kKind);
    EXPECT_EQ(ReadText(folder / kCredentialStoreMarker), "secret-service\n");
    ASSERT_TRUE(first->Write("authorization", "abc"));
    EXPECT_FALSE(std::filesystem::exists(folder / kCredentialFileName))
        << "nothing is kept in the file";

    // Goes through the real SystemKeyring again; the value comes back through a second choice, not
    // through the first pointer.
    auto later = ChooseCredentialStore(folder.path(), SystemKeyring(folder.path()));
    EXPECT_EQ(later->kind(), SecretCredentialStore::kKind);
    EXPECT_EQ(later->Read("authorization"), "abc");
    EXPECT_TRUE(later->Delete("authorization"));
    EXPECT_EQ(log.Text().find("abc"), std::string::npos) << "the value is never logged";
  });
}

// A session bus that accepts connections and never says a word: what a hung keyring looks like.
class SilentBus {
 public:
  explicit SilentBus(const std::filesystem::path& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed, and strncpy leaves the last byte alone, so the path is terminated whatever its
    // length.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // The length is checked before bind, because a path that was cut short would bind a socket
    // somewhere else. After listen the kernel completes connections by itself, so a client gets
    // through without any accept here and then waits for a reply.
    ok_ = fd_ >= 0 && path.string().size() < sizeof address.sun_path &&
          ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(fd_, 16) == 0;
  }
  ~SilentBus() {
    // Closes the descriptor alone; the socket's file stays in the folder it was made in.
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

TEST(SecretCredentialStoreTest, AKeyringThatNeverAnswersIsGivenUpOnAndThenSkipped) {
  ScratchFolder folder;
  SilentBus bus(folder / "bus");
  // A socket that failed to bind would refuse connections at once, and the test would not be about
  // silence.
  ASSERT_TRUE(bus.ok());
  const std::string address = "unix:path=" + (folder / "bus").string();
  ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", address.c_str());

  // A short timeout, since the first call has to wait it out in full.
  SecretCredentialStore store(folder.path(), /*timeoutSeconds=*/0.3);
  engine::LogCapture log;
  // Nothing can answer on the silent socket, so a yes means that another bus was reached and the
  // rest would prove nothing.
  if (store.Answers()) {
    GTEST_SKIP() << "this process is connected to a session bus already; the address set here "
                    "is not used";
  }
  // Silence shows in the result of each call and not as an exception. For Read it looks the same
  // as a value that was never stored; the log tells the two apart.
  EXPECT_EQ(store.Read("authorization"), std::nullopt);
  EXPECT_FALSE(store.Write("authorization", "abc"));
  EXPECT_FALSE(store.Delete("authorization"));
  // After the keyring was silent, calls fail at once instead of waiting again.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "did not answer a moment ago"));
  // The failed write must not quote the value it was given.
  EXPECT_EQ(log.Text().find("abc"), std::string::npos);
}

TEST(SecretCredentialStoreTest, KeysThatAreNotTextAreRefused) {
  ScratchFolder folder;
  SecretCredentialStore store(folder.path(), 0.3);
  engine::LogCapture log;
  // 0xff and 0xfe never occur in UTF-8, so this key is not text in any reading. Values may hold
  // such bytes, as the byte-for-byte test shows; keys may not.
  EXPECT_FALSE(store.Write(std::string_view("\xff\xfe", 2), "value"));
  EXPECT_EQ(store.Read(std::string_view("\xff\xfe", 2)), std::nullopt);
  // A refusal may be logged, but without the value that came with the key.
  EXPECT_EQ(log.Text().find("value"), std::string::npos);
}

}  // namespace
}  // namespace platform
