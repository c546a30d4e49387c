#pragma once
// Small operations on transforms shared by tools and screens.

namespace engine {
class Transform;
}

namespace kolvex {

class TransformUtil {
 public:
  TransformUtil() = delete;
  // Destroys the object of every child, last child first, and detaches them all at once.
  static void DestroyChildren(engine::Transform& transform);
};

}  // namespace kolvex
