/*
 * Checks the track catalogue read from JSON: lookups by key, index and scene path, the names
 * shown, and the errors for bad files. The lookup tests read a fixed fixture, the error test
 * writes its own files, and the last test uses the catalogue the game itself gets from
 * Tracks::Get.
 */
#include "core/tracks.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/format.h"
#include "engine/application.h"
#include "engine/render/resources.h"
#include "engine/tuning.h"

namespace kolvex {
namespace {

const std::filesystem::path kFixture = std::filesystem::path(KOLVEX_TEST_FIXTURES) / "tuning/Tracks.json";

TEST(TracksTest, KeysAndLookups) {
  const Tracks t = Tracks::Load(kFixture);
  ASSERT_EQ(t.Length(), 52);
  EXPECT_EQ(Tracks::IndexOfKey("051"), 51);
  // The number before the first underscore decides; the text after it is ignored.
  EXPECT_EQ(Tracks::IndexOfKey("051_Tutorial_extra"), 51);
  EXPECT_EQ(t.Item("051").name, "Tutorial");
  EXPECT_EQ(&t.Item("051_x"), &t.Item(51));
  struct Bad {
    const char* key;
  };
  // Find answers null both for text that is no number and for numbers outside the list: with 52
  // tracks the last index is 51, so 52 is one too far.
  for (const char* key : {"", "_051", "abc", "-1", "52", "999999999999", "0x10", "05 1"}) {
    EXPECT_EQ(t.Find(key), nullptr) << key;
  }
  EXPECT_THROW(Tracks::IndexOfKey("abc"), std::invalid_argument);
  // Text without a number is an invalid argument, but -1 does parse and fails on its range, hence
  // the other exception.
  EXPECT_THROW(t.Item("-1"), std::out_of_range);
  EXPECT_THROW(t.Item("052"), std::out_of_range);
  EXPECT_THROW(t.Item(-3), std::out_of_range);
}

TEST(TracksTest, ScenePathsNamesAndKeys) {
  const Tracks t = Tracks::Load(kFixture);
  EXPECT_EQ(t.KeyOfScenePath("tracks/007_Harbour.scene"), "007");
  EXPECT_EQ(t.KeyOfScenePath("tracks/051_Tutorial.scene"), "051");
  EXPECT_EQ(t.KeyOfScenePath("tracks/999_Nowhere.scene"), "");
  EXPECT_EQ(t.KeyOfScenePath(""), "") << "tracks without a scene never match";
  EXPECT_EQ(Tracks::SceneNameFromPath("tracks/Canyon.scene"), "Canyon");
  EXPECT_EQ(t.Item(7).Name(), "007_Harbour") << "a blank name shows the scene name";
  EXPECT_EQ(t.Item(1).Name(), "Canyon Run");
  EXPECT_FALSE(t.Item(8).hasScene());
  EXPECT_EQ(Tracks::FormatKey(7), "007");
  // Three digits are the least width, not a limit: longer numbers are not cut.
  EXPECT_EQ(Tracks::FormatKey(1234), "1234");
}

TEST(TracksTest, BadFilesNameTheFileAndField) {
  // The process id keeps test runs at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("kolvex-tracks-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* body;
    const char* expected;
  };
  // In the first case the null entry is passed over but still counted, so the error names
  // tracks[1].
  const Case cases[] = {
      {R"({"tracks": [null, {"scenePath": "tracks/001_A.scene", "DirtPercentage": 1}]})",
       "field 'tracks[1].AsphaltPercentage': missing field"},
      {R"({"tracks": [{"AsphaltPercentage": "lots", "DirtPercentage": 1}]})",
       "field 'tracks[0].AsphaltPercentage': expected a number"},
      {R"({"tracks": {}})", "field 'tracks': expected an array"},
      {R"({"tracks": [)", "not valid JSON"},
  };
  for (const Case& c : cases) {
    const auto file = dir / "Tracks.json";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(file) << c.body;
    try {
      Tracks::Load(file);
      ADD_FAILURE() << "loaded " << c.body;
    } catch (const engine::TuningError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Tracks.json"), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

// Every track the game can load has its picture under the path the screens ask for.
TEST(TracksTest, EveryTrackWithASceneHasItsPicture) {
  engine::Application app;
  const Tracks& tracks = Tracks::Get();
  int pictures = 0;
  for (int i = 0; i < tracks.Length(); ++i) {
    if (!tracks.Item(i).hasScene()) continue;
    const std::string path = Format("TrackImages/{0:000}", i);
    const std::shared_ptr<engine::Texture2D> picture = engine::Resources::LoadTexture(path);
    ASSERT_NE(picture, nullptr) << path;
    // Multiplied crosswise to stay in whole numbers: 1920 x 1080 gives 17280 on both sides.
    EXPECT_EQ(picture->width() * 9, picture->height() * 16) << path << " is 16:9";
    ++pictures;
  }
  // Fails if the loop skipped everything, which would otherwise pass without checking a picture.
  EXPECT_EQ(pictures, 4);
}

}  // namespace
}  // namespace kolvex
