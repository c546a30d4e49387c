// The race's components on a built track: what sits on which object, with the values of the
// track file; a track with markers left out still gets the others.

#include "race/track_components.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/track.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "race/checkpoint.h"
#include "race/finish.h"
#include "race/finish_braking.h"
#include "race/track_markers.h"
#include "race/track_scene.h"
#include "vehicle/lifter.h"
#include "vehicle/sensor.h"
#include "vehicle/speed_pad.h"
#include "vehicle/tilt_simulation.h"

namespace kolvex {
namespace {

using engine::GameObject;

// A fixture that cannot be opened gives an empty text rather than an error here; the callers then
// fail on the search or the parse.
std::string FixtureText() {
  std::ifstream in(std::filesystem::path(KOLVEX_TEST_FIXTURES) / "tracks" / "000_Flat.json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixture with `from` replaced by `to` (once).
std::string Edited(const std::string& from, const std::string& to) {
  std::string text = FixtureText();
  const size_t at = text.find(from);
  // An edit that finds nothing would leave the fixture unchanged and the test would check the
  // wrong track, so it counts as a failure.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class TrackComponentsTest : public ::testing::Test {
 protected:
  // Parses and builds the track with the race's components, as a track scene's extension does.
  TrackData Build(const std::string& text) {
    std::string error;
    std::optional<TrackData> data = ParseTrack(text, "000_Flat.json", &error);
    // The function returns a value, so a fatal assertion is not possible here. A parse error is
    // recorded as a failure and an empty track comes back, without any objects built.
    EXPECT_TRUE(data) << error;
    if (!data) return {};
    // Stays open until the return, so the objects are built and get their race components within
    // the same scope.
    engine::ConstructionScope scope;
    objects = BuildTrackScene(*data);
    AttachTrackComponents(*data, objects);
    return *data;
  }
  static GameObject& Object(const char* path) {
    GameObject* o = GameObject::Find(path);
    // Throwing ends the test with the missing path in the message, where a null reference would
    // bring down the whole test program.
    if (!o) throw std::runtime_error(std::string("no object ") + path);
    return *o;
  }

  engine::Application app;
  TrackSceneObjects objects;
};

// Walks through the built track by object path and compares the components with the values in the
// fixture file. References between components are compared by address, so a second sensor with
// equal values would not pass.
TEST_F(TrackComponentsTest, EveryTrackObjectGetsItsRaceComponents) {
  const TrackData data = Build(FixtureText());

  // Checkpoints: index, sensor box and reset pose from the file.
  for (const char* path : {"Track/Checkpoints/Checkpoint00", "Track/Checkpoints/Checkpoint01"}) {
    GameObject& o = Object(path);
    auto* checkpoint = o.GetComponent<Checkpoint>();
    auto* sensor = o.GetComponent<Sensor>();
    ASSERT_TRUE(checkpoint && sensor) << path;
    EXPECT_EQ(checkpoint->sensor.get(), sensor);
    // The expected index is the last character of the path: for Checkpoint01, '1' - '0' = 1. This
    // works for single-digit endings.
    EXPECT_EQ(checkpoint->index, path[std::string(path).size() - 1] - '0');
    EXPECT_EQ(checkpoint->resetTransform.get(), o.transform().Find("ResetTransform"));
    EXPECT_EQ(engine::Vector3(sensor->width, sensor->height, sensor->depth), engine::Vector3(22, 6, 0.1f));
  }

  // The finish: its sensor, the finish line and the braking that reads the same sensor.
  GameObject& finish = Object("Track/Finish");
  auto* finishSensor = finish.GetComponent<Sensor>();
  auto* line = finish.GetComponent<Finish>();
  auto* braking = finish.GetComponent<FinishBraking>();
  ASSERT_TRUE(finishSensor && line && braking);
  EXPECT_EQ(line->sensor.get(), finishSensor);
  EXPECT_EQ(braking->finishSensor.get(), finishSensor);
  // Compared with the loaded tuning instead of a fixed number, so retuning the braking does not
  // break the test.
  EXPECT_FLOAT_EQ(braking->brakePercent, FinishBrakingTuning::Load().brakePercent);
  ASSERT_NE(braking->settings, nullptr);

  // The markers, each its kind's Current; the start markers with flip and overview camera.
  EXPECT_EQ(StartPosition1::Current(), Object("Track/Markers/StartPosition1").GetComponent<StartPosition1>());
  // Asserted before use, because the flip and camera checks below go through this pointer.
  ASSERT_NE(StartPosition2::Current(), nullptr);
  EXPECT_FALSE(StartPosition1::Current()->Flip());
  EXPECT_TRUE(StartPosition2::Current()->Flip());
  ASSERT_NE(StartPosition2::Current()->CameraOverview(), nullptr);
  EXPECT_EQ(StartPosition2::Current()->CameraOverview()->position(), engine::Vector3(5, 2.5f, 19));
  EXPECT_NE(OffroadCarStartPosition1::Current(), nullptr);
  EXPECT_NE(OffroadCarStartPosition2::Current(), nullptr);
  EXPECT_EQ(OutroPositionWinner::Current()->Position(), engine::Vector3(-3, 0.6f, 200));
  EXPECT_EQ(OutroPositionLooser::Current()->Position(), engine::Vector3(3, 0.6f, 200));

  // The speed pad with the file's boost.
  GameObject& padObject = Object("Track/SpeedPads/SpeedPad00");
  auto* pad = padObject.GetComponent<SpeedPad>();
  ASSERT_NE(pad, nullptr);
  EXPECT_FLOAT_EQ(pad->powerBoost, 1.3f);
  EXPECT_FLOAT_EQ(pad->duration, 1.5f);
  EXPECT_EQ(pad->sensor.get(), padObject.GetComponent<Sensor>());
  EXPECT_EQ(pad->sensor->depth, 3);

  // A tilt simulation with its four lifters on every lifter set.
  for (const char* name : {"TiltSimulation", "OpponentTiltSimulation", "GhostTiltSimulation"}) {
    GameObject& set = Object((std::string("Track/TiltSimulations/") + name).c_str());
    auto* simulation = set.GetComponent<TiltSimulation>();
    ASSERT_NE(simulation, nullptr) << name;
    // The two arrays run in parallel: entry k of the lifters belongs to entry k of the platform
    // names, so their order must stay the same.
    const engine::Ref<Lifter>* lifters[4] = {&simulation->lifterFL, &simulation->lifterFR,
                                             &simulation->lifterRL, &simulation->lifterRR};
    const char* platforms[4] = {"LifterFL", "LifterFR", "LifterRL", "LifterRR"};
    for (int k = 0; k < 4; ++k) {
      Lifter* lifter = lifters[k]->get();
      ASSERT_NE(lifter, nullptr) << name << " " << platforms[k];
      // Checks which platform the lifter sits on, so a left and right or front and rear mix-up
      // fails even though four lifters exist.
      EXPECT_EQ(&lifter->transform(), set.transform().Find(platforms[k]));
      EXPECT_TRUE(lifter->surfaces && lifter->settings);
    }
  }

  // No lap count in the file: no configuration.
  EXPECT_EQ(data.laps, 0);
  EXPECT_EQ(Object("Track").GetComponent<TrackConfiguration>(), nullptr);
}

TEST_F(TrackComponentsTest, ALapCountInTheFileConfiguresTheTrack) {
  // The lap count is slipped in right behind the name, keeping the comma, so the rest of the file
  // stays valid JSON.
  const TrackData data = Build(Edited("\"name\": \"Flat\",", "\"name\": \"Flat\", \"laps\": 3,"));
  EXPECT_EQ(data.laps, 3);
  auto* configuration = Object("Track").GetComponent<TrackConfiguration>();
  ASSERT_NE(configuration, nullptr);
  EXPECT_EQ(configuration->lapCount, 3);
}

TEST_F(TrackComponentsTest, MarkersLeftOutOfTheFileAreSkipped) {
  // The text starts with the comma after the previous marker, so removing it leaves no trailing
  // comma. It must match the fixture to the space and line break, or Edited reports it as not
  // found.
  const std::string outro =
      ",\n    \"OutroPositionWinner\": {\"position\": [-3, 0.6, 200]},\n"
      "    \"OutroPositionLooser\": {\"position\": [3, 0.6, 200]}";
  Build(Edited(outro, ""));
  EXPECT_EQ(GameObject::Find("Track/Markers/OutroPositionWinner"), nullptr);
  // Current is static and could outlive a track, so this also fails if a marker from an earlier
  // test's track were still registered.
  EXPECT_EQ(OutroPositionWinner::Current(), nullptr);
  EXPECT_EQ(OutroPositionLooser::Current(), nullptr);
  EXPECT_NE(StartPosition1::Current(), nullptr);
  EXPECT_NE(OffroadCarStartPosition2::Current(), nullptr);
}

// The value is raw JSON text pasted into the file, which lets a case change the type as well as
// the number: "\"3\"" becomes a string.
struct BadLaps {
  const char* value;
};

// Needs no application, since these cases stop at the parser and build no objects.
class TrackLapsErrorTest : public ::testing::TestWithParam<BadLaps> {};

TEST_P(TrackLapsErrorTest, ABadLapCountIsRefusedWithTheField) {
  std::string text = FixtureText();
  // 15 is the length of the searched text including its comma. If the fixture no longer contains
  // it, replace throws out_of_range and the test fails instead of parsing an unedited file.
  text.replace(text.find("\"name\": \"Flat\","), 15,
               std::string("\"name\": \"Flat\", \"laps\": ") + GetParam().value + ",");
  std::string error;
  EXPECT_FALSE(ParseTrack(text, "000_Flat.json", &error));
  // The message has to name both the file and the field, so that whoever edits a track finds the
  // place.
  EXPECT_NE(error.find("000_Flat.json: laps"), std::string::npos) << error;
}

// Covers zero, a negative count, a fraction, a number written as a string, and a whole number that
// is too large.
INSTANTIATE_TEST_SUITE_P(Values, TrackLapsErrorTest,
                         ::testing::Values(BadLaps{"0"}, BadLaps{"-2"}, BadLaps{"1.5"}, BadLaps{"\"3\""},
                                           BadLaps{"100000"}));

}  // namespace
}  // namespace kolvex
