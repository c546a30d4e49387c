// Speed pads: only the player's car crossing in the track's direction is boosted; a car that
// stays on a pad is boosted again after the step that ends its boost; the race's reset ends it.

#include "vehicle/speed_pad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/execution_order.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/car_movement.h"
#include "vehicle/sensor.h"

namespace kolvex::testing_vehicle {
namespace {

// Records the power factor a car's physics step will use: runs after the pads, before the car.
class BoostProbe : public engine::Component {
 public:
  engine::Ref<CarMovement> car;
  std::vector<float> factors;
  int executionOrder() const override {
    return (execution_order::kPowerBoost + execution_order::kCarMovement) / 2;
  }
  void FixedUpdate() override {
    if (CarMovement* c = car.get()) factors.push_back(c->powerBoost);
  }
};

class SpeedPadTest : public ::testing::Test {
 protected:
  SpeedPadTest() { FlatGround(); }

  // A pad facing +z around `position`, big enough to hold a whole car.
  SpeedPad& Pad(const engine::Vector3& position, float duration) {
    engine::GameObject& o = engine::GameObject::Create("SpeedPad");
    o.transform().SetPosition(position);
    auto& sensor = o.AddComponent<Sensor>();
    sensor.width = 7;
    sensor.height = 2;
    sensor.depth = 6;
    auto& pad = o.AddComponent<SpeedPad>();
    pad.powerBoost = kFactor;
    pad.duration = duration;
    pad.sensor = sensor;
    return pad;
  }
  BoostProbe& Probe(CarMovement& car) {
    auto& probe = engine::GameObject::Create("Probe").AddComponent<BoostProbe>();
    probe.car = car;
    return probe;
  }

  static constexpr float kFactor = 1.3f;
  CarTestBed bed;
};

struct CrossingCase {
  const char* name;
  float yawDegrees;     // of the car on the pad
  bool playerOnPad;     // false: another car stands on it, the player's is far away
  bool boosted;
};

class SpeedPadCrossingTest : public SpeedPadTest, public ::testing::WithParamInterface<CrossingCase> {};

TEST_P(SpeedPadCrossingTest, OnlyThePlayersCarGoingForwardIsBoosted) {
  const CrossingCase& c = GetParam();
  CarMovement* onPad = nullptr;
  if (c.playerOnPad) {
    onPad = &bed.SpawnPlayer({0, 0.05f, 0}, c.yawDegrees);
  } else {
    bed.SpawnPlayer({0, 0.05f, 60});
    onPad = &bed.Spawn({0, 0.05f, 0}, c.yawDegrees, "OpponentCar");
    onPad->SetupForDriving();
  }
  SpeedPad& pad = Pad({0, 0.5f, 0}, 1.0f);
  BoostProbe& probe = Probe(*onPad);
  bed.Run(0.2f);
  EXPECT_EQ(pad.boostedCar.get() == onPad, c.boosted);
  if (!c.boosted) {
    EXPECT_EQ(pad.boostedCar.get(), nullptr);
  }
  ASSERT_FALSE(probe.factors.empty());
  EXPECT_FLOAT_EQ(probe.factors.back(), c.boosted ? kFactor : 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedPadCrossingTest,
    ::testing::Values(CrossingCase{"PlayerForward", 0, true, true},
                      CrossingCase{"PlayerAtAnAngle", 80, true, true},
                      CrossingCase{"PlayerBackward", 180, true, false},
                      CrossingCase{"PlayerBackwardAtAnAngle", 100, true, false},
                      CrossingCase{"OtherCarForward", 0, false, false}),
    [](const ::testing::TestParamInfo<CrossingCase>& info) { return std::string(info.param.name); });

TEST_F(SpeedPadTest, ACarStayingOnThePadIsBoostedAgainAfterTheStepThatEndsItsBoost) {
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  // Four steps of 0.02 s fit in the boost.
  SpeedPad& pad = Pad({0, 0.5f, 0}, 0.09f);
  BoostProbe& probe = Probe(car);
  bed.Run(0.2f);  // one physics step per frame
  const float b = kFactor;
  // Trigger (the boost starts with the next step), four boosted steps, the step that ends it,
  // the new trigger, boosted again.
  const std::vector<float> expected = {1, b, b, b, b, 1, 1, b, b, b};
  ASSERT_GE(probe.factors.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FLOAT_EQ(probe.factors[i], expected[i]) << "step " << i;
  }
  EXPECT_EQ(pad.boostedCar.get(), &car);
}

TEST_F(SpeedPadTest, TheRacesResetEndsABoostAtTheNextStep) {
  CarMovement& car = bed.SpawnPlayer({0, 0.05f, 0});
  SpeedPad& pad = Pad({0, 0.5f, 0}, 10.0f);
  BoostProbe& probe = Probe(car);
  bed.Run(0.1f);
  ASSERT_FLOAT_EQ(probe.factors.back(), kFactor);
  bed.race().OnReset.Raise();
  EXPECT_EQ(pad.triggerTime, -std::numeric_limits<float>::infinity());
  probe.factors.clear();
  bed.Frame();  // the step that clears the boosted car
  bed.Frame();  // the car is still on the pad: a new trigger
  bed.Frame();
  EXPECT_EQ(probe.factors, (std::vector<float>{1, 1, kFactor}));
}

}  // namespace
}  // namespace kolvex::testing_vehicle
