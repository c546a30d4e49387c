#pragma once
// Position, rotation and scale of an object and its place in the hierarchy. Left-handed frame:
// +x right, +y up, +z forward; Euler angles in degrees, applied Z, then X, then Y.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string_view>

#include "engine/component.h"

namespace engine {

enum class Space { World, Self };

class Transform : public Component {
 public:
  Transform() = default;
  ~Transform() override;

  // Local pose (relative to the parent).
  const glm::vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const glm::vec3& p);
  const glm::quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const glm::quat& q);
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalScale(const glm::vec3& s);
  glm::vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);
  void SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q);
  // Puts back a local pose read from localPosition() and localRotation() bit for bit (the setters
  // above normalise the rotation, which can move its last bits).
  void RestoreLocalPose(const glm::vec3& p, const glm::quat& q);

  // World pose. The reads are inline so that one of an up-to-date pose costs no call.
  glm::vec3 position() const {
    if (positionDirty_) UpdatePosition();
    return glm::vec3(world_[3]);
  }
  void SetPosition(const glm::vec3& p);
  glm::quat rotation() const {
    if (rotationDirty_) UpdateRotation();
    return worldRotation_;
  }
  void SetRotation(const glm::quat& q);
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);
  glm::vec3 lossyScale() const;

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  void SetForward(const glm::vec3& forward);
  void SetUp(const glm::vec3& up);

  const glm::mat4& localToWorldMatrix() const {
    if (dirty_) UpdateWorld();
    return world_;
  }
  const glm::mat4& worldToLocalMatrix() const;

  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  // Directions: rotation only.
  glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const;
  // Vectors: rotation and scale, no translation.
  glm::vec3 TransformVector(const glm::vec3& v) const;
  glm::vec3 InverseTransformVector(const glm::vec3& v) const;

  void Translate(const glm::vec3& translation, Space relativeTo = Space::Self);
  void Rotate(const glm::vec3& eulerDegrees, Space relativeTo = Space::Self);
  void Rotate(const glm::vec3& axis, float angleDegrees, Space relativeTo = Space::Self);
  void RotateAround(const glm::vec3& point, const glm::vec3& axis, float angleDegrees);
  // Turns the forward axis toward the point, with the up axis toward worldUp.
  void LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp = glm::vec3(0, 1, 0));
  void LookAt(const Transform& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

  // Hierarchy.
  Transform* parent() const { return parent_; }
  // Moves the object under a new parent (nullptr: to the root of its scene). With
  // worldPositionStays the world pose is kept, else the local pose.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform& root();
  int childCount() const;
  Transform& GetChild(int index) const;
  // A descendant by name ("Wheel") or path ("Body/Wheel"), searching direct children per step.
  Transform* Find(std::string_view path) const;
  // A descendant by name at any depth, depth-first.
  Transform* FindDeep(std::string_view name) const;
  bool IsChildOf(const Transform& other) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  // Set whenever the pose changes; cleared by whoever reads it.
  bool hasChanged = true;

  // Changes whenever the world pose may have changed since it was last worked out (this
  // transform's own pose, an ancestor's, the parent, the scale). Equal values mean the world
  // matrix read then is still the one read now, so a cache of something derived from the world
  // pose can keep its copy without reading and comparing the matrix.
  uint64_t poseVersion() const { return poseVersion_; }

  // Watchers of this pose (the physics world, for the colliders it keeps still): while there
  // are any, each change of the world pose (each turn of poseVersion) is reported to the pose
  // sink, so a watcher learns of the few poses that change instead of reading every one.
  void AddPoseWatcher() { ++poseWatchers_; }
  void RemovePoseWatcher() {
    if (poseWatchers_ > 0) --poseWatchers_;
  }
  uint32_t poseWatchers() const { return poseWatchers_; }

 protected:
  // Called when the world pose of this transform (or an ancestor) changed.
  virtual void OnPoseChanged() {}

 private:
  void MarkDirty();
  void UpdateWorld() const;
  void UpdatePosition() const;
  void UpdateRotation() const;

  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};

  // The world pose is worked out lazily, in three steps: the world rotation alone (a chain of
  // quaternion products, all that rotation(), forward() and the direction transforms need), the
  // world position with it (the translation column of the matrix: the parent's matrix applied to
  // the local position, the same operations in the same order as in the whole product, so the
  // same bits) and the whole matrix (which brings the other two up to date as well). A dirty
  // rotation implies a dirty position, a dirty position a dirty matrix, and a dirty flag on a
  // transform implies the same flag on all its descendants.
  mutable bool dirty_ = true;          // world_ (and the inverse) need working out again
  mutable bool positionDirty_ = true;  // world_[3] needs working out again
  mutable bool rotationDirty_ = true;  // worldRotation_ needs working out again
  // The inverse of world_ for the inverse transforms, worked out on first use after world_ was.
  mutable bool inverseDirty_ = true;
  uint64_t poseVersion_ = 0;  // counts the clean-to-dirty turns of the world matrix or position
  uint32_t poseWatchers_ = 0;
  Transform* parent_ = nullptr;  // the parent object's, kept with the object's parent

  friend class GameObject;
  friend class World;
  mutable glm::mat4 world_{1.0f};
  mutable glm::mat4 inverseWorld_{1.0f};
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

namespace detail {
// Z, X, Y order, degrees.
glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& q);
glm::quat LookRotationQuat(const glm::vec3& forward, const glm::vec3& up);
// Where the changes of watched poses are reported (one sink: the live physics world's), and a
// watched transform's end (`gone`); null leaves them unreported.
using PoseSink = void (*)(Transform& changed, bool gone);
void SetPoseSink(PoseSink sink);
}  // namespace detail

}  // namespace engine
