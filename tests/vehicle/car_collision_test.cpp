// The car's own contact handling: the 24-ray overlap test, the sweep with its depenetration, and
// the ground and obstacle responses, each on a car placed by hand (no frames run between the
// set-up and the call under test unless said).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/layers.h"
#include "engine/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/transform.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/test_track.h"

namespace kolvex::testing_vehicle {
namespace {

using engine::Vector3;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class CarCollisionTest : public ::testing::Test {
 protected:
  // Read when a test runs: the game names its layers at start-up (in the test main).
  const int kGround = engine::LayerMask::GetMask("Ground");
  const int kObstacle = engine::LayerMask::GetMask("Obstacle");

  CarCollisionTest() {
    car = &bed.SpawnPlayer({0, 5, 0});
    bed.Frame();  // wake and set up, then place by hand
  }
  // Puts the car at a pose with no motion and syncs the physics' view of the colliders.
  void Place(const Vector3& position, const engine::Quaternion& rotation = engine::Identity()) {
    car->body->SetPosition(position);
    car->body->SetRotation(rotation);
    car->velocity = car->angularVelocity = engine::kZero;
    car->extraForce = car->extraTorque = engine::kZero;
    car->groundNormal = engine::kUp;
    engine::Physics::SyncTransforms();
  }
  float BodyBottom() const {
    const CarTemplate& t = *bed.assets().carTemplate;
    return t.bodyCenter.y - t.bodySize.y * 0.5f;
  }
  float Mass() const { return car->body->mass(); }

  CarTestBed bed;
  CarMovement* car = nullptr;
};

TEST_F(CarCollisionTest, AStillBoxIsTestedOnceWhereItStands) {
  GroundBox("Ground", {0, 0, 0}, {50, 1, 50}, "Asphalt");
  // The body's bottom edges 5 cm into the road.
  Place({0, -BodyBottom() - 0.05f, 0});
  CarMovement::SweepResult r;
  ASSERT_TRUE(car->SweepBox(*car->bodyCollider, engine::kZero, kGround, r));
  EXPECT_TRUE(r.collider);
  EXPECT_TRUE(Finite(r.normal));
  EXPECT_TRUE(Finite(r.depenetration));
  EXPECT_NEAR(r.normal.y, 1.0f, 1e-4f);
  EXPECT_NEAR(r.depenetration.y, 0.04f, 0.011f);
  // Clear of the road: nothing, and still no undefined numbers.
  Place({0, 1, 0});
  EXPECT_FALSE(car->SweepBox(*car->bodyCollider, engine::kZero, kGround, r));
  EXPECT_EQ(r.depenetration, engine::kZero);
}

TEST_F(CarCollisionTest, TheSweepFindsAWallAlongTheStepsMotion) {
  Obstacle("Wall", {0, 1.5f, 3.5f}, {20, 3, 0.3f});
  Place({0, 0, 0});
  CarMovement::SweepResult r;
  // Standing clear of it, not moving: no contact.
  EXPECT_FALSE(car->SweepBox(*car->volumeCollider, engine::kZero, kObstacle, r));
  // A step of 1.5 m toward it ends with the front inside the wall.
  ASSERT_TRUE(car->SweepBox(*car->volumeCollider, {0, 0, 1.5f}, kObstacle, r));
  EXPECT_NEAR(r.normal.z, -1.0f, 1e-4f);
  // Pushed back to the last offset that still touched, about the overlap at the end of the step.
  const float front = 0.5f * bed.assets().carTemplate->volumeSize.z + bed.assets().carTemplate->volumeCenter.z;
  const float overlap = (front + 1.5f) - (3.5f - 0.15f);
  EXPECT_NEAR(-r.depenetration.z, overlap, 0.011f);
}

TEST_F(CarCollisionTest, ADepenetrationWalkThatCannotEndIsCut) {
  // One collider of many parallel walls: pushing the box along a wall's normal only brings the
  // next wall into it.
  auto mesh = std::make_shared<engine::TriangleMesh>();
  for (int i = -200; i <= 200; ++i) {
    const float x = static_cast<float>(i) * 0.5f;
    const auto base = static_cast<uint32_t>(mesh->vertices.size());
    mesh->vertices.insert(mesh->vertices.end(), {{x, 0, -10}, {x, 0, 10}, {x, 3, 10}, {x, 3, -10}});
    // Both sides face out.
    mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3,
                                               base, base + 2, base + 1, base, base + 3, base + 2});
  }
  engine::GameObject& comb = engine::GameObject::Create("Comb");
  comb.SetLayer(engine::LayerMask::NameToLayer("Obstacle"));
  comb.AddComponent<engine::MeshCollider>().SetSharedMesh(mesh);
  Place({0.1f, 0, 0});
  CarMovement::SweepResult r;
  ASSERT_TRUE(car->SweepBox(*car->volumeCollider, engine::kZero, kObstacle, r));
  // The contact stands, without a position correction.
  EXPECT_EQ(r.depenetration, engine::kZero);
  EXPECT_TRUE(r.collider);
}

TEST_F(CarCollisionTest, OneCentimetreOfDepenetrationDoesNotMoveTheBodyTwoDo) {
  GroundBox("Ground", {0, 0, 0}, {50, 1, 50}, "Asphalt");
  struct Case {
    float sink;
    bool moves;
  };
  for (const Case c : {Case{0.015f, false}, Case{0.025f, true}}) {
    SCOPED_TRACE(c.sink);
    const Vector3 at(0, -BodyBottom() - c.sink, 0);
    Place(at);
    car->totalForce = Mass() * engine::Physics::gravity();
    car->ResolveGroundCollision();
    const float moved = car->transform().position().y - at.y;
    if (c.moves) {
      EXPECT_NEAR(moved, 0.02f, 1e-3f);
    } else {
      EXPECT_EQ(moved, 0.0f);
    }
  }
}

TEST_F(CarCollisionTest, AnOverlapInsideAFaceIsNotSeen) {
  // A post poking 20 cm into the volume's side face, between its edges.
  Obstacle("Post", {1.0f, 0.7f, 0}, {0.5f, 0.3f, 0.3f});
  Place({0, 0, 0});
  engine::RaycastHit hit;
  EXPECT_FALSE(car->BoxOverlapRays(*car->volumeCollider, engine::kZero, kObstacle, nullptr, hit));
  // The same post across the front bottom edge is.
  Obstacle("Kerb", {0, 0.1f, 2.0f}, {0.5f, 0.3f, 0.3f});
  EXPECT_TRUE(car->BoxOverlapRays(*car->volumeCollider, engine::kZero, kObstacle, nullptr, hit));
}

TEST_F(CarCollisionTest, TheEdgesAlongTheBoxLengthAreTestedFirst) {
  // One obstacle crosses only the edges along the car (its top long edges), the other only the
  // edges across it (the front bottom edge): the long edges answer.
  Obstacle("AlongTop", {1.0f, 1.3f, 0}, {0.4f, 0.4f, 6.0f});
  Obstacle("AcrossFront", {0, 0.1f, 2.05f}, {0.4f, 0.3f, 0.3f});
  Place({0, 0, 0});
  engine::RaycastHit hit;
  ASSERT_TRUE(car->BoxOverlapRays(*car->volumeCollider, engine::kZero, kObstacle, nullptr, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "AlongTop");
}

TEST_F(CarCollisionTest, ARestingBodyOnTheGroundCancelsThePushIntoItAndBounces) {
  GroundBox("Ground", {0, 0, 0}, {50, 1, 50}, "Asphalt");
  Place({0, -BodyBottom() - 0.005f, 0});
  float force = -1;
  int raised = 0;
  auto sub = car->OnGroundHit.Subscribe([&](float f, float) {
    force = f;
    ++raised;
  });
  car->totalForce = Mass() * engine::Physics::gravity();
  car->ResolveGroundCollision();
  const float b = bed.assets().carStatsCommon->groundCollisionBounciness;
  EXPECT_EQ(raised, 1);
  EXPECT_NEAR(car->extraForce.y, (1 + b) * Mass() * 9.81f, 1.0f);
  EXPECT_NEAR(car->extraForce.x, 0.0f, 1e-3f);  // no friction while the car is upright
  EXPECT_NEAR(car->extraForce.z, 0.0f, 1e-3f);
  EXPECT_NEAR(force, engine::Magnitude(car->extraForce), 1.0f);
}

TEST_F(CarCollisionTest, ACarOnItsRoofSlidesWithFrictionThatCannotReverseItInOneStep) {
  GroundBox("Ground", {0, 0, 0}, {50, 1, 50}, "Asphalt");
  const engine::Quaternion roof = engine::AngleAxis(180, engine::kForward);
  // Upside down, the body's top (now its lowest face) 5 mm into the road.
  const CarTemplate& t = *bed.assets().carTemplate;
  Place({0, t.bodyCenter.y + t.bodySize.y * 0.5f - 0.005f, 0}, roof);
  for (float slide : {0.2f, 6.0f}) {
    SCOPED_TRACE(slide);
    car->velocity = {slide, -0.1f, 0};
    car->extraForce = engine::kZero;
    car->totalForce = Mass() * engine::Physics::gravity();
    car->ResolveGroundCollision();
    const float dt = bed.dt();
    const float friction = -car->extraForce.x;
    EXPECT_GT(friction, 0.0f);
    EXPECT_LE(friction, Mass() * slide / dt + 1.0f);
  }
}

TEST_F(CarCollisionTest, AWallTheCarMovesAwayFromGivesNoForce) {
  Obstacle("Wall", {0, 1.5f, 2.0f}, {20, 3, 0.4f});  // across the car's front
  Place({0, 0, 0});
  car->velocity = {0, 0, -3};  // backing off
  car->speed = -3;
  float force = -1;
  auto sub = car->OnObstacleHit.Subscribe([&](float f, float) { force = f; });
  const Vector3 before = car->transform().position();
  car->ResolveObstacleCollision();
  EXPECT_EQ(force, 0.0f);
  EXPECT_EQ(car->extraForce, engine::kZero);
  EXPECT_EQ(car->extraTorque, engine::kZero);
  // Only the position correction: out of the wall, backward.
  EXPECT_LT(car->transform().position().z, before.z);
}

TEST_F(CarCollisionTest, DrivingIntoAWallStopsTheMotionIntoIt) {
  Obstacle("Wall", {0, 1.5f, 2.3f}, {20, 3, 0.4f});
  Place({0, 0, 0});
  car->velocity = {0, 0, 10};
  car->speed = 10;
  float force = 0;
  auto sub = car->OnObstacleHit.Subscribe([&](float f, float) { force = f; });
  car->ResolveObstacleCollision();
  const float m = Mass();
  const float b = bed.assets().carStatsCommon->obstacleCollisionBounciness;
  // Cancels the 10 m/s into the wall within the step, plus the bounce.
  EXPECT_NEAR(car->extraForce.z, -(1 + b) * m * 10 / bed.dt(), 1.0f);
  EXPECT_GT(force, 0.0f);
}

}  // namespace
}  // namespace kolvex::testing_vehicle
