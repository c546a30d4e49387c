// The tuning tools: the stopwatch's speed thresholds, drag timing and engine-braking test, the
// racing-line recorder, and destroying a transform's children.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "race/racing_line_recorder.h"
#include "race/stopwatch.h"
#include "race/transform_util.h"
#include "tests/support/scratch_folder.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "vehicle/launch_control.h"

namespace kolvex {
namespace {

using testing_vehicle::CarTestBed;

// A car the test moves by hand: its speed and position are written before every frame.
class ToolTest : public ::testing::Test {
 protected:
  ToolTest() {
    car = &bed.Spawn({0, 50, 0}, 0, "Car");
    bed.race().car = *car;
    car->SetEnabled(false);  // its own step would compute the speed
  }
  // Sets the car's speed (km/h) and position along +z, then runs one frame.
  void Drive(float kmh, float z) {
    // The car's speed is in metres per second: 90 km/h is written as 25.
    car->speed = kmh / 3.6f;
    car->transform().SetPosition({0, 50, z});
    bed.Frame();
  }
  CarTestBed bed;
  CarMovement* car = nullptr;
};

class StopwatchTest : public ToolTest {
 protected:
  // The component gets one frame before the reset and the start are raised. Every stopwatch test
  // therefore begins with a measurement already running.
  StopwatchTest() {
    watch = &engine::GameObject::Create("Stopwatch").AddComponent<Stopwatch>();
    watch->timeStep = 0.01f;  // an entry every frame of 0.02 s
    bed.Frame();
    bed.race().OnReset.Raise();
    bed.timer().OnRaceStart.Raise();
  }
  // Counts the lines that begin with the prefix: searching backwards from position 0 can match
  // only there, and each comparison adds 0 or 1.
  int Lines(const engine::LogCapture& log, const std::string& prefix) {
    int n = 0;
    for (const engine::LogLine& line : log.Lines()) n += line.text.rfind(prefix, 0) == 0;
    return n;
  }
  Stopwatch* watch = nullptr;
};

TEST_F(StopwatchTest, AThresholdIsLoggedEachTimeTheSpeedRisesThroughIt) {
  engine::LogCapture log;
  // 50 to 150 passes 100; the drop to 90 arms that threshold again, and the next 150 passes it a
  // second time. 200 is passed once, from 150 to 250, since 240 stays above it. 300 is never
  // reached.
  for (float kmh : {50.0f, 150.0f, 160.0f, 90.0f, 150.0f, 250.0f, 260.0f, 240.0f}) Drive(kmh, 0);
  EXPECT_EQ(Lines(log, "0-100: "), 2);
  EXPECT_EQ(Lines(log, "0-200: "), 1);
  EXPECT_EQ(Lines(log, "0-300: "), 0);
  // Eight frames give eight entries, after the zero entry made at the start.
  EXPECT_EQ(watch->entries.size(), 9u);
  EXPECT_EQ(watch->entries.front(), (SpeedEntry{0, 0, 0}));
}

TEST_F(StopwatchTest, OnlyAListedSpeedStartsTheEngineBrakeTest) {
  const struct {
    float speed;
    bool starts;
  } cases[] = {{150, false}, {200, true}, {700, false}};
  for (const auto& c : cases) {
    // The third case expects `done` to be false after the second left it true, so a new start has
    // to clear it.
    bed.timer().OnRaceStart.Raise();
    watch->engineBrakeTest = true;
    watch->engineBrakeTestSpeed = c.speed;
    engine::LogCapture log;
    // The speed must first rise past the chosen one, here to 230, and then fall through it. The
    // last 0.5 km/h already counts as standing still.
    for (float kmh : {0.0f, 120.0f, 180.0f, 230.0f, 140.0f, 40.0f, 0.5f}) Drive(kmh, 0);
    EXPECT_EQ(watch->done, c.starts) << c.speed;
    EXPECT_EQ(Lines(log, "200-0: "), c.starts ? 1 : 0) << c.speed;
  }
}

TEST_F(StopwatchTest, TheDragDistanceIsTimedAndStartsTheBrakeTestWithTheInputsReleased) {
  watch->dragTiming = true;
  watch->dragTimingDistance = 10;
  watch->controlInputs = true;
  // The constructor's reset came before `controlInputs` was set, so a second one is needed for the
  // stopwatch to take over the inputs.
  bed.race().OnReset.Raise();
  EXPECT_TRUE(bed.input().overrideInput);
  EXPECT_EQ(bed.input().overridenInput, (DrivingInputSnapshot{true, false, 0}));
  engine::LogCapture log;
  car->launchControl->OnLaunch.Raise(0.25f);
  EXPECT_TRUE(log.Contains("reaction time: 0.25"));
  bed.timer().OnRaceStart.Raise();
  Drive(50, 4);
  // From 4 m to 12 m the car passes the 10 m mark between two frames; the same frame logs the time
  // and starts the brake test.
  Drive(60, 12);
  EXPECT_EQ(Lines(log, "10m: "), 1);
  EXPECT_TRUE(watch->brakeTestRunning);
  EXPECT_EQ(bed.input().overridenInput, (DrivingInputSnapshot{false, false, 0}));
  Drive(20, 14);
  // Zero speed ends the brake test, and with it the whole measurement.
  Drive(0, 15);
  EXPECT_TRUE(watch->done);
  const size_t entries = watch->entries.size();
  Drive(10, 16);  // done: nothing more is measured
  EXPECT_EQ(watch->entries.size(), entries);
}

TEST_F(StopwatchTest, TheExportWritesTheEntriesIntoTheGivenFolder) {
  // One frame after the start gives two entries: the zero entry and this one.
  Drive(50, 3);
  kolvex_test::ScratchFolder folder;
  const std::filesystem::path path = watch->Export(folder.path());
  ASSERT_EQ(path, folder / Stopwatch::FileName);
  const nlohmann::json json = nlohmann::json::parse(kolvex_test::ReadText(path));
  ASSERT_EQ(json["entries"].size(), 2u);
  // The speed went from km/h to m/s and back, and then through text, so it is compared with a
  // tolerance.
  EXPECT_NEAR(json["entries"][1]["speed"].get<float>(), 50.0f, 1e-3f);
  EXPECT_NEAR(json["entries"][1]["distance"].get<float>(), 3.0f, 1e-3f);
  // A folder that does not exist is not created: the export fails with an empty path.
  EXPECT_TRUE(watch->Export(folder / "missing").empty());
}

TEST_F(ToolTest, TheRacingLineDropsAPointEveryFewMetresAndAResetClearsIt) {
  auto& line = engine::GameObject::Create("RacingLine").AddComponent<RacingLineRecorder>();
  line.metersBetweenPoints = 5;
  line.gizmoColor = engine::Color::yellow;
  // The spacing counts from the last point dropped, not in multiples of 5. 2 and 4 are too near to
  // 0, 6 is far enough, 8 is only 2 m further, 11.5 is 5.5 m from 6, and 12 is again too near.
  for (float z : {0.0f, 2.0f, 4.0f, 6.0f, 8.0f, 11.5f, 12.0f}) Drive(0, z);
  ASSERT_EQ(line.transform().childCount(), 3);  // 0, 6 and 11.5
  EXPECT_EQ(line.transform().GetChild(0).gameObject().name(), "000");
  EXPECT_EQ(line.transform().GetChild(2).gameObject().name(), "002");
  EXPECT_FLOAT_EQ(line.transform().GetChild(1).position().z, 6.0f);
  EXPECT_EQ(line.transform().GetChild(1).GetComponent<RacingLinePoint>()->gizmoColor, engine::Color::yellow);

  bed.race().OnReset.Raise();
  // The children are gone as soon as the event returns, with no frame in between.
  EXPECT_EQ(line.transform().childCount(), 0);
  EXPECT_EQ(line.pointCounter, 0);
  // 13 is only 1.5 m from the last point at 11.5, so a point here shows that the reset also forgot
  // where the old line ended.
  Drive(0, 13);  // a new line starts at the car
  ASSERT_EQ(line.transform().childCount(), 1);
  EXPECT_EQ(line.transform().GetChild(0).gameObject().name(), "000");
  EXPECT_FLOAT_EQ(line.transform().GetChild(0).position().z, 13.0f);
}

TEST(TransformUtilTest, DestroyChildrenLeavesNoChildAndDestroysThemAll) {
  engine::Application app;
  engine::GameObject& parent = engine::GameObject::Create("Parent");
  // These references turn false once their object is destroyed, where plain pointers would dangle
  // and could not be tested.
  std::vector<engine::Ref<engine::Transform>> children;
  for (int i = 0; i < 3; ++i) {
    engine::GameObject& child = engine::GameObject::Create("Child", parent.transform());
    engine::GameObject::Create("Grandchild", child.transform());
    children.emplace_back(&child.transform());
  }
  TransformUtil::DestroyChildren(parent.transform());
  // The parent loses its children at once, while their destruction is checked only after the next
  // frame.
  EXPECT_EQ(parent.transform().childCount(), 0);
  app.Frame(0.02f);
  for (const auto& child : children) EXPECT_FALSE(child) << "a child outlived the frame";
  TransformUtil::DestroyChildren(parent.transform());  // nothing left: nothing happens
}

}  // namespace
}  // namespace kolvex
