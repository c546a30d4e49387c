#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tests/engine/physics/physics_fixtures.h"

namespace engine {
namespace {

using namespace testing_physics;

constexpr float kDt = 0.02f;

struct Volume {
  GameObject* root = nullptr;
  Rigidbody* body = nullptr;
  BoxCollider* box = nullptr;
  TriggerLog* log = nullptr;
};

// A body with its trigger box on a child object, as the cars carry their volumes.
Volume MakeVolume(const std::string& name, const glm::vec3& position, const char* layer = "CarVolume") {
  Volume v;
  v.root = &GameObject::Create(name);
  v.root->transform().SetPosition(position);
  v.body = &v.root->AddComponent<Rigidbody>();
  v.body->SetUseGravity(false);
  v.log = &v.root->AddComponent<TriggerLog>();
  GameObject& child = GameObject::Create(name + "Volume", v.root->transform());
  child.SetLayer(Layer(layer));
  v.box = &child.AddComponent<BoxCollider>();
  v.box->SetIsTrigger(true);
  v.box->SetSize({2, 1, 4});
  return v;
}

class TriggerTest : public ::testing::Test {
 protected:
  Application app;
};

TEST_F(TriggerTest, PassingThroughGivesOneEnterAndOneExitOnBothSides) {
  // With the mover kinematic (posed by hand) for the first half and dynamic (driven by its
  // velocity) after, as a replayed car handed over to physics mid-overlap.
  for (const bool handOver : {false, true}) {
    SCOPED_TRACE(handOver ? "kinematic, then dynamic" : "dynamic");
    Volume still = MakeVolume("Still", {0, 0, 0});
    still.body->SetIsKinematic(true);
    Volume mover = MakeVolume("Mover", {0, 0, -10});
    const float speed = 10.0f;
    if (handOver) mover.body->SetIsKinematic(true);
    for (int i = 0; i < 100; ++i) {
      const float z = -10.0f + speed * kDt * (i + 1);
      if (handOver && mover.body->isKinematic()) {
        mover.root->transform().SetPosition({0, 0, z});
        if (z >= 0) {  // halfway through the other volume
          mover.body->SetIsKinematic(false);
          mover.body->SetVelocity({0, 0, speed});
        }
      } else if (!handOver) {
        mover.body->SetVelocity({0, 0, speed});
      }
      app.Frame(kDt);
    }
    EXPECT_GT(mover.root->transform().position().z, 8.0f);
    const std::vector<std::string> wantMover{"enter StillVolume", "exit StillVolume"};
    const std::vector<std::string> wantStill{"enter MoverVolume", "exit MoverVolume"};
    EXPECT_EQ(mover.log->events, wantMover);
    EXPECT_EQ(still.log->events, wantStill);
    DestroyImmediate(*still.root);
    DestroyImmediate(*mover.root);
    app.Frame(kDt);
  }
}

TEST_F(TriggerTest, IgnoredLayerPairsAndSameBodyPairsGiveNothing) {
  Physics::IgnoreLayerCollision(Layer("CarVolume"), Layer("CarBody"));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(Layer("CarBody"), Layer("CarVolume")));
  Volume a = MakeVolume("A", {0, 0, 0});
  Volume b = MakeVolume("B", {0, 0, 1}, "CarBody");
  // A second trigger on A's own body, overlapping its first.
  GameObject& extraObject = GameObject::Create("Extra", a.root->transform());
  extraObject.SetLayer(Layer("CarVolume"));
  auto& extra = extraObject.AddComponent<BoxCollider>();
  extra.SetIsTrigger(true);
  app.RunFrames(3, kDt);
  EXPECT_TRUE(a.log->events.empty());
  EXPECT_TRUE(b.log->events.empty());
  // Allowed again, the overlap begins.
  Physics::IgnoreLayerCollision(Layer("CarVolume"), Layer("CarBody"), false);
  app.Frame(kDt);
  EXPECT_EQ(b.log->events, (std::vector<std::string>{"enter AVolume", "enter Extra"}));
}

TEST_F(TriggerTest, StaticTriggersMeetBodiesButNotOtherStatics) {
  BoxCollider& zone = StaticBox("Zone", {0, 0, 0}, {10, 10, 10});
  zone.SetIsTrigger(true);
  TriggerLog& zoneLog = zone.gameObject().AddComponent<TriggerLog>();
  StaticBox("Rock", {0, 0, 0}, {1, 1, 1});
  // A solid box on a body meets a static trigger too.
  GameObject& ball = GameObject::Create("Ball");
  ball.AddComponent<Rigidbody>().SetIsKinematic(true);
  ball.AddComponent<BoxCollider>();
  TriggerLog& ballLog = ball.AddComponent<TriggerLog>();
  app.Frame(kDt);
  EXPECT_EQ(zoneLog.events, std::vector<std::string>{"enter Ball"});
  EXPECT_EQ(ballLog.events, std::vector<std::string>{"enter Zone"});
  ball.transform().SetPosition({0, 50, 0});
  app.Frame(kDt);
  EXPECT_EQ(zoneLog.events, (std::vector<std::string>{"enter Ball", "exit Ball"}));
}

// The triggers of one body are looked for together: each still meets just what it overlaps,
// however far apart they sit on the body, and never the body's own colliders.
TEST_F(TriggerTest, EachTriggerOfABodyMeetsWhatItOverlaps) {
  Volume car = MakeVolume("Car", {0, 0, 0});
  car.body->SetIsKinematic(true);
  const auto addTrigger = [&](const char* name, const glm::vec3& at) -> TriggerLog& {
    GameObject& o = GameObject::Create(name, car.root->transform());
    o.SetLayer(Layer("CarVolume"));
    o.transform().SetLocalPosition(at);
    auto& box = o.AddComponent<BoxCollider>();
    box.SetIsTrigger(true);
    return o.AddComponent<TriggerLog>();
  };
  TriggerLog& front = addTrigger("Front", {0, 0, 20});
  TriggerLog& back = addTrigger("Back", {0, 0, -20});
  GameObject::Create("Solid", car.root->transform()).AddComponent<BoxCollider>().SetSize({3, 3, 3});
  StaticBox("NearFront", {0, 0, 20.8f}, {1, 1, 1});
  StaticBox("NearBack", {0, 0, -20.8f}, {1, 1, 1});
  StaticBox("Between", {0, 0, 10}, {1, 1, 1});
  StaticBox("JustClearOfFront", {0, 0, 21.6f}, {0.1f, 0.1f, 0.1f});
  app.Frame(kDt);
  EXPECT_EQ(front.events, std::vector<std::string>{"enter NearFront"});
  EXPECT_EQ(back.events, std::vector<std::string>{"enter NearBack"});
  // The body's own object hears its volume's and its triggers' pairs, none with its own solid box.
  for (const std::string& e : car.log->events) EXPECT_EQ(e.find("Solid"), std::string::npos) << e;
  // Turned half around, each end meets the other end's box.
  car.root->transform().SetRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
  app.Frame(kDt);
  EXPECT_EQ(front.events, (std::vector<std::string>{"enter NearFront", "exit NearFront", "enter NearBack"}));
  EXPECT_EQ(back.events, (std::vector<std::string>{"enter NearBack", "exit NearBack", "enter NearFront"}));
}

// A trigger box meets ground meshes by their triangles, not their bounds: lowered onto a flat
// quad and a tilted one (whose bounds it enters well before their surface), it enters when it
// reaches the surface and leaves when lifted off it.
TEST_F(TriggerTest, ABoxMeetsAMeshWhereItsTrianglesAre) {
  struct Case {
    const char* name;
    glm::quat tilt;
    float touchY;  // the box's centre height where it first reaches the surface
  };
  const Case cases[] = {
      {"flat", glm::quat(1, 0, 0, 0), 0.5f},
      // Tilted 30 degrees about x, a 2x1x4 box first touches with its lower front edge.
      {"tilted", glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0)),
       0.5f + 2.0f * std::tan(glm::radians(30.0f))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshCollider& ground = StaticMesh("Ground", Quad(10, 10), {0, 0, 0}, c.tilt);
    Volume v = MakeVolume("Car", {0, 3, 0});
    v.body->SetIsKinematic(true);
    std::vector<float> enteredAt;
    for (float y = 3.0f; y > c.touchY - 0.2f; y -= 0.05f) {
      v.root->transform().SetPosition({0, y, 0});
      app.Frame(kDt);
      if (!v.log->events.empty() && enteredAt.empty()) enteredAt.push_back(y);
    }
    ASSERT_EQ(v.log->events, std::vector<std::string>{"enter Ground"});
    EXPECT_NEAR(enteredAt[0], c.touchY, 0.06f);
    v.root->transform().SetPosition({0, c.touchY + 0.1f, 0});
    app.Frame(kDt);
    EXPECT_EQ(v.log->events, (std::vector<std::string>{"enter Ground", "exit Ground"}));
    DestroyImmediate(ground.gameObject());
    DestroyImmediate(*v.root);
    app.Frame(kDt);
  }
}

// Which body a collider moves with is looked up again only when bodies or the hierarchy change:
// a static collider that takes a body (re-parented under one, its body enabled again) meets a
// static trigger, and one that loses it (body disabled, moved out) no longer does; a layer the
// trigger's ignores ends the overlap too.
TEST_F(TriggerTest, ACollidersBodyFollowsReparentingAndBodiesComingAndGoing) {
  BoxCollider& zone = StaticBox("Zone", {0, 0, 0}, {10, 10, 10});
  zone.SetIsTrigger(true);
  TriggerLog& zoneLog = zone.gameObject().AddComponent<TriggerLog>();
  BoxCollider& rock = StaticBox("Rock", {0, 0, 0}, {1, 1, 1});
  GameObject& carrier = GameObject::Create("Carrier");
  Rigidbody& body = carrier.AddComponent<Rigidbody>();
  body.SetIsKinematic(true);
  for (int i = 0; i < 3; ++i) app.Frame(kDt);
  EXPECT_TRUE(zoneLog.events.empty()) << "two static colliders met";
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* event;  // what the zone hears at the next step (empty: nothing)
  };
  const std::vector<Step> steps = {
      {"rock under the body", [&] { rock.transform().SetParent(&carrier.transform()); }, "enter Rock"},
      {"body disabled", [&] { body.SetEnabled(false); }, "exit Rock"},
      {"body enabled", [&] { body.SetEnabled(true); }, "enter Rock"},
      {"rock back to the root", [&] { rock.transform().SetParent(nullptr); }, "exit Rock"},
      {"rock under the body again", [&] { rock.transform().SetParent(&carrier.transform()); }, "enter Rock"},
      {"rock's layer ignored by the zone's",
       [&] {
         rock.gameObject().SetLayer(Layer("CarBody"));
         Physics::IgnoreLayerCollision(Layer("Default"), Layer("CarBody"));
       },
       "exit Rock"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const size_t before = zoneLog.events.size();
    s.change();
    app.Frame(kDt);
    app.Frame(kDt);
    ASSERT_EQ(zoneLog.events.size(), before + 1);
    EXPECT_EQ(zoneLog.events.back(), s.event);
  }
}

// A body standing still meets the track's colliders that come, move, change layer or go around
// its volume, each at the next step.
TEST_F(TriggerTest, AStandingBodyMeetsWhatComesMovesAndGoesAroundIt) {
  Volume v = MakeVolume("Car", {0, 0, 0}, "Default");
  for (int i = 0; i < 3; ++i) app.Frame(kDt);
  BoxCollider* rock = nullptr;
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* event;  // what the car hears at the next step (empty: nothing)
  };
  const std::vector<Step> steps = {
      {"a rock put inside", [&] { rock = &StaticBox("Rock", {0, 0, 1}, {0.5f, 0.5f, 0.5f}); }, "enter Rock"},
      {"the rock moved out", [&] { rock->transform().SetPosition({0, 0, 3}); }, "exit Rock"},
      {"the rock moved back", [&] { rock->transform().SetPosition({0.5f, 0, -1}); }, "enter Rock"},
      {"the rock's layer ignored",
       [&] {
         rock->gameObject().SetLayer(Layer("CarBody"));
         Physics::IgnoreLayerCollision(Layer("Default"), Layer("CarBody"));
       },
       "exit Rock"},
      {"the layer met again", [&] { Physics::IgnoreLayerCollision(Layer("Default"), Layer("CarBody"), false); },
       "enter Rock"},
      {"the rock disabled", [&] { rock->SetEnabled(false); }, "exit Rock"},
      {"the rock enabled", [&] { rock->SetEnabled(true); }, "enter Rock"},
      {"the rock destroyed", [&] { DestroyImmediate(rock->gameObject()); }, "exit Rock"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const size_t before = v.log->events.size();
    s.change();
    app.Frame(kDt);
    app.Frame(kDt);
    ASSERT_EQ(v.log->events.size(), before + 1);
    EXPECT_EQ(v.log->events.back(), s.event);
  }
}

TEST_F(TriggerTest, AColliderThatLeavesEndsItsOverlaps) {
  Volume a = MakeVolume("A", {0, 0, 0});
  Volume b = MakeVolume("B", {0, 0, 1});
  app.Frame(kDt);
  ASSERT_EQ(a.log->events, std::vector<std::string>{"enter BVolume"});
  b.box->SetEnabled(false);
  EXPECT_EQ(a.log->events, (std::vector<std::string>{"enter BVolume", "exit BVolume"}));
  app.Frame(kDt);
  EXPECT_EQ(a.log->events.size(), 2u);
  b.box->SetEnabled(true);
  app.Frame(kDt);
  EXPECT_EQ(a.log->events.back(), "enter BVolume");
  Destroy(*b.root);
  app.Frame(kDt);  // destroyed at the end of this frame
  EXPECT_EQ(a.log->events.back(), "exit BVolume");
  app.Frame(kDt);
  EXPECT_EQ(a.log->events.size(), 4u);
  EXPECT_EQ(PhysicsWorld::Get().triggerPairCount(), 0u);
}

// A receiver that throws does not stop the others.
class Throwing : public Component {
 public:
  void OnTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
};

TEST_F(TriggerTest, AThrowingReceiverIsLogged) {
  LogCapture log;
  Volume a = MakeVolume("A", {0, 0, 0});
  a.root->AddComponent<Throwing>();
  Volume b = MakeVolume("B", {0, 0, 1});
  app.Frame(kDt);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
  EXPECT_EQ(b.log->events, std::vector<std::string>{"enter AVolume"});
}

}  // namespace
}  // namespace engine
