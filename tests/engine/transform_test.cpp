#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/transform.h"

namespace engine {
namespace {

void ExpectVec(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public ::testing::Test {
 protected:
  Application app;
};

TEST_F(TransformTest, HierarchyComposesPoseAndScale) {
  auto& parent = GameObject::Create("parent");
  auto& child = GameObject::Create("child", parent.transform());
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetEulerAngles({0, 90, 0});
  parent.transform().SetLocalScale({2, 2, 2});
  child.transform().SetLocalPosition({0, 0, 1});
  // Yaw +90 turns +z into +x; scale 2 doubles the offset.
  ExpectVec(child.transform().position(), {12, 0, 0});
  ExpectVec(child.transform().forward(), {1, 0, 0});
  ExpectVec(parent.transform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});
  ExpectVec(parent.transform().TransformDirection({0, 0, 1}), {1, 0, 0});
  ExpectVec(parent.transform().TransformVector({0, 0, 1}), {2, 0, 0});
  // Moving the parent moves the cached child pose.
  parent.transform().SetPosition({0, 5, 0});
  ExpectVec(child.transform().position(), {2, 5, 0});
}

// Caches of things derived from a world pose keep them while the pose version stays: every way
// the world pose can change must change it, and reading the pose must not.
TEST_F(TransformTest, PoseVersionChangesWithEveryChangeOfTheWorldPose) {
  auto& grandparent = GameObject::Create("grandparent");
  auto& parent = GameObject::Create("parent", grandparent.transform());
  auto& child = GameObject::Create("child", parent.transform());
  auto& other = GameObject::Create("other");
  other.transform().SetPosition({0, 3, 0});
  Transform& t = child.transform();
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"own position", [&] { t.SetLocalPosition({1, 0, 0}); }},
      {"own rotation", [&] { t.SetLocalEulerAngles({0, 30, 0}); }},
      {"own scale", [&] { t.SetLocalScale({2, 1, 1}); }},
      {"parent moved", [&] { parent.transform().SetPosition({0, 0, 4}); }},
      {"grandparent scaled", [&] { grandparent.transform().SetLocalScale({3, 3, 3}); }},
      {"re-parented", [&] { t.SetParent(&other.transform(), false); }},
      {"moved back under the old parent", [&] { t.SetParent(&parent.transform(), false); }},
      {"to the root", [&] { t.SetParent(nullptr, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const glm::mat4 before = t.localToWorldMatrix();
    const uint64_t version = t.poseVersion();
    (void)t.position();
    (void)t.rotation();
    EXPECT_EQ(t.poseVersion(), version) << "reading changed it";
    c.change();
    EXPECT_NE(t.poseVersion(), version);
    EXPECT_NE(t.localToWorldMatrix(), before);
    // A second change before anyone reads the pose still leaves a version unlike the first one.
    const uint64_t changed = t.poseVersion();
    Transform& top = t.root();
    top.SetPosition(top.localPosition() + glm::vec3(0, 1, 0));
    (void)t.localToWorldMatrix();
    top.SetPosition(top.localPosition() + glm::vec3(0, 1, 0));
    EXPECT_NE(t.poseVersion(), changed);
  }
}

TEST_F(TransformTest, SetParentKeepsWorldPoseOrLocalPose) {
  auto& a = GameObject::Create("a");
  a.transform().SetPosition({1, 2, 3});
  auto& b = GameObject::Create("b");
  b.transform().SetPosition({5, 0, 0});
  b.transform().SetEulerAngles({0, 180, 0});
  a.transform().SetParent(&b.transform(), true);
  ExpectVec(a.transform().position(), {1, 2, 3});
  ExpectVec(a.transform().localPosition(), {4, 2, -3});
  auto& c = GameObject::Create("c");
  c.transform().SetLocalPosition({0, 0, 1});
  c.transform().SetParent(&b.transform(), false);
  ExpectVec(c.transform().position(), {5, 0, -1});
  EXPECT_EQ(b.transform().childCount(), 2);
  EXPECT_EQ(b.transform().Find("c"), &c.transform());
  // Cycles are refused.
  b.transform().SetParent(&a.transform());
  EXPECT_EQ(b.transform().parent(), nullptr);
}

TEST_F(TransformTest, LookAtRotateAndRotateAround) {
  auto& o = GameObject::Create("o");
  o.transform().LookAt(glm::vec3(0, 0, -10));
  ExpectVec(o.transform().forward(), {0, 0, -1});
  ExpectVec(o.transform().up(), {0, 1, 0});

  auto& r = GameObject::Create("r");
  r.transform().Rotate({0, 90, 0});
  ExpectVec(r.transform().forward(), {1, 0, 0});
  r.transform().Rotate({1, 0, 0}, 90, Space::Self);  // pitch down about the local right axis
  ExpectVec(r.transform().forward(), {0, -1, 0});

  auto& orbit = GameObject::Create("orbit");
  orbit.transform().SetPosition({1, 0, 0});
  orbit.transform().RotateAround({0, 0, 0}, {0, 1, 0}, 90);
  ExpectVec(orbit.transform().position(), {0, 0, -1});
  ExpectVec(orbit.transform().forward(), {1, 0, 0});
}

TEST_F(TransformTest, EulerRoundTripInZxyOrder) {
  const glm::vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 45, 5}, {89, 10, 0}, {271, 0, 0}};
  for (const auto& e : cases) {
    auto& o = GameObject::Create("e");
    o.transform().SetEulerAngles(e);
    const glm::quat q = o.transform().rotation();
    const glm::vec3 back = o.transform().eulerAngles();
    auto& o2 = GameObject::Create("e2");
    o2.transform().SetEulerAngles(back);
    const float d = std::abs(glm::dot(q, o2.transform().rotation()));
    EXPECT_NEAR(d, 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
  }
  // Z then X then Y: roll 90 then yaw 90 leaves the forward axis along +x.
  auto& o = GameObject::Create("zxy");
  o.transform().SetEulerAngles({0, 90, 90});
  ExpectVec(o.transform().forward(), {1, 0, 0});
  ExpectVec(o.transform().up(), {0, 0, 1});  // roll +90 takes up to -x, yaw +90 takes -x to +z
}

}  // namespace
}  // namespace engine
