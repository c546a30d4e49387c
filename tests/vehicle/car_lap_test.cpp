// A full lap under the test driver: throttle held, steering toward the next checkpoint, through
// every checkpoint in order to the finish line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/physics/collider.h"
#include "engine/math.h"
#include "engine/paths.h"
#include "engine/transform.h"
#include "race/checkpoint.h"
#include "race/finish.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/race_track.h"
#include "tests/vehicle/support/steering_helper.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/sensor.h"

namespace kolvex::testing_vehicle {
namespace {

using engine::Vector3;

// A sensor gate across the road at `position`, facing along `forward`.
engine::GameObject& Gate(const std::string& name, const Vector3& position, const Vector3& forward) {
  engine::GameObject& o = engine::GameObject::Create(name);
  o.transform().SetPositionAndRotation(position, engine::LookRotation(forward, engine::kUp));
  auto& sensor = o.AddComponent<Sensor>();
  sensor.width = 40;
  sensor.height = 6;
  sensor.depth = 2;
  return o;
}

// A round circuit of radius `radius` turning right from the start at the origin (facing +z),
// with `count` checkpoints spread around it and the finish line at the start, a wall ring
// outside it and a dirt verge inside.
void Circuit(float radius, int count) {
  const Vector3 centre(radius, 0, 0);
  GroundBox("Infield", centre, {radius * 1.2f, 1, radius * 1.2f}, "Dirt");
  GroundBox("Road", centre - Vector3(0, 0.01f, 0), {radius * 3, 1, radius * 3}, "Asphalt");
  auto pointAt = [&](float degrees) {
    const float a = degrees * engine::kDeg2Rad;
    return centre + Vector3(-std::cos(a), 0, std::sin(a)) * radius;
  };
  auto tangentAt = [&](float degrees) {
    const float a = degrees * engine::kDeg2Rad;
    return Vector3(std::sin(a), 0, std::cos(a));
  };
  for (int i = 0; i < count; ++i) {
    const float deg = 360.0f * static_cast<float>(i + 1) / static_cast<float>(count + 1);
    engine::GameObject& gate = Gate("Checkpoint" + std::to_string(i), pointAt(deg) + Vector3(0, 1, 0), tangentAt(deg));
    auto& checkpoint = gate.AddComponent<Checkpoint>();
    checkpoint.index = i;
    checkpoint.sensor = gate.GetComponent<Sensor>();
  }
  engine::GameObject& line = Gate("Finish", Vector3(0, 1, 0), engine::kForward);
  line.AddComponent<Finish>().sensor = line.GetComponent<Sensor>();
  for (int i = 0; i < 72; ++i) {
    const float deg = 5.0f * static_cast<float>(i);
    const float a = deg * engine::kDeg2Rad;
    engine::GameObject& wall = engine::GameObject::Create("Wall");
    wall.transform().SetPositionAndRotation(centre + Vector3(-std::cos(a), 0, std::sin(a)) * (radius + 45) +
                                                Vector3(0, 1.5f, 0),
                                            engine::LookRotation(tangentAt(deg), engine::kUp));
    wall.SetLayer(engine::LayerMask::NameToLayer("Obstacle"));
    wall.AddComponent<engine::BoxCollider>().SetSize({1, 3, 2 * 3.1416f * (radius + 45) / 72 + 0.5f});
  }
}

TEST(CarLap, TheTestDriverCompletesALapOfTheTestCircuit) {
  CarTestBed bed;
  // Wide enough to be taken flat out: 55 m/s round 350 m needs 0.9 g.
  Circuit(350, 13);
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, -5});
  std::vector<int> order;
  bool finished = false;
  auto a = bed.timer().OnCheckpointComplete.Subscribe([&](int i) { order.push_back(i); });
  auto b = bed.timer().OnRaceEnd.Subscribe([&] { finished = true; });
  int walls = 0;
  auto c = car.OnObstacleHit.Subscribe([&](float, float) { ++walls; });
  SteeringHelper driver(40.0f);
  bed.Frame();  // the checkpoints and the finish register in their first frame
  bed.timer().Reset(3.0f);
  ASSERT_TRUE(bed.RunUntil([&] {
    bed.input().lastInput = driver.Steer(car, bed.timer());
    return finished;
  }, 120.0f));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // Round a 2.2 km lap at over 150 km/h on average, without touching the walls.
  EXPECT_LT(bed.timer().EndTime(), 55.0f);
  EXPECT_EQ(walls, 0);
  EXPECT_GT(car.transform().up().y, 0.9f);
}

}  // namespace
}  // namespace kolvex::testing_vehicle

namespace kolvex::testing_vehicle {
namespace {

class AuthoredTrackLapTest : public ::testing::TestWithParam<std::string> {};

TEST_P(AuthoredTrackLapTest, TheTestDriverCompletesALap) {
  CarTestBed bed;
  const RaceTrack track = BuildRaceTrack(engine::Paths::ResourceFolder() / "tracks" / GetParam());
  ASSERT_FALSE(track.data.checkpoints.empty());
  CarMovement& car = CarFactory::Create(bed.assets(), track.MarkerPosition("StartPosition1"),
                                        track.MarkerRotation("StartPosition1"), "Car");
  car.SetupForDriving();
  bed.race().car = car;
  std::vector<int> order;
  bool finished = false;
  auto a = bed.timer().OnCheckpointComplete.Subscribe([&](int i) { order.push_back(i); });
  auto b = bed.timer().OnRaceEnd.Subscribe([&] { finished = true; });
  int walls = 0;
  auto c = car.OnObstacleHit.Subscribe([&](float, float) { ++walls; });
  SteeringHelper driver(SteeringHelper::RoadCentreLine(track.data), 25.0f);
  ASSERT_GT(SteeringHelper::RoadCentreLine(track.data).size(), 100u);
  bed.Frame();
  bed.timer().Reset(3.0f);
  // Flights of more than a few tenths: the jumps.
  std::vector<float> flights;
  std::vector<float> flightLengths;
  float airborneSince = -1;
  Vector3 takeOff = engine::kZero;
  int bodyHits = 0;
  auto d = car.OnGroundHit.Subscribe([&](float, float) { ++bodyHits; });
  const bool done = bed.RunUntil([&] {
    bed.input().lastInput = driver.Steer(car, bed.timer());
    const float now = bed.timer().currentTime;
    if (!car.grounded && airborneSince < 0) {
      airborneSince = now;
      takeOff = car.transform().position();
    }
    if (car.grounded && airborneSince >= 0) {
      if (now - airborneSince > 0.3f) {
        flights.push_back(now - airborneSince);
        const Vector3 d = car.transform().position() - takeOff;
        flightLengths.push_back(std::sqrt(d.x * d.x + d.z * d.z));
      }
      airborneSince = -1;
    }
    return finished;
  }, 180.0f);
  ASSERT_TRUE(done) << "checkpoints passed: " << order.size();
  std::vector<int> expected;
  for (size_t i = 0; i < track.data.checkpoints.size(); ++i) expected.push_back(static_cast<int>(i));
  EXPECT_EQ(order, expected);
  EXPECT_GT(car.transform().up().y, 0.9f);
  const size_t jumps = static_cast<size_t>(std::count_if(track.data.ground.begin(), track.data.ground.end(),
      [](const TrackPiece& p) { return p.name.rfind("Kicker", 0) == 0; }));
  // Every jump flown, and the road followed between the walls.
  EXPECT_EQ(flights.size(), jumps);
  // Flat out, every flight comes down on its landing slope (it starts 15 m and ends 75 m past the
  // kicker's lip), not on the flat road after it.
  for (float length : flightLengths) {
    EXPECT_GT(length, 10.0f);
    EXPECT_LT(length, 75.0f);
  }
  EXPECT_EQ(walls, 0);
  RecordProperty("lap_time_s", std::to_string(bed.timer().EndTime()));
  RecordProperty("body_contacts", bodyHits);
  std::string lengths;
  for (float length : flightLengths) lengths += std::to_string(static_cast<int>(length)) + " ";
  RecordProperty("flight_lengths_m", lengths);
}

std::vector<std::string> AuthoredTracks() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(engine::Paths::ResourceFolder() / "tracks")) {
    if (e.path().extension() == ".json") names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Tracks, AuthoredTrackLapTest, ::testing::ValuesIn(AuthoredTracks()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(0, info.param.find('.'));
                           std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
                           return name;
                         });

}  // namespace
}  // namespace kolvex::testing_vehicle
