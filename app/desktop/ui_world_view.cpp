/*
 * Scales viewport coordinates, with 0 to 1 spanning the window, to pixels; Corners relies on
 * ToWindow and PixelsPerUnit on Corners, so one undrawn corner fails both.
 */
#include "app/desktop/ui_world_view.h"

#include <glm/geometric.hpp>

#include "app/desktop/scene_view.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace kolvex::app {

WorldCanvasProjection::WorldCanvasProjection(const engine::Camera& camera, glm::vec2 windowSize)
    : camera_(camera), windowSize_(windowSize) {}

bool WorldCanvasProjection::ToWindow(const engine::Vector3& world, glm::vec2& window) const {
  const engine::Vector3 v = camera_.WorldToViewportPoint(world);
  // Written as a negated test so that a NaN depth is rejected too; window is then left untouched.
  if (!(v.z > camera_.nearClipPlane)) return false;
  // Viewport y runs up: 0.75 in a window 800 high becomes 200.
  window = {v.x * windowSize_.x, (1.0f - v.y) * windowSize_.y};
  return true;
}

bool WorldCanvasProjection::Corners(const engine::RectTransform& rect,
                                    std::array<glm::vec2, 4>& out) const {
  // World corners: bottom left, top left, top right, bottom right.
  const auto c = rect.GetWorldCorners();
  // Stops at the first undrawn corner, so out may be partly written on false.
  return ToWindow(c[1], out[0]) && ToWindow(c[2], out[1]) && ToWindow(c[3], out[2]) &&
         ToWindow(c[0], out[3]);
}

float WorldCanvasProjection::PixelsPerUnit(const engine::RectTransform& rect) const {
  std::array<glm::vec2, 4> c;
  if (!Corners(rect, c)) return 0;
  const glm::vec2 size = rect.size();
  // Measures the left edge: 50 pixels drawn for a height of 100 give 0.5.
  if (size.y > 0) return glm::length(c[0] - c[3]) / size.y;
  if (size.x > 0) return glm::length(c[1] - c[0]) / size.x;
  return 0;
}

const engine::Camera* WorldCanvasCamera() {
  const std::vector<engine::Camera*> cameras = ScreenCameras();
  const engine::Camera* main = engine::Camera::main();
  for (const engine::Camera* c : cameras) {
    if (c == main) return c;
  }
  return cameras.empty() ? nullptr : cameras.front();
}

}  // namespace kolvex::app
