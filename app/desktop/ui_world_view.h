#pragma once
// How the window sees a world-space canvas: its graphics' corners stand in the 3-D scene and are
// projected through the camera that draws the scene into window pixels (origin top left, y down),
// so a label placed in the world is drawn where the world point shows on screen, at the size its
// distance gives it. The UI view (ui_view.h) takes world-space canvases through this.

#include <array>

#include "engine/math.h"

namespace engine {
class Camera;
class RectTransform;
}  // namespace engine

namespace kolvex::app {

class WorldCanvasProjection {
 public:
  WorldCanvasProjection(const engine::Camera& camera, glm::vec2 windowSize);

  // The window point of a world point; false when it lies at or behind the camera's near plane
  // (it is not drawn).
  bool ToWindow(const engine::Vector3& world, glm::vec2& window) const;
  // A rectangle's corners in window pixels (top left, top right, bottom right, bottom left);
  // false when any of them is not drawn.
  bool Corners(const engine::RectTransform& rect, std::array<glm::vec2, 4>& out) const;
  // Window pixels per canvas unit where the rectangle stands (its drawn height over its height;
  // its drawn width over its width for a rectangle with no height); 0 when it is not drawn.
  float PixelsPerUnit(const engine::RectTransform& rect) const;

 private:
  const engine::Camera& camera_;
  glm::vec2 windowSize_;
};

// The camera world-space canvases are seen through: the main camera when it draws to the screen,
// else the first camera that does (by depth); null when no camera draws to the screen.
const engine::Camera* WorldCanvasCamera();

}  // namespace kolvex::app
