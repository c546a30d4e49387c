#include "platform/credential_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/log.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using kolvex_test::ModeOf;
using kolvex_test::ReadText;
using kolvex_test::RunAsUnprivilegedUser;
using kolvex_test::RunningAsRoot;
using kolvex_test::ScratchFolder;
using kolvex_test::WriteText;

// A value that must never leave the store: every test checks the captured log for it.
constexpr const char* kSecret = "dXNlcjpodW50ZXIy-s3cr3t";

class FileCredentialStoreTest : public ::testing::Test {
 protected:
  fs::path file() const { return dir_ / "credentials"; }
  std::string ValidFile() const {
    return std::string(R"({"version": 1, "credentials": {"authorization": ")") + kSecret +
           R"(", "device_id": "0123456789abcdef0123456789abcdef"}})";
  }
  void ExpectNoSecretLogged() const {
    EXPECT_FALSE(capture_.Contains(kSecret)) << capture_.Text();
  }

  ScratchFolder dir_;
  LogCapture capture_;
};

TEST_F(FileCredentialStoreTest, KeepsValuesAcrossInstancesInOnePrivateFile) {
  const std::string binary("\x00\xff\x80 bytes", 9);
  mode_t old = ::umask(0);  // a careless umask must not make the file readable by others
  {
    FileCredentialStore store(file());
    EXPECT_EQ(store.kind(), "file");
    EXPECT_EQ(store.Read("authorization"), std::nullopt);  // missing file: empty, no error
    EXPECT_EQ(capture_.Count(LogLevel::Error), 0u);
    EXPECT_TRUE(store.Write("authorization", kSecret));
    EXPECT_TRUE(store.Write("device_id", "abc"));
    EXPECT_TRUE(store.Write("device_id", binary));
  }
  ::umask(old);
  EXPECT_EQ(ModeOf(file()), 0600u);
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"credentials"});

  FileCredentialStore store(file());
  EXPECT_EQ(store.Read("authorization"), kSecret);
  EXPECT_EQ(store.Read("device_id"), binary);
  EXPECT_TRUE(store.Delete("authorization"));
  EXPECT_TRUE(store.Delete("authorization"));  // already gone is still gone
  EXPECT_EQ(FileCredentialStore(file()).Read("authorization"), std::nullopt);
  EXPECT_EQ(FileCredentialStore(file()).Read("device_id"), binary);
  EXPECT_EQ(capture_.Count(LogLevel::Error), 0u);
  ExpectNoSecretLogged();
}

TEST_F(FileCredentialStoreTest, AFileChangedBehindTheStoresBackIsReadAgain) {
  FileCredentialStore store(file());
  ASSERT_TRUE(store.Write("authorization", "first-value"));
  EXPECT_EQ(store.Read("authorization"), "first-value");
  // Another instance (another run of the game) replaces the file; then someone rewrites it in
  // place with a text of the same length.
  ASSERT_TRUE(FileCredentialStore(file()).Write("authorization", "other-value"));
  EXPECT_EQ(store.Read("authorization"), "other-value");
  {
    // In place: same inode, same length, only the time stamps tell it changed.
    const std::string text = R"({"version": 1, "credentials": {"authorization": "third-value"}})";
    std::fstream f(file(), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.is_open());
    f << text;
    f.close();
    std::filesystem::resize_file(file(), text.size());
  }
  EXPECT_EQ(store.Read("authorization"), "third-value");
  // And a mode change is still refused although the contents did not change.
  ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
  EXPECT_EQ(store.Read("authorization"), std::nullopt);
  // The file read last, moved away and put back as a link to itself, is refused too.
  ASSERT_EQ(::chmod(file().c_str(), 0600), 0);
  EXPECT_EQ(store.Read("authorization"), "third-value");
  const std::filesystem::path moved = file().string() + ".moved";
  std::filesystem::rename(file(), moved);
  std::filesystem::create_symlink(moved, file());
  capture_.Clear();
  EXPECT_EQ(store.Read("authorization"), std::nullopt);
  EXPECT_TRUE(capture_.Contains(LogLevel::Error, "symbolic link"));
  // And one that is gone reads as empty.
  std::filesystem::remove(file());
  EXPECT_EQ(store.Read("authorization"), std::nullopt);
}

TEST_F(FileCredentialStoreTest, WritingTheStoredValueAgainLeavesTheFileAlone) {
  // Every login stores the same record again: the file is not rewritten for it.
  FileCredentialStore store(file());
  ASSERT_TRUE(store.Write("authorization", "first-value"));
  EXPECT_EQ(store.Read("authorization"), "first-value");
  struct stat before {};
  ASSERT_EQ(::stat(file().c_str(), &before), 0);
  EXPECT_TRUE(store.Write("authorization", "first-value"));
  struct stat after {};
  ASSERT_EQ(::stat(file().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  // A file changed behind the store's back is no longer the one it read: the same value is
  // written into it again.
  ASSERT_TRUE(FileCredentialStore(file()).Write("authorization", "other-value"));
  EXPECT_TRUE(store.Write("authorization", "first-value"));
  EXPECT_EQ(FileCredentialStore(file()).Read("authorization"), "first-value");
}

TEST_F(FileCredentialStoreTest, RefusesAFileOthersMayReadOrWriteAndLeavesItAlone) {
  // The check is the store's own, not the kernel's, so it holds for root too.
  for (mode_t mode : {0644, 0640, 0604, 0620, 0602, 0666}) {
    SCOPED_TRACE(mode);
    WriteText(file(), ValidFile());
    ASSERT_EQ(::chmod(file().c_str(), mode), 0);
    capture_.Clear();
    FileCredentialStore store(file());
    EXPECT_EQ(store.Read("authorization"), std::nullopt);
    EXPECT_FALSE(store.Write("authorization", "other"));
    EXPECT_FALSE(store.Delete("authorization"));
    EXPECT_TRUE(capture_.Contains(LogLevel::Error, file().string()));
    EXPECT_TRUE(capture_.Contains(LogLevel::Error, "mode"));
    EXPECT_EQ(ReadText(file()), ValidFile());
    EXPECT_EQ(ModeOf(file()), mode);
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{"credentials"});
    ExpectNoSecretLogged();
  }
  // Fixed by a person: trusted again.
  ASSERT_EQ(::chmod(file().c_str(), 0600), 0);
  EXPECT_EQ(FileCredentialStore(file()).Read("authorization"), kSecret);
}

TEST_F(FileCredentialStoreTest, RefusesAFileOfAnotherOwner) {
  if (!RunningAsRoot()) GTEST_SKIP() << "only root can hand a file to another user";
  WriteText(file(), ValidFile());
  ASSERT_EQ(::chmod(file().c_str(), 0600), 0);
  ASSERT_EQ(::chown(file().c_str(), 65534, 65534), 0);
  FileCredentialStore store(file());
  EXPECT_EQ(store.Read("authorization"), std::nullopt);
  EXPECT_FALSE(store.Write("authorization", "other"));
  EXPECT_TRUE(capture_.Contains(LogLevel::Error, "owned by uid 65534"));
  EXPECT_EQ(ReadText(file()), ValidFile());
  ExpectNoSecretLogged();
}

TEST_F(FileCredentialStoreTest, RefusesALinkOrSomethingThatIsNotAFile) {
  const fs::path elsewhere = dir_ / "elsewhere";
  WriteText(elsewhere, ValidFile());
  ASSERT_EQ(::chmod(elsewhere.c_str(), 0600), 0);
  fs::create_symlink(elsewhere, file());
  {
    FileCredentialStore store(file());
    EXPECT_EQ(store.Read("authorization"), std::nullopt);
    EXPECT_FALSE(store.Write("authorization", "other"));
    EXPECT_TRUE(capture_.Contains(LogLevel::Error, "symbolic link"));
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(ReadText(elsewhere), ValidFile());
  }
  fs::remove(file());
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);  // must not block the game
  FileCredentialStore store(file());
  EXPECT_EQ(store.Read("authorization"), std::nullopt);
  EXPECT_TRUE(capture_.Contains(LogLevel::Error, "not a regular file"));
  ExpectNoSecretLogged();
}

TEST_F(FileCredentialStoreTest, CorruptFileIsMovedAsideAndTheStoreStartsEmpty) {
  const std::string cases[] = {
      std::string("{\"version\": 1, \"credentials\": {\"authorization\": \"") + kSecret,  // cut
      std::string("authorization=") + kSecret,
      std::string("[\"") + kSecret + "\"]",
      "",
  };
  for (const std::string& bad : cases) {
    SCOPED_TRACE(bad);
    ScratchFolder dir;
    const fs::path path = dir / "credentials";
    WriteText(path, bad);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    capture_.Clear();
    FileCredentialStore store(path);
    EXPECT_EQ(store.Read("authorization"), std::nullopt);
    EXPECT_TRUE(capture_.Contains(LogLevel::Error, path.string()));
    const auto names = dir.Names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("credentials.corrupt-", 0), 0u) << names[0];
    EXPECT_EQ(ReadText(dir / names[0]), bad);

    EXPECT_TRUE(store.Write("device_id", "fresh"));
    EXPECT_EQ(store.Read("device_id"), "fresh");
    EXPECT_EQ(dir.Names().size(), 2u);
    ExpectNoSecretLogged();
  }
}

TEST_F(FileCredentialStoreTest, PartlyBadFileKeepsReadableKeysAndTheOriginal) {
  const std::string original = std::string(R"({"version": 1, "credentials": {"authorization": ")") +
                               kSecret + R"(", "device_id": 42, "extra": {"bytes": [1, 999]}}})";
  WriteText(file(), original);
  ASSERT_EQ(::chmod(file().c_str(), 0600), 0);
  FileCredentialStore store(file());
  EXPECT_EQ(store.Read("authorization"), kSecret);
  EXPECT_EQ(store.Read("device_id"), std::nullopt);
  EXPECT_TRUE(capture_.Contains(LogLevel::Warning, "\"device_id\""));
  EXPECT_TRUE(capture_.Contains(LogLevel::Warning, "\"extra\""));
  EXPECT_EQ(dir_.Names().size(), 1u);  // reading alone changes nothing

  EXPECT_TRUE(store.Write("device_id", "0123456789abcdef0123456789abcdef"));
  auto names = dir_.Names();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1].rfind("credentials.original-", 0), 0u) << names[1];
  EXPECT_EQ(ReadText(dir_ / names[1]), original);
  EXPECT_EQ(store.Read("authorization"), kSecret);
  EXPECT_EQ(ModeOf(file()), 0600u);
  ExpectNoSecretLogged();
}

TEST_F(FileCredentialStoreTest, UnreadableFileIsNotReplaced) {
  // Root reads files of any mode: the checks run as an unprivileged user.
  RunAsUnprivilegedUser({dir_.path()}, [&] {
    WriteText(file(), ValidFile());
    ASSERT_EQ(::chmod(file().c_str(), 0000), 0);
    FileCredentialStore store(file());
    EXPECT_EQ(store.Read("authorization"), std::nullopt);
    EXPECT_FALSE(store.Write("authorization", "other"));
    ::chmod(file().c_str(), 0600);
    EXPECT_EQ(ReadText(file()), ValidFile());
    ExpectNoSecretLogged();
  });
}

TEST(MemoryCredentialStoreTest, ReadsWritesAndDeletes) {
  MemoryCredentialStore store;
  EXPECT_EQ(store.kind(), "memory");
  EXPECT_EQ(store.Read("authorization"), std::nullopt);
  EXPECT_TRUE(store.Write("authorization", "a"));
  EXPECT_TRUE(store.Write("authorization", "b"));
  EXPECT_EQ(store.Read("authorization"), "b");
  EXPECT_TRUE(store.Delete("authorization"));
  EXPECT_EQ(store.Read("authorization"), std::nullopt);
}

}  // namespace
}  // namespace platform
