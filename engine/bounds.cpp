#include "engine/bounds.h"

#include <cmath>

namespace engine {

std::array<glm::vec3, 8> Bounds::Corners() const {
  std::array<glm::vec3, 8> out;
  for (int i = 0; i < 8; ++i) {
    out[static_cast<size_t>(i)] =
        glm::vec3((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
  }
  return out;
}

Bounds Bounds::Transformed(const glm::mat4& m) const {
  // The centre moves as a point; each axis of the result spans the sum of the absolute
  // contributions of the three half sizes (the tight box around the moved box).
  const glm::vec3 c = glm::vec3(m * glm::vec4(center(), 1.0f));
  const glm::vec3 h = extents();
  glm::vec3 e(0.0f);
  for (int row = 0; row < 3; ++row) {
    e[row] = std::abs(m[0][row]) * h.x + std::abs(m[1][row]) * h.y + std::abs(m[2][row]) * h.z;
  }
  return {c - e, c + e};
}

}  // namespace engine
