#include "race/transform_util.h"

#include <vector>

#include "engine/game_object.h"
#include "engine/transform.h"

namespace kolvex {

void TransformUtil::DestroyChildren(engine::Transform& transform) {
  std::vector<engine::Transform*> children;
  children.reserve(static_cast<size_t>(transform.childCount()));
  for (int i = transform.childCount() - 1; i >= 0; --i) children.push_back(&transform.GetChild(i));
  for (engine::Transform* child : children) engine::Destroy(child->gameObject());
  // Destruction waits for the end of the frame; detached now, the children are gone from the
  // hierarchy at once (a recorder looking for its last point finds none).
  for (engine::Transform* child : children) child->SetParent(nullptr);
}

}  // namespace kolvex
