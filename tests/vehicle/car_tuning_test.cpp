// The car's tuning records: the shipped files load, left-out fields take their defaults, and a bad
// record fails with the file and the field named.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/tuning.h"
#include "support/scratch_folder.h"
#include "vehicle/car_factory.h"
#include "vehicle/car_stats.h"
#include "vehicle/surfaces.h"

namespace kolvex {
namespace {

using kolvex_test::ScratchFolder;
using kolvex_test::WriteText;

// The message of the TuningError that loading throws, or "" when it loads.
template <class F>
std::string LoadError(F&& load) {
  try {
    // Only a TuningError is turned into text. Any other exception type leaves this function and
    // fails the calling test, so a loader that throws something else cannot pass for a proper
    // refusal.
    load();
  } catch (const engine::TuningError& e) {
    return e.what();
  }
  return "";
}

TEST(CarTuning, EveryShippedRecordLoads) {
  EXPECT_NO_THROW(CarStatsCommon::Load());
  EXPECT_NO_THROW(Surfaces::Load());
  EXPECT_NO_THROW(CarTemplate::Load());
  const CarUpgradeStages stages = CarUpgradeStages::Load();
  EXPECT_GE(stages.stages.size(), 2u);
  int cars = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CarStatsFolder())) {
    // Adds the path to any failure in this pass, which would otherwise not say which car it was.
    SCOPED_TRACE(entry.path().string());
    const CarStats s = CarStats::Load(entry.path());
    EXPECT_GT(s.acceleration, 0);
    EXPECT_GT(s.topSpeed, 0);
    EXPECT_GT(s.grip, 0);
    ++cars;
  }
  // The loop passes without checking anything when the folder is empty, so the count makes sure
  // that records were really read.
  EXPECT_GE(cars, 3);
}

TEST(CarTuning, FieldsLeftOutOfCarStatsTakeTheirDefaults) {
  ScratchFolder dir;
  WriteText(dir / "Bare.json", R"({"acceleration": 6})");
  const CarStats s = CarStats::Load(dir / "Bare.json");
  EXPECT_EQ(s.acceleration, 6);
  EXPECT_EQ(s.topSpeed, 0);
  EXPECT_EQ(s.grip, 0);
  EXPECT_EQ(s.deceleration, 0);
  // The other defaults checked here are 0, which plain zeroed memory would also give. This one
  // shows that a default other than zero is applied too.
  EXPECT_EQ(s.steerRotationSpeedMax, 70);
}

TEST(CarTuning, ABadCarStatsCommonNamesTheFileAndTheField) {
  ScratchFolder dir;
  // The cases start from the shipped record and spoil one field each, so the rest of the record
  // gives the loader nothing else to complain about. It also means that the shipped values matter:
  // the maxRPM case needs an idleRPM that 500 is not above.
  const nlohmann::json good = nlohmann::json::parse(kolvex_test::ReadText(engine::TuningFolder() / "CarStatsCommon.json"));
  struct Case {
    const char* field;
    nlohmann::json value;  // null: left out
    const char* says;
  };
  const Case cases[] = {
      {"upshiftRPM", nullptr, "missing field"},
      {"Mass", "heavy", "expected a number"},
      {"CenterOfMass", nlohmann::json::array({0, 1}), "three numbers"},
      {"gearRatios", nlohmann::json::array(), "at least one forward gear"},
      {"steerAnglePrecision", 0, "above 0"},
      {"maxRPM", 500, "above idleRPM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // A fresh copy for each case; spoiling the same object again would leave the earlier faults
    // in, and the loader could report one of those instead.
    nlohmann::json bad = good;
    if (c.value.is_null()) {
      // The key is removed rather than set to null, because a JSON null would be a field that is
      // present with the wrong type.
      bad.erase(c.field);
    } else {
      bad[c.field] = c.value;
    }
    const auto file = dir / "CarStatsCommon.json";
    WriteText(file, bad.dump());
    const std::string error = LoadError([&] { CarStatsCommon::Load(file); });
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    // The quotes are part of the search. Without them "Mass" would also be found inside
    // "CenterOfMass", and a message about the wrong field would pass.
    EXPECT_NE(error.find(std::string("'") + c.field + "'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(Surfaces, TheFirstMappingStandsInForAnyOtherMaterial) {
  const Surfaces s = Surfaces::Load();
  // This has to stop the test, since front() on an empty vector is undefined.
  ASSERT_GE(s.surfaces.size(), 3u);
  const Surface& first = s.surfaces.front().surface;
  // Addresses are compared, not values: GetSurface must hand back the table's own entry, so a
  // different mapping with equal figures would not pass. The references are good only as long as s
  // lives.
  EXPECT_EQ(&s.GetSurface(engine::PhysicMaterial::Named("Asphalt")), &first);
  EXPECT_EQ(&s.GetSurface(engine::PhysicMaterial::Named("Marble")), &first);
  EXPECT_EQ(&s.GetSurface(nullptr), &first);  // a wheel touching nothing
  const Surface& dirt = s.GetSurface(engine::PhysicMaterial::Named("Dirt"));
  // If Dirt had no mapping of its own, the lookup would fall back to the first entry and its grip
  // would equal first.grip, which fails here.
  EXPECT_LT(dirt.grip, first.grip);
}

TEST(Surfaces, AMappingWithoutMaterialMatchesAMissingOne) {
  ScratchFolder dir;
  WriteText(dir / "Surfaces.json", R"({"surfaces": [
      {"material": "Ice", "surface": {"grip": 0.1}},
      {"surface": {"grip": 0.4, "bumpHeight": 0.2}}]})");
  const Surfaces s = Surfaces::Load(dir / "Surfaces.json");
  // An exact match comes before the fallback, even for null: the second entry has no material and
  // gives 0.4. Sand matches neither entry, so it gets the first one, Ice, with 0.1.
  EXPECT_FLOAT_EQ(s.GetSurface(nullptr).grip, 0.4f);
  EXPECT_FLOAT_EQ(s.GetSurface(engine::PhysicMaterial::Named("Sand")).grip, 0.1f);
  // Defaults of the fields left out.
  const Surface& ice = s.GetSurface(engine::PhysicMaterial::Named("Ice"));
  EXPECT_EQ(ice.acceleration, 1);
  EXPECT_EQ(ice.drag, 0);
  EXPECT_EQ(ice.deceleration, 0);
  EXPECT_EQ(ice.bumpHeight, 0);
  EXPECT_EQ(ice.bumpWidth, 7);
  EXPECT_FLOAT_EQ(ice.bumpBaseHeight, -0.05f);
}

TEST(Surfaces, AnEmptyTableIsRefused) {
  ScratchFolder dir;
  WriteText(dir / "Surfaces.json", R"({"surfaces": []})");
  // The refusal is expected from Load itself, before any lookup could need the first entry as its
  // fallback.
  const std::string error = LoadError([&] { Surfaces::Load(dir / "Surfaces.json"); });
  EXPECT_NE(error.find("'surfaces'"), std::string::npos) << error;
  EXPECT_NE(error.find("at least one"), std::string::npos) << error;
}

}  // namespace
}  // namespace kolvex
