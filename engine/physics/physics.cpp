/*
 * Checks the arguments of ray, box and overlap queries and hands them to the shared collision
 * world, then turns its raw hits into public ones. A ray or box cast normalises its direction,
 * settles the trigger rule into a filter, lets the world collect the hits and copies out as many
 * as the caller can take. The simpler overloads funnel into the fuller ones, so the checks sit in
 * few places. Without a running application, queries find nothing, setters do nothing and getters
 * give defaults.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {

using physics_internal::QueryFilter;
using physics_internal::RawHit;

// Null when no application runs, so each query must test the result before using it.
physics_internal::WorldImpl* QueryWorld() {
  if (!Application::Exists()) return nullptr;
  return &PhysicsWorld::Get().impl();
}

// Scales d to length 1, so that distances along it are in world units whatever length the caller
// passed: (3, 0, 4) becomes (0.6, 0, 0.8). On false, *unit is left unset.
bool Direction(const glm::vec3& d, glm::vec3* unit) {
  const float len = glm::length(d);
  // The negated comparison also catches a NaN length, which compares false with everything. The
  // second test catches infinite components and lengths that overflow.
  if (!(len > 1e-12f) || !std::isfinite(len)) return false;
  *unit = d / len;
  return true;
}

bool FinitePoint(const glm::vec3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Needs a hit the world has filled in, since the proxy is dereferenced unchecked. The result
// refers to the owning collider and not to the proxy, which stays internal to the physics code.
RaycastHit ToHit(const RawHit& h) {
  RaycastHit out;
  out.point = h.point;
  out.normal = h.normal;
  out.distance = h.distance;
  out.collider = h.proxy->owner;
  out.triangleIndex = h.triangle;
  return out;
}

// UseGlobal is resolved here, at the time of the call, so a later change of the global setting
// affects only later queries. ignoreBody stays null: these queries leave out no body.
QueryFilter Filter(const physics_internal::WorldImpl& w, int mask, QueryTriggerInteraction q) {
  QueryFilter f;
  f.mask = mask;
  f.hitTriggers = w.QueriesHitTriggers(q);
  return f;
}

physics_internal::Obb MakeBox(const glm::vec3& center, const glm::vec3& halfExtents,
                              const glm::quat& orientation) {
  physics_internal::Obb b;
  // A quaternion of almost no length cannot be normalised, so it counts as no rotation; others are
  // brought to unit length to keep the three axes orthonormal.
  const glm::quat q = glm::length(orientation) > 1e-6f ? glm::normalize(orientation) : glm::quat(1, 0, 0, 0);
  b.center = center;
  b.axis[0] = q * glm::vec3(1, 0, 0);
  b.axis[1] = q * glm::vec3(0, 1, 0);
  b.axis[2] = q * glm::vec3(0, 0, 1);
  // A negative half extent means the same box as its positive twin.
  b.half = glm::abs(halfExtents);
  return b;
}

}  // namespace

glm::vec3 Physics::gravity() {
  PhysicsWorld* w = Application::Exists() ? &PhysicsWorld::Get() : nullptr;
  // The fallback equals the value a new world starts with.
  return w ? w->gravity() : glm::vec3(0.0f, -9.81f, 0.0f);
}

void Physics::SetGravity(const glm::vec3& g) {
  if (Application::Exists()) PhysicsWorld::Get().SetGravity(g);
}

bool Physics::queriesHitTriggers() {
  return Application::Exists() ? PhysicsWorld::Get().queriesHitTriggers() : true;
}

void Physics::SetQueriesHitTriggers(bool hit) {
  if (Application::Exists()) PhysicsWorld::Get().SetQueriesHitTriggers(hit);
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  // The table stores which pairs collide, the opposite of ignoring, hence the negation here and in
  // the getter.
  if (Application::Exists()) PhysicsWorld::Get().layerTable().Set(layer1, layer2, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  if (!Application::Exists()) return false;
  return !PhysicsWorld::Get().layerTable().Collides(layer1, layer2);
}

void Physics::SyncTransforms() {
  if (Application::Exists()) PhysicsWorld::Get().SyncTransforms();
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      int layerMask, QueryTriggerInteraction q) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, q);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                      float maxDistance, int layerMask, QueryTriggerInteraction q) {
  physics_internal::WorldImpl* w = QueryWorld();
  glm::vec3 dir;
  // Written as a negation so that a NaN distance is refused along with negative ones; zero and
  // infinity pass. A refused or missed ray leaves the caller's hit untouched.
  if (!w || !Direction(direction, &dir) || !FinitePoint(origin) || !(maxDistance >= 0)) return false;
  RawHit h;
  if (!w->Closest(origin, dir, maxDistance, Filter(*w, layerMask, q), &h)) return false;
  hit = ToHit(h);
  return true;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, q);
}

std::vector<RaycastHit> Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
  std::vector<RaycastHit> out;
  physics_internal::WorldImpl* w = QueryWorld();
  glm::vec3 dir;
  if (!w || !Direction(direction, &dir) || !FinitePoint(origin) || !(maxDistance >= 0)) return out;
  std::vector<RawHit> raw;
  w->All(origin, dir, maxDistance, Filter(*w, layerMask, q), raw);
  out.reserve(raw.size());
  for (const RawHit& h : raw) out.push_back(ToHit(h));
  return out;
}

int Physics::RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction,
                             std::span<RaycastHit> results, float maxDistance, int layerMask,
                             QueryTriggerInteraction q) {
  physics_internal::WorldImpl* w = QueryWorld();
  glm::vec3 dir;
  if (!w || results.empty() || !Direction(direction, &dir) || !FinitePoint(origin) ||
      !(maxDistance >= 0)) {
    return 0;
  }
  // Kept per thread and only cleared between calls, so its capacity is reused and repeated queries
  // seldom allocate.
  thread_local std::vector<RawHit> raw;
  raw.clear();
  w->All(origin, dir, maxDistance, Filter(*w, layerMask, q), raw);
  // The world gathers every hit first and the surplus is cut here: with 5 hits and room for 3, the
  // first 3 in its nearest-first order are copied and 3 is returned. Entries past the count keep
  // their old contents.
  const size_t n = std::min(raw.size(), results.size());
  for (size_t i = 0; i < n; ++i) results[i] = ToHit(raw[i]);
  return static_cast<int>(n);
}

bool Physics::Linecast(const glm::vec3& start, const glm::vec3& end, int layerMask,
                       QueryTriggerInteraction q) {
  RaycastHit hit;
  return Linecast(start, end, hit, layerMask, q);
}

bool Physics::Linecast(const glm::vec3& start, const glm::vec3& end, RaycastHit& hit,
                       int layerMask, QueryTriggerInteraction q) {
  // The raw difference serves as direction because Raycast normalises it; the length must be
  // passed separately as the limit. If start equals end there is no direction, and the answer is
  // false.
  return Raycast(start, end - start, hit, glm::length(end - start), layerMask, q);
}

int Physics::BoxCastNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents,
                             const glm::vec3& direction, std::span<RaycastHit> results,
                             const glm::quat& orientation, float maxDistance, int layerMask,
                             QueryTriggerInteraction q) {
  physics_internal::WorldImpl* w = QueryWorld();
  glm::vec3 dir;
  if (!w || results.empty() || !Direction(direction, &dir) || !FinitePoint(center) ||
      !FinitePoint(halfExtents) || !(maxDistance >= 0)) {
    return 0;
  }
  thread_local std::vector<RawHit> raw;
  raw.clear();
  w->BoxCast(MakeBox(center, halfExtents, orientation), dir, maxDistance,
             Filter(*w, layerMask, q), raw);
  const size_t n = std::min(raw.size(), results.size());
  for (size_t i = 0; i < n; ++i) results[i] = ToHit(raw[i]);
  return static_cast<int>(n);
}

bool Physics::BoxCast(const glm::vec3& center, const glm::vec3& halfExtents,
                      const glm::vec3& direction, RaycastHit& hit, const glm::quat& orientation,
                      float maxDistance, int layerMask, QueryTriggerInteraction q) {
  // A buffer of one keeps just the first, nearest hit of the sorted list.
  RaycastHit one[1];
  if (BoxCastNonAlloc(center, halfExtents, direction, one, orientation, maxDistance, layerMask, q) ==
      0) {
    return false;
  }
  hit = one[0];
  return true;
}

std::vector<Ref<Collider>> Physics::OverlapBox(const glm::vec3& center,
                                               const glm::vec3& halfExtents,
                                               const glm::quat& orientation, int layerMask,
                                               QueryTriggerInteraction q) {
  std::vector<Ref<Collider>> out;
  physics_internal::WorldImpl* w = QueryWorld();
  if (!w || !FinitePoint(center) || !FinitePoint(halfExtents)) return out;
  std::vector<RawHit> raw;
  // An overlap test is a box cast of zero length, which reports what the box already meets at its
  // start. The direction has no influence on the distance covered; it merely has to be a unit
  // vector.
  w->BoxCast(MakeBox(center, halfExtents, orientation), glm::vec3(0, 0, 1), 0.0f,
             Filter(*w, layerMask, q), raw);
  for (const RawHit& h : raw) out.emplace_back(h.proxy->owner);
  return out;
}

}  // namespace engine
