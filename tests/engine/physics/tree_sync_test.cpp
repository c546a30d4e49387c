#include <gtest/gtest.h>

#include "engine/physics/internal/world_impl.h"
#include "tests/engine/physics/physics_fixtures.h"

namespace engine {
namespace {

using namespace testing_physics;

glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// A static collider moved by hand whose bounds stay inside the volume the tree holds it by is
// only noted on its handle, not updated in the tree: what is noted must be what Bullet's own
// update notes, and a move beyond the volume must still reach the tree, or queries miss the
// collider.
TEST(TreeSyncTest, MovesInsideTheTreeVolumeAreNotedAsBulletNotesThem) {
  Application app;
  GameObject& o = GameObject::Create("Moved");
  BoxCollider& box = o.AddComponent<BoxCollider>();
  box.SetSize({2, 2, 2});
  PhysicsWorld& physics = PhysicsWorld::Get();
  physics_internal::WorldImpl& impl = physics.impl();
  physics.SyncTransforms();
  physics_internal::ColliderProxy* proxy = nullptr;
  for (physics_internal::ColliderProxy* p : impl.proxies) {
    if (p->owner == &box) proxy = p;
  }
  ASSERT_NE(proxy, nullptr);
  auto* handle = static_cast<btDbvtProxy*>(proxy->object.getBroadphaseHandle());
  ASSERT_NE(handle, nullptr);

  struct Move {
    const char* name;
    glm::vec3 position;
  };
  const Move moves[] = {
      {"a millimetre", {0.001f, 0, 0}},
      {"another, up", {0.001f, 0.002f, 0}},
      {"far away", {20, 0, 0}},
      {"a little back", {19.99f, 0, 0.005f}},
      {"home", {0, 0, 0}},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    o.transform().SetPosition(m.position);
    physics.SyncTransforms();
    const glm::vec3 noted[2] = {ToGlm(handle->m_aabbMin), ToGlm(handle->m_aabbMax)};
    const glm::vec3 leaf[2] = {ToGlm(handle->leaf->volume.Mins()), ToGlm(handle->leaf->volume.Maxs())};
    // The bounds are noted, widened by the contact threshold, and the tree volume holds them.
    EXPECT_EQ(noted[0], box.bounds().min - glm::vec3(gContactBreakingThreshold));
    EXPECT_EQ(noted[1], box.bounds().max + glm::vec3(gContactBreakingThreshold));
    EXPECT_TRUE(handle->leaf->volume.Contain(btDbvtVolume::FromMM(handle->m_aabbMin, handle->m_aabbMax)));
    // Bullet's own update now changes nothing.
    impl.world->updateSingleAabb(&proxy->object);
    EXPECT_EQ(ToGlm(handle->m_aabbMin), noted[0]);
    EXPECT_EQ(ToGlm(handle->m_aabbMax), noted[1]);
    EXPECT_EQ(ToGlm(handle->leaf->volume.Mins()), leaf[0]);
    EXPECT_EQ(ToGlm(handle->leaf->volume.Maxs()), leaf[1]);
    // And the queries find the box where it now is.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(m.position + glm::vec3(0, 10, 0), {0, -1, 0}, hit, 20.0f));
    EXPECT_EQ(hit.collider.get(), &box);
    EXPECT_FLOAT_EQ(hit.point.y, m.position.y + 1.0f);
  }
}

}  // namespace
}  // namespace engine
