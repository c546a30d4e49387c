#include "engine/physics/physics_world.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <exception>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/time.h"
#include "engine/transform.h"

namespace engine {

namespace physics_internal {

static_assert(sizeof(glm::vec3) == 3 * sizeof(btScalar), "mesh vertices are read by Bullet as is");

namespace {

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::vec3 Apply(const glm::mat4& m, const glm::vec3& p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }
// q * v, with glm's own operations in its order (so the same bits), always inlined: the step
// turns a few axes per collider and wheel, and the call costs more than the arithmetic.
[[gnu::always_inline]] inline glm::vec3 Rotate(const glm::quat& q, const glm::vec3& v) {
  const glm::vec3 u(q.x, q.y, q.z);
  const glm::vec3 uv = glm::cross(u, v);
  const glm::vec3 uuv = glm::cross(u, uv);
  return v + ((uv * q.w) + uuv) * 2.0f;
}

// Closest front-face hit of a ray on a triangle mesh, in the mesh's own frame.
struct MeshRayCallback : btTriangleRaycastCallback {
  MeshRayCallback(const btVector3& from, const btVector3& to)
      : btTriangleRaycastCallback(from, to, kF_FilterBackfaces | kF_KeepUnflippedNormal) {}
  btScalar reportHit(const btVector3& normal, btScalar fraction, int /*partId*/,
                     int triangleIndex) override {
    if (fraction < m_hitFraction) {
      found = true;
      hitNormal = normal;
      triangle = triangleIndex;
      return fraction;
    }
    return m_hitFraction;
  }
  bool found = false;
  btVector3 hitNormal{0, 1, 0};
  int triangle = -1;
};

// Earliest contact of a box swept against the triangles of a mesh near its path.
struct MeshSweepCallback : btTriangleCallback {
  MeshSweepCallback(const Obb& b, const glm::vec3& d, const glm::mat4& w)
      : box(b), displacement(d), world(w) {}
  void processTriangle(btVector3* tri, int /*partId*/, int /*triangleIndex*/) override {
    const glm::vec3 a = Apply(world, ToGlm(tri[0]));
    const glm::vec3 b = Apply(world, ToGlm(tri[1]));
    const glm::vec3 c = Apply(world, ToGlm(tri[2]));
    const SweepResult r = SweepObbTriangle(box, displacement, a, b, c);
    if (!r.hit) return;
    if (!best.hit || (r.startsOverlapping && !best.startsOverlapping) ||
        (!best.startsOverlapping && r.fraction < best.fraction)) {
      best = r;
    }
  }
  const Obb& box;
  glm::vec3 displacement;
  const glm::mat4& world;
  SweepResult best;
};

// Whether a box at rest overlaps any triangle of a mesh near it: the triangles after the first
// that does are skipped.
struct MeshOverlapCallback : btTriangleCallback {
  MeshOverlapCallback(const Obb& b, const glm::mat4& w) : box(b), world(w) {}
  void processTriangle(btVector3* tri, int /*partId*/, int /*triangleIndex*/) override {
    if (found) return;
    const glm::vec3 a = Apply(world, ToGlm(tri[0]));
    const glm::vec3 b = Apply(world, ToGlm(tri[1]));
    const glm::vec3 c = Apply(world, ToGlm(tri[2]));
    found = OverlapObbTriangle(box, a, b, c);
  }
  const Obb& box;
  const glm::mat4& world;
  bool found = false;
};

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// How far beyond its bounds a mover is looked for, as the tree's enlarged volumes do for the
// colliders in it (the contact threshold and more): the exact tests that follow decide.
constexpr float kMoverSlack = 0.05f;

bool MeetsBounds(const Bounds& b, const glm::vec3& lo, const glm::vec3& hi, float slack) {
  return !(b.max.x + slack < lo.x || b.min.x - slack > hi.x || b.max.y + slack < lo.y ||
           b.min.y - slack > hi.y || b.max.z + slack < lo.z || b.min.z - slack > hi.z);
}

// Whether the segment from `a` along the unit `d` for `len` comes within `slack` of the bounds
// (a slab test; anything not finite counts as meeting them, for the exact test to decide).
bool SegmentMeetsBounds(const glm::vec3& a, const glm::vec3& d, float len, const Bounds& b, float slack) {
  float t0 = 0.0f, t1 = len;
  for (int i = 0; i < 3; ++i) {
    const float lo = b.min[i] - slack, hi = b.max[i] + slack;
    if (d[i] == 0.0f) {
      if (a[i] < lo || a[i] > hi) return false;
      continue;
    }
    const float inv = 1.0f / d[i];
    float ta = (lo - a[i]) * inv, tb = (hi - a[i]) * inv;
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) t0 = ta;
    if (tb < t1) t1 = tb;
    if (t0 > t1) return false;
  }
  return true;
}

uint64_t g_triggerFlags = 1;

// The volume the tree holds a collider in it by.
const btDbvtVolume& TreeVolume(const ColliderProxy& p) {
  return static_cast<const btDbvtProxy*>(p.object.getBroadphaseHandle())->leaf->volume;
}

// The tree holds each collider by a volume enlarged beyond its bounds, and Bullet's update of a
// collider whose bounds (widened by the contact threshold, as Bullet widens them) still lie inside
// that volume leaves the tree as it is and only notes the bounds on the collider's handle. This
// does that much itself, sparing the rest of the update (the bounds computed again, the stage
// lists); false when the tree must change, for Bullet's own update to do it.
bool NoteBoundsInsideTreeVolume(btCollisionObject& object, const btVector3& mn, const btVector3& mx) {
  auto* handle = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
  if (!handle || !handle->leaf || handle->stage == btDbvtBroadphase::STAGECOUNT) return false;
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  const btVector3 lo = mn - threshold;
  const btVector3 hi = mx + threshold;
  if (!handle->leaf->volume.Contain(btDbvtVolume::FromMM(lo, hi))) return false;
  handle->m_aabbMin = lo;
  handle->m_aabbMax = hi;
  return true;
}

// The bounds of a segment widened by a slack that dwarfs the rounding of the exact tests, so that
// whatever the segment can hit has bounds that meet these.
struct PathBounds {
  PathBounds() = default;
  PathBounds(const glm::vec3& a, const glm::vec3& b)
      : lo(glm::min(a, b) - glm::vec3(kSlack)), hi(glm::max(a, b) + glm::vec3(kSlack)) {}
  bool Misses(const Bounds& b) const {
    return hi.x < b.min.x || lo.x > b.max.x || hi.y < b.min.y || lo.y > b.max.y || hi.z < b.min.z ||
           lo.z > b.max.z;
  }
  static constexpr float kSlack = 0.01f;
  glm::vec3 lo{0.0f}, hi{0.0f};
};

// A wheel's heading (its world rotation turned by its steering angle), laid along the ground of
// the given normal; the heading itself where it points (almost) straight into the ground.
glm::vec3 ForwardAlongGround(const glm::quat& rotation, float steerDegrees, const glm::vec3& normal) {
  const glm::quat steer = glm::angleAxis(glm::radians(steerDegrees), glm::vec3(0, 1, 0));
  const glm::vec3 heading = Rotate(rotation * steer, glm::vec3(0, 0, 1));
  const glm::vec3 alongGround = heading - normal * glm::dot(heading, normal);
  const float alongLength = glm::length(alongGround);
  return alongLength > 1e-6f ? alongGround / alongLength : heading;
}

// The hit of a ray tested on a mesh in its own frame, back in the world.
bool MeshHit(const ColliderProxy& p, const glm::vec3& origin, const glm::vec3& dir, float len,
             const MeshRayCallback& cb, RawHit* hit) {
  if (!cb.found) return false;
  const float d = cb.m_hitFraction * len;
  glm::vec3 n = p.normalMatrix * ToGlm(cb.hitNormal);
  const float nl = glm::length(n);
  n = nl > 0 ? n / nl : -dir;
  hit->proxy = const_cast<ColliderProxy*>(&p);
  hit->distance = d;
  hit->point = origin + dir * d;
  hit->normal = n;
  hit->triangle = cb.triangle;
  return true;
}

}  // namespace

uint64_t TriggerFlagsVersion() { return g_triggerFlags; }
void NoteTriggerFlagChange() { ++g_triggerFlags; }

ColliderProxy::~ColliderProxy() = default;

WorldImpl::WorldImpl() {
  // Nothing here asks Bullet for contacts (no narrowphase pairs, no contact tests: the car makes
  // its own), so its pools of contact manifolds and pair algorithms go unused; at their default
  // sizes (4096 each) they cost megabytes cleared at every world's making. One element each, as
  // a pool that runs out falls back to the heap.
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 1;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 1;
  config = std::make_unique<btDefaultCollisionConfiguration>(info);
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  // No pairs are kept: the queries and the trigger step ask the tree themselves.
  pairCache = std::make_unique<btNullPairCache>();
  broadphase = std::make_unique<btDbvtBroadphase>(pairCache.get());
  broadphase->m_deferedcollide = true;
  world = std::make_unique<btCollisionWorld>(dispatcher.get(), broadphase.get(), config.get());
  world->setForceUpdateAllAabbs(false);
}

WorldImpl::~WorldImpl() {
  for (ColliderProxy* p : proxies) {
    if (p->watched) p->transform->RemovePoseWatcher();
    p->watched = false;
    if (p->inTree) world->removeCollisionObject(&p->object);
    p->inWorld = p->inTree = false;
    p->moverIndex = ColliderProxy::kNotMover;
    p->registered = false;
  }
  proxies.clear();
  movers.clear();
  ++treeVersion;
  world.reset();
  broadphase.reset();
  pairCache.reset();
  dispatcher.reset();
  config.reset();
}

// ------------------------------------------------------------------------------ registration

void WorldImpl::Add(Collider& c) {
  if (!c.proxy_) {
    c.proxy_ = std::make_unique<ColliderProxy>(c);
    c.proxy_->object.setUserPointer(c.proxy_.get());
  }
  ColliderProxy& p = *c.proxy_;
  if (p.registered) return;
  p.registered = true;
  p.index = proxies.size();
  p.poseKnown = false;
  p.shapeDirty = true;
  proxies.push_back(&p);
  UpdateWatch(p);
  Sync(p);
}

void WorldImpl::Remove(Collider& c) {
  if (!c.proxy_ || !c.proxy_->registered) return;
  ColliderProxy& p = *c.proxy_;
  Leave(p);
  p.registered = false;
  UpdateWatch(p);
  ++treeVersion;
  const size_t i = p.index;
  if (i < proxies.size() && proxies[i] == &p) {
    proxies[i] = proxies.back();
    proxies[i]->index = i;
    proxies.pop_back();
  }
  InvalidateMassProperties();
  EndPairsOf(c);
}

void WorldImpl::AddBody(Rigidbody& b) {
  if (b.registered_) return;
  b.registered_ = true;
  bodies.emplace_back(b);
  ++bodyEpoch;
}

void WorldImpl::RemoveBody(Rigidbody& b) {
  if (!b.registered_) return;
  // Shown ahead of its step: it leaves at the step's pose.
  b.RestoreStepPose();
  b.registered_ = false;
  std::erase_if(bodies, [&](const Ref<Rigidbody>& r) { return !r || r.get() == &b; });
  ++bodyEpoch;
  // The body's colliders turn static at once, so queries and the next step see them so.
  for (ColliderProxy* p : proxies) {
    if (p->body.get() == &b) {
      p->attachEpoch = 0;
      ResolveBody(*p);
      Rehome(*p);
    }
  }
}

void WorldImpl::AddWheel(WheelCollider& w) {
  if (w.registered_) return;
  w.registered_ = true;
  wheels.emplace_back(w);
}

void WorldImpl::RemoveWheel(WheelCollider& w) {
  if (!w.registered_) return;
  w.registered_ = false;
  std::erase_if(wheels, [&](const Ref<WheelCollider>& r) { return !r || r.get() == &w; });
}

void WorldImpl::ResolveBody(ColliderProxy& p) {
  const uint64_t hierarchy = engine::detail::HierarchyVersion();
  if (p.attachEpoch == bodyEpoch && p.attachHierarchy == hierarchy) return;
  Rigidbody* found = nullptr;
  for (Transform* t = &p.owner->transform(); t && !found; t = t->parent()) {
    std::vector<Rigidbody*> rbs;
    t->gameObject().GetComponents(rbs);
    for (Rigidbody* rb : rbs) {
      if (rb->registered_) {
        found = rb;
        break;
      }
    }
  }
  p.body = found;
  p.attachEpoch = bodyEpoch;
  p.attachHierarchy = hierarchy;
}

void WorldImpl::BuildShape(ColliderProxy& p) {
  Leave(p);
  p.box.reset();
  p.scaled.reset();
  p.bvh = nullptr;
  p.meshTree.reset();
  p.patches.clear();
  p.hasShape = false;
  Collider& c = *p.owner;
  const glm::vec3 scale = c.transform().lossyScale();
  p.scale = scale;
  if (c.kind() == Collider::Kind::Box) {
    const auto& b = static_cast<const BoxCollider&>(c);
    const glm::vec3 half = glm::max(glm::abs(b.size() * scale) * 0.5f, glm::vec3(1e-5f));
    p.box = std::make_unique<btBoxShape>(ToBt(half));
    p.object.setCollisionShape(p.box.get());
    p.hasShape = true;
  } else {
    const auto& m = static_cast<const MeshCollider&>(c);
    const std::shared_ptr<const TriangleMesh>& mesh = m.sharedMesh();
    if (mesh && mesh->triangleCount() > 0) {
      p.meshTree = SharedMeshTree(*mesh);
      p.bvh = p.meshTree->shape.get();
      if (scale != glm::vec3(1.0f)) {
        p.scaled = std::make_unique<btScaledBvhTriangleMeshShape>(p.bvh, ToBt(scale));
        p.object.setCollisionShape(p.scaled.get());
      } else {
        p.object.setCollisionShape(p.bvh);
      }
      p.hasShape = true;
    }
  }
  p.shapeDirty = false;
  p.poseKnown = false;
  InvalidateMassProperties();
}

void WorldImpl::Sync(ColliderProxy& p) {
  Collider& c = *p.owner;
  Transform& t = *p.transform;
  // Most colliders (the track's) never move: an unchanged pose version says the matrix is the
  // synced one without reading it. A changed version can still bring the same matrix back
  // (a replay car set to where it was), which the comparison below catches.
  if (!p.shapeDirty && p.poseKnown && t.poseVersion() == p.syncedVersion) return;
  const glm::mat4& m = t.localToWorldMatrix();
  if (!p.shapeDirty && p.poseKnown && m == p.synced) {
    p.syncedVersion = t.poseVersion();
    return;
  }
  if (t.lossyScale() != p.scale) p.shapeDirty = true;
  if (p.shapeDirty) BuildShape(p);
  ResolveBody(p);
  p.synced = m;
  p.syncedVersion = t.poseVersion();
  p.poseKnown = true;
  if (!p.hasShape || !Finite(glm::vec3(m[3]))) {
    Leave(p);
    return;
  }
  const glm::quat q = t.rotation();
  btTransform bt;
  bt.setIdentity();
  bt.setRotation(ToBt(q));
  if (c.kind() == Collider::Kind::Box) {
    const auto& b = static_cast<const BoxCollider&>(c);
    p.obb.center = Apply(m, b.center());
    p.obb.axis[0] = Rotate(q, glm::vec3(1, 0, 0));
    p.obb.axis[1] = Rotate(q, glm::vec3(0, 1, 0));
    p.obb.axis[2] = Rotate(q, glm::vec3(0, 0, 1));
    p.obb.half = glm::abs(b.size() * p.scale) * 0.5f;
    bt.setOrigin(ToBt(p.obb.center));
  } else {
    p.world = m;
    p.invWorld = glm::inverse(m);
    p.normalMatrix = glm::inverseTranspose(glm::mat3(m));
    bt.setOrigin(ToBt(glm::vec3(m[3])));
  }
  p.object.setWorldTransform(bt);
  btVector3 mn, mx;
  p.object.getCollisionShape()->getAabb(bt, mn, mx);
  p.bounds = {ToGlm(mn), ToGlm(mx)};
  Place(p, mn, mx);
}

void WorldImpl::Place(ColliderProxy& p, const btVector3& mn, const btVector3& mx) {
  if (!p.inWorld) {
    p.inWorld = true;
    ++treeVersion;
  }
  if (p.body.get()) {
    LeaveTree(p);
    if (p.moverIndex == ColliderProxy::kNotMover) {
      p.moverIndex = movers.size();
      movers.push_back(&p);
      UpdateWatch(p);
    }
    return;
  }
  if (p.moverIndex != ColliderProxy::kNotMover) {
    LeaveMovers(p);
    UpdateWatch(p);
  }
  if (!p.inTree) {
    world->addCollisionObject(&p.object);
    p.inTree = true;
    ++addsSinceOptimize;
    // The insert takes the shape's bare bounds; an update widens them by the contact threshold
    // as every later move does, so a ray grazing a face is not lost in the tree.
    world->updateSingleAabb(&p.object);
  } else if (!NoteBoundsInsideTreeVolume(p.object, mn, mx)) {
    world->updateSingleAabb(&p.object);
  }
}

void WorldImpl::Leave(ColliderProxy& p) {
  LeaveTree(p);
  if (p.moverIndex != ColliderProxy::kNotMover) {
    LeaveMovers(p);
    UpdateWatch(p);
  }
  if (p.inWorld) {
    p.inWorld = false;
    ++treeVersion;
  }
}

void WorldImpl::ForgetTransform(Transform& t) {
  for (ColliderProxy* p : proxies) {
    if (p->transform == &t) p->watched = false;
  }
  std::erase(movedStill, &t);
}

void WorldImpl::UpdateWatch(ColliderProxy& p) {
  const bool watch = p.registered && p.moverIndex == ColliderProxy::kNotMover;
  if (watch == p.watched) return;
  p.watched = watch;
  Transform& t = *p.transform;
  if (watch) {
    t.AddPoseWatcher();
    // Whatever the pose did unwatched, the next sync looks at it.
    movedStill.push_back(&t);
    return;
  }
  t.RemovePoseWatcher();
  if (t.poseWatchers() == 0) std::erase(movedStill, &t);
}

void WorldImpl::Rehome(ColliderProxy& p) {
  if (!p.inWorld) return;
  const bool moving = p.body.get() != nullptr;
  if (moving == (p.moverIndex != ColliderProxy::kNotMover)) return;
  Place(p, ToBt(p.bounds.min), ToBt(p.bounds.max));
}

void WorldImpl::SyncAll() {
  // The movers, each looked at: they move with their bodies. A sync that takes one out of the
  // movers brings the last one into its place, which is looked at next.
  for (size_t i = 0; i < movers.size();) {
    ColliderProxy& p = *movers[i];
    // Sync's first test, made here without the call.
    if (p.shapeDirty || !p.poseKnown || p.transform->poseVersion() != p.syncedVersion) Sync(p);
    if (i < movers.size() && movers[i] == &p) ++i;
  }
  // The others (the track's colliders) only where a pose was reported changed.
  if (movedStill.empty()) return;
  syncMoved.swap(movedStill);
  for (Transform* t : syncMoved) {
    syncColliders.clear();
    t->gameObject().GetComponents(syncColliders);
    for (Collider* c : syncColliders) {
      ColliderProxy* p = c->proxy_.get();
      if (p && p->watched && &c->transform() == t) Sync(*p);
    }
  }
  syncMoved.clear();
}

void WorldImpl::PrepareQueries() {
  if (addsSinceOptimize >= 64) {
    // A freshly built track: rebuild the tree top-down once instead of keeping the shape
    // of many single inserts. Bullet builds groups of up to the given size bottom-up, which
    // takes time cubic in that size: its default of 128 costs a few milliseconds on a track,
    // and 32 leaves the queries as quick. The colliders that move never enter the tree, so
    // the other set (Bullet's "fixed" one) stays empty.
    broadphase->m_sets[0].optimizeTopDown(32);
    addsSinceOptimize = 0;
  }
}

// ------------------------------------------------------------------------------ queries

bool WorldImpl::Accept(const ColliderProxy& p, const QueryFilter& f) const {
  if (!p.hasShape || !p.inWorld) return false;
  const Collider& c = *p.owner;
  if (!LayerMask(f.mask).Contains(c.gameObject().layer())) return false;
  if (c.isTrigger() && !f.hitTriggers) return false;
  if (f.ignoreBody && p.body.get() == f.ignoreBody) return false;
  return true;
}

template <class F>
void WorldImpl::VisitRay(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                         F&& f) const {
  struct Callback : btBroadphaseRayCallback {
    Callback(F& fn, const btVector3& from, const btVector3& to) : visit(fn) {
      btVector3 d = to - from;
      const btScalar len = d.length();
      if (len > 0) d /= len;
      for (int i = 0; i < 3; ++i) {
        m_rayDirectionInverse[i] = d[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / d[i];
        m_signs[i] = m_rayDirectionInverse[i] < 0.0;
      }
      m_lambda_max = d.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override {
      auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
      visit(*static_cast<ColliderProxy*>(object->getUserPointer()));
      return true;
    }
    F& visit;
  };
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + dir * maxDistance);
  Callback cb(f, from, to);
  broadphase->rayTest(from, to, cb);
  for (size_t i = 0; i < movers.size(); ++i) {
    if (SegmentMeetsBounds(origin, dir, maxDistance, movers[i]->bounds, kMoverSlack)) f(*movers[i]);
  }
}

template <class F>
void WorldImpl::VisitTreeAabb(const glm::vec3& min, const glm::vec3& max, F&& f) const {
  struct Callback : btBroadphaseAabbCallback {
    explicit Callback(F& fn) : visit(fn) {}
    bool process(const btBroadphaseProxy* proxy) override {
      auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
      visit(*static_cast<ColliderProxy*>(object->getUserPointer()));
      return true;
    }
    F& visit;
  };
  Callback cb(f);
  broadphase->aabbTest(ToBt(min), ToBt(max), cb);
}

template <class F>
void WorldImpl::VisitMoversAabb(const glm::vec3& min, const glm::vec3& max, F&& f) const {
  for (size_t i = 0; i < movers.size(); ++i) {
    if (MeetsBounds(movers[i]->bounds, min, max, kMoverSlack)) f(*movers[i]);
  }
}

template <class F>
void WorldImpl::VisitAabb(const glm::vec3& min, const glm::vec3& max, F&& f) const {
  VisitTreeAabb(min, max, f);
  VisitMoversAabb(min, max, f);
}

template <class F>
bool WorldImpl::VisitLayersAabb(int mask, const glm::vec3& lo, const glm::vec3& hi, F&& f) {
  // Beyond this many colliders on the layers asked for, the tree is the quicker way.
  constexpr size_t kFewColliders = 16;
  const uint64_t layerVersion = engine::detail::LayerVersion();
  if (layerListsTree != treeVersion || layerListsLayers != layerVersion) {
    layerLists.assign(kLayerCount, {});
    for (ColliderProxy* p : proxies) {
      if (!p->inWorld) continue;
      const int layer = p->owner->gameObject().layer();
      if (layer >= 0 && layer < kLayerCount) layerLists[static_cast<size_t>(layer)].push_back(p);
    }
    layerListsTree = treeVersion;
    layerListsLayers = layerVersion;
  }
  // The layers of the mask, lowest first (the bits set, not every layer tried).
  const uint32_t layerBits = static_cast<uint32_t>(mask);
  size_t count = 0;
  for (uint32_t m = layerBits; m; m &= m - 1) {
    count += layerLists[static_cast<size_t>(std::countr_zero(m))].size();
  }
  if (count > kFewColliders) return false;
  // The tree holds each collider by its bounds widened a little; a small margin here keeps this
  // test as wide as the exact tests that follow can ever need.
  constexpr float kMargin = 0.01f;
  for (uint32_t m = layerBits; m; m &= m - 1) {
    for (ColliderProxy* p : layerLists[static_cast<size_t>(std::countr_zero(m))]) {
      if (MeetsBounds(p->bounds, lo, hi, kMargin)) f(*p);
    }
  }
  return true;
}

float WorldImpl::FiniteLength(const glm::vec3& origin, float maxDistance) const {
  if (std::isfinite(maxDistance)) return std::max(maxDistance, 0.0f);
  if (proxies.empty()) return 0;
  glm::vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  if (broadphase->m_sets[0].m_root || broadphase->m_sets[1].m_root) {
    btVector3 mn, mx;
    broadphase->getBroadphaseAabb(mn, mx);
    lo = ToGlm(mn);
    hi = ToGlm(mx);
  }
  for (const ColliderProxy* m : movers) {
    lo = glm::min(lo, m->bounds.min);
    hi = glm::max(hi, m->bounds.max);
  }
  if (!Finite(lo) || !Finite(hi) || lo.x > hi.x) return 0;
  return glm::length(origin - (lo + hi) * 0.5f) + glm::length(hi - lo) * 0.5f + 1.0f;
}

bool WorldImpl::RayProxy(const ColliderProxy& p, const glm::vec3& origin, const glm::vec3& dir,
                         float maxDistance, RawHit* hit) const {
  if (!p.hasShape) return false;
  if (p.owner->kind() == Collider::Kind::Box) {
    float d;
    glm::vec3 n;
    if (!RayObb(origin, dir, maxDistance, p.obb, &d, &n)) return false;
    hit->proxy = const_cast<ColliderProxy*>(&p);
    hit->distance = d;
    hit->point = origin + dir * d;
    hit->normal = n;
    hit->triangle = -1;
    return true;
  }
  if (!p.bvh) return false;
  float len = maxDistance;
  if (!std::isfinite(len)) {
    len = glm::length(origin - p.bounds.center()) + glm::length(p.bounds.size()) * 0.5f + 1.0f;
  }
  const btVector3 from = ToBt(Apply(p.invWorld, origin));
  const btVector3 to = ToBt(Apply(p.invWorld, origin + dir * len));
  MeshRayCallback cb(from, to);
  p.bvh->performRaycast(&cb, from, to);
  return MeshHit(p, origin, dir, len, cb, hit);
}

namespace {

// How far (mesh units) a patch reaches beyond its body's probes: a car moving this far stays in
// it. Larger patches are rebuilt less often but hold more triangles to test per probe.
constexpr float kPatchReach = 2.0f;
// Triangles are gathered this much wider than the patch, so that one a probe inside the patch
// hits only within the ray test's edge tolerance is gathered too.
constexpr float kPatchGatherMargin = 0.5f;
// Patches kept per mesh (one per body probing it, the least recently used goes first).
constexpr size_t kMaxPatches = 8;

struct PatchGatherer : btTriangleCallback {
  explicit PatchGatherer(MeshPatch& p) : patch(p) {}
  void processTriangle(btVector3* tri, int /*partId*/, int triangleIndex) override {
    MeshPatch::Triangle t;
    for (int i = 0; i < 3; ++i) t.v[i] = tri[i];
    const glm::vec3 a = ToGlm(tri[0]), b = ToGlm(tri[1]), c = ToGlm(tri[2]);
    const float longest = std::sqrt(std::max({glm::dot(b - a, b - a), glm::dot(c - b, c - b),
                                              glm::dot(a - c, a - c)}));
    // The ray test takes points up to 1e-4 of the longest edge outside each edge as inside, which
    // near a vertex reaches at most 1e-4 / sin(half its angle) of it: 5% covers angles down to a
    // half degree (twice the area over the longest edge squared bounds the smallest angle's sine);
    // thinner slivers are always tested.
    const float area2 = glm::length(glm::cross(b - a, c - a));
    t.always = !(area2 >= 0.01f * longest * longest) || !std::isfinite(longest);
    const glm::vec3 pad(0.05f * longest + 1e-4f);
    t.lo = glm::min(a, glm::min(b, c)) - pad;
    t.hi = glm::max(a, glm::max(b, c)) + pad;
    t.index = triangleIndex;
    patch.triangles.push_back(t);
  }
  MeshPatch& patch;
};

bool Inside(const glm::vec3& lo, const glm::vec3& hi, const MeshPatch& patch) {
  return lo.x >= patch.lo.x && lo.y >= patch.lo.y && lo.z >= patch.lo.z && hi.x <= patch.hi.x &&
         hi.y <= patch.hi.y && hi.z <= patch.hi.z;
}

}  // namespace

bool WorldImpl::RayProxyNear(ColliderProxy& p, const glm::vec3& origin, const glm::vec3& dir,
                             float maxDistance, const glm::vec3& nearLo, const glm::vec3& nearHi,
                             RawHit* hit) {
  if (!p.hasShape || p.owner->kind() == Collider::Kind::Box || !p.bvh || !std::isfinite(maxDistance)) {
    return RayProxy(p, origin, dir, maxDistance, hit);
  }
  const float len = maxDistance;
  const glm::vec3 localFrom = Apply(p.invWorld, origin);
  const glm::vec3 localTo = Apply(p.invWorld, origin + dir * len);
  const glm::vec3 segLo = glm::min(localFrom, localTo), segHi = glm::max(localFrom, localTo);
  if (!Finite(segLo) || !Finite(segHi)) return RayProxy(p, origin, dir, maxDistance, hit);
  MeshPatch* patch = nullptr;
  for (MeshPatch& candidate : p.patches) {
    if (Inside(segLo, segHi, candidate)) {
      patch = &candidate;
      break;
    }
  }
  if (!patch) {
    // A new patch around the body's probes (in the mesh's frame), the probe's own path and the
    // reach; it takes the place of the one used least recently when there are enough.
    if (p.patches.size() < kMaxPatches) {
      patch = &p.patches.emplace_back();
    } else {
      patch = &*std::min_element(p.patches.begin(), p.patches.end(),
                                 [](const MeshPatch& a, const MeshPatch& b) { return a.lastUse < b.lastUse; });
    }
    glm::vec3 lo = segLo, hi = segHi;
    for (int k = 0; k < 8; ++k) {
      const glm::vec3 corner((k & 1) ? nearHi.x : nearLo.x, (k & 2) ? nearHi.y : nearLo.y,
                             (k & 4) ? nearHi.z : nearLo.z);
      const glm::vec3 local = Apply(p.invWorld, corner);
      lo = glm::min(lo, local);
      hi = glm::max(hi, local);
    }
    patch->lo = lo - glm::vec3(kPatchReach);
    patch->hi = hi + glm::vec3(kPatchReach);
    patch->triangles.clear();
    if (!Finite(patch->lo) || !Finite(patch->hi)) {
      patch->lo = segLo;
      patch->hi = segHi;
    }
    PatchGatherer gather(*patch);
    p.bvh->processAllTriangles(&gather, ToBt(patch->lo - glm::vec3(kPatchGatherMargin)),
                               ToBt(patch->hi + glm::vec3(kPatchGatherMargin)));
  }
  patch->lastUse = stepCount;
  // The triangles in the tree's order, as its walk along the ray would meet them: the first of
  // equally near hits wins either way.
  MeshRayCallback cb(ToBt(localFrom), ToBt(localTo));
  btVector3 tri[3];
  for (const MeshPatch::Triangle& t : patch->triangles) {
    if (!t.always && (t.hi.x < segLo.x || t.lo.x > segHi.x || t.hi.y < segLo.y || t.lo.y > segHi.y ||
                      t.hi.z < segLo.z || t.lo.z > segHi.z)) {
      continue;  // the path misses the triangle's widened bounds: the test could not hit it
    }
    tri[0] = t.v[0];
    tri[1] = t.v[1];
    tri[2] = t.v[2];
    cb.processTriangle(tri, 0, t.index);
  }
  return MeshHit(p, origin, dir, len, cb, hit);
}

namespace {
bool NearerHit(const RawHit& a, const RawHit& b) {
  if (a.distance != b.distance) return a.distance < b.distance;
  return a.proxy->owner->GetInstanceID() < b.proxy->owner->GetInstanceID();
}
}  // namespace

bool WorldImpl::Closest(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                        const QueryFilter& f, RawHit* hit) {
  PrepareQueries();
  const float len = FiniteLength(origin, maxDistance);
  if (!(len > 0)) return false;
  // Every candidate is tested along the whole ray, so that its hit does not depend on which
  // candidates the tree happened to offer before it; the nearest wins, and of equally near ones
  // the older collider.
  bool found = false;
  VisitRay(origin, dir, len, [&](ColliderProxy& p) {
    if (!Accept(p, f)) return;
    RawHit h;
    if (RayProxy(p, origin, dir, len, &h) && (!found || NearerHit(h, *hit))) {
      *hit = h;
      found = true;
    }
  });
  return found;
}

void WorldImpl::All(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                    const QueryFilter& f, std::vector<RawHit>& out) {
  PrepareQueries();
  const float len = FiniteLength(origin, maxDistance);
  if (!(len > 0)) return;
  VisitRay(origin, dir, len, [&](ColliderProxy& p) {
    if (!Accept(p, f)) return;
    RawHit h;
    if (RayProxy(p, origin, dir, len, &h)) out.push_back(h);
  });
  std::sort(out.begin(), out.end(), NearerHit);
}

bool WorldImpl::SweepProxy(const ColliderProxy& p, const Obb& box, const glm::vec3& displacement,
                           SweepResult* result) const {
  if (!p.hasShape) return false;
  if (p.owner->kind() == Collider::Kind::Box) {
    *result = SweepObbObb(box, displacement, p.obb);
    return result->hit;
  }
  if (!p.bvh) return false;
  glm::vec3 corners[8];
  ObbCorners(box, corners);
  glm::vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  for (const glm::vec3& c : corners) {
    for (const glm::vec3& w : {c, c + displacement}) {
      const glm::vec3 l = Apply(p.invWorld, w);
      lo = glm::min(lo, l);
      hi = glm::max(hi, l);
    }
  }
  MeshSweepCallback cb(box, displacement, p.world);
  p.bvh->processAllTriangles(&cb, ToBt(lo), ToBt(hi));
  *result = cb.best;
  return result->hit;
}

void WorldImpl::BoxCast(const Obb& box, const glm::vec3& dir, float maxDistance,
                        const QueryFilter& f, std::vector<RawHit>& out) {
  PrepareQueries();
  float len = FiniteLength(box.center, maxDistance);
  if (!std::isfinite(maxDistance)) len += glm::length(box.half) * 2.0f;
  const glm::vec3 displacement = dir * len;
  glm::vec3 corners[8];
  ObbCorners(box, corners);
  glm::vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  for (const glm::vec3& c : corners) {
    lo = glm::min(lo, glm::min(c, c + displacement));
    hi = glm::max(hi, glm::max(c, c + displacement));
  }
  const auto visit = [&](ColliderProxy& p) {
    if (!Accept(p, f)) return;
    SweepResult r;
    if (!SweepProxy(p, box, displacement, &r)) return;
    RawHit h;
    h.proxy = &p;
    if (r.startsOverlapping) {
      h.distance = 0;
      h.point = box.center;
      h.normal = -dir;
    } else {
      h.distance = r.fraction * len;
      h.point = r.point;
      h.normal = r.normal;
    }
    out.push_back(h);
  };
  // The hits are sorted below, so the order of the visits does not matter.
  if (!VisitLayersAabb(f.mask, lo, hi, visit)) VisitAabb(lo, hi, visit);
  std::sort(out.begin(), out.end(), NearerHit);
}

bool WorldImpl::OverlapsMesh(const ColliderProxy& mesh, const Obb& box) const {
  if (!mesh.hasShape || !mesh.bvh) return false;
  // The triangles the sweep with no displacement would test (those near the box's bounds in the
  // mesh's frame), each with the same exact test; the answer is whether any overlaps.
  glm::vec3 corners[8];
  ObbCorners(box, corners);
  glm::vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  for (const glm::vec3& c : corners) {
    const glm::vec3 l = Apply(mesh.invWorld, c);
    lo = glm::min(lo, l);
    hi = glm::max(hi, l);
  }
  MeshOverlapCallback cb(box, mesh.world);
  mesh.bvh->processAllTriangles(&cb, ToBt(lo), ToBt(hi));
  return cb.found;
}

bool WorldImpl::Overlaps(const ColliderProxy& a, const ColliderProxy& b) const {
  const bool aBox = a.owner->kind() == Collider::Kind::Box;
  const bool bBox = b.owner->kind() == Collider::Kind::Box;
  if (aBox && bBox) return OverlapObbObb(a.obb, b.obb);
  if (aBox) return OverlapsMesh(b, a.obb);
  if (bBox) return OverlapsMesh(a, b.obb);
  return false;  // mesh against mesh: meshes are static ground, they never meet
}

// ------------------------------------------------------------------------------ the step

void WorldImpl::Step(float dt) {
  InvalidateMassProperties();
  // Which body each collider moves with changes only with the bodies or the hierarchy: a
  // collider registered since the last pass was resolved as it came, so with neither changed
  // every collider is resolved already.
  const uint64_t hierarchy = engine::detail::HierarchyVersion();
  if (resolvedEpoch != bodyEpoch || resolvedHierarchy != hierarchy) {
    for (ColliderProxy* p : proxies) {
      ResolveBody(*p);
      Rehome(*p);
    }
    resolvedEpoch = bodyEpoch;
    resolvedHierarchy = hierarchy;
  }
  // A body's Transform is its pose: one moved by hand since the last step (a teleport) is simply
  // where the body now is. Integration calls no game code, so the list cannot change meanwhile.
  for (const Ref<Rigidbody>& r : bodies) {
    if (Rigidbody* b = r.get(); b && b->registered_) b->Integrate(dt, gravity);
  }
  SyncAll();
  StepWheels(dt);
  StepTriggers();
}

void WorldImpl::StepWheels(float dt) {
  ++stepCount;
  // Probing calls no game code, so the wheel list cannot change during the step.
  CollectWheelProbes();
  ShareBodyMassAmongWheels();
  const float gravityMagnitude = glm::length(gravity);
  stepCandidates.valid = false;
  CentreOfMassCache centres;
  for (size_t i = 0; i < stepProbes.size(); ++i) {
    const WheelProbe& probe = stepProbes[i];
    WheelCollider& wheel = *probe.wheel;
    QueryFilter filter;
    filter.mask = probe.mask;
    filter.hitTriggers = false;
    filter.ignoreBody = probe.body;
    if (probe.body && !stepCandidates.HeldFor(probe.body, filter.mask)) {
      GatherGroundCandidates(i, filter);
    }
    const float probeLength = wheel.suspensionDistance_ + wheel.radius_;
    RawHit ground;
    if (ProbeGround(probe, filter, probeLength, &ground)) {
      TouchDown(probe, ground, gravityMagnitude, dt, centres);
    } else {
      Hang(probe);
    }
    wheel.probed_ = true;
    wheel.spinDegrees_ = std::fmod(wheel.spinDegrees_ + wheel.rpm_ * 6.0f * dt, 360.0f);
  }
}

void WorldImpl::CollectWheelProbes() {
  stepProbes.clear();
  for (const Ref<WheelCollider>& r : wheels) {
    WheelCollider* wheel = r.get();
    if (!wheel || !wheel->registered_) continue;
    const Transform& transform = wheel->transform();
    WheelProbe& probe = stepProbes.emplace_back();
    probe.wheel = wheel;
    probe.body = wheel->attachedRigidbody();
    if (wheel->sprungMassSet_) probe.sprungMass = *wheel->sprungMassSet_;
    probe.rotation = transform.rotation();
    probe.up = Rotate(probe.rotation, glm::vec3(0, 1, 0));  // as Transform::up()
    probe.top = transform.TransformPoint(wheel->center_);
    probe.mask = layers.MaskOf(wheel->gameObject().layer());
  }
}

// A body's mass is shared among its wheels once per step, so that their shares balance at its
// centre of mass (unless each of its wheels has its sprung mass set).
void WorldImpl::ShareBodyMassAmongWheels() {
  stepBalancedBodies.clear();
  for (const WheelProbe& probe : stepProbes) {
    Rigidbody* body = probe.body;
    if (!body || probe.wheel->sprungMassSet_) continue;
    if (std::find(stepBalancedBodies.begin(), stepBalancedBodies.end(), body) !=
        stepBalancedBodies.end()) {
      continue;
    }
    stepBalancedBodies.push_back(body);
    stepBodyWheels.clear();
    for (size_t j = 0; j < stepProbes.size(); ++j) {
      if (stepProbes[j].body == body) stepBodyWheels.push_back(j);
    }
    const Transform& bodyTransform = body->transform();
    stepWheelSpots.clear();
    for (size_t j : stepBodyWheels) {
      const glm::vec3 local = bodyTransform.InverseTransformPoint(stepProbes[j].top);
      stepWheelSpots.emplace_back(local.x, local.z);
    }
    const glm::vec3 centreOfMass = body->centerOfMass();
    const std::vector<double> shares =
        BalanceWeights(stepWheelSpots, {centreOfMass.x, centreOfMass.z});
    for (size_t k = 0; k < stepBodyWheels.size(); ++k) {
      WheelProbe& sharer = stepProbes[stepBodyWheels[k]];
      if (!sharer.wheel->sprungMassSet_) {
        sharer.sprungMass = body->mass() * static_cast<float>(shares[k]);
      }
    }
  }
}

void WorldImpl::GatherGroundCandidates(size_t first, const QueryFilter& filter) {
  GroundCandidates& candidates = stepCandidates;
  const WheelProbe& firstProbe = stepProbes[first];
  // The bounds of every probe of this body with the same mask (the later wheels' included).
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  bool any = false;
  for (size_t j = first; j < stepProbes.size(); ++j) {
    const WheelProbe& probe = stepProbes[j];
    if (probe.body != firstProbe.body || probe.mask != firstProbe.mask) continue;
    const glm::vec3 probeTop = probe.top;
    const glm::vec3 probeEnd =
        probeTop - probe.up * (probe.wheel->suspensionDistance_ + probe.wheel->radius_);
    lo = glm::min(lo, glm::min(probeTop, probeEnd));
    hi = glm::max(hi, glm::max(probeTop, probeEnd));
    any = true;
  }
  candidates.colliders.clear();
  candidates.boxes = 0;
  candidates.probesLo = lo;
  candidates.probesHi = hi;
  if (any && Finite(lo) && Finite(hi)) {
    PrepareQueries();
    const glm::vec3 pad(0.01f);
    VisitAabb(lo - pad, hi + pad, [&](ColliderProxy& p) {
      if (!Accept(p, filter)) return;
      candidates.colliders.push_back(&p);
      if (p.box) ++candidates.boxes;
    });
  }
  candidates.body = firstProbe.body;
  candidates.mask = firstProbe.mask;
  candidates.valid = any;
}

bool WorldImpl::ProbeGround(const WheelProbe& probe, const QueryFilter& filter, float probeLength,
                            RawHit* ground) {
  if (!(probeLength > 0)) return false;
  const GroundCandidates& candidates = stepCandidates;
  if (!probe.body || !candidates.valid || !std::isfinite(probeLength) || !Finite(probe.top) ||
      !Finite(probe.up)) {
    return Closest(probe.top, -probe.up, probeLength, filter, ground);
  }
  // The body's candidates are near any of its probes; a box this probe's path does not come near
  // (its bounds, with a slack far beyond rounding) it cannot hit. With only a couple of boxes (a
  // body on box ground) the bounds test costs more than the exact tests it spares.
  constexpr size_t kBoxesWorthFiltering = 4;
  const bool filterBoxes = candidates.boxes >= kBoxesWorthFiltering;
  const PathBounds path =
      filterBoxes ? PathBounds(probe.top, probe.top - probe.up * probeLength) : PathBounds();
  bool found = false;
  for (ColliderProxy* p : candidates.colliders) {
    if (filterBoxes && p->box && path.Misses(p->bounds)) continue;
    // Each along the whole probe, as the general query does: the answer is the nearest hit,
    // whatever order the candidates came in.
    RawHit hit;
    if (!RayProxyNear(*p, probe.top, -probe.up, probeLength, candidates.probesLo,
                      candidates.probesHi, &hit)) {
      continue;
    }
    if (found && !NearerHit(hit, *ground)) continue;
    *ground = hit;
    found = true;
  }
  return found;
}

void WorldImpl::TouchDown(const WheelProbe& probe, const RawHit& ground, float gravityMagnitude,
                          float dt, CentreOfMassCache& centres) {
  WheelCollider& wheel = *probe.wheel;
  Rigidbody* body = probe.body;
  const float travel = wheel.suspensionDistance_;
  const float extension = std::clamp(ground.distance - wheel.radius_, 0.0f, travel);
  const float compression = travel - extension;
  if (body && body != centres.body) {
    centres.body = body;
    centres.centre = body->worldCenterOfMass();
  }
  const glm::vec3& bodyCentre = centres.centre;
  // How fast the wheel's contact point moves over the ground under it.
  glm::vec3 contactVelocity =
      body ? body->PointVelocityAbout(ground.point, bodyCentre) : glm::vec3(0.0f);
  if (Rigidbody* groundBody = ground.proxy->body.get()) {
    contactVelocity -= groundBody->GetPointVelocity(ground.point);
  }
  // The damper works on how fast the spring shortens. Ground rising under a wheel at speed (a
  // ramp's foot) compresses it without the body moving yet, so the body's own velocity alone
  // would leave the spring undamped there; at touch-down there is no previous compression, and
  // the closing speed of body and ground stands in for it.
  const float compressionSpeed = wheel.grounded_ && dt > 0
                                     ? (compression - wheel.compression_) / dt
                                     : -glm::dot(contactVelocity, probe.up);
  const JointSpring& spring = wheel.spring_;
  const float force = std::max(
      0.0f, probe.sprungMass * gravityMagnitude +
                spring.spring * (compression - spring.targetPosition * travel) +
                spring.damper * compressionSpeed);
  if (body && !body->isKinematic() && force > 0) {
    const glm::vec3 push = probe.up * force;
    body->springForce_ += push;
    body->springTorque_ += glm::cross(ground.point - bodyCentre, push);
  }
  const glm::vec3 forward = ForwardAlongGround(probe.rotation, wheel.steerAngle_, ground.normal);

  wheel.grounded_ = true;
  wheel.hit_.point = ground.point;
  wheel.hit_.normal = ground.normal;
  wheel.hit_.force = force;
  // The same ground as the last step keeps its handle: making one costs a shared count.
  if (wheel.hit_.collider.get() != ground.proxy->owner) wheel.hit_.collider = ground.proxy->owner;
  wheel.hit_.forwardDir = forward;
  wheel.hit_.sidewaysDir = glm::cross(ground.normal, forward);
  wheel.hit_.forwardSlip = 0;
  wheel.hit_.sidewaysSlip = 0;
  wheel.compression_ = compression;
  wheel.extension_ = extension;
  if (wheel.radius_ > 0) {
    wheel.rpm_ = glm::dot(contactVelocity, forward) / (2.0f * 3.14159265f * wheel.radius_) * 60.0f;
  }
}

void WorldImpl::Hang(const WheelProbe& probe) {
  WheelCollider& wheel = *probe.wheel;
  wheel.grounded_ = false;
  wheel.compression_ = 0;
  wheel.extension_ = wheel.suspensionDistance_;
}

void WorldImpl::StepTriggers() {
  std::vector<TriggerPair>& now = stepPairs;
  now.clear();
  // Every pair holds a trigger, so the pairs are looked for from the triggers' side only: a few
  // volumes per car, instead of every collider of every body against the whole tree.
  const auto meet = [&](ColliderProxy* p, ColliderProxy& q) {
    if (&q == p || !q.hasShape) return;
    if (!p->body && !q.body) return;  // two static colliders never meet
    if (q.body.get() == p->body.get()) return;  // never within one body
    const uint64_t pid = p->owner->GetInstanceID();
    const uint64_t qid = q.owner->GetInstanceID();
    // A pair of triggers is found from both sides: it is kept from the lower id's.
    if (q.owner->isTrigger() && qid < pid) return;
    if (!layers.Collides(p->owner->gameObject().layer(), q.owner->gameObject().layer())) return;
    if (!Overlaps(*p, q)) return;
    TriggerPair pair;
    pair.a = std::min(pid, qid);
    pair.b = std::max(pid, qid);
    pair.ca = pid < qid ? p->owner : q.owner;
    pair.cb = pid < qid ? q.owner : p->owner;
    now.push_back(std::move(pair));
  };
  if (triggerListTree != treeVersion || triggerListFlags != TriggerFlagsVersion()) {
    triggerList.clear();
    for (ColliderProxy* p : proxies) {
      if (p->hasShape && p->inWorld && p->owner->isTrigger()) triggerList.push_back(p);
    }
    triggerListTree = treeVersion;
    triggerListFlags = TriggerFlagsVersion();
  }
  std::vector<ColliderProxy*>& triggers = stepTriggers;
  triggers.assign(triggerList.begin(), triggerList.end());
  // The pairs are sorted below, so the order in which they are found does not matter.
  std::vector<ColliderProxy*>& group = stepGroupTriggers;
  for (size_t i = 0; i < triggers.size(); ++i) {
    ColliderProxy* p = triggers[i];
    if (!p) continue;  // met with its body's others
    Rigidbody* body = p->body.get();
    if (!body) {
      // A static trigger meets only colliders that move with a body.
      VisitMoversAabb(p->bounds.min, p->bounds.max, [&](ColliderProxy& q) { meet(p, q); });
      continue;
    }
    group.assign(1, p);
    glm::vec3 lo = p->bounds.min, hi = p->bounds.max;
    for (size_t j = i + 1; j < triggers.size(); ++j) {
      if (!triggers[j] || triggers[j]->body.get() != body) continue;
      group.push_back(triggers[j]);
      lo = glm::min(lo, triggers[j]->bounds.min);
      hi = glm::max(hi, triggers[j]->bounds.max);
      triggers[j] = nullptr;
    }
    // The triggers of one body lie together (a car's volumes): one walk of the tree for the
    // bounds of all of them, then each takes the static colliders whose tree volume meets its own
    // bounds, just those a walk for its bounds alone visits; then the colliders of the other
    // bodies near it.
    std::vector<ColliderProxy*>& statics = stepStatics;
    statics.clear();
    VisitTreeAabb(lo, hi, [&](ColliderProxy& q) { statics.push_back(&q); });
    for (ColliderProxy* g : group) {
      const btDbvtVolume own = btDbvtVolume::FromMM(ToBt(g->bounds.min), ToBt(g->bounds.max));
      for (ColliderProxy* q : statics) {
        if (Intersect(TreeVolume(*q), own)) meet(g, *q);
      }
      VisitMoversAabb(g->bounds.min, g->bounds.max, [&](ColliderProxy& q) {
        if (q.body.get() != body) meet(g, q);
      });
    }
  }
  const auto before = [](const TriggerPair& x, const TriggerPair& y) {
    return x.a != y.a ? x.a < y.a : x.b < y.b;
  };
  std::sort(now.begin(), now.end(), before);
  std::vector<TriggerPair> exits, enters;
  std::set_difference(pairs.begin(), pairs.end(), now.begin(), now.end(), std::back_inserter(exits),
                      before);
  std::set_difference(now.begin(), now.end(), pairs.begin(), pairs.end(), std::back_inserter(enters),
                      before);
  // The last step's pairs go to the scratch list, which keeps its room for the next step.
  pairs.swap(now);
  now.clear();
  for (const TriggerPair& e : exits) {
    if (e.ca && e.cb) SendTrigger(*e.ca, *e.cb, false);
    if (e.ca && e.cb) SendTrigger(*e.cb, *e.ca, false);
  }
  for (const TriggerPair& e : enters) {
    if (e.ca && e.cb) SendTrigger(*e.ca, *e.cb, true);
    if (e.ca && e.cb) SendTrigger(*e.cb, *e.ca, true);
  }
}

void WorldImpl::SendTrigger(Collider& self, Collider& other, bool enter) {
  std::vector<Ref<Component>> receivers;
  const Ref<Collider> otherRef(other);
  GameObject& own = self.gameObject();
  for (const auto& c : own.components()) receivers.emplace_back(c.get());
  Rigidbody* body = self.proxy_ ? self.proxy_->body.get() : nullptr;
  if (body && &body->gameObject() != &own) {
    for (const auto& c : body->gameObject().components()) receivers.emplace_back(c.get());
  }
  for (const Ref<Component>& r : receivers) {
    Component* c = r.get();
    if (!c || !c->hasAwoken() || !c->gameObject().activeInHierarchy()) continue;
    Collider* o = otherRef.get();
    if (!o) return;
    try {
      if (enter) {
        c->OnTriggerEnter(*o);
      } else {
        c->OnTriggerExit(*o);
      }
    } catch (const std::exception& e) {
      Log::Error("Exception in {} of '{}': {}", enter ? "OnTriggerEnter" : "OnTriggerExit",
                 c->gameObject().name(), e.what());
    }
  }
}

void WorldImpl::EndPairsOf(Collider& c) {
  const uint64_t id = c.GetInstanceID();
  std::vector<Ref<Collider>> others;
  std::erase_if(pairs, [&](const TriggerPair& p) {
    if (p.a != id && p.b != id) return false;
    others.push_back(p.a == id ? p.cb : p.ca);
    return true;
  });
  for (const Ref<Collider>& o : others) {
    if (Collider* other = o.get()) SendTrigger(*other, c, false);
  }
}

}  // namespace physics_internal

// ------------------------------------------------------------------------------ PhysicsWorld

namespace {
// The live application's physics world (one application at a time, main thread only).
PhysicsWorld* g_physicsWorld = nullptr;
}  // namespace

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<physics_internal::WorldImpl>()) {
  g_physicsWorld = this;
  detail::SetPoseSink([](Transform& t, bool gone) {
    if (!g_physicsWorld) return;
    if (gone) {
      g_physicsWorld->impl().ForgetTransform(t);
    } else {
      g_physicsWorld->impl().NotePoseChange(t);
    }
  });
}
PhysicsWorld::~PhysicsWorld() {
  if (g_physicsWorld == this) {
    g_physicsWorld = nullptr;
    detail::SetPoseSink(nullptr);
  }
}

PhysicsWorld& PhysicsWorld::Get() { return Application::Current().GetSystem<PhysicsWorld>(); }

PhysicsWorld* PhysicsWorld::Find() { return g_physicsWorld; }

void PhysicsWorld::BeginFrame() {
  // A body that left the world meanwhile was put back as it left.
  for (const Ref<Rigidbody>& r : impl_->bodies) {
    if (Rigidbody* b = r.get()) b->RestoreStepPose();
  }
}

void PhysicsWorld::AfterUpdate() {
  // The game time since the last step: what a frame between steps is ahead of them.
  const float ahead = std::clamp(static_cast<float>(Time::timeAsDouble() - Time::fixedTimeAsDouble()), 0.0f,
                                 Time::fixedDeltaTime());
  if (!(ahead > 0)) return;
  for (const Ref<Rigidbody>& r : impl_->bodies) {
    if (Rigidbody* b = r.get()) b->PresentAhead(ahead);
  }
}

void PhysicsWorld::Simulate(float fixedDeltaTime) {
  if (!(fixedDeltaTime > 0)) return;
  impl_->Step(fixedDeltaTime);
}

const glm::vec3& PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::SetGravity(const glm::vec3& g) {
  if (physics_internal::Finite(g)) impl_->gravity = g;
}
bool PhysicsWorld::queriesHitTriggers() const { return impl_->queriesHitTriggers; }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { impl_->queriesHitTriggers = hit; }
LayerCollisionTable& PhysicsWorld::layerTable() { return impl_->layers; }
const LayerCollisionTable& PhysicsWorld::layerTable() const { return impl_->layers; }
void PhysicsWorld::SyncTransforms() { impl_->SyncAll(); }
size_t PhysicsWorld::colliderCount() const { return impl_->proxies.size(); }
size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::triggerPairCount() const { return impl_->pairs.size(); }

bool PhysicsWorld::RawClosestRayTest(const glm::vec3& from, const glm::vec3& to,
                                     glm::vec3* point) const {
  using physics_internal::ToBt;
  btCollisionWorld::ClosestRayResultCallback cb(ToBt(from), ToBt(to));
  impl_->world->rayTest(ToBt(from), ToBt(to), cb);
  if (!cb.hasHit()) return false;
  if (point) *point = physics_internal::ToGlm(cb.m_hitPointWorld);
  return true;
}

void PhysicsWorld::Register(Collider& c) { impl_->Add(c); }
void PhysicsWorld::Unregister(Collider& c) { impl_->Remove(c); }
void PhysicsWorld::Register(Rigidbody& b) { impl_->AddBody(b); }
void PhysicsWorld::Unregister(Rigidbody& b) { impl_->RemoveBody(b); }
void PhysicsWorld::Register(WheelCollider& w) { impl_->AddWheel(w); }
void PhysicsWorld::Unregister(WheelCollider& w) { impl_->RemoveWheel(w); }

}  // namespace engine
