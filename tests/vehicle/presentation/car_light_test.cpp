// The brake light: steady on braking or after the race, blinking while coasting fast after the
// launch, and its glow fading with the car.

#include "vehicle/presentation/car_light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "tests/vehicle/presentation/presentation_fixture.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"
#include "vehicle/launch_control.h"
#include "vehicle/presentation/car_visuals.h"

namespace kolvex::testing_presentation {
namespace {

// A car whose state the test writes: its physics, gearbox and launch control stand still.
class CarLightTest : public PresentationTest {
 protected:
  CarLightTest() {
    testing_vehicle::FlatGround();
    car = &bed().Spawn({0, 0.05f, 0}, 0, "Car");
    bed().Frame();
    Freeze(*car, /*keepWheels=*/true);
    light = car->transform().Find("BodyRenderer/BrakeLightL")->gameObject().GetComponent<CarLight>();
    settings = bed().assets().gameplaySettings.get();
  }
  engine::Color Emission() const { return light->light->sharedMaterial()->GetColor(CarLight::EmissionColorProperty); }
  float Glow() const { return light->glow->sharedMaterial()->GetColor(CarVisuals::BaseColor).a; }
  // Lit or dark in each of `frames` frames.
  std::string Pattern(int frames) {
    std::string out;
    for (int i = 0; i < frames; ++i) {
      bed().Frame();
      out += light->lit ? '#' : '.';
    }
    return out;
  }

  CarMovement* car = nullptr;
  CarLight* light = nullptr;
  const GameplaySettings* settings = nullptr;
};

TEST_F(CarLightTest, BrakingLightsItSteadilyAtAnySpeedAndItsGlowFollowsTheCarsAlpha) {
  ASSERT_NE(light, nullptr);
  ASSERT_NE(light->light->sharedMaterial(), car->transform().Find("BodyRenderer/BrakeLightR/Lamp")
                                                ->gameObject().GetComponent<engine::Renderer>()->sharedMaterial())
      << "each lamp has its own material";
  for (float speed : {0.0f, 2.0f, 40.0f}) {
    car->braking = true;
    car->speed = speed;
    car->launchControl->launchDone = true;
    EXPECT_EQ(Pattern(30), std::string(30, '#')) << speed;
    EXPECT_EQ(Emission(), light->colorOn);
    EXPECT_FLOAT_EQ(Glow(), light->glowOn);
  }
  car->GetComponent<CarVisuals>()->SetAlpha(0.4f);
  bed().Frame();
  EXPECT_FLOAT_EQ(Glow(), light->glowOn * 0.4f);
  car->braking = false;
  car->accelerating = true;
  bed().Frame();
  EXPECT_FALSE(light->lit);
  EXPECT_EQ(Emission(), light->colorOff);
  EXPECT_FLOAT_EQ(Glow(), light->glowOff * 0.4f);
}

TEST_F(CarLightTest, CoastingFastBlinksOnlyOnceTheLaunchIsDoneEachBlinkStartingLit) {
  const float period = settings->lightBlinkPeriod;
  const int framesPerPhase = static_cast<int>(std::lround(period / bed().dt()));
  ASSERT_GE(framesPerPhase, 2);
  car->accelerating = false;
  car->speed = settings->lightMinBlinkSpeed + 5;
  car->launchControl->launchDone = false;
  EXPECT_EQ(Pattern(20), std::string(20, '.')) << "the launch is not done yet";

  car->launchControl->launchDone = true;
  // Lit and dark in turns of one period each (to within a frame), starting lit.
  const std::string blinks = Pattern(4 * framesPerPhase + 2);
  std::vector<std::pair<char, int>> runs;
  for (char c : blinks) {
    if (runs.empty() || runs.back().first != c) runs.push_back({c, 0});
    ++runs.back().second;
  }
  ASSERT_GE(runs.size(), 4u) << blinks;
  EXPECT_EQ(runs.front().first, '#') << blinks;
  for (size_t i = 0; i + 1 < runs.size(); ++i) {
    EXPECT_NEAR(runs[i].second, period / bed().dt(), 1.0) << blinks;
  }
  const std::string lit(static_cast<size_t>(framesPerPhase - 1), '#');

  // Slower than the blink speed: dark. Back above it: a new blink starts lit.
  car->speed = settings->lightMinBlinkSpeed;
  EXPECT_EQ(Pattern(3), "...");
  car->speed = settings->lightMinBlinkSpeed + 1;
  EXPECT_EQ(Pattern(framesPerPhase - 1), lit);
  // Accelerating ends the blinking.
  car->accelerating = true;
  EXPECT_EQ(Pattern(3), "...");
}

TEST_F(CarLightTest, AfterTheRaceHasEndedItStaysLit) {
  RaceTimer& timer = bed().timer();
  timer.raceStarted = true;
  timer.inProgress = false;
  car->accelerating = true;
  car->speed = 30;
  EXPECT_EQ(Pattern(10), std::string(10, '#'));
  timer.raceStarted = false;
  EXPECT_EQ(Pattern(2), "..");
}

}  // namespace
}  // namespace kolvex::testing_presentation
