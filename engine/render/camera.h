#pragma once
// Cameras: pose (their transform), vertical field of view, clip planes, what they clear to, the
// layers they see and where they draw (the screen, or a render texture). Camera::main() is the
// first enabled camera tagged "MainCamera". Render() draws one frame now into the target texture
// (a snapshot; with a drawing backend installed, render/render_backend.h, it is drawn at once,
// headless the texture records the clear colour); a camera without one is drawn with the frame:
// the frame loop's backends draw the enabled cameras every frame.
//
// Projection follows the engine's frame: the camera looks along its +z, +x is right, +y up;
// screen points are pixels from the bottom left with z the distance in front of the camera.

#include <memory>
#include <vector>

#include "engine/bounds.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ray.h"
#include "engine/rect.h"
#include "engine/render/texture.h"

namespace engine {

class Renderer;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
 public:
  Camera();

  // The first enabled camera (in order of enabling) whose object is tagged "MainCamera".
  static Camera* main();
  static std::vector<Camera*> allCameras();

  float fieldOfView() const { return fieldOfView_; }
  // Clamped to 1e-5..179 degrees.
  void SetFieldOfView(float degrees);
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  float depth = 0;
  bool orthographic = false;
  float orthographicSize = 5;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 0.0f};
  // Layers drawn (bit per layer); all by default.
  uint32_t cullingMask = 0xFFFFFFFFu;

  const std::shared_ptr<RenderTexture>& targetTexture() const { return targetTexture_; }
  void SetTargetTexture(std::shared_ptr<RenderTexture> texture) { targetTexture_ = std::move(texture); }

  // Draws one frame now into the target texture (without one: nothing until the frame draws).
  void Render();
  int renderCount() const { return renderCount_; }

  // Pixel size of what the camera draws into (the target texture, else the screen).
  int pixelWidth() const;
  int pixelHeight() const;
  Rect pixelRect() const;
  float aspect() const;

  Vector3 WorldToScreenPoint(const Vector3& world) const;
  // Viewport: 0..1 over the drawn area.
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  // The point at screen (x, y) at distance z in front of the camera.
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Ray ScreenPointToRay(const Vector2& screen) const;

  // The view test: whether a world point, or some part of a world box, lies inside the view
  // volume (between the clip planes, within the field of view at the drawn aspect).
  bool IsInView(const Vector3& world) const;
  bool IsInView(const Bounds& world) const;
  // Whether the camera draws the renderer this frame: it is visible (enabled, active), on a
  // layer the camera draws, and its world box lies in the view.
  bool Sees(const Renderer& renderer) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  float fieldOfView_ = 60.0f;
  std::shared_ptr<RenderTexture> targetTexture_;
  int renderCount_ = 0;
};

}  // namespace engine
