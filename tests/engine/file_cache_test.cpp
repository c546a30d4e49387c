#include "engine/file_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/scratch_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using kolvex_test::ReadText;
using kolvex_test::ScratchFolder;
using kolvex_test::WriteText;

// Moves a file's modification time `seconds` into the past, as a shipped resource has.
void Age(const fs::path& file, int seconds) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

// A cache of file contents that counts its reads.
struct Counted {
  FileCache<std::string> cache;
  int reads = 0;
  std::string Get(const fs::path& file) {
    return *cache.Get(file, [this](const fs::path& f) {
      ++reads;
      return ReadText(f);
    });
  }
  // As Get, with the file looked at now (the second-long trust of a recent look left out).
  std::string Look(const fs::path& file) {
    return *cache.Get(file, StampOf(file), [this](const fs::path& f) {
      ++reads;
      return ReadText(f);
    });
  }
};

TEST(FileCacheTest, ASettledFileIsReadOnceAndAChangeIsReadAgain) {
  ScratchFolder dir;
  const fs::path file = dir / "Layout.json";
  WriteText(file, "first");
  Age(file, 60);
  Counted c;
  EXPECT_EQ(c.Get(file), "first");
  EXPECT_EQ(c.Get(file), "first");
  EXPECT_EQ(c.Look(file), "first");
  EXPECT_EQ(c.reads, 1);

  // Same size, another time; then another size: each is a change.
  WriteText(file, "other");
  Age(file, 30);
  EXPECT_EQ(c.Look(file), "other");
  WriteText(file, "longer text");
  Age(file, 20);
  EXPECT_EQ(c.Look(file), "longer text");
  EXPECT_EQ(c.reads, 3);

  // A file put in its place (another inode, the same size and time) is another file.
  const fs::path twin = dir / "twin";
  WriteText(twin, "LONGER TEXT");
  fs::last_write_time(twin, fs::last_write_time(file));
  fs::rename(twin, file);
  EXPECT_EQ(c.Look(file), "LONGER TEXT");
  EXPECT_EQ(c.reads, 4);
}

TEST(FileCacheTest, AFreshFileIsReadEveryTime) {
  // Two writes inside one tick of the file system's clock can leave the same size and time.
  ScratchFolder dir;
  const fs::path file = dir / "fresh.json";
  WriteText(file, "one");
  Counted c;
  EXPECT_EQ(c.Get(file), "one");
  WriteText(file, "two");
  EXPECT_EQ(c.Get(file), "two");
  EXPECT_EQ(c.reads, 2);
}

TEST(FileCacheTest, AFailedReadKeepsNothingAndAMissingFileIsNeverKept) {
  ScratchFolder dir;
  const fs::path file = dir / "bad.json";
  WriteText(file, "x");
  Age(file, 60);
  FileCache<int> cache;
  int reads = 0;
  const auto failing = [&](const fs::path&) -> int {
    ++reads;
    throw std::runtime_error("not valid");
  };
  EXPECT_THROW(cache.Get(file, failing), std::runtime_error);
  EXPECT_THROW(cache.Get(file, failing), std::runtime_error);
  EXPECT_EQ(reads, 2);

  const fs::path missing = dir / "missing.json";
  EXPECT_EQ(*cache.Get(missing, [](const fs::path&) { return 7; }), 7);
  EXPECT_EQ(*cache.Get(missing, [](const fs::path&) { return 8; }), 8);
  EXPECT_FALSE(StampOf(missing));
  EXPECT_FALSE(StampOf(dir.path())) << "a folder is not a file";
}

}  // namespace
}  // namespace engine
