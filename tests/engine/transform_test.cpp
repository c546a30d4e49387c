#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <bit>
#include <cstdint>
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

// The world rotation is worked out on its own when only it is read, the matrix and its inverse
// when they are read. Whatever was read before a change, every read after it must give exactly
// what a twin hierarchy gives that only ever had its whole pose read.
TEST_F(TransformTest, PartReadsOfTheWorldPoseFollowEveryChange) {
  struct Chain {
    Transform* top;
    Transform* mid;
    Transform* leaf;
    Transform* spare;
  };
  auto make = [](const char* name) {
    auto& top = GameObject::Create(name);
    auto& mid = GameObject::Create("mid", top.transform());
    auto& leaf = GameObject::Create("leaf", mid.transform());
    auto& spare = GameObject::Create("spare");
    top.transform().SetPosition({1, 2, 3});
    top.transform().SetEulerAngles({10, 20, 30});
    mid.transform().SetLocalPosition({0, 1, 2});
    mid.transform().SetLocalEulerAngles({0, 45, 0});
    leaf.transform().SetLocalPosition({0.5f, 0, -1});
    leaf.transform().SetLocalEulerAngles({5, 0, 15});
    spare.transform().SetPosition({-4, 0, 7});
    spare.transform().SetEulerAngles({0, -60, 0});
    return Chain{&top.transform(), &mid.transform(), &leaf.transform(), &spare.transform()};
  };
  struct Case {
    const char* what;
    std::function<void(const Chain&)> change;
  };
  const std::vector<Case> cases = {
      {"leaf turned", [](const Chain& c) { c.leaf->Rotate({0, 25, 0}); }},
      {"mid turned in world space", [](const Chain& c) { c.mid->Rotate({0, 0, 1}, 40, Space::World); }},
      {"top moved", [](const Chain& c) { c.top->SetPosition(c.top->position() + glm::vec3(3, 0, 1)); }},
      {"top turned", [](const Chain& c) { c.top->SetLocalEulerAngles({0, 70, 5}); }},
      {"top scaled", [](const Chain& c) { c.top->SetLocalScale({2, 1, 0.5f}); }},
      {"leaf re-parented", [](const Chain& c) { c.leaf->SetParent(c.spare, true); }},
      {"mid to the root", [](const Chain& c) { c.mid->SetParent(nullptr, false); }},
  };
  const glm::vec3 point(2, -1, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Chain partly = make("partly");
    const Chain whole = make("whole");
    // Leave the rotation and the inverse up to date but the matrix not, then change the pose.
    (void)partly.leaf->InverseTransformPoint(point);
    partly.top->SetPosition(partly.top->position() + glm::vec3(0, 0, 1));
    whole.top->SetPosition(whole.top->position() + glm::vec3(0, 0, 1));
    (void)partly.leaf->rotation();
    c.change(partly);
    c.change(whole);
    // Read again in the other order, with another change between a rotation read and the rest.
    (void)partly.leaf->rotation();
    (void)partly.mid->forward();
    partly.top->Rotate({0, 15, 0});
    whole.top->Rotate({0, 15, 0});
    const glm::quat rotation = partly.leaf->rotation();
    const glm::vec3 local = partly.leaf->InverseTransformPoint(point);
    const glm::mat4 matrix = partly.leaf->localToWorldMatrix();
    EXPECT_EQ(whole.leaf->localToWorldMatrix(), matrix);
    EXPECT_EQ(whole.leaf->rotation(), rotation);
    EXPECT_EQ(whole.leaf->InverseTransformPoint(point), local);
    EXPECT_EQ(whole.mid->rotation(), partly.mid->rotation());
    EXPECT_EQ(whole.mid->InverseTransformPoint(point), partly.mid->InverseTransformPoint(point));
    ExpectVec(partly.leaf->TransformPoint(local), point);
  }
}

// The bits of a vector, so that a signed zero differs from its opposite.
std::array<uint32_t, 3> Bits(const glm::vec3& v) {
  return {std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y), std::bit_cast<uint32_t>(v.z)};
}

// The position alone is worked out without the rest of the matrix when it is all that is read. It
// must give the very bits of the matrix's translation, signed zeros included, and leave the
// rotation, the matrix and the pose version as a whole read would.
TEST_F(TransformTest, PositionReadsGiveTheBitsOfTheWholeMatrix) {
  struct Pose {
    glm::vec3 position;
    glm::vec3 euler;
    glm::vec3 scale;
  };
  struct Case {
    const char* what;
    Pose top, mid, leaf;
    Pose topAfter;  // the top's pose after a change
  };
  const Pose identity{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
  const std::vector<Case> cases = {
      {"signed zeros through a mirror",
       {{0, -0.0f, 0}, {0, 180, 0}, {-1, 1, 1}},
       {{-0.0f, 0, -0.0f}, {0, 0, 0}, {1, 1, 1}},
       {{0, -0.0f, 0}, {0, 90, 0}, {1, 1, 1}},
       {{-0.0f, 0, 0}, {0, -180, 0}, {1, -1, 1}}},
      {"turned and scaled",
       {{1, 2, 3}, {10, 20, 30}, {2, 1, 0.5f}},
       {{0, 1, 2}, {0, 45, 0}, {1, 3, 1}},
       {{0.5f, 0, -1}, {5, 0, 15}, {1, 1, 1}},
       {{-7, 0.25f, 9}, {33, -12, 80}, {0.1f, 4, 2}}},
      {"far out with a tiny offset",
       {{1e5f, -3e4f, 2e5f}, {0, 359, 0}, {1, 1, 1}},
       {{1e-6f, 0, -1e-6f}, {90, 0, 0}, {1, 1, 1}},
       identity,
       {{-1e5f, 3e4f, 2e5f}, {1, 2, 3}, {1, 1, 1}}},
  };
  struct Chain {
    Transform* top;
    Transform* mid;
    Transform* leaf;
  };
  auto apply = [](Transform& t, const Pose& p) {
    t.SetLocalPosition(p.position);
    t.SetLocalEulerAngles(p.euler);
    t.SetLocalScale(p.scale);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto make = [&](const char* name) {
      auto& top = GameObject::Create(name);
      auto& mid = GameObject::Create("mid", top.transform());
      auto& leaf = GameObject::Create("leaf", mid.transform());
      apply(top.transform(), c.top);
      apply(mid.transform(), c.mid);
      apply(leaf.transform(), c.leaf);
      return Chain{&top.transform(), &mid.transform(), &leaf.transform()};
    };
    const Chain partly = make("partly");
    const Chain whole = make("whole");
    auto wholePosition = [](const Transform& t) { return glm::vec3(t.localToWorldMatrix()[3]); };

    // The leaf's position first, with the whole chain dirty; then the mid's, its parent done.
    EXPECT_EQ(Bits(partly.leaf->position()), Bits(wholePosition(*whole.leaf)));
    EXPECT_EQ(Bits(partly.mid->position()), Bits(wholePosition(*whole.mid)));
    const uint64_t version = partly.leaf->poseVersion();
    apply(*partly.top, c.topAfter);
    apply(*whole.top, c.topAfter);
    EXPECT_NE(partly.leaf->poseVersion(), version) << "a change after a position read was missed";
    EXPECT_EQ(Bits(partly.leaf->position()), Bits(wholePosition(*whole.leaf)));
    EXPECT_EQ(partly.leaf->rotation(), whole.leaf->rotation());
    // The matrix worked out after the position alone holds the same translation.
    EXPECT_EQ(Bits(wholePosition(*partly.leaf)), Bits(wholePosition(*whole.leaf)));
    EXPECT_EQ(partly.leaf->localToWorldMatrix(), whole.leaf->localToWorldMatrix());
    // A change of the leaf alone, read back by position only.
    partly.leaf->SetLocalPosition({-0.0f, 3, -0.0f});
    whole.leaf->SetLocalPosition({-0.0f, 3, -0.0f});
    EXPECT_EQ(Bits(partly.leaf->position()), Bits(wholePosition(*whole.leaf)));
    EXPECT_EQ(Bits(partly.top->position()), Bits(wholePosition(*whole.top)));
  }
}

// Writing the local position already held keeps the world pose and its version (caches keyed on
// it keep their copies); a write that differs in any bit, a signed zero included, is a change.
TEST_F(TransformTest, RewritingTheLocalPositionChangesThePoseOnlyWhenABitDiffers) {
  struct Case {
    const char* what;
    glm::vec3 held;
    glm::vec3 written;
    bool changes;
  };
  const std::vector<Case> cases = {
      {"the same value", {1, 2, 3}, {1, 2, 3}, false},
      {"zeros of the same sign", {0, 0, -0.0f}, {0, 0, -0.0f}, false},
      {"a negative zero over a positive one", {1, 0, 3}, {1, -0.0f, 3}, true},
      {"a positive zero over a negative one", {-0.0f, 2, 3}, {0, 2, 3}, true},
      {"another value", {1, 2, 3}, {1, 2, 3.0001f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& parent = GameObject::Create("parent");
    auto& child = GameObject::Create("child", parent.transform());
    parent.transform().SetLocalEulerAngles({0, 180, 0});
    Transform& t = child.transform();
    t.SetLocalPosition(c.held);
    (void)t.localToWorldMatrix();
    const uint64_t version = t.poseVersion();
    t.hasChanged = false;
    t.SetLocalPosition(c.written);
    EXPECT_TRUE(t.hasChanged);
    EXPECT_EQ(t.poseVersion() != version, c.changes);
    EXPECT_EQ(Bits(t.localPosition()), Bits(c.written));
    // The world position is what a fresh object given the written value works out.
    auto& twin = GameObject::Create("twin", parent.transform());
    twin.transform().SetLocalPosition(c.written);
    EXPECT_EQ(Bits(t.position()), Bits(twin.transform().position()));
  }
}

// A move reaches every child: one whose pose was read since the last move turns dirty (a new
// pose version, the right pose at the next read), one not read since is flagged changed again.
TEST_F(TransformTest, AMoveReachesTheChildrenReadOrNotSinceTheLastOne) {
  auto& parent = GameObject::Create("parent");
  auto& read = GameObject::Create("read", parent.transform());
  auto& unread = GameObject::Create("unread", parent.transform());
  auto& below = GameObject::Create("below", read.transform());
  read.transform().SetLocalPosition({0, 1, 0});
  unread.transform().SetLocalPosition({0, 0, 1});
  below.transform().SetLocalPosition({1, 0, 0});
  parent.transform().SetPosition({5, 0, 0});
  (void)below.transform().position();
  const uint64_t readVersion = read.transform().poseVersion();
  const uint64_t belowVersion = below.transform().poseVersion();
  for (GameObject* o : {&read, &unread, &below}) o->transform().hasChanged = false;
  parent.transform().SetPosition({7, 0, 0});
  EXPECT_TRUE(read.transform().hasChanged);
  EXPECT_TRUE(unread.transform().hasChanged);
  EXPECT_TRUE(below.transform().hasChanged);
  EXPECT_NE(read.transform().poseVersion(), readVersion);
  EXPECT_NE(below.transform().poseVersion(), belowVersion);
  ExpectVec(below.transform().position(), {8, 1, 0});
  ExpectVec(unread.transform().position(), {7, 0, 1});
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
