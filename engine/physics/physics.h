#pragma once
// The physics queries and settings of the running application. Queries see the colliders as of
// the last simulation step (or the last SyncTransforms): a collider moved by hand between steps is
// seen where it was until then. Ray hits come nearest first; a ray starting inside a box does not
// hit that box, and mesh triangles are hit from their front side only. Box casts report the boxes
// they already overlap at the start (distance 0, normal against the direction). Trigger colliders
// are reported unless the query or queriesHitTriggers says otherwise.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <span>
#include <vector>

#include "engine/layers.h"
#include "engine/object.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Collider;

class Physics {
 public:
  static glm::vec3 gravity();
  static void SetGravity(const glm::vec3& g);
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool hit);

  // The layer-pair table of triggers and wheel probes.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);

  // Brings every collider to its Transform's current pose now.
  static void SyncTransforms();

  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction,
                      float maxDistance = kPhysicsInfinity, int layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                      float maxDistance = kPhysicsInfinity, int layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kPhysicsInfinity,
                      int layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Every collider the ray hits (its nearest hit on each), nearest first.
  static std::vector<RaycastHit> RaycastAll(
      const glm::vec3& origin, const glm::vec3& direction, float maxDistance = kPhysicsInfinity,
      int layerMask = kDefaultRaycastLayers,
      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // As RaycastAll into the caller's buffer (the nearest results.size() hits); returns the count.
  static int RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction,
                             std::span<RaycastHit> results, float maxDistance = kPhysicsInfinity,
                             int layerMask = kDefaultRaycastLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // The segment from start to end.
  static bool Linecast(const glm::vec3& start, const glm::vec3& end,
                       int layerMask = kDefaultRaycastLayers,
                       QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(const glm::vec3& start, const glm::vec3& end, RaycastHit& hit,
                       int layerMask = kDefaultRaycastLayers,
                       QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

  // A box (centre, half extents, orientation) moved along direction over maxDistance. At most
  // results.size() hits, nearest first (overlaps at the start first); returns the count.
  static int BoxCastNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents,
                             const glm::vec3& direction, std::span<RaycastHit> results,
                             const glm::quat& orientation = glm::quat(1, 0, 0, 0),
                             float maxDistance = kPhysicsInfinity,
                             int layerMask = kDefaultRaycastLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // The nearest hit of that cast.
  static bool BoxCast(const glm::vec3& center, const glm::vec3& halfExtents,
                      const glm::vec3& direction, RaycastHit& hit,
                      const glm::quat& orientation = glm::quat(1, 0, 0, 0),
                      float maxDistance = kPhysicsInfinity, int layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Every collider touching or inside the box.
  static std::vector<Ref<Collider>> OverlapBox(
      const glm::vec3& center, const glm::vec3& halfExtents,
      const glm::quat& orientation = glm::quat(1, 0, 0, 0), int layerMask = kAllLayers,
      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
};

}  // namespace engine
