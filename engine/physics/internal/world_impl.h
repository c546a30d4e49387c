#pragma once
// Private to engine/physics: the Bullet collision world and the per-collider Bullet objects.
// Nothing outside engine/physics includes this header.

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/layers.h"
#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/internal/geometry.h"
#include "engine/physics/internal/mesh_tree.h"
#include "engine/physics/physics_types.h"

namespace engine {
class Rigidbody;
class Transform;
class WheelCollider;
}  // namespace engine

namespace engine::physics_internal {

// The default mass properties of bodies are recomputed after this (once per step, and when
// colliders come, go or change shape).
void InvalidateMassProperties();

// Counts the changes of any collider's trigger flag, for lists that sort colliders by it.
uint64_t TriggerFlagsVersion();
void NoteTriggerFlagChange();

// Shares of a load among supports at the given points so that they sum to 1 and balance at
// `centre` (least-norm solution, negative shares cut to 0).
std::vector<double> BalanceWeights(const std::vector<glm::vec2>& points, const glm::vec2& centre);

// Triangles of a mesh near where one body's wheels probe it, in the mesh's own frame, in the
// order the mesh's tree lists them. A probe whose path lies inside `lo`..`hi` can only hit these
// (any triangle it can hit has a point in the box), so testing them one by one gives what a walk
// of the mesh's whole tree would. Kept while probes fall inside the box; dropped with the shape.
struct MeshPatch {
  struct Triangle {
    btVector3 v[3];
    glm::vec3 lo, hi;  // the triangle's bounds, widened by more than a ray test's edge tolerance
    int index = -1;
    bool always = false;  // a sliver whose tolerance is not bounded by its bounds: always tested
  };
  glm::vec3 lo{0.0f}, hi{0.0f};
  std::vector<Triangle> triangles;
  uint64_t lastUse = 0;
};

struct ColliderProxy {
  explicit ColliderProxy(Collider& c) : owner(&c), transform(&c.transform()) {}
  ~ColliderProxy();

  Collider* owner;  // the collider that owns this proxy
  Transform* transform;  // the owner's (a component's transform is fixed for its life)
  btCollisionObject object;
  std::unique_ptr<btBoxShape> box;
  std::shared_ptr<MeshTree> meshTree;  // meshes: the shared tree of the mesh's triangles
  btBvhTriangleMeshShape* bvh = nullptr;  // meshTree's shape
  std::unique_ptr<btScaledBvhTriangleMeshShape> scaled;

  bool registered = false;
  // In the queries' reach: either in Bullet's tree (a static collider, `inTree`) or, moving with
  // a body, in the world's list of movers (`moverIndex` is its place there).
  bool inWorld = false;
  bool inTree = false;
  size_t moverIndex = kNotMover;
  static constexpr size_t kNotMover = ~size_t{0};
  bool shapeDirty = true;
  bool poseKnown = false;
  // Whether the world watches the transform's pose (see WorldImpl::UpdateWatch).
  bool watched = false;
  bool hasShape = false;
  size_t index = 0;
  uint64_t attachEpoch = 0;
  uint64_t attachHierarchy = 0;  // engine hierarchy version of the last look-up
  glm::mat4 synced{1.0f};
  uint64_t syncedVersion = 0;  // the transform's pose version when `synced` was read
  glm::vec3 scale{1.0f};

  // World-space data of the last sync.
  Obb obb;               // boxes
  glm::mat4 world{1.0f};  // meshes: full local-to-world (with scale)
  glm::mat4 invWorld{1.0f};
  glm::mat3 normalMatrix{1.0f};
  Bounds bounds;
  Ref<Rigidbody> body;
  // Meshes: the patches the wheels probe (see MeshPatch); cleared when the shape is rebuilt.
  std::vector<MeshPatch> patches;
};

struct QueryFilter {
  int mask = kDefaultRaycastLayers;
  bool hitTriggers = true;
  const Rigidbody* ignoreBody = nullptr;
};

struct RawHit {
  ColliderProxy* proxy = nullptr;
  float distance = 0;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  int triangle = -1;
};

// One live wheel's probe this step, read once at the start: the bounds of its body's probes
// need every probe's start and direction before the first wheel probes.
struct WheelProbe {
  WheelCollider* wheel = nullptr;
  Rigidbody* body = nullptr;  // the body the wheel pushes (null: a wheel on no body)
  float sprungMass = 0;  // the mass the wheel's spring carries at rest
  glm::vec3 top{0.0f};  // where the probe starts: the wheel's centre in the world
  glm::vec3 up{0.0f};  // the wheel's up axis; the probe goes down along it
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // the wheel's world rotation, before steering
  int mask = 0;  // the layers the probe hits
};

// The colliders one body's probes (those with one layer mask) can hit this step: every collider
// whose bounds meet the box around those probes, found with one box query, so that each wheel
// tests these rather than walk the whole tree. A superset of what any of them can hit, so the
// answers are those of the general query.
struct GroundCandidates {
  const Rigidbody* body = nullptr;
  int mask = 0;
  bool valid = false;  // whether the set below was gathered for `body` and `mask`
  glm::vec3 probesLo{0.0f}, probesHi{0.0f};  // the bounds of the probes it was gathered for
  std::vector<ColliderProxy*> colliders;
  size_t boxes = 0;  // how many of `colliders` are boxes

  bool HeldFor(const Rigidbody* b, int m) const { return valid && b == body && m == mask; }
};

// The world centre of mass of the last body a wheel touched down for: the probes move no body
// and change no collider, so it holds for the whole step.
struct CentreOfMassCache {
  Rigidbody* body = nullptr;
  glm::vec3 centre{0.0f};
};

struct TriggerPair {
  uint64_t a = 0, b = 0;  // instance ids, a < b
  Ref<Collider> ca, cb;
};

struct WorldImpl {
  WorldImpl();
  ~WorldImpl();

  // --- registration and sync
  void Add(Collider& c);
  void Remove(Collider& c);
  void AddBody(Rigidbody& b);
  void RemoveBody(Rigidbody& b);
  void AddWheel(WheelCollider& w);
  void RemoveWheel(WheelCollider& w);
  void Sync(ColliderProxy& p);
  // Puts a synced collider with a shape where it belongs (the tree when static, the movers when
  // it moves with a body), or takes it out of the queries' reach altogether.
  void Place(ColliderProxy& p, const btVector3& mn, const btVector3& mx);
  void Leave(ColliderProxy& p);
  // Inline: every sync of a moving collider passes here.
  void LeaveTree(ColliderProxy& p) {
    if (!p.inTree) return;
    world->removeCollisionObject(&p.object);
    p.inTree = false;
  }
  void LeaveMovers(ColliderProxy& p) {
    if (p.moverIndex == ColliderProxy::kNotMover) return;
    // The last mover takes its place.
    ColliderProxy* last = movers.back();
    movers[p.moverIndex] = last;
    last->moverIndex = p.moverIndex;
    movers.pop_back();
    p.moverIndex = ColliderProxy::kNotMover;
  }
  // After the collider's body changed: moves it between the tree and the movers.
  void Rehome(ColliderProxy& p);
  // A registered collider out of the movers (static, or out of reach) is synced when its pose
  // is reported changed, a mover at every step: this keeps the proxy's transform watched
  // exactly while it is the former.
  void UpdateWatch(ColliderProxy& p);
  // Notes a watched pose's change for the next sync.
  void NotePoseChange(Transform& t) { movedStill.push_back(&t); }
  // A watched transform dies before its colliders left: they hold it no longer.
  void ForgetTransform(Transform& t);
  void SyncAll();
  void ResolveBody(ColliderProxy& p);
  void BuildShape(ColliderProxy& p);
  void PrepareQueries();

  // --- queries
  bool Accept(const ColliderProxy& p, const QueryFilter& f) const;
  bool RayProxy(const ColliderProxy& p, const glm::vec3& origin, const glm::vec3& dir,
                float maxDistance, RawHit* hit) const;
  // As RayProxy for a wheel probe (finite length) that lies inside the world box `nearLo`..
  // `nearHi` (its body's probes): a mesh is tested through the patch around that box.
  bool RayProxyNear(ColliderProxy& p, const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                    const glm::vec3& nearLo, const glm::vec3& nearHi, RawHit* hit);
  // Visits the proxies whose bounds the ray crosses within maxDistance (finite): the tree's,
  // then the movers.
  template <class F>
  void VisitRay(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, F&& f) const;
  // Visits the colliders whose bounds (with a slack) meet min..max: the static ones the tree
  // holds, then the movers; VisitTreeAabb the static ones only, VisitMoversAabb the movers only.
  template <class F>
  void VisitAabb(const glm::vec3& min, const glm::vec3& max, F&& f) const;
  template <class F>
  void VisitTreeAabb(const glm::vec3& min, const glm::vec3& max, F&& f) const;
  template <class F>
  void VisitMoversAabb(const glm::vec3& min, const glm::vec3& max, F&& f) const;
  float FiniteLength(const glm::vec3& origin, float maxDistance) const;
  bool Closest(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
               const QueryFilter& f, RawHit* hit);
  void All(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, const QueryFilter& f,
           std::vector<RawHit>& out);
  bool SweepProxy(const ColliderProxy& p, const Obb& box, const glm::vec3& displacement,
                  SweepResult* result) const;
  void BoxCast(const Obb& box, const glm::vec3& dir, float maxDistance, const QueryFilter& f,
               std::vector<RawHit>& out);
  // Whether a box at rest overlaps a mesh.
  bool OverlapsMesh(const ColliderProxy& mesh, const Obb& box) const;
  bool Overlaps(const ColliderProxy& a, const ColliderProxy& b) const;

  // --- step
  void Step(float dt);
  // The wheels' part of the step, in its order: the live wheels' probes are read, each body's
  // mass is shared among its wheels, then each wheel probes the ground under it and either
  // touches down (its spring pushes its body) or hangs at full extension.
  void StepWheels(float dt);
  void CollectWheelProbes();
  void ShareBodyMassAmongWheels();
  // Gathers the candidates of the probes from `first` on that share its body and layer mask
  // (`filter` is the first one's).
  void GatherGroundCandidates(size_t first, const QueryFilter& filter);
  // The nearest ground under the probe within `probeLength`.
  bool ProbeGround(const WheelProbe& probe, const QueryFilter& filter, float probeLength,
                   RawHit* ground);
  void TouchDown(const WheelProbe& probe, const RawHit& ground, float gravityMagnitude, float dt,
                 CentreOfMassCache& centres);
  static void Hang(const WheelProbe& probe);
  void StepTriggers();
  void SendTrigger(Collider& self, Collider& other, bool enter);
  // Ends the overlaps of a collider that leaves, telling the colliders that stay.
  void EndPairsOf(Collider& c);

  bool QueriesHitTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
  }

  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  bool queriesHitTriggers = true;
  LayerCollisionTable layers = LayerCollisionTable::ProjectDefault();

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btNullPairCache> pairCache;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btCollisionWorld> world;

  std::vector<ColliderProxy*> proxies;  // registered; each unregisters itself before it dies
  // The colliders that move with a body: they stay out of the tree, whose every query visits
  // them from this short list instead (so the tree holds the track only, and moving cars never
  // rebuild it).
  std::vector<ColliderProxy*> movers;
  // The watched transforms whose pose changed since the last sync (an entry may repeat); an entry
  // goes when its transform's last watch ends.
  std::vector<Transform*> movedStill;
  std::vector<Transform*> syncMoved;  // scratch of SyncAll
  std::vector<Collider*> syncColliders;  // scratch of SyncAll
  // The triggers among the colliders in reach, kept while none comes, goes or changes its flag.
  std::vector<ColliderProxy*> triggerList;
  uint64_t triggerListTree = 0, triggerListFlags = 0;
  std::vector<Ref<Rigidbody>> bodies;
  std::vector<Ref<WheelCollider>> wheels;
  std::vector<TriggerPair> pairs;  // sorted by (a, b)
  uint64_t bodyEpoch = 1;
  // The body epoch and hierarchy version at which every collider's body was last looked up.
  uint64_t resolvedEpoch = 0;
  uint64_t resolvedHierarchy = 0;
  // Per-step scratch, kept to spare allocations.
  std::vector<WheelProbe> stepProbes;  // the live wheels' probes, in the wheels' order
  std::vector<Rigidbody*> stepBalancedBodies;  // the bodies whose mass is shared out already
  std::vector<size_t> stepBodyWheels;  // one body's probes (indices into stepProbes)
  std::vector<glm::vec2> stepWheelSpots;  // where those wheels sit in the body's x-z plane
  GroundCandidates stepCandidates;
  std::vector<TriggerPair> stepPairs;       // the trigger pairs found this step
  std::vector<ColliderProxy*> stepTriggers, stepGroupTriggers, stepStatics;
  int addsSinceOptimize = 0;
  uint64_t stepCount = 0;  // steps taken, for the patches' last use
  // The colliders in the tree by layer, for queries that ask for a few layers holding a few
  // colliders (the cars' volumes): testing those beats walking the tree past the whole track.
  // Rebuilt when a collider enters or leaves the tree or any object changes its layer.
  uint64_t treeVersion = 1;  // changes whenever a collider enters or leaves the tree
  uint64_t layerListsTree = 0, layerListsLayers = 0;
  std::vector<std::vector<ColliderProxy*>> layerLists;
  // Calls f for a superset of the colliders on the layers of `mask` whose bounds meet lo..hi,
  // in no particular order; false when the layers hold too many (then nothing was visited).
  template <class F>
  bool VisitLayersAabb(int mask, const glm::vec3& lo, const glm::vec3& hi, F&& f);
};

}  // namespace engine::physics_internal
