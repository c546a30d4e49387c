/*
 * Keeps a local position, rotation and scale for each object and works out the world pose from
 * them lazily. Setters end in MarkDirty, which flags the node and its descendants; the Update
 * functions later rebuild the rotation, position or matrix from the parent chain and clear the
 * flags. Two rules hold this together: a dirty rotation implies a dirty position and matrix, and
 * also dirty rotations in the descendants. World-space setters convert to local values through the
 * parent first. The hierarchy itself lives in the game objects' child lists, or in the scene's
 * roots for a node without a parent.
 */
#include "engine/transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace engine {

namespace detail {

glm::quat EulerToQuat(const glm::vec3& degrees) { return Euler(degrees); }
glm::vec3 QuatToEuler(const glm::quat& q) { return EulerAngles(q); }
glm::quat LookRotationQuat(const glm::vec3& forward, const glm::vec3& up) {
  return LookRotation(forward, up);
}

namespace {
// Shared by all transforms; null means no calls. It gets true from the destructor and false from
// MarkDirty, in both cases just for transforms with poseWatchers_ set.
PoseSink g_poseSink = nullptr;
}  // namespace

void SetPoseSink(PoseSink sink) { g_poseSink = sink; }

}  // namespace detail

Transform::~Transform() {
  if (poseWatchers_ && detail::g_poseSink) detail::g_poseSink(*this, true);
}

// Equal bits, not equal values: a write of -0 over +0 changes what the pose works out to.
static bool SameBits(const glm::vec3& a, const glm::vec3& b) {
  return std::memcmp(&a, &b, sizeof(glm::vec3)) == 0;
}

void Transform::SetLocalPosition(const glm::vec3& p) {
  // Writing the position held leaves the world pose, its version and the caches keyed on it.
  if (SameBits(p, localPosition_)) {
    // The write still counts for whoever polls hasChanged.
    hasChanged = true;
    return;
  }
  localPosition_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(const glm::quat& q) {
  // The inverses and products below expect a unit quaternion, and normalising here stops rounding
  // errors from building up over repeated turns.
  localRotation_ = glm::normalize(q);
  MarkDirty();
}

void Transform::SetLocalScale(const glm::vec3& s) {
  localScale_ = s;
  MarkDirty();
}

void Transform::SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  localPosition_ = p;
  localRotation_ = glm::normalize(q);
  MarkDirty();
}

// Takes the rotation as it is, since normalising again could alter its last bits. The caller has
// to pass a unit quaternion.
void Transform::RestoreLocalPose(const glm::vec3& p, const glm::quat& q) {
  localPosition_ = p;
  localRotation_ = q;
  MarkDirty();
}

glm::vec3 Transform::localEulerAngles() const { return detail::QuatToEuler(localRotation_); }

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
  SetLocalRotation(detail::EulerToQuat(degrees));
}

void Transform::MarkDirty() {
  hasChanged = true;
  // A dirty rotation means a dirty position and matrix, here and in every descendant: nothing
  // left to mark.
  if (rotationDirty_) return;
  rotationDirty_ = true;
  // If just the rotation was read since the last change, matrix and position are still dirty and
  // the version stays put. The walk below is needed all the same, because children may have had
  // their rotations read too.
  if (!dirty_ || !positionDirty_) {
    dirty_ = positionDirty_ = true;
    // A clean world matrix or position can only change through here (a dirty one is worked out
    // again before it is read), so counting these turns tells every change apart.
    ++poseVersion_;
    if (poseWatchers_ && detail::g_poseSink) detail::g_poseSink(*this, false);
    OnPoseChanged();
  }
  for (const auto& child : gameObject().children_) {
    // A child dirty already only takes the change flag (what its own MarkDirty would do), which
    // spares the call on the many children of a car that nothing read since its last move.
    Transform& t = *child->transform_;
    if (t.rotationDirty_) {
      t.hasChanged = true;
    } else {
      t.MarkDirty();
    }
  }
}

// Rebuilds the rotation without the cost of a matrix and leaves position and matrix dirty.
// Ancestors are cleaned first, so a clean rotation never sits below a dirty one; otherwise
// MarkDirty would stop at the ancestor and miss this node.
void Transform::UpdateRotation() const {
  if (!rotationDirty_) return;
  if (Transform* p = parent()) {
    if (p->rotationDirty_) p->UpdateRotation();
    worldRotation_ = glm::normalize(p->worldRotation_ * localRotation_);
  } else {
    worldRotation_ = localRotation_;
  }
  rotationDirty_ = false;
}

void Transform::UpdateWorld() const {
  if (!dirty_) return;
  // The inverse is just flagged here and computed when worldToLocalMatrix() asks for it.
  inverseDirty_ = true;
  // T * R * S, written out: the rotation's columns scaled, the translation in the last column.
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  glm::mat4 local;
  local[0] = glm::vec4(r[0] * localScale_.x, 0.0f);
  local[1] = glm::vec4(r[1] * localScale_.y, 0.0f);
  local[2] = glm::vec4(r[2] * localScale_.z, 0.0f);
  local[3] = glm::vec4(localPosition_, 1.0f);
  if (Transform* p = parent()) {
    p->UpdateWorld();
    // The parent stands on the left, so the local transform applies first: a parent at (10,0,0)
    // with scale 2 puts a child at local (1,0,0) at world (12,0,0).
    world_ = p->world_ * local;
    if (rotationDirty_) worldRotation_ = glm::normalize(p->worldRotation_ * localRotation_);
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
  positionDirty_ = false;
  rotationDirty_ = false;
}

// Refreshes the last column of world_ and the rotation. dirty_ stays set because the other three
// columns may be stale, so the full matrix still has to come from UpdateWorld.
void Transform::UpdatePosition() const {
  if (!positionDirty_) return;
  if (Transform* p = parent()) {
    p->UpdateWorld();
    // The translation column of p->world_ * local, as the matrix product works it out.
    const glm::mat4& m = p->world_;
    world_[3] = m[0] * localPosition_.x + m[1] * localPosition_.y + m[2] * localPosition_.z +
                m[3] * 1.0f;
    // Most readers of the position read the rotation next, and a clean position with a dirty
    // rotation would let a change stop short of the descendants.
    if (rotationDirty_) worldRotation_ = glm::normalize(p->worldRotation_ * localRotation_);
  } else {
    world_[3] = glm::vec4(localPosition_, 1.0f);
    worldRotation_ = localRotation_;
  }
  positionDirty_ = false;
  rotationDirty_ = false;
}

const glm::mat4& Transform::worldToLocalMatrix() const {
  // Has to come first, because a rebuilt matrix is what sets inverseDirty_.
  UpdateWorld();
  if (inverseDirty_) {
    inverseWorld_ = glm::inverse(world_);
    inverseDirty_ = false;
  }
  return inverseWorld_;
}

void Transform::SetPosition(const glm::vec3& p) {
  if (Transform* parentT = parent()) {
    SetLocalPosition(parentT->InverseTransformPoint(p));
  } else {
    SetLocalPosition(p);
  }
}

void Transform::SetRotation(const glm::quat& q) {
  if (Transform* parentT = parent()) {
    // World rotation is parent * local, so local is inverse(parent) * world.
    SetLocalRotation(glm::inverse(parentT->rotation()) * q);
  } else {
    SetLocalRotation(q);
  }
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  if (Transform* parentT = parent()) {
    // Both values are converted before either is stored, and the descendants are walked once
    // instead of twice.
    SetLocalPositionAndRotation(parentT->InverseTransformPoint(p),
                                glm::inverse(parentT->rotation()) * q);
  } else {
    SetLocalPositionAndRotation(p, q);
  }
}

glm::vec3 Transform::eulerAngles() const { return detail::QuatToEuler(rotation()); }

void Transform::SetEulerAngles(const glm::vec3& degrees) {
  SetRotation(detail::EulerToQuat(degrees));
}

// Multiplies scales axis by axis and ignores rotations: local (1,2,1) under (2,2,2) gives (2,4,2).
// Below a rotated node with uneven scale this is an approximation.
glm::vec3 Transform::lossyScale() const {
  glm::vec3 s = localScale_;
  for (Transform* p = parent(); p; p = p->parent()) s *= p->localScale_;
  return s;
}

void Transform::SetForward(const glm::vec3& forward) {
  SetRotation(detail::LookRotationQuat(forward, glm::vec3(0, 1, 0)));
}

// Applies the shortest turn from +Y to upAxis and replaces the old rotation, so the previous
// heading is not kept. upAxis must not be zero.
void Transform::SetUp(const glm::vec3& upAxis) {
  SetRotation(glm::rotation(glm::vec3(0, 1, 0), glm::normalize(upAxis)));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f));
}

// Undoes the rotation alone, so the length is kept; InverseTransformVector undoes scale as well.
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const {
  return glm::inverse(rotation()) * d;
}

// The 0 in w leaves the translation out, where TransformPoint passes 1 to include it.
glm::vec3 Transform::TransformVector(const glm::vec3& v) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.0f));
}

glm::vec3 Transform::InverseTransformVector(const glm::vec3& v) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(v, 0.0f));
}

void Transform::Translate(const glm::vec3& t, Space relativeTo) {
  SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(t) : t));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space relativeTo) {
  const glm::quat e = detail::EulerToQuat(eulerDegrees);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (relativeTo == Space::Self) {
    SetLocalRotation(localRotation_ * e);
  } else {
    SetRotation(e * rotation());
  }
}

void Transform::Rotate(const glm::vec3& axis, float angleDegrees, Space relativeTo) {
  const float len = glm::length(axis);
  // Written as a negation so that a NaN length returns here too, as well as a zero axis.
  if (!(len > 0)) return;
  const glm::vec3 worldAxis = relativeTo == Space::Self ? TransformDirection(axis / len) : axis / len;
  SetRotation(glm::angleAxis(glm::radians(angleDegrees), worldAxis) * rotation());
}

// Turns the offset from the point and adds it back: (2,0,0) about (1,0,0), 90 degrees around +Y,
// has offset (1,0,0), which becomes (0,0,-1), so it ends at (1,0,-1).
void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float angleDegrees) {
  const float len = glm::length(axis);
  if (!(len > 0)) return;
  const glm::quat q = glm::angleAxis(glm::radians(angleDegrees), axis / len);
  SetPositionAndRotation(point + q * (position() - point), q * rotation());
}

void Transform::LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp) {
  const glm::vec3 f = worldPoint - position();
  // A target this close gives no usable direction, so the rotation is left as it is.
  if (!(glm::length(f) > 1e-6f)) return;
  SetRotation(detail::LookRotationQuat(f, worldUp));
}

void Transform::LookAt(const Transform& target, const glm::vec3& worldUp) {
  LookAt(target.position(), worldUp);
}

Transform& Transform::root() {
  Transform* t = this;
  while (Transform* p = t->parent()) t = p;
  return *t;
}

// Counts destroyed children still in the list, so it matches the indexes GetChild takes.
int Transform::childCount() const { return static_cast<int>(gameObject().children_.size()); }

Transform& Transform::GetChild(int index) const {
  const auto& children = gameObject().children_;
  if (index < 0 || index >= static_cast<int>(children.size())) {
    throw std::out_of_range("Transform child index out of range");
  }
  return *children[static_cast<size_t>(index)]->transform_;
}

// Walks one level per path part, as in "Body/Wheel"; an empty path gives this transform. The first
// live match at a level is final: if a second "Body" holds the wheel, the result is still null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    Transform* next = nullptr;
    for (const auto& child : current->gameObject().children_) {
      if (!child->isDestroyed() && child->name() == part) {
        next = child->transform_;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return const_cast<Transform*>(current);
}

// Depth first: a child's whole subtree is searched before its next sibling. A destroyed child
// hides its subtree.
Transform* Transform::FindDeep(std::string_view name) const {
  for (const auto& child : gameObject().children_) {
    if (child->isDestroyed()) continue;
    if (child->name() == name) return child->transform_;
    if (Transform* t = child->transform_->FindDeep(name)) return t;
  }
  return nullptr;
}

// A transform counts as its own child here, which is how SetParent also refuses to put a node
// under itself.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent()) {
    if (t == &other) return true;
  }
  return false;
}

int Transform::GetSiblingIndex() const {
  const GameObject& go = gameObject();
  const auto& list = go.parent_ ? go.parent_->children_ : go.scene_->roots_;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == &go) return static_cast<int>(i);
  }
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  GameObject& go = gameObject();
  auto& list = go.parent_ ? go.parent_->children_ : go.scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &go; });
  if (it == list.end()) return;
  // Ownership moves to a local first; erasing the slot while it still held the object would
  // destroy it.
  std::unique_ptr<GameObject> self = std::move(*it);
  list.erase(it);
  // The index counts places after the removal: in A, B, C, moving A to 1 gives B, A, C. Values out
  // of range are clamped, which SetAsLastSibling relies on.
  const size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(self));
  detail::BumpHierarchyVersion();  // searches of the children meet them in another order
}

void Transform::SetAsLastSibling() {
  GameObject& go = gameObject();
  const auto& list = go.parent_ ? go.parent_->children_ : go.scene_->roots_;
  SetSiblingIndex(static_cast<int>(list.size()));
}

// With worldPositionStays false the local values are kept, so the object moves along with its new
// parent. Asking for the current parent changes nothing, not even the sibling order.
void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject& go = gameObject();
  GameObject* newParentObject = newParent ? &newParent->gameObject() : nullptr;
  if (newParentObject == go.parent_) return;
  // A cycle would make the loops that climb through parent() run forever.
  if (newParent && newParent->IsChildOf(*this)) {
    Log::Error("Cannot parent '{}' under its own descendant '{}'", go.name(), newParent->name());
    return;
  }
  // Read before Detach, while the old parent still defines the world pose.
  const glm::vec3 worldPos = position();
  const glm::quat worldRot = rotation();
  const glm::vec3 worldScale = lossyScale();

  std::unique_ptr<GameObject> self = CurrentWorld().Detach(go);
  GameObject::Adopt(std::move(self), newParent);

  if (worldPositionStays) {
    if (newParent) {
      localPosition_ = newParent->InverseTransformPoint(worldPos);
      localRotation_ = glm::normalize(glm::inverse(newParent->rotation()) * worldRot);
      const glm::vec3 ps = newParent->lossyScale();
      // Divides out the new parent's scale: world 4 under 2 gives local 2. An axis where the
      // parent's scale is 0 takes the world value instead of dividing by zero.
      localScale_ = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                              ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                              ps.z != 0 ? worldScale.z / ps.z : worldScale.z);
    } else {
      localPosition_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
  }
  // Force the walk: the parent changed even if this node was dirty.
  dirty_ = positionDirty_ = rotationDirty_ = false;
  // With the flags cleared this cannot return early, so the version rises and the children are
  // marked.
  MarkDirty();
}

}  // namespace engine
