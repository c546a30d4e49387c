/*
 * Runs the file helpers against real files in a scratch folder: atomic writing, reading with an
 * error code, and setting a file aside by move or copy. Each test looks at the return value and
 * then at the disk, listing the folder where a leftover temporary would show. The failure cases
 * also capture the log, which has to name the path.
 */
#include "engine/file_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "engine/log.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace engine {
namespace {

using kolvex_test::ModeOf;
using kolvex_test::ReadText;
using kolvex_test::RunAsUnprivilegedUser;
using kolvex_test::ScratchFolder;
using kolvex_test::WriteText;

// The length is passed because the text holds a zero byte: built from the literal alone, the
// string would stop after "head".
const std::string kBinary("head\0\xff\x01tail\n", 12);

TEST(FileUtilTest, AtomicWriteReplacesContentSetsModeAndLeavesNoTemporary) {
  ScratchFolder dir;
  const auto file = dir / "settings.json";
  ASSERT_TRUE(WriteFileAtomic(file, "first"));
  EXPECT_EQ(ModeOf(file), 0644u);

  // The mode is exact: a umask that would take bits away does not apply, nor does the old one.
  mode_t old = ::umask(0077);
  // The result is kept in a variable so that the umask, which belongs to the whole process, is
  // restored before an assertion can leave the test. With 0077 in force, a plain create with 0640
  // would end up as 0600.
  bool ok = WriteFileAtomic(file, kBinary, 0640);
  ::umask(old);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ModeOf(file), 0640u);
  EXPECT_EQ(ReadText(file), kBinary);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"settings.json"});
}

TEST(FileUtilTest, ReadFileGivesBytesOrSaysWhyNot) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteFileAtomic(dir / "a.rep", kBinary));
  // Starts out as an error, so the check below proves that a successful read clears it.
  std::error_code ec = std::make_error_code(std::errc::io_error);
  EXPECT_EQ(ReadFile(dir / "a.rep", &ec), kBinary);
  EXPECT_FALSE(ec);

  WriteText(dir / "empty", "");
  // An empty file is a success with no bytes, distinct from nullopt for a failure.
  EXPECT_EQ(ReadFile(dir / "empty"), std::string());

  EXPECT_EQ(ReadFile(dir / "missing", &ec), std::nullopt);
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_EQ(ReadFile(dir.path(), &ec), std::nullopt);
  EXPECT_EQ(ec, std::errc::is_a_directory);
}

TEST(FileUtilTest, FailedWriteKeepsTheOldTargetRemovesTheTemporaryAndNeverLogsContent) {
  ScratchFolder dir;
  // The target is a folder: the rename fails after the temporary was written in full.
  std::filesystem::create_directory(dir / "target");
  WriteText(dir / "target" / "inside", "kept");
  // Has to exist before the call whose messages it collects.
  LogCapture capture;
  EXPECT_FALSE(WriteFileAtomic(dir / "target", "secret-content"));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, (dir / "target").string()));
  EXPECT_FALSE(capture.Contains("secret-content"));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"target"});
  EXPECT_EQ(ReadText(dir / "target" / "inside"), "kept");

  // No folder to put the temporary in.
  EXPECT_FALSE(WriteFileAtomic(dir / "missing" / "file", "x"));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"target"});
}

TEST(FileUtilTest, FailedWriteInReadOnlyFolderKeepsOldContent) {
  // Root writes into read-only folders regardless: the checks run as an unprivileged user.
  ScratchFolder dir;
  RunAsUnprivilegedUser({dir.path()}, [&] {
    const auto file = dir / "settings.json";
    ASSERT_TRUE(WriteFileAtomic(file, "old"));
    // 0500 forbids creating or renaming entries in the folder, yet the file itself stays writable
    // by its owner. Writing in place would therefore succeed here and lose "old"; needing a
    // temporary beside the target is what makes the call fail.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    LogCapture capture;
    EXPECT_FALSE(WriteFileAtomic(file, "new"));
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(ReadText(file), "old");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"settings.json"});
    EXPECT_TRUE(capture.Contains(LogLevel::Error, file.string()));
  });
}

// Builds the same UTC stamp as the one in set-aside names, eight digits, a hyphen and six digits,
// so that a test can occupy a name in advance.
std::string StampAt(std::time_t t) {
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &tm);
  return buffer;
}

TEST(FileUtilTest, MoveAsideKeepsTheFileUnderAStampedNameAndReplacesNothing) {
  ScratchFolder dir;
  const auto file = dir / "settings.json";
  WriteText(file, "broken {");
  auto first = MoveAside(file, "corrupt");
  ASSERT_TRUE(first);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(ReadText(*first), "broken {");
  EXPECT_EQ(first->parent_path(), dir.path());
  EXPECT_THAT(first->filename().string(),
              ::testing::MatchesRegex(R"(settings\.json\.corrupt-[0-9]{8}-[0-9]{6})"));

  // Names already taken for this second and the next get a number instead of being replaced.
  std::time_t now = std::time(nullptr);
  // Two seconds are covered because the clock may tick between reading it here and the call to
  // MoveAside.
  for (std::time_t t : {now, now + 1}) {
    const auto taken = dir / ("settings.json.corrupt-" + StampAt(t));
    // The first file may already hold one of these names; writing over it would destroy the
    // "broken {" that is checked again below.
    if (!std::filesystem::exists(taken)) WriteText(taken, "earlier");
  }
  WriteText(file, "broken again");
  auto second = MoveAside(file, "corrupt");
  ASSERT_TRUE(second);
  EXPECT_THAT(second->filename().string(),
              ::testing::MatchesRegex(R"(settings\.json\.corrupt-[0-9]{8}-[0-9]{6}-1)"));
  EXPECT_EQ(ReadText(*second), "broken again");
  EXPECT_EQ(ReadText(*first), "broken {");

  LogCapture capture;
  EXPECT_EQ(MoveAside(dir / "missing", "corrupt"), std::nullopt);
  EXPECT_TRUE(capture.Contains(LogLevel::Error, (dir / "missing").string()));
}

TEST(FileUtilTest, CopyAsideSurvivesTheOriginalBeingRewritten) {
  ScratchFolder dir;
  const auto file = dir / "settings.json";
  ASSERT_TRUE(WriteFileAtomic(file, "original bytes", 0600));
  auto copy = CopyAside(file, "original");
  ASSERT_TRUE(copy);
  EXPECT_EQ(ReadText(file), "original bytes");
  // The rewrite must reach only the original path, and the copy has to keep both the old bytes and
  // the 0600 mode.
  ASSERT_TRUE(WriteFileAtomic(file, "rewritten", 0600));
  EXPECT_EQ(ReadText(*copy), "original bytes");
  EXPECT_EQ(ModeOf(*copy), 0600u);
}

}  // namespace
}  // namespace engine
