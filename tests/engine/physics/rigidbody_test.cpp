#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/log.h"
#include "tests/engine/physics/physics_fixtures.h"

namespace engine {
namespace {

using namespace testing_physics;

constexpr float kDt = 0.02f;

class RigidbodyTest : public ::testing::Test {
 protected:
  Rigidbody& Body(const std::string& name, float mass, bool gravity = false) {
    GameObject& o = GameObject::Create(name);
    auto& rb = o.AddComponent<Rigidbody>();
    rb.SetMass(mass);
    rb.SetUseGravity(gravity);
    rb.SetAngularDrag(0);
    return rb;
  }
  Application app;
};

struct ModeCase {
  ForceMode mode;
  float expectedLinear;   // Δv of (4,0,0) on a 2 kg body over one 0.02 s step
  float expectedAngular;  // Δω of (0,0,3) with moments (0.5,0.5,0.5)
};

TEST_F(RigidbodyTest, ForceModesDifferByMassAndStep) {
  const ModeCase cases[] = {
      {ForceMode::Force, 4.0f / 2.0f * kDt, 3.0f / 0.5f * kDt},
      {ForceMode::Acceleration, 4.0f * kDt, 3.0f * kDt},
      {ForceMode::Impulse, 4.0f / 2.0f, 3.0f / 0.5f},
      {ForceMode::VelocityChange, 4.0f, 3.0f},
  };
  for (const ModeCase& c : cases) {
    Rigidbody& rb = Body("body", 2.0f);
    rb.SetInertiaTensor(glm::vec3(0.5f));
    rb.AddForce({4, 0, 0}, c.mode);
    rb.AddTorque({0, 0, 3}, c.mode);
    // Forces wait for the step: nothing changes before it.
    EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
    app.Frame(kDt);
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_NEAR(rb.velocity().x, c.expectedLinear, 1e-5f);
    EXPECT_NEAR(rb.angularVelocity().z, c.expectedAngular, 1e-5f);
    // Applied once: the next step keeps the velocity.
    app.Frame(kDt);
    EXPECT_NEAR(rb.velocity().x, c.expectedLinear, 1e-5f);
    DestroyImmediate(rb.gameObject());
  }
}

TEST_F(RigidbodyTest, SemiImplicitFreeFallAndGravitySwitch) {
  Rigidbody& falling = Body("falling", 3.0f, true);
  Rigidbody& floating = Body("floating", 3.0f, false);
  falling.transform().SetPosition({0, 100, 0});
  floating.transform().SetPosition({5, 100, 0});
  const int n = 50;
  app.RunFrames(n, kDt);
  // v_k = -g k dt, and each step moves by the new velocity: y = y0 - g dt² n(n+1)/2.
  const float expected = 100.0f - 9.81f * kDt * kDt * n * (n + 1) / 2.0f;
  EXPECT_NEAR(falling.position().y, expected, 1e-3f);
  EXPECT_NEAR(falling.velocity().y, -9.81f * kDt * n, 1e-4f);
  EXPECT_EQ(floating.position().y, 100.0f);

  Physics::SetGravity({0, 0, 2});
  const glm::vec3 v = falling.velocity();
  app.Frame(kDt);
  EXPECT_NEAR(falling.velocity().z, v.z + 2 * kDt, 1e-5f);
  EXPECT_NEAR(falling.velocity().y, v.y, 1e-5f);
}

TEST_F(RigidbodyTest, ForceAtPositionTurnsTheBodyAboutItsCentreOfMass) {
  Rigidbody& rb = Body("body", 1.0f);
  rb.transform().SetPosition({10, 0, 0});
  rb.SetCenterOfMass({0, 0, 1});
  rb.SetInertiaTensor({1, 1, 1});
  // Pushed sideways 1 m ahead of the centre of mass: the torque r × F turns it about +y.
  rb.AddForceAtPosition({1, 0, 0}, {10, 0, 2}, ForceMode::Impulse);
  app.Frame(kDt);
  const glm::vec3 expectedSpin = glm::cross(glm::vec3(0, 0, 1), glm::vec3(1, 0, 0));
  EXPECT_NEAR(rb.angularVelocity().y, expectedSpin.y, 1e-5f);
  EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-5f);
  // The point velocity adds the spin about the centre of mass.
  const glm::vec3 com = rb.worldCenterOfMass();
  const glm::vec3 p = com + glm::vec3(0, 0, 1);
  const glm::vec3 pv = rb.GetPointVelocity(p);
  const glm::vec3 want = rb.velocity() + glm::cross(rb.angularVelocity(), glm::vec3(0, 0, 1));
  EXPECT_NEAR(glm::length(pv - want), 0.0f, 1e-5f);
  // A force through the centre of mass does not turn the body.
  Rigidbody& other = Body("other", 1.0f);
  other.SetCenterOfMass({0, 1, 0});
  other.AddForceAtPosition({0, 0, 5}, other.worldCenterOfMass(), ForceMode::Impulse);
  app.Frame(kDt);
  EXPECT_NEAR(glm::length(other.angularVelocity()), 0.0f, 1e-6f);
}

TEST_F(RigidbodyTest, RelativeTorqueUsesTheBodyFrameAndInertiaRotation) {
  Rigidbody& rb = Body("body", 1.0f);
  // Turned 90 degrees about y: its own x axis points along world -z.
  rb.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  rb.SetInertiaTensor({2, 4, 8});
  rb.AddRelativeTorque({2, 0, 0}, ForceMode::Impulse);
  app.Frame(kDt);
  const glm::vec3 axis = rb.transform().TransformDirection({1, 0, 0});
  // About the body's x axis, whose moment is 2.
  EXPECT_NEAR(glm::length(rb.angularVelocity() - axis * 1.0f), 0.0f, 1e-4f);
}

TEST_F(RigidbodyTest, KinematicBodiesIgnoreForcesAndFollowTheirTransform) {
  Rigidbody& rb = Body("body", 1.0f, true);
  rb.SetIsKinematic(true);
  rb.AddForce({100, 0, 0}, ForceMode::VelocityChange);
  app.RunFrames(5, kDt);
  EXPECT_EQ(rb.position(), glm::vec3(0.0f));
  rb.transform().SetPosition({3, 4, 5});
  app.Frame(kDt);
  EXPECT_EQ(rb.position(), glm::vec3(3, 4, 5));
  // MovePosition gives it the velocity of the move.
  rb.MovePosition({3, 4, 6});
  app.Frame(kDt);
  EXPECT_EQ(rb.position(), glm::vec3(3, 4, 6));
  EXPECT_NEAR(rb.velocity().z, 1.0f / kDt, 1e-3f);
  // Dynamic again: integrates from where it was put.
  rb.SetIsKinematic(false);
  rb.SetVelocity({0, 0, 0});
  rb.SetUseGravity(false);
  rb.AddForce({0, 1, 0}, ForceMode::VelocityChange);
  app.Frame(kDt);
  EXPECT_NEAR(rb.position().y, 4.0f + kDt, 1e-5f);
}

TEST_F(RigidbodyTest, TransformMovedByHandIsATeleportThatKeepsTheVelocity) {
  Rigidbody& rb = Body("body", 1.0f);
  rb.SetVelocity({1, 0, 0});
  app.RunFrames(10, kDt);
  EXPECT_NEAR(rb.position().x, 0.2f, 1e-5f);
  rb.transform().SetPosition({-50, 2, 0});
  app.Frame(kDt);
  EXPECT_NEAR(rb.position().x, -50.0f + kDt, 1e-4f);
  EXPECT_EQ(rb.position().y, 2.0f);
  // Teleporting through the body writes the Transform at once.
  rb.SetPosition({7, 7, 7});
  EXPECT_EQ(rb.transform().position(), glm::vec3(7, 7, 7));
}

TEST_F(RigidbodyTest, NonFiniteInputIsRefusedAndTheBodyStaysFinite) {
  LogCapture log;
  Rigidbody& rb = Body("body", 1.0f);
  rb.AddForce({NAN, 0, 0});
  rb.AddTorque({0, INFINITY, 0});
  rb.SetVelocity({0, NAN, 0});
  rb.SetMass(NAN);
  rb.SetMass(-5);
  app.Frame(kDt);
  EXPECT_EQ(rb.position(), glm::vec3(0.0f));
  EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
  EXPECT_GT(rb.mass(), 0.0f);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "not finite"));
}

TEST_F(RigidbodyTest, DefaultMassPropertiesComeFromTheSolidBoxes) {
  Rigidbody& rb = Body("body", 12.0f);
  auto& box = rb.gameObject().AddComponent<BoxCollider>();
  box.SetSize({2, 4, 6});
  box.SetCenter({0, 1, 0});
  auto& trigger = GameObject::Create("volume", rb.transform()).AddComponent<BoxCollider>();
  trigger.SetIsTrigger(true);
  trigger.SetSize({100, 100, 100});
  EXPECT_NEAR(glm::length(rb.centerOfMass() - glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
  // A solid 2 x 4 x 6 box of 12 kg: m/12 (b² + c²) per axis; the trigger counts for nothing.
  EXPECT_NEAR(rb.inertiaTensor().x, 16 + 36, 1e-3f);
  EXPECT_NEAR(rb.inertiaTensor().y, 4 + 36, 1e-3f);
  EXPECT_NEAR(rb.inertiaTensor().z, 4 + 16, 1e-3f);
  rb.SetInertiaTensor({1, 2, 3});
  EXPECT_EQ(rb.inertiaTensor(), glm::vec3(1, 2, 3));
}

// The body keeps the list of its boxes between steps: every change of which boxes count must
// show in the centre of mass at the next step.
TEST_F(RigidbodyTest, TheCentreOfMassFollowsTheBoxesThatCount) {
  Rigidbody& rb = Body("body", 10.0f);
  auto& base = rb.gameObject().AddComponent<BoxCollider>();  // 1 m cube at the origin
  GameObject& front = GameObject::Create("front", rb.transform());
  front.transform().SetLocalPosition({0, 0, 4});
  auto& frontBox = front.AddComponent<BoxCollider>();
  GameObject& elsewhere = GameObject::Create("elsewhere");
  GameObject* extra = nullptr;
  struct Case {
    const char* what;
    std::function<void()> change;
    float z;  // the centre of mass along z
  };
  const std::vector<Case> cases = {
      {"two equal boxes", [] {}, 2.0f},
      {"front box a trigger", [&] { frontBox.SetIsTrigger(true); }, 0.0f},
      {"front box solid again", [&] { frontBox.SetIsTrigger(false); }, 2.0f},
      {"front box disabled", [&] { frontBox.SetEnabled(false); }, 0.0f},
      {"front hidden", [&] { front.SetActive(false); }, 0.0f},
      {"front box enabled while hidden", [&] { frontBox.SetEnabled(true); }, 0.0f},
      {"front shown", [&] { front.SetActive(true); }, 2.0f},
      {"front moved out", [&] { front.transform().SetParent(&elsewhere.transform()); }, 0.0f},
      {"front moved back", [&] { front.transform().SetParent(&rb.transform()); }, 2.0f},
      {"a body of its own on front", [&] { front.AddComponent<Rigidbody>(); }, 0.0f},
      {"that body gone", [&] { DestroyImmediate(*front.GetComponent<Rigidbody>()); }, 2.0f},
      {"a new box behind",
       [&] {
         extra = &GameObject::Create("back", rb.transform());
         extra->transform().SetLocalPosition({0, 0, -4});
         extra->AddComponent<BoxCollider>();
       },
       0.0f},
      {"the new box destroyed", [&] { DestroyImmediate(*extra); }, 2.0f},
      {"the base box destroyed", [&] { DestroyImmediate(base); }, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    app.Frame(kDt);
    EXPECT_NEAR(rb.centerOfMass().z, c.z, 1e-5f);
  }
}

TEST_F(RigidbodyTest, AngularSpeedIsLimited) {
  Rigidbody& rb = Body("body", 1.0f);
  rb.AddTorque({0, 100, 0}, ForceMode::VelocityChange);
  app.Frame(kDt);
  EXPECT_NEAR(glm::length(rb.angularVelocity()), rb.maxAngularVelocity(), 1e-4f);
}

// What the per-frame phases read of a moving body's object, frame by frame.
struct PoseReader : Component {
  std::vector<glm::vec3> fixed, update, late;
  std::vector<glm::quat> fixedTurn, updateTurn;
  void FixedUpdate() override {
    fixed.push_back(transform().position());
    fixedTurn.push_back(transform().rotation());
  }
  void Update() override {
    update.push_back(transform().position());
    updateTurn.push_back(transform().rotation());
  }
  void LateUpdate() override { late.push_back(transform().position()); }
};

// Frames of 1/30 s over steps of 1/50 s: two steps in one frame, one in the next. Extrapolated, the
// body is shown from the late updates on where it is at the frame's time, so it moves evenly from
// frame to frame; the steps and the updates before still see the last step's pose, as without.
TEST_F(RigidbodyTest, AnExtrapolatedBodyIsShownAtTheFramesTimeAndSteppedAtItsOwn) {
  const glm::vec3 v(3, 0, 30);
  const glm::vec3 w(0, 2, 0);
  auto make = [&](const std::string& name, RigidbodyInterpolation mode) {
    Rigidbody& rb = Body(name, 100);
    rb.SetInterpolation(mode);
    rb.SetVelocity(v);
    rb.SetAngularVelocity(w);
    return &rb.gameObject().AddComponent<PoseReader>();
  };
  PoseReader* shown = make("Shown", RigidbodyInterpolation::Extrapolate);
  PoseReader* plain = make("Plain", RigidbodyInterpolation::None);
  const float frame = 1.0f / 30.0f;
  for (int i = 0; i < 30; ++i) app.Frame(frame);

  // Bit for bit: the steps go on from exactly the poses they left.
  EXPECT_EQ(shown->fixed, plain->fixed);
  EXPECT_EQ(shown->update, plain->update);
  EXPECT_EQ(shown->fixedTurn, plain->fixedTurn);
  EXPECT_EQ(shown->updateTurn, plain->updateTurn);
  ASSERT_EQ(shown->late.size(), 30u);
  float fewest = 1e9f, most = 0;
  for (size_t i = 1; i < shown->late.size(); ++i) {
    const float moved = glm::length(shown->late[i] - shown->late[i - 1]);
    fewest = std::min(fewest, moved);
    most = std::max(most, moved);
    // The turning body's origin circles its centre of mass: along the velocity, within a little.
    EXPECT_NEAR(moved, glm::length(v) * frame, 0.02f) << "frame " << i;
  }
  EXPECT_LT(most - fewest, 0.02f);
  // Without it the frames move by one step or by two.
  float plainFewest = 1e9f, plainMost = 0;
  for (size_t i = 1; i < plain->late.size(); ++i) {
    const float moved = glm::length(plain->late[i] - plain->late[i - 1]);
    plainFewest = std::min(plainFewest, moved);
    plainMost = std::max(plainMost, moved);
  }
  EXPECT_GT(plainMost, 1.8f * plainFewest);
}

// Frames that fall on steps show the step's pose itself; a body moved by hand while shown ahead
// stays where it was put (a teleport), and one that stands still is left alone.
TEST_F(RigidbodyTest, AnExtrapolatedBodyOnStepsOrMovedByHandIsWhereItWasPut) {
  Rigidbody& shown = Body("Shown", 100);
  shown.SetInterpolation(RigidbodyInterpolation::Extrapolate);
  shown.SetVelocity({0, 0, 10});
  Rigidbody& plain = Body("Plain", 100);
  plain.SetVelocity({0, 0, 10});
  auto* shownReader = &shown.gameObject().AddComponent<PoseReader>();
  auto* plainReader = &plain.gameObject().AddComponent<PoseReader>();
  app.RunFrames(10, kDt);
  EXPECT_EQ(shownReader->late, plainReader->late);

  app.Frame(0.01f);  // half a step: shown 10 cm ahead
  EXPECT_NEAR(shownReader->late.back().z - plainReader->late.back().z, 0.1f, 1e-4f);
  shown.transform().SetPosition({7, 0, -3});  // by hand, after the frame
  app.Frame(0.01f);
  EXPECT_EQ(shownReader->fixed.back(), glm::vec3(7, 0, -3));
  EXPECT_NEAR(shownReader->update.back().z, -3 + 10 * kDt, 1e-5f);
  EXPECT_EQ(shownReader->update.back().x, 7.0f);

  Rigidbody& still = Body("Still", 100);
  still.SetInterpolation(RigidbodyInterpolation::Extrapolate);
  still.transform().SetPosition({1, 2, 3});
  app.Frame(0.01f);
  EXPECT_EQ(still.transform().position(), glm::vec3(1, 2, 3));
}

}  // namespace
}  // namespace engine
