/*
 * Checks that the gameplay records load from the shipped files, that missing optional fields take
 * their defaults, that bad files are refused, and that launch windows and start grades come out as
 * expected. Tests that need an altered file get it from Variant, which changes or removes one
 * field of the shipped JSON and writes the result to a scratch folder for GameplaySettings::Load.
 * The launch test fills its fields by hand, so retuning the shipped values doesn't affect it.
 */
#include "core/gameplay_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/tuning.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

class GameplaySettingsTest : public ::testing::Test {
 protected:
  // The shipped record, with one field changed or removed.
  std::filesystem::path Variant(const char* field, const nlohmann::json* value) {
    nlohmann::json j = engine::LoadTuningJson("GameplaySettings");
    // A null pointer means "remove the field". A JSON null would be something else: a field that
    // is present and holds null.
    if (value) {
      j[field] = *value;
    } else {
      j.erase(field);
    }
    const auto file = scratch / "GameplaySettings.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // caller loads it. Each call in a test writes to the same path, so load one variant before
    // making the next.
    std::ofstream(file) << j.dump();
    return file;
  }
  kolvex_test::ScratchFolder scratch;
};

TEST_F(GameplaySettingsTest, ShippedRecordsLoad) {
  const GameplaySettings& g = GameplaySettings::Get();
  EXPECT_EQ(g.tutorialTrackNumber, "051");
  EXPECT_GT(g.stoppageTime, 0);
  EXPECT_GT(TechnicalSettings::Get().replaySamplesPerSecond, 0);
  EXPECT_FLOAT_EQ(RenderPipelineSettings::Get().resolutionHalfAsset.renderScale, 0.5f);
}

TEST_F(GameplaySettingsTest, OptionalFieldsHaveOneDefaultInTheRecordAndTheFileMaySetThem) {
  // The shipped file leaves the three optional fields out: their default is stated only in the
  // record, so a change there is the one change.
  const nlohmann::json shipped = engine::LoadTuningJson("GameplaySettings");
  for (const char* field : {"maxOfftrackTime", "lowLevelRam", "tutorialTrackNumber"}) {
    EXPECT_FALSE(shipped.contains(field)) << field;
  }
  const GameplaySettings& g = GameplaySettings::Get();
  EXPECT_FLOAT_EQ(g.maxOfftrackTime, 2);
  EXPECT_EQ(g.lowLevelRam, 2048);
  EXPECT_EQ(g.tutorialTrackNumber, "051");

  // These differ from the defaults 2, 2048 and "051", so a Load that ignored the file would fail
  // below.
  const nlohmann::json offtrack = 3.5, ram = 4096, track = "002";
  EXPECT_FLOAT_EQ(GameplaySettings::Load(Variant("maxOfftrackTime", &offtrack)).maxOfftrackTime, 3.5f);
  EXPECT_EQ(GameplaySettings::Load(Variant("lowLevelRam", &ram)).lowLevelRam, 4096);
  EXPECT_EQ(GameplaySettings::Load(Variant("tutorialTrackNumber", &track)).tutorialTrackNumber, "002");
}

TEST_F(GameplaySettingsTest, MissingRequiredFieldsAndWrongTypesFailNamingTheField) {
  try {
    GameplaySettings::Load(Variant("stoppageTime", nullptr));
    // Reached when Load doesn't throw; without it the test would then pass with nothing checked.
    ADD_FAILURE();
  } catch (const engine::TuningError& e) {
    EXPECT_NE(std::string(e.what()).find("GameplaySettings.json: field 'stoppageTime': missing field"),
              std::string::npos)
        << e.what();
  }
  const nlohmann::json text = "fast";
  EXPECT_THROW(GameplaySettings::Load(Variant("raceLingerTime", &text)), engine::TuningError);
  // This field is optional, but its default covers a missing field, not one of the wrong type.
  const nlohmann::json number = 3;
  EXPECT_THROW(GameplaySettings::Load(Variant("tutorialTrackNumber", &number)), engine::TuningError);
}

TEST_F(GameplaySettingsTest, LaunchWindowsFollowTheCurvesOverTheAccelerationRange) {
  GameplaySettings g;
  g.accelerationMin = 4;
  g.accelerationMax = 8;
  g.perfectStartTimeMin = 0.02f;
  g.perfectStartTimeMax = 0.06f;
  // The curve falls from 1 to 0, so higher acceleration means a shorter perfect window.
  // Acceleration 6 is halfway from 4 to 8: the curve gives 0.5, and 0.02 + 0.5 * 0.04 = 0.04.
  g.perfectStartTime = engine::AnimationCurve::Linear(0, 1, 1, 0);
  g.rpmOvershootMin = 500;
  g.rpmOvershootMax = 1500;
  g.rpmOvershoot = engine::AnimationCurve::Linear(0, 0, 1, 1);
  EXPECT_FLOAT_EQ(g.GetPerfectStartTime(2), 0.06f) << "below the range: the curve at 0";
  EXPECT_FLOAT_EQ(g.GetPerfectStartTime(4), 0.06f);
  EXPECT_FLOAT_EQ(g.GetPerfectStartTime(6), 0.04f);
  EXPECT_FLOAT_EQ(g.GetPerfectStartTime(12), 0.02f) << "above the range: the curve at 1";
  // The great window is twice the perfect one of 0.04, and the tutorial's is three times as long.
  EXPECT_FLOAT_EQ(g.GetGreatStartTime(6), 0.08f);
  EXPECT_FLOAT_EQ(g.GetTutorialPerfectStartTime(6), 0.12f);
  // (7 - 4) / 4 = 0.75, and 500 + 0.75 * 1000 = 1250.
  EXPECT_FLOAT_EQ(g.GetRpmOvershoot(7), 1250);
  EXPECT_TRUE(g.UploadReplays());
}

TEST(StartGradeTest, GradesByTheAbsoluteReactionTime) {
  // With a perfect window of 0.05 the upper limits are exclusive: 0.049 is still perfect and 0.05
  // is already great. The sign of r matters only in the last grade, where -0.15 is early and 0.15
  // is late.
  struct Case {
    float r;
    const char* text;
  } cases[] = {{0.0f, "Perfect start"}, {0.049f, "Perfect start"}, {-0.049f, "Perfect start"},
               {0.05f, "Great start"},  {-0.099f, "Great start"},  {0.12f, "Good start"},
               {-0.15f, "Early start"}, {0.15f, "Late start"},     {2.0f, "Late start"}};
  for (const Case& c : cases) EXPECT_EQ(StartGradeText(c.r, 0.05f), c.text) << c.r;
}

}  // namespace
}  // namespace kolvex
