#include "engine/render/camera.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/game_object.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"

namespace engine {

Camera::Camera() = default;

void Camera::OnEnable() {
  auto& cams = RenderSystem::Get().cameras;
  std::erase_if(cams, [this](const Ref<Camera>& c) { return !c || c.get() == this; });
  cams.emplace_back(this);
}

void Camera::OnDisable() {
  if (RenderSystem* rs = RenderSystem::Find()) {
    std::erase_if(rs->cameras, [this](const Ref<Camera>& c) { return !c || c.get() == this; });
  }
}

Camera* Camera::main() {
  RenderSystem* rs = RenderSystem::Find();
  if (!rs) return nullptr;
  for (const Ref<Camera>& c : rs->cameras) {
    Camera* cam = c.get();
    if (cam && cam->isActiveAndEnabled() && cam->CompareTag("MainCamera")) return cam;
  }
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  if (RenderSystem* rs = RenderSystem::Find()) {
    for (const Ref<Camera>& c : rs->cameras) {
      if (Camera* cam = c.get(); cam && cam->isActiveAndEnabled()) out.push_back(cam);
    }
  }
  return out;
}

void Camera::SetFieldOfView(float degrees) {
  if (!std::isfinite(degrees)) return;
  fieldOfView_ = std::clamp(degrees, 1e-5f, 179.0f);
}

void Camera::Render() {
  ++renderCount_;
  if (!targetTexture_) return;  // the screen is drawn with the frame
  // Kept first so the texture is created and its record holds even where a backend draws.
  targetTexture_->RecordRender(backgroundColor);
  RenderSystem* rs = RenderSystem::Find();
  if (const std::shared_ptr<RenderBackend> backend = rs ? rs->backend() : nullptr) {
    // The texture stays alive through the render even if a component drops it meanwhile.
    const std::shared_ptr<RenderTexture> target = targetTexture_;
    backend->RenderCamera(*this, *target);
  }
}

int Camera::pixelWidth() const { return targetTexture_ ? targetTexture_->width() : Screen::width(); }
int Camera::pixelHeight() const {
  return targetTexture_ ? targetTexture_->height() : Screen::height();
}
Rect Camera::pixelRect() const {
  return Rect(0, 0, static_cast<float>(pixelWidth()), static_cast<float>(pixelHeight()));
}

float Camera::aspect() const {
  const int h = pixelHeight();
  return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Vector3 local = glm::inverse(transform().rotation()) * (world - transform().position());
  if (orthographic) {
    const float halfH = orthographicSize;
    const float halfW = halfH * aspect();
    return Vector3(0.5f + local.x / (2 * halfW), 0.5f + local.y / (2 * halfH), local.z);
  }
  const float tanHalf = std::tan(glm::radians(fieldOfView_) * 0.5f);
  // A point on the camera plane has no projection; keep it finite, far off to its side.
  const float z = std::abs(local.z) < 1e-6f ? (local.z < 0 ? -1e-6f : 1e-6f) : local.z;
  const float nx = local.x / (z * tanHalf * aspect());
  const float ny = local.y / (z * tanHalf);
  return Vector3(0.5f + nx * 0.5f, 0.5f + ny * 0.5f, local.z);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const Vector3 v = WorldToViewportPoint(world);
  return Vector3(v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  const float vx = pixelWidth() > 0 ? screen.x / static_cast<float>(pixelWidth()) : 0.5f;
  const float vy = pixelHeight() > 0 ? screen.y / static_cast<float>(pixelHeight()) : 0.5f;
  Vector3 local;
  if (orthographic) {
    const float halfH = orthographicSize;
    const float halfW = halfH * aspect();
    local = Vector3((vx - 0.5f) * 2 * halfW, (vy - 0.5f) * 2 * halfH, screen.z);
  } else {
    const float tanHalf = std::tan(glm::radians(fieldOfView_) * 0.5f);
    local = Vector3((vx - 0.5f) * 2 * screen.z * tanHalf * aspect(),
                    (vy - 0.5f) * 2 * screen.z * tanHalf, screen.z);
  }
  return transform().position() + transform().rotation() * local;
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
  const Vector3 nearPoint = ScreenToWorldPoint(Vector3(screen, nearClipPlane));
  Ray ray;
  if (orthographic) {
    ray.origin = nearPoint;
    ray.direction = transform().forward();
  } else {
    ray.origin = transform().position();
    ray.direction = glm::normalize(nearPoint - ray.origin);
  }
  return ray;
}

namespace {

// A plane n . p + d >= 0 of the view volume, in the camera's frame.
struct ViewPlane {
  Vector3 n;
  float d;
};

// The six planes of the view volume in the camera's frame (+z forward).
std::array<ViewPlane, 6> ViewPlanes(const Camera& camera) {
  const float nearZ = camera.nearClipPlane, farZ = camera.farClipPlane;
  if (camera.orthographic) {
    const float halfH = camera.orthographicSize;
    const float halfW = halfH * camera.aspect();
    return {{{{1, 0, 0}, halfW},
             {{-1, 0, 0}, halfW},
             {{0, 1, 0}, halfH},
             {{0, -1, 0}, halfH},
             {{0, 0, 1}, -nearZ},
             {{0, 0, -1}, farZ}}};
  }
  const float t = std::tan(glm::radians(camera.fieldOfView()) * 0.5f);
  const float ta = t * camera.aspect();
  return {{{{1, 0, ta}, 0},
           {{-1, 0, ta}, 0},
           {{0, 1, t}, 0},
           {{0, -1, t}, 0},
           {{0, 0, 1}, -nearZ},
           {{0, 0, -1}, farZ}}};
}

}  // namespace

bool Camera::IsInView(const Vector3& world) const {
  const Vector3 local = glm::inverse(transform().rotation()) * (world - transform().position());
  for (const ViewPlane& plane : ViewPlanes(*this)) {
    if (glm::dot(plane.n, local) + plane.d < 0) return false;
  }
  return true;
}

bool Camera::IsInView(const Bounds& world) const {
  // The box in the camera's frame (the box around the turned box, so the test may take a box
  // just outside a corner of the view as inside, never the other way round): outside as soon as
  // its corner furthest along a plane's normal lies behind that plane.
  const glm::mat3 toLocal = glm::mat3_cast(glm::inverse(transform().rotation()));
  const Vector3 center = toLocal * (world.center() - transform().position());
  const Vector3 e = world.extents();
  Vector3 half;
  for (int row = 0; row < 3; ++row) {
    half[row] = std::abs(toLocal[0][row]) * e.x + std::abs(toLocal[1][row]) * e.y +
                std::abs(toLocal[2][row]) * e.z;
  }
  for (const ViewPlane& plane : ViewPlanes(*this)) {
    const float reach =
        std::abs(plane.n.x) * half.x + std::abs(plane.n.y) * half.y + std::abs(plane.n.z) * half.z;
    if (glm::dot(plane.n, center) + plane.d + reach < 0) return false;
  }
  return true;
}

bool Camera::Sees(const Renderer& renderer) const {
  if (!renderer.isVisible()) return false;
  const int layer = renderer.gameObject().layer();
  if (layer >= 0 && layer < 32 && (cullingMask & (1u << layer)) == 0) return false;
  return IsInView(renderer.bounds());
}

}  // namespace engine
