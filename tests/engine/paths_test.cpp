/*
 * Checks where the data folder is placed and how resource files are found. A folder set by the
 * program comes first, then XDG_DATA_HOME, then HOME. These settings are shared by the whole
 * process, so the fixture puts them back after each test and the environment is changed through
 * scoped objects.
 */
#include "engine/paths.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "support/scratch_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using kolvex_test::ModeOf;
using kolvex_test::ScopedEnv;
using kolvex_test::ScratchFolder;

class PathsTest : public ::testing::Test {
 protected:
  // Also runs when an ASSERT ends a test early. The empty path drops the set folder, so that the
  // environment decides again.
  ~PathsTest() override {
    Paths::SetDataFolder({});
    Paths::SetDataFolderName(gameName_);
  }
  const std::string gameName_ = Paths::DataFolderName();  // the game's, given at start-up
  ScratchFolder dir_;
};

TEST_F(PathsTest, DataFolderIsMadePrivateOnFirstUse) {
  const fs::path folder = dir_ / "a" / "b" / "data";
  Paths::SetDataFolder(folder);
  EXPECT_FALSE(fs::exists(folder));  // only made when asked for
  EXPECT_EQ(Paths::DataFolder(), folder);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST_F(PathsTest, DataFolderDefaultsFollowXdgThenHome) {
  ASSERT_TRUE(Paths::SetDataFolderName("paths-test"));
  EXPECT_EQ(Paths::DataFolderName(), "paths-test");
  const std::string xdg = (dir_ / "xdg").string();
  const std::string home = (dir_ / "home").string();
  struct Case {
    const char* xdg;
    fs::path expected;
  };
  const Case cases[] = {
      {xdg.c_str(), dir_ / "xdg" / "paths-test"},
      {nullptr, dir_ / "home" / ".local" / "share" / "paths-test"},
      {"", dir_ / "home" / ".local" / "share" / "paths-test"},
      // Relative XDG paths are invalid and must not make the folder follow the working dir.
      {"relative/data", dir_ / "home" / ".local" / "share" / "paths-test"},
  };
  ScopedEnv homeEnv("HOME", home.c_str());
  for (const Case& c : cases) {
    // Set anew for each case, so DataFolder must follow the current environment and not remember
    // its first answer.
    ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(Paths::DataFolder(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    EXPECT_TRUE(fs::is_directory(c.expected));
  }

  // A set folder wins over the environment; a relative one is made absolute.
  ScopedEnv xdgEnv("XDG_DATA_HOME", xdg.c_str());
  const fs::path relative = fs::relative(dir_ / "chosen", fs::current_path());
  ASSERT_TRUE(relative.is_relative());
  Paths::SetDataFolder(relative);
  EXPECT_EQ(Paths::DataFolder(), dir_ / "chosen");
  Paths::SetDataFolder({});
  EXPECT_EQ(Paths::DataFolder(), dir_ / "xdg" / "paths-test");
}

TEST_F(PathsTest, ADataFolderNameIsOneFolderName) {
  ScopedEnv xdgEnv("XDG_DATA_HOME", dir_.path().c_str());
  ASSERT_TRUE(Paths::SetDataFolderName("named"));
  for (const char* bad : {"", ".", "..", "a/b", "/abs", "../up"}) {
    LogCapture capture;
    EXPECT_FALSE(Paths::SetDataFolderName(bad)) << bad;
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "can't name the data folder")) << bad;
    EXPECT_EQ(Paths::DataFolderName(), "named") << "kept";
  }
  EXPECT_EQ(Paths::DataFolder(), dir_ / "named");
}

TEST_F(PathsTest, ResourceFolderComesFromEnvironmentElseTheBuild) {
  {
    // Null leaves the variable unset, and the braces end this override before the next one starts.
    ScopedEnv env("KOLVEX_RESOURCES", nullptr);
    EXPECT_EQ(Paths::ResourceFolder(), fs::path(KOLVEX_RESOURCE_DIR));
  }
  ScopedEnv env("KOLVEX_RESOURCES", dir_.path().c_str());
  EXPECT_EQ(Paths::ResourceFolder(), dir_.path());
  EXPECT_EQ(Paths::ResourcePath("tuning/CarStats.json"), dir_ / "tuning" / "CarStats.json");
  // A ".." that stays inside the folder is allowed and folded away.
  EXPECT_EQ(Paths::ResourcePath("tracks/./x/../001.json"), dir_ / "tracks" / "001.json");
}

TEST_F(PathsTest, ResourcePathRefusesPathsThatLeaveTheFolder) {
  // The path is judged as a whole: tracks/../../secret starts inside but climbs one level too far.
  // An absolute path needs refusing as well, because joining it with std::filesystem would replace
  // the resource folder.
  for (const char* bad : {"../secret", "/etc/passwd", "tracks/../../secret", ".."}) {
    LogCapture capture;
    EXPECT_EQ(Paths::ResourcePath(bad), fs::path()) << bad;
    EXPECT_TRUE(capture.Contains(LogLevel::Error, bad)) << bad;
  }
}

}  // namespace
}  // namespace engine
