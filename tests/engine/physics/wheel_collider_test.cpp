#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tests/engine/physics/physics_fixtures.h"

namespace engine {
namespace {

using namespace testing_physics;

constexpr float kDt = 0.02f;
constexpr float kRadius = 0.35f;
constexpr float kTravel = 0.3f;
constexpr float kWheelY = -0.2f;  // wheel tops below the body's origin

struct Car {
  Rigidbody* body = nullptr;
  std::array<WheelCollider*, 4> wheels{};
};

// A 2 x 1 x 4 box body on four wheels at its corners, its origin 1 m above the ground top (y 0).
Car MakeCar(float mass, const JointSpring& spring, std::optional<float> sprungMass = std::nullopt,
            glm::vec3 position = {0, 1.5f, 0}) {
  Car car;
  GameObject& root = GameObject::Create("Car");
  root.transform().SetPosition(position);
  car.body = &root.AddComponent<Rigidbody>();
  car.body->SetMass(mass);
  auto& box = root.AddComponent<BoxCollider>();
  box.SetSize({2, 1, 4});
  const glm::vec3 corners[4] = {{-0.9f, kWheelY, 1.5f}, {0.9f, kWheelY, 1.5f}, {-0.9f, kWheelY, -1.5f},
                                {0.9f, kWheelY, -1.5f}};
  for (int i = 0; i < 4; ++i) {
    GameObject& w = GameObject::Create("Wheel" + std::to_string(i), root.transform());
    w.transform().SetLocalPosition(corners[i]);
    auto& wc = w.AddComponent<WheelCollider>();
    wc.SetRadius(kRadius);
    wc.SetSuspensionDistance(kTravel);
    wc.SetSuspensionSpring(spring);
    if (sprungMass) wc.SetSprungMass(*sprungMass);
    car.wheels[i] = &wc;
  }
  return car;
}

class WheelColliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ground = &StaticBox("Ground", {0, -0.5f, 0}, {200, 1, 200}, "Ground");
    ground->SetSharedMaterial(PhysicMaterial::Named("Asphalt"));
  }
  Application app;
  BoxCollider* ground = nullptr;
};

struct RestCase {
  float mass;
  float spring;
  std::optional<float> sprungMass;  // none: shared out by the body
  float target;
};

TEST_F(WheelColliderTest, BodyOnFourSpringsRestsWhereTheSpringsPredict) {
  const RestCase cases[] = {
      {1000, 30000, std::nullopt, 0.5f},  // carried weight: rests at the target position
      {1000, 30000, std::nullopt, 0.2f},
      {1000, 30000, 0.0f, 0.5f},   // no preload: sinks by m g / 4k below the target
      {1000, 60000, 0.0f, 0.3f},
      {1600, 40000, 250.0f, 0.4f},  // part of the weight preloaded
  };
  for (const RestCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "spring " << c.spring << " target " << c.target);
    // Damping near critical for the quarter mass, so it settles within a few seconds.
    const float damper = 2.0f * std::sqrt(c.spring * c.mass / 4.0f);
    Car car = MakeCar(c.mass, {c.spring, damper, c.target}, c.sprungMass);
    app.RunFrames(400, kDt);
    const float g = 9.81f;
    const float carried = c.sprungMass ? *c.sprungMass : c.mass / 4.0f;
    const float compression = c.target * kTravel + (c.mass / 4.0f - carried) * g / c.spring;
    // Ground top 0 = wheel top - (travel - compression) - radius.
    const float expectedY = kRadius + (kTravel - compression) - kWheelY;
    EXPECT_NEAR(car.body->position().y, expectedY, 2e-3f);
    EXPECT_NEAR(car.body->velocity().y, 0.0f, 1e-3f);
    for (WheelCollider* w : car.wheels) {
      WheelHit hit;
      ASSERT_TRUE(w->GetGroundHit(hit));
      EXPECT_NEAR(hit.force, c.mass * g / 4.0f, c.mass * g * 0.002f);
      EXPECT_EQ(hit.collider.get(), ground);
      EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
      EXPECT_NEAR(w->compression(), compression, 2e-3f);
    }
    DestroyImmediate(car.body->gameObject());
  }
}

// Each wheel pushes its own body about that body's centre of mass, however the wheels of several
// bodies are interleaved in the step: two like cars, side by side and turned apart, settle alike.
TEST_F(WheelColliderTest, InterleavedWheelsOfTwoCarsPushEachTheirOwnBody) {
  Car a = MakeCar(1000, {30000, 3000, 0.5f}, std::nullopt, {-5, 1.5f, 0});
  Car b = MakeCar(1000, {30000, 3000, 0.5f}, std::nullopt, {5, 1.5f, 20});
  b.body->transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  for (Car* car : {&a, &b}) car->body->SetCenterOfMass({0.2f, -0.1f, 0.3f});
  // Re-enabled in turns, the wheels are stepped a, b, a, b, ...
  for (int i = 0; i < 4; ++i) {
    a.wheels[i]->SetEnabled(false);
    b.wheels[i]->SetEnabled(false);
  }
  for (int i = 0; i < 4; ++i) {
    a.wheels[i]->SetEnabled(true);
    b.wheels[i]->SetEnabled(true);
  }
  app.RunFrames(300, kDt);
  const glm::vec3 pa = a.body->position(), pb = b.body->position();
  EXPECT_NEAR(pa.y, pb.y, 1e-4f);
  // The offset centre of mass tilts them a little and they drift the same way in their own frames
  // (b is turned so that its x axis is the world's -z).
  EXPECT_NEAR(pa.x + 5.0f, 20.0f - pb.z, 1e-3f);
  EXPECT_NEAR(pa.z, pb.x - 5.0f, 1e-3f);
  EXPECT_NEAR(glm::length(a.body->angularVelocity()), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::length(b.body->angularVelocity()), 0.0f, 1e-4f);
  // Both stand level: their up axes agree.
  EXPECT_NEAR(glm::dot(a.body->transform().up(), b.body->transform().up()), 1.0f, 1e-6f);
}

TEST_F(WheelColliderTest, SprungMassFollowsTheCentreOfMass) {
  Car car = MakeCar(1000, {30000, 3000, 0.5f});
  app.Frame(kDt);
  EXPECT_NEAR(car.wheels[0]->sprungMass(), 250.0f, 1e-2f);
  // Centre of mass 0.75 m toward the front axle (at 1.5 m): the front carries 3/4.
  car.body->SetCenterOfMass({0, 0, 0.75f});
  EXPECT_NEAR(car.wheels[0]->sprungMass() + car.wheels[1]->sprungMass(), 750.0f, 0.5f);
  EXPECT_NEAR(car.wheels[2]->sprungMass() + car.wheels[3]->sprungMass(), 250.0f, 0.5f);
  float total = 0;
  for (WheelCollider* w : car.wheels) total += w->sprungMass();
  EXPECT_NEAR(total, 1000.0f, 0.5f);
}

TEST_F(WheelColliderTest, ReportsTheOfftrackTagAndMaterialOfTheColliderUnderIt) {
  BoxCollider& strip = StaticBox("Strip", {-0.9f, 0.05f, 1.5f}, {0.6f, 0.1f, 0.6f}, "Ground");
  strip.gameObject().SetTag("Offtrack");
  strip.SetSharedMaterial(PhysicMaterial::Named("Grass"));
  Car car = MakeCar(1000, {30000, 3000, 0.5f});
  app.RunFrames(50, kDt);
  WheelHit onStrip, onRoad;
  ASSERT_TRUE(car.wheels[0]->GetGroundHit(onStrip));
  ASSERT_TRUE(car.wheels[1]->GetGroundHit(onRoad));
  EXPECT_TRUE(onStrip.collider->CompareTag("Offtrack"));
  EXPECT_EQ(onStrip.collider->sharedMaterial(), PhysicMaterial::Named("Grass"));
  EXPECT_FALSE(onRoad.collider->CompareTag("Offtrack"));
  EXPECT_EQ(onRoad.collider->sharedMaterial()->name, "Asphalt");
}

TEST_F(WheelColliderTest, IgnoresItsOwnBodyAndTriggers) {
  Car car = MakeCar(1000, {30000, 3000, 0.5f});
  // A solid box of the car itself and a trigger around the wheels' rays.
  auto& skid = GameObject::Create("Skid", car.body->transform()).AddComponent<BoxCollider>();
  skid.SetSize({3, 0.2f, 5});
  skid.SetCenter({0, -0.7f, 0});
  StaticBox("Checkpoint", {0, 0.1f, 0}, {10, 0.1f, 10}).SetIsTrigger(true);
  app.RunFrames(200, kDt);
  for (WheelCollider* w : car.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_EQ(hit.collider.get(), ground);
  }
}

TEST_F(WheelColliderTest, KinematicBodyProbesButIsNotPushed) {
  Car car = MakeCar(1000, {30000, 3000, 0.5f}, std::nullopt, {0, 0.7f, 0});
  car.body->SetIsKinematic(true);
  app.RunFrames(10, kDt);
  EXPECT_EQ(car.body->position(), glm::vec3(0, 0.7f, 0));
  for (WheelCollider* w : car.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->isGrounded());
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_GT(hit.force, 0.0f);
  }
  // Lifted clear of the ground: no contact, the pose hangs at full extension.
  car.body->transform().SetPosition({0, 5, 0});
  app.Frame(kDt);
  WheelHit hit;
  EXPECT_FALSE(car.wheels[0]->GetGroundHit(hit));
  glm::vec3 p;
  glm::quat q;
  car.wheels[0]->GetWorldPose(p, q);
  EXPECT_NEAR(p.y, 5 + kWheelY - kTravel, 1e-5f);
  EXPECT_EQ(car.wheels[0]->GetWorldPosition(), p);
}

TEST_F(WheelColliderTest, WorldPositionIsThePosesPositionBeforeAndAfterTheFirstProbe) {
  Car car = MakeCar(1000, {30000, 3000, 0.5f}, std::nullopt, {0, 2, 0});
  glm::vec3 p;
  glm::quat q;
  car.wheels[1]->GetWorldPose(p, q);  // not probed yet: hanging at full extension
  EXPECT_EQ(car.wheels[1]->GetWorldPosition(), p);
  car.body->transform().SetPosition({1, 3, 0});  // moved by hand before any step
  car.wheels[1]->GetWorldPose(p, q);
  EXPECT_EQ(car.wheels[1]->GetWorldPosition(), p);
  EXPECT_NEAR(p.y, 3 + kWheelY - kTravel, 1e-5f);
  app.RunFrames(20, kDt);
  car.wheels[1]->GetWorldPose(p, q);
  EXPECT_EQ(car.wheels[1]->GetWorldPosition(), p);
}

// A kinematic body posed between steps (as a replayed car is, every frame) carries its wheels:
// the pose keeps the last step's suspension extension under the collider where it stands now.
TEST_F(WheelColliderTest, ABodyPosedBetweenStepsCarriesItsWheels) {
  Car car = MakeCar(1000, {30000, 3000, 0.5f}, std::nullopt, {0, 0.75f, 0});
  car.body->SetIsKinematic(true);
  app.Frame(kDt);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[2]->GetGroundHit(hit));
  const Transform& wheel = car.wheels[2]->transform();
  const float extension = glm::dot(wheel.position() - car.wheels[2]->GetWorldPosition(), wheel.up());
  ASSERT_GT(extension, 0.0f);
  ASSERT_LT(extension, kTravel);
  // Moved on and turned by hand, with no step since.
  car.body->transform().SetPositionAndRotation({4, 0.8f, 25}, glm::angleAxis(glm::radians(70.0f), glm::vec3(0, 1, 0)));
  glm::vec3 p;
  glm::quat q;
  car.wheels[2]->GetWorldPose(p, q);
  EXPECT_EQ(car.wheels[2]->GetWorldPosition(), p);
  const glm::vec3 expected = wheel.position() - wheel.up() * extension;
  EXPECT_LT(glm::length(p - expected), 1e-5f);
}

TEST_F(WheelColliderTest, StandsOnAKinematicPlatformAndReportsIt) {
  GameObject& lifter = GameObject::Create("Lifter");
  lifter.transform().SetPosition({0, 0.25f, 0});
  lifter.AddComponent<Rigidbody>().SetIsKinematic(true);
  auto& top = lifter.AddComponent<BoxCollider>();
  top.SetSize({10, 0.5f, 10});
  Car car = MakeCar(1000, {30000, 3000, 0.5f}, std::nullopt, {0, 2, 0});
  app.RunFrames(200, kDt);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
  EXPECT_EQ(hit.collider.get(), &top);
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
}

TEST_F(WheelColliderTest, ConstraintsHoldPositionAndYawWhileTheBodySettles) {
  Car car = MakeCar(1000, {30000, 3000, 0.5f}, std::nullopt, {3, 1.6f, -2});
  car.body->SetConstraints(kFreezePositionX | kFreezePositionZ | kFreezeRotationY);
  car.body->SetVelocity({5, 0, -3});
  car.body->SetAngularVelocity({0.5f, 2.0f, 0});
  car.body->AddTorque({0, 5000, 0}, ForceMode::Impulse);
  float lowest = 10;
  for (int i = 0; i < 300; ++i) {
    car.body->AddForce({2000, 0, 1000});  // pushed sideways every step
    app.Frame(kDt);
    lowest = std::min(lowest, car.body->position().y);
    ASSERT_EQ(car.body->position().x, 3.0f);
    ASSERT_EQ(car.body->position().z, -2.0f);
  }
  const glm::vec3 forward = car.body->transform().forward();
  EXPECT_NEAR(forward.x, 0.0f, 1e-5f);  // no yaw: forward stays in the y-z plane
  EXPECT_LT(lowest, 1.6f);              // it dropped onto its springs
  EXPECT_NEAR(car.body->velocity().y, 0.0f, 1e-2f);
  // Released, the sideways push moves it.
  car.body->SetConstraints(kConstraintsNone);
  car.body->AddForce({2000, 0, 1000});
  app.Frame(kDt);
  EXPECT_GT(car.body->position().x, 3.0f);
}

TEST_F(WheelColliderTest, SteeringTurnsTheReportedForwardAndThePose) {
  Car car = MakeCar(1000, {30000, 3000, 0.5f});
  car.wheels[0]->SetSteerAngle(30);
  app.RunFrames(50, kDt);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
  EXPECT_NEAR(hit.forwardDir.x, std::sin(glm::radians(30.0f)), 1e-4f);
  EXPECT_NEAR(hit.forwardDir.z, std::cos(glm::radians(30.0f)), 1e-4f);
  glm::vec3 p;
  glm::quat q;
  car.wheels[0]->GetWorldPose(p, q);
  const glm::vec3 f = q * glm::vec3(0, 0, 1);
  EXPECT_NEAR(std::atan2(f.x, f.z), glm::radians(30.0f), 1e-3f);
}

// Wheels probe a mesh through the triangles gathered near their body. Whatever happens to the
// body or the mesh, every probe must find what a plain ray query down the same line finds.
class WheelOnMeshTest : public ::testing::Test {
 protected:
  // A bumpy square of `cells` 1 m cells a side, centred on its origin.
  static std::shared_ptr<TriangleMesh> Bumps(int cells, float height, float phase) {
    auto mesh = std::make_shared<TriangleMesh>();
    const float half = static_cast<float>(cells) * 0.5f;
    for (int i = 0; i <= cells; ++i) {
      for (int j = 0; j <= cells; ++j) {
        const float x = static_cast<float>(i) - half, z = static_cast<float>(j) - half;
        mesh->vertices.emplace_back(x, height * std::sin(0.7f * x + phase) * std::cos(0.5f * z), z);
      }
    }
    const auto at = [&](int i, int j) { return static_cast<uint32_t>(i * (cells + 1) + j); };
    for (int i = 0; i < cells; ++i) {
      for (int j = 0; j < cells; ++j) {
        mesh->indices.insert(mesh->indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1)});
        mesh->indices.insert(mesh->indices.end(), {at(i, j), at(i + 1, j + 1), at(i + 1, j)});
      }
    }
    return mesh;
  }

  // A kinematic body (no colliders of its own) on four wheels, posed by hand.
  Car MakeProbe(const glm::vec3& position) {
    Car car = MakeCar(1000, {35000, 4500, 0.5f}, std::nullopt, position);
    car.body->SetIsKinematic(true);
    DestroyImmediate(*car.body->gameObject().GetComponent<BoxCollider>());
    return car;
  }

  // Steps one frame and compares each wheel's contact with a ray query down its probe.
  void StepAndCompare(const std::vector<Car>& cars, const char* what) {
    app.Frame(kDt);
    for (const Car& car : cars) {
      for (WheelCollider* w : car.wheels) {
        SCOPED_TRACE(what);
        const Transform& t = w->transform();
        const int mask = PhysicsWorld::Get().layerTable().MaskOf(w->gameObject().layer());
        RaycastHit ray;
        const bool expected = Physics::Raycast(t.TransformPoint(w->center()), -t.up(), ray,
                                               w->suspensionDistance() + w->radius(), mask,
                                               QueryTriggerInteraction::Ignore);
        WheelHit hit;
        ASSERT_EQ(w->GetGroundHit(hit), expected) << "at " << t.position().x << ", " << t.position().z;
        if (!expected) continue;
        EXPECT_EQ(hit.collider.get(), ray.collider.get());
        EXPECT_NEAR(hit.point.x, ray.point.x, 1e-4f);
        EXPECT_NEAR(hit.point.y, ray.point.y, 1e-4f);
        EXPECT_NEAR(hit.point.z, ray.point.z, 1e-4f);
        EXPECT_NEAR(glm::dot(hit.normal, ray.normal), 1.0f, 1e-5f);
      }
    }
  }

  Application app;
};

TEST_F(WheelOnMeshTest, ProbesFindWhatARayFindsWhateverMovesOrChanges) {
  MeshCollider& ground = StaticMesh("Ground", Bumps(60, 0.4f, 0.0f), {0, 0, 0});
  // More bodies than a mesh keeps patches for, so that they take each other's places.
  std::vector<Car> cars;
  for (int k = 0; k < 10; ++k) cars.push_back(MakeProbe({-20.0f + 4.0f * static_cast<float>(k), 0.9f, -20}));
  StepAndCompare(cars, "placed");
  // Driving: each body crosses many patches' worth of ground, turning as it goes.
  for (int frame = 0; frame < 150; ++frame) {
    for (size_t k = 0; k < cars.size(); ++k) {
      Transform& t = cars[k].body->transform();
      const float yaw = 0.02f * static_cast<float>(frame) * (k % 2 ? 1.0f : -1.0f);
      t.SetPositionAndRotation(t.position() + glm::vec3(0.05f * std::sin(yaw), 0, 0.25f),
                               glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
    }
    StepAndCompare(cars, "driving");
  }
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      {"teleported", [&] { cars[0].body->transform().SetPosition({25, 0.9f, 25}); }},
      {"ground moved", [&] { ground.transform().SetPosition({0.37f, -0.1f, 0.61f}); }},
      {"ground turned", [&] { ground.transform().SetRotation(glm::angleAxis(0.3f, glm::vec3(0, 1, 0))); }},
      {"ground scaled", [&] { ground.transform().SetLocalScale({1.5f, 1.2f, 1.5f}); }},
      {"other bumps", [&] { ground.SetSharedMesh(Bumps(60, 0.6f, 1.3f)); }},
      {"ground disabled", [&] { ground.SetEnabled(false); }},
      {"ground enabled", [&] { ground.SetEnabled(true); }},
      {"ground on a layer the wheels ignore",
       [&] {
         ground.gameObject().SetLayer(Layer("CarVolume"));
         Physics::IgnoreLayerCollision(Layer("Default"), Layer("CarVolume"));
       }},
      {"ground's layer met again", [&] { Physics::IgnoreLayerCollision(Layer("Default"), Layer("CarVolume"), false); }},
      {"ground destroyed", [&] { DestroyImmediate(ground.gameObject()); }},
  };
  for (const Change& c : changes) {
    c.apply();
    StepAndCompare(cars, c.what);
    StepAndCompare(cars, c.what);
  }
}

// A standing body's probes keep finding what lies under them while the track around them
// changes without the body moving: a box put under a wheel, made a trigger and solid again,
// carried by a body of its own and let go, and moved away.
TEST_F(WheelOnMeshTest, ProbesOfAStandingBodySeeCollidersComeChangeAndGo) {
  StaticMesh("Ground", Bumps(20, 0.0f, 0.0f), {0, 0, 0});
  // Standing low enough for its probes to reach the flat ground.
  Car car = MakeProbe({0, 0.8f, 0});
  StepAndCompare({car}, "on the ground");
  WheelCollider& wheel = *car.wheels[0];
  const glm::vec3 top = wheel.transform().TransformPoint(wheel.center());
  BoxCollider* box = nullptr;
  const auto standsOn = [&](const Collider* expected) {
    WheelHit hit;
    ASSERT_TRUE(wheel.GetGroundHit(hit));
    if (expected) {
      EXPECT_EQ(hit.collider.get(), expected);
    } else {
      EXPECT_NE(hit.collider.get(), box);
    }
  };
  struct Change {
    const char* what;
    std::function<void()> apply;
    bool onBox;  // whether the wheel then stands on the box
  };
  const std::vector<Change> changes = {
      {"a box put under a wheel", [&] { box = &StaticBox("Box", top - glm::vec3(0, 0.45f, 0), {0.3f, 0.2f, 0.3f}); },
       true},
      {"the box made a trigger", [&] { box->SetIsTrigger(true); }, false},
      {"the box solid again", [&] { box->SetIsTrigger(false); }, true},
      {"the box carried by a body", [&] { box->gameObject().AddComponent<Rigidbody>().SetIsKinematic(true); }, true},
      {"the carrier lifting it", [&] { box->transform().SetPosition(top - glm::vec3(0, 0.40f, 0)); }, true},
      {"the body gone", [&] { DestroyImmediate(*box->gameObject().GetComponent<Rigidbody>()); }, true},
      {"the box moved away", [&] { box->transform().SetPosition(top + glm::vec3(3, -0.45f, 0)); }, false},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.apply();
    StepAndCompare({car}, c.what);
    standsOn(c.onBox ? box : nullptr);
  }
}

// The boxes near a body are tested against each probe only where the probe's path comes near
// them: boxes whose faces, edges or corners lie right on a probe's path, or just clear of it,
// must give what a ray down the probe gives.
TEST_F(WheelOnMeshTest, BoxesAtTheEdgeOfAProbesPathAreFoundAsARayFindsThem) {
  struct Case {
    const char* name;
    glm::vec3 offset;  // of the box centre from the front left wheel's path, at y 0.5
    glm::vec3 size;
    float yawDegrees;
  };
  // The front left wheel's path runs down x -0.9, z 1.5.
  const float s = 0.5f * std::sqrt(2.0f) * 0.4f;  // half diagonal of a 0.4 m square
  const Case cases[] = {
      {"under the path", {0, 0, 0}, {0.4f, 0.4f, 0.4f}, 0},
      {"+x face on the path", {-0.2f, 0, 0}, {0.4f, 0.4f, 0.4f}, 0},
      {"-x face on the path", {0.2f, 0, 0}, {0.4f, 0.4f, 0.4f}, 0},
      {"+x face just clear", {-0.2001f, 0, 0}, {0.4f, 0.4f, 0.4f}, 0},
      {"-z face on the path", {0, 0, 0.2f}, {0.4f, 0.4f, 0.4f}, 0},
      {"a turned corner on the path", {-s, 0, 0}, {0.4f, 0.4f, 0.4f}, 45},
      {"a turned corner just clear", {-s - 0.001f, 0, 0}, {0.4f, 0.4f, 0.4f}, 45},
      {"an edge between two wheels' paths", {0.9f, 0, 0}, {1.8f, 0.4f, 0.4f}, 0},
      {"low, below the path's end", {0, -0.3f, 0}, {0.4f, 0.2f, 0.4f}, 0},
  };
  // Clutter between the wheels, clear of their paths: enough boxes near the body for the probes
  // to sort them by their paths.
  for (const glm::vec3& at : {glm::vec3(0, 0.6f, 0), glm::vec3(0, 0.6f, 1.5f), glm::vec3(0, 0.6f, -1.5f),
                              glm::vec3(-0.9f, 0.6f, 0), glm::vec3(0.9f, 0.6f, 0)}) {
    StaticBox("Clutter", at, {0.3f, 0.3f, 0.3f});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxCollider& bump = StaticBox("Bump", glm::vec3(-0.9f, 0.5f, 1.5f) + c.offset, c.size, "",
                                  glm::angleAxis(glm::radians(c.yawDegrees), glm::vec3(0, 1, 0)));
    Car car = MakeProbe({0, 1.5f, 0});
    StepAndCompare({car}, c.name);
    DestroyImmediate(car.body->gameObject());
    DestroyImmediate(bump.gameObject());
  }
}

}  // namespace
}  // namespace engine
