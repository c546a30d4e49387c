/*
 * Checks that SettingsStore keeps typed values in a JSON file and sets the original aside when
 * that file is damaged, unreadable or in a newer format. Changes are held in memory and reach the
 * disk through Flush, through opening another file or through destruction. Tests of persistence
 * therefore read back with a second store opened on the same path. The fixture's scratch folder
 * holds settings.json and any kept originals, and LogCapture shows what was reported.
 */
#include "engine/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using kolvex_test::ModeOf;
using kolvex_test::ReadText;
using kolvex_test::RunAsUnprivilegedUser;
using kolvex_test::ScratchFolder;
using kolvex_test::WriteText;

class SettingsStoreTest : public ::testing::Test {
 protected:
  fs::path file() const { return dir_ / "settings.json"; }
  // Entries of the folder other than the settings file itself (the kept originals).
  std::vector<std::string> Kept() const {
    std::vector<std::string> kept;
    for (const auto& name : dir_.Names()) {
      // Every other name counts, so an unexpected leftover file would also fail the size checks.
      if (name != "settings.json") kept.push_back(name);
    }
    return kept;
  }
  ScratchFolder dir_;
};

// The length is given because a plain C string would end at the zero byte, after 4 of the 6 bytes.
// 0xE9 opens a multi-byte UTF-8 sequence that the zero byte does not continue, so the value cannot
// be stored as ordinary JSON text.
const std::string kInvalidUtf8("caf\xe9\0!", 6);

TEST_F(SettingsStoreTest, ValuesAndTheirTypesSurviveAReopen) {
  {
    SettingsStore store;
    EXPECT_TRUE(store.Open(file()));  // missing file: an empty store, no problem
    store.SetInt("fps", 30);
    store.SetInt("min", std::numeric_limits<int>::min());
    store.SetInt("max", std::numeric_limits<int>::max());
    store.SetFloat("volume", 0.1f);
    store.SetFloat("whole", 30.0f);  // must stay a float, not come back as an int
    // JSON has no number for NaN or infinity, yet both must come back and the file must still
    // parse as JSON, which the last check of this test confirms.
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store.SetFloat("-inf", -std::numeric_limits<float>::infinity());
    store.SetString("kolvex.Name", "Zoë \"Z\" 🏎");
    store.SetString("empty", "");
    store.SetString("bytes", kInvalidUtf8);
    ASSERT_TRUE(store.Flush());
  }
  // Only the owner may read or write the file.
  EXPECT_EQ(ModeOf(file()), 0600u);
  SettingsStore store;
  EXPECT_TRUE(store.Open(file()));
  EXPECT_EQ(store.size(), 10u);
  EXPECT_EQ(store.GetInt("fps", -1), 30);
  EXPECT_EQ(store.GetInt("min", 0), std::numeric_limits<int>::min());
  EXPECT_EQ(store.GetInt("max", 0), std::numeric_limits<int>::max());
  // Compared exactly, not within a tolerance: the text in the file must restore the same float.
  EXPECT_EQ(store.GetFloat("volume", -1), 0.1f);
  EXPECT_EQ(store.GetFloat("whole", -1), 30.0f);
  EXPECT_EQ(store.GetInt("whole", -1), -1);
  EXPECT_TRUE(std::isnan(store.GetFloat("nan", 0)));
  EXPECT_EQ(store.GetFloat("-inf", 0), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(store.GetString("kolvex.Name"), "Zoë \"Z\" 🏎");
  EXPECT_TRUE(store.HasKey("empty"));
  // A stored empty string is a value, so the default is not used.
  EXPECT_EQ(store.GetString("empty", "default"), "");
  EXPECT_EQ(store.GetString("bytes"), kInvalidUtf8);
  EXPECT_TRUE(nlohmann::json::accept(ReadText(file())));
}

TEST_F(SettingsStoreTest, ReadingAnotherTypeYieldsTheDefaultAndWritingReplacesTheType) {
  // No file is opened; the store works in memory alone.
  SettingsStore store;
  store.SetInt("i", 7);
  store.SetFloat("f", 2.5f);
  store.SetString("s", "12");
  // One key and what each getter must return for it. The values -1, -1.0f and "def" are the
  // defaults passed in, so they mean "absent or of another type". Nothing is converted: the string
  // "12" does not read as the int 12, nor the int 7 as 7.0f.
  struct Case {
    const char* key;
    int asInt;
    float asFloat;
    std::string asString;
  };
  const Case cases[] = {
      {"i", 7, -1.0f, "def"},
      {"f", -1, 2.5f, "def"},
      {"s", -1, -1.0f, "12"},
      {"missing", -1, -1.0f, "def"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store.GetInt(c.key, -1), c.asInt) << c.key;
    EXPECT_EQ(store.GetFloat(c.key, -1.0f), c.asFloat) << c.key;
    EXPECT_EQ(store.GetString(c.key, "def"), c.asString) << c.key;
  }
  EXPECT_EQ(store.GetString("missing"), "");

  // A key holds one value of one type, so writing text makes the old int 7 unreachable.
  store.SetString("i", "now text");
  EXPECT_EQ(store.GetInt("i", -1), -1);
  EXPECT_EQ(store.GetString("i"), "now text");
}

TEST_F(SettingsStoreTest, WritesAreBufferedUntilFlushAndOnlyChangesAreWritten) {
  SettingsStore store;
  store.Open(file());
  store.SetInt("lead", 0);
  EXPECT_EQ(store.GetInt("lead", 1), 0);  // seen at once, in the same frame
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_TRUE(store.dirty());
  ASSERT_TRUE(store.Flush());
  EXPECT_TRUE(fs::exists(file()));

  // Nothing changed (same value written again, a missing key deleted): nothing is written.
  fs::remove(file());
  // The file was removed just before, so any write would bring it back and be noticed.
  store.SetInt("lead", 0);
  store.DeleteKey("never there");
  EXPECT_FALSE(store.dirty());
  EXPECT_TRUE(store.Flush());
  EXPECT_FALSE(fs::exists(file()));

  store.SetInt("lead", 1);
  EXPECT_TRUE(store.Flush());
  SettingsStore reread;
  reread.Open(file());
  EXPECT_EQ(reread.GetInt("lead", 0), 1);
}

TEST_F(SettingsStoreTest, DestructionAndReopeningFlushPendingChanges) {
  {
    SettingsStore store;
    store.Open(file());
    store.SetString("quality", "High");
    store.SetInt("tips", 3);
    store.Open(dir_ / "other.json");  // the first file gets its changes before the switch
    EXPECT_FALSE(store.HasKey("tips"));
    // Left unflushed on purpose: the destructor at the end of this block has to write it, before
    // the stores below open the files.
    store.SetInt("other", 1);
  }
  SettingsStore first, other;
  first.Open(file());
  other.Open(dir_ / "other.json");
  EXPECT_EQ(first.GetString("quality"), "High");
  EXPECT_EQ(first.GetInt("tips", 0), 3);
  EXPECT_EQ(other.GetInt("other", 0), 1);
  EXPECT_FALSE(other.HasKey("quality"));
}

TEST_F(SettingsStoreTest, DeletesPersist) {
  {
    SettingsStore store;
    store.Open(file());
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    store.SetString("c", "x");
    store.Flush();
    // This delete comes after the last Flush, so it reaches the file only through the destructor.
    // DeleteAll in the next block relies on the same.
    store.DeleteKey("a");
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("a", 9), 9);
  }
  {
    SettingsStore store;
    store.Open(file());
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_TRUE(store.HasKey("b"));
    store.DeleteAll();
    EXPECT_EQ(store.size(), 0u);
  }
  SettingsStore store;
  // A file emptied by DeleteAll is still valid and opens without a problem, unlike the zero-length
  // file in the corrupt cases below.
  EXPECT_TRUE(store.Open(file()));
  EXPECT_EQ(store.size(), 0u);
}

TEST_F(SettingsStoreTest, CorruptFileIsMovedAsideAndDefaultsAreUsed) {
  // Brackets that match but nest 100000 deep: the store must reject them like the other cases,
  // without running out of stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Each case makes the whole file unusable: text that does not parse, a root that is not an
  // object, "values" missing or not an object, a number beyond the range of a double (1e400), or
  // bytes that are not UTF-8.
  const std::string cases[] = {
      "not json at all",
      "",
      "{\"version\": 1, \"values\": {\"fps\": {\"int\": 30}",  // cut short
      "[1, 2, 3]",
      "{\"version\": 1}",
      "{\"version\": 1, \"values\": [\"fps\"]}",
      "{\"values\": {\"n\": {\"float\": 1e400}}}",
      "\xff\xfe{}",
      deep,
  };
  for (const std::string& bad : cases) {
    SCOPED_TRACE(bad.substr(0, 60));
    // A fresh folder for each case, so that exactly one name is expected in it after Open.
    ScratchFolder dir;
    const fs::path path = dir / "settings.json";
    WriteText(path, bad);
    LogCapture capture;
    SettingsStore store;
    EXPECT_FALSE(store.Open(path));
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(store.GetInt("fps", 30), 30);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, path.string()));

    const auto names = dir.Names();
    // One name means the bad file was moved, not copied: settings.json itself is gone until the
    // Flush below writes a new one.
    ASSERT_EQ(names.size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the name is left open.
    EXPECT_EQ(names[0].rfind("settings.json.corrupt-", 0), 0u) << names[0];
    EXPECT_EQ(ReadText(dir / names[0]), bad);

    store.SetInt("fps", 60);
    ASSERT_TRUE(store.Flush());
    SettingsStore reread;
    EXPECT_TRUE(reread.Open(path));
    EXPECT_EQ(reread.GetInt("fps", 0), 60);
    // Writing the new settings must leave the file that was set aside untouched.
    EXPECT_EQ(ReadText(dir / names[0]), bad);
  }
}

TEST_F(SettingsStoreTest, PartlyBadFileKeepsGoodKeysAndAnOriginalCopyBeforeRewriting) {
  // Four entries are good and six are bad. In "name" the bytes 104 and 233 stand for "h\xe9". The
  // bad ones are an int of 2^32, too large for 32 bits, a fraction as an int, an unknown type
  // name, two types at once, a bare number, and a byte of 300, above 255.
  const std::string original = R"({
    "version": 1,
    "values": {
      "fps": {"int": 60},
      "quality": {"string": "Low"},
      "volume": {"float": 0.5},
      "name": {"string": {"bytes": [104, 233]}},
      "huge": {"int": 4294967296},
      "halfway": {"int": 2.5},
      "typo": {"integer": 3},
      "two": {"int": 1, "string": "x"},
      "bare": 5,
      "badbytes": {"string": {"bytes": [300]}}
    }
  })";
  WriteText(file(), original);
  LogCapture capture;
  SettingsStore store;
  // False reports that something was wrong, not that the store is empty: the good keys are loaded.
  EXPECT_FALSE(store.Open(file()));
  EXPECT_EQ(store.GetInt("fps", 0), 60);
  EXPECT_EQ(store.GetString("quality"), "Low");
  EXPECT_EQ(store.GetFloat("volume", 0), 0.5f);
  EXPECT_EQ(store.GetString("name"), "h\xe9");
  EXPECT_EQ(store.size(), 4u);
  for (const char* dropped : {"huge", "halfway", "typo", "two", "bare", "badbytes"}) {
    // The quotes are part of the search, so a short key such as "two" cannot match inside another
    // word.
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "\"" + std::string(dropped) + "\""))
        << dropped;
    EXPECT_FALSE(store.HasKey(dropped)) << dropped;
  }
  // Nothing is copied while the file is not rewritten.
  EXPECT_TRUE(Kept().empty());
  EXPECT_EQ(ReadText(file()), original);

  // The value has to differ from the 60 in the file, or Flush would have nothing to write and no
  // copy would be made.
  store.SetInt("fps", 30);
  ASSERT_TRUE(store.Flush());
  auto kept = Kept();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].rfind("settings.json.original-", 0), 0u) << kept[0];
  EXPECT_EQ(ReadText(dir_ / kept[0]), original);

  // Once rewritten the file is clean: no further copies.
  store.SetInt("fps", 60);
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(Kept().size(), 1u);
  SettingsStore reread;
  EXPECT_TRUE(reread.Open(file()));
  // Still four: fps was overwritten, and the dropped keys did not come back.
  EXPECT_EQ(reread.size(), 4u);
}

TEST_F(SettingsStoreTest, NewerFormatVersionIsReadButKeptBeforeRewriting) {
  const std::string original =
      R"({"version": 2, "values": {"fps": {"int": 60}}, "profiles": {"a": 1}})";
  WriteText(file(), original);
  LogCapture capture;
  SettingsStore store;
  // Known values load from version 2, but Open returns false and a warning names the unknown
  // "profiles" member. The first rewrite then keeps the original text in a copy.
  EXPECT_FALSE(store.Open(file()));
  EXPECT_EQ(store.GetInt("fps", 0), 60);
  EXPECT_TRUE(capture.Contains(LogLevel::Warning, "profiles"));
  store.SetInt("fps", 30);
  ASSERT_TRUE(store.Flush());
  auto kept = Kept();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadText(dir_ / kept[0]), original);
}

TEST_F(SettingsStoreTest, UnreadableFileIsMovedAsideAndDefaultsAreUsed) {
  // Root reads files of any mode: the checks run as an unprivileged user.
  RunAsUnprivilegedUser({dir_.path()}, [&] {
    WriteText(file(), R"({"version": 1, "values": {"fps": {"int": 60}}})");
    // Mode 0 blocks reading the file, but renaming it depends on the permissions of the folder, so
    // it can still be moved aside.
    ASSERT_EQ(::chmod(file().c_str(), 0000), 0);
    LogCapture capture;
    SettingsStore store;
    EXPECT_FALSE(store.Open(file()));
    EXPECT_EQ(store.GetInt("fps", 30), 30);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, file().string()));
    auto kept = Kept();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].rfind("settings.json.unreadable-", 0), 0u) << kept[0];
    // The path is free after the move, so a new file can be written there.
    store.SetInt("fps", 45);
    EXPECT_TRUE(store.Flush());
  });
}

TEST_F(SettingsStoreTest, FailedFlushIsLoggedOnceAndRetriedOnTheNextChange) {
  // The folder "gone" does not exist yet, so the write fails.
  const fs::path path = dir_ / "gone" / "settings.json";
  SettingsStore store;
  store.Open(path);
  store.SetInt("fps", 60);
  LogCapture capture;
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
  // Flushing again with no new change, as a frame loop would, keeps returning false but adds no
  // log entries.
  for (int frame = 0; frame < 10; ++frame) EXPECT_FALSE(store.Flush());
  EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
  EXPECT_EQ(store.GetInt("fps", 0), 60);  // still held

  fs::create_directory(dir_ / "gone");
  store.SetInt("sound", 0);
  // The retry writes everything pending: fps, held since the failure, as well as sound.
  EXPECT_TRUE(store.Flush());
  SettingsStore reread;
  reread.Open(path);
  EXPECT_EQ(reread.GetInt("fps", 0), 60);
  EXPECT_EQ(reread.GetInt("sound", 1), 0);
}

TEST_F(SettingsStoreTest, KeyThatIsNotUtf8IsRefused) {
  SettingsStore store;
  store.Open(file());
  LogCapture capture;
  // The byte 0xFF never occurs in UTF-8. Unlike a string value, which may hold any bytes, such a
  // key is refused with an error and nothing is stored.
  store.SetInt(std::string("bad\xff", 4), 1);
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "not valid UTF-8"));
  EXPECT_EQ(store.size(), 0u);
  // A refused key must not spoil the store: later keys are still accepted and flushed.
  store.SetInt("ok", 1);
  EXPECT_TRUE(store.Flush());
}

}  // namespace
}  // namespace engine
