// The showroom stand: a factory car stripped of everything that drives, simulates, smokes or
// sounds, still wearing skins; its turn; the driver switch; the camera
// the menus render it with.

#include "vehicle/presentation/car_stand.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/engine_sound.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "core/skins.h"
#include "tests/vehicle/presentation/presentation_fixture.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"
#include "vehicle/launch_control.h"
#include "vehicle/presentation/car_audio.h"
#include "vehicle/presentation/car_light.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/dirt_audio.h"
#include "vehicle/presentation/engine_sound_controller.h"
#include "vehicle/presentation/exhaust_fires.h"
#include "vehicle/presentation/presentation_assets.h"
#include "vehicle/presentation/skid_audio.h"
#include "vehicle/presentation/tire_particles_shuriken.h"
#include "vehicle/suspension_part.h"
#include "vehicle/wheel.h"

namespace kolvex::testing_presentation {
namespace {

// Counts by collecting the matching components into a temporary list. The stripping test uses a
// count of 0 as proof that a kind of part is gone, so T must be the exact type that the factory
// adds or a base of it.
template <class T>
size_t CountUnder(engine::Transform& t) {
  std::vector<T*> found;
  t.gameObject().GetComponentsInChildren<T>(found, true);
  return found.size();
}

class CarStandTest : public PresentationTest {
 protected:
  // Starts from the loaded tuning and overrides only the turning speed, so tests get a still stand
  // by default whatever the data says. The place and quarter turn differ from the origin and
  // identity, so a stand that ignored them would not go unnoticed in later checks of its pose.
  CarStand& MakeStand(float rotateSpeed = 0) {
    CarStandTuning tuning = CarStandTuning::Load();
    tuning.rotateSpeed = rotateSpeed;
    return CreateCarStand(bed().assets(), tuning, {100, 0, 0}, engine::Euler(0, 90, 0), "Stand");
  }
};

TEST_F(CarStandTest, OnlyTheLookOfTheCarIsLeftAndItStandsStillWithoutAComplaint) {
  // Opened before the stand is made, so complaints logged while the car is being built and
  // stripped count as well as those from the frames that follow.
  engine::LogCapture log;
  CarStand& stand = MakeStand();
  ASSERT_TRUE(stand.car);
  engine::Transform& car = *stand.car;
  EXPECT_EQ(CountUnder<CarMovement>(car), 0u);
  EXPECT_EQ(CountUnder<TireParticlesShuriken>(car), 0u);
  EXPECT_EQ(CountUnder<engine::ParticleSystem>(car), 0u);
  EXPECT_EQ(CountUnder<engine::WheelCollider>(car), 0u);
  EXPECT_EQ(CountUnder<engine::BoxCollider>(car), 0u);
  EXPECT_EQ(CountUnder<engine::Rigidbody>(car), 0u);
  EXPECT_EQ(CountUnder<Wheel>(car), 0u);
  EXPECT_EQ(CountUnder<engine::EngineSound>(car), 0u);
  EXPECT_EQ(CountUnder<EngineSoundController>(car), 0u);
  EXPECT_EQ(CountUnder<CarAudio>(car), 0u);
  EXPECT_EQ(CountUnder<SkidAudio>(car), 0u);
  EXPECT_EQ(CountUnder<DirtAudio>(car), 0u);
  EXPECT_EQ(CountUnder<Gearbox>(car), 0u);
  EXPECT_EQ(CountUnder<LaunchControl>(car), 0u);
  EXPECT_EQ(CountUnder<SuspensionPart>(car), 0u);
  // The look stays: body, wheels' rims and tyres, lights and flames.
  ASSERT_TRUE(stand.carVisuals);
  EXPECT_EQ(stand.carVisuals.get(), car.gameObject().GetComponent<CarVisuals>());
  // Nine is one body, two lamps, two glows and four tyres. It is a lower bound, so a car may gain
  // more renderers without breaking the test.
  EXPECT_GE(CountUnder<engine::Renderer>(car), 9u);
  EXPECT_EQ(CountUnder<CarLight>(car), 2u);
  EXPECT_EQ(CountUnder<ExhaustFires>(car), 2u);

  // It stands still where it was put, frame after frame, without a complaint.
  const engine::Vector3 where = car.position();
  bed().Run(1.0f);
  // The comparison is exact, so even a tiny drift from leftover gravity or suspension would fail.
  EXPECT_EQ(car.position(), where);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << log.Text();
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << log.Text();
}

TEST_F(CarStandTest, TheStandTurnsTheCarAboutItsUpAxisOnlyWhenItHasASpeed) {
  CarStand& still = MakeStand(0);
  const engine::Quaternion before = still.car->rotation();
  bed().Run(1.0f);
  // No tolerance is needed here, because with a speed of 0 the rotation must not be written with a
  // slightly different value either.
  EXPECT_EQ(still.car->rotation(), before) << "a speed of 0 never turns";

  CarStand& turning = MakeStand(30);
  const engine::Quaternion start = turning.car->rotation();
  bed().Run(1.0f);  // 50 frames of 0.02 s
  // 30 degrees per second over 50 frames of 0.02 s gives 30 degrees. The small tolerance covers
  // the rounding that builds up over 50 separate turns.
  EXPECT_NEAR(engine::Angle(start, turning.car->rotation()), 30.0f, 0.01f);
  // The dot product of the two up directions stays at 1 only while the car does not tilt; the turn
  // itself leaves it unchanged.
  EXPECT_NEAR(engine::Dot(turning.car->up(), engine::kUp), 1.0f, 1e-5f) << "about its own up axis";
}

TEST_F(CarStandTest, TheDriverSwitchesOnlyWhenThereIsOne) {
  CarStand& stand = MakeStand();
  EXPECT_FALSE(stand.DriverVisible()) << "the car has no driver model";
  // With no driver the setter must do nothing and must not fail, and the getter still answers
  // false afterwards.
  stand.SetDriverVisible(true);
  EXPECT_FALSE(stand.DriverVisible());

  engine::GameObject& driver = engine::GameObject::Create("Driver", *stand.car);
  // The driver is attached after the stand was made, so the stand has to look at this field on
  // each call rather than remember an earlier answer.
  stand.driver = &driver.transform();
  EXPECT_TRUE(stand.DriverVisible());
  stand.SetDriverVisible(false);
  // Hiding switches off the driver's own game object, not just a flag in the stand.
  EXPECT_FALSE(driver.activeSelf());
  EXPECT_FALSE(stand.DriverVisible());
  stand.SetDriverVisible(true);
  EXPECT_TRUE(stand.DriverVisible());
}

TEST_F(CarStandTest, AStandWearsSkinsAndItsCameraLooksAtTheCarWhenRendered) {
  CarStand& stand = MakeStand();
  // Picks the skin by its place in the catalogue. Reordering the catalogue breaks the material
  // names expected below.
  const std::shared_ptr<Skin> lime = PresentationAssets::Current().skins->skins[2];
  bool loaded = false;
  lime->LoadMaterials([&] { loaded = true; });
  // Materials arrive through a callback, so the bed is stepped until it has run; the skin is
  // applied only after that.
  ASSERT_TRUE(bed().RunUntil([&] { return loaded; }, 1));
  stand.ApplySkin(lime.get());
  // The low variant is expected because nothing here sets isHighRes on the visuals.
  EXPECT_EQ(stand.carVisuals->meshRenderer->sharedMaterials()[0]->name(), "CarPaint_Lime_Low");
  stand.ApplySkin(nullptr);
  EXPECT_EQ(stand.carVisuals->meshRenderer->sharedMaterials()[0]->name(), "CarPaint_Lime_Low")
      << "no skin leaves the car as it is";

  ASSERT_TRUE(stand.camera);
  engine::Camera& camera = *stand.camera;
  EXPECT_FALSE(camera.enabled()) << "it draws only when rendered";
  // Viewport coordinates run from 0 to 1, so 0.5 and 0.5 mean the middle of the picture. The
  // camera therefore aims at a point 0.6 above the car's origin, and z is how far that point lies
  // in front of it.
  const engine::Vector3 seen = camera.WorldToViewportPoint(stand.car->TransformPoint({0, 0.6f, 0}));
  EXPECT_NEAR(seen.x, 0.5f, 1e-3f);
  EXPECT_NEAR(seen.y, 0.5f, 1e-3f);
  EXPECT_GT(seen.z, 5.0f);
  auto target = engine::RenderTexture::Create(320, 180, 32);
  camera.SetTargetTexture(target);
  // The camera is disabled, so the single render counted below must come from this call.
  camera.Render();
  EXPECT_EQ(target->renderCount(), 1);
  EXPECT_EQ(target->contentColor(), engine::Color::clear) << "the stand's background";
}

}  // namespace
}  // namespace kolvex::testing_presentation
