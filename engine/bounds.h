#pragma once
// An axis-aligned box, by its minimum and maximum corners: a collider's world box, a renderer's
// mesh box in its own frame and the world box around it (Renderer::bounds); a camera tells
// whether a box lies in its view (Camera::IsInView).

#include <array>
#include <glm/glm.hpp>

namespace engine {

struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};

  // From the centre and the full size.
  static Bounds FromCenterSize(const glm::vec3& center, const glm::vec3& size) {
    return {center - size * 0.5f, center + size * 0.5f};
  }

  glm::vec3 center() const { return (min + max) * 0.5f; }
  glm::vec3 size() const { return max - min; }
  glm::vec3 extents() const { return (max - min) * 0.5f; }
  // Inclusive of every face.
  bool Contains(const glm::vec3& p) const {
    return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y &&
           p.z <= max.z;
  }
  // Grows to hold the point.
  void Encapsulate(const glm::vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  // The eight corners (bit 0: x, bit 1: y, bit 2: z at the maximum).
  std::array<glm::vec3, 8> Corners() const;
  // The box around this one moved by a matrix (a transform's local-to-world).
  Bounds Transformed(const glm::mat4& matrix) const;

  bool operator==(const Bounds&) const = default;
};

}  // namespace engine
