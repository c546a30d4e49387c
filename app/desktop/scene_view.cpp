#include "app/desktop/scene_view.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/transform.h"

namespace kolvex::app {

namespace {

// Materials at or beyond this queue are drawn blended, after the opaque ones.
constexpr int kTransparentQueue = 2500;

bool SeesLayer(const engine::Camera& camera, int layer) {
  return layer >= 0 && layer <= 31 && ((camera.cullingMask >> layer) & 1u) != 0;
}

SceneItem::Kind KindOf(MeshShape shape) {
  switch (shape) {
    case MeshShape::Cylinder: return SceneItem::Kind::Cylinder;
    case MeshShape::Quad: return SceneItem::Kind::Quad;
    case MeshShape::Box: break;
  }
  return SceneItem::Kind::Box;
}

glm::mat4 PartMatrix(const glm::mat4& world, const engine::Vector3& center, const engine::Vector3& size) {
  return glm::scale(glm::translate(world, center), size);
}

}  // namespace

engine::Color MaterialDrawColor(const engine::Material& material, const DesktopLook& look) {
  engine::Color color = engine::Color::white;
  for (const std::string& name : look.colorProperties) {
    const int id = engine::Shader::PropertyToID(name);
    if (material.HasProperty(id)) {
      color = material.GetColor(id);
      break;
    }
  }
  for (const std::string& name : look.alphaProperties) {
    const int id = engine::Shader::PropertyToID(name);
    if (material.shader() && material.shader()->Declares(id)) {
      color.a = material.GetFloat(id);
      break;
    }
  }
  color.a = std::clamp(color.a, 0.0f, 1.0f);
  return color;
}

void BuildSceneView(const engine::Camera& camera, const DesktopLook& look, float aspect, SceneView& out) {
  out.opaque.clear();
  out.transparent.clear();

  const engine::Transform& ct = camera.transform();
  const glm::mat4 cameraToWorld = glm::translate(glm::mat4(1.0f), ct.position()) * glm::mat4_cast(ct.rotation());
  // The engine's camera looks along +z; OpenGL's eye space looks along -z.
  out.view = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
  const float nearPlane = std::max(camera.nearClipPlane, 1e-3f);
  const float farPlane = std::max(camera.farClipPlane, nearPlane * 2);
  const float safeAspect = aspect > 0 ? aspect : 16.0f / 9.0f;
  if (camera.orthographic) {
    const float h = camera.orthographicSize;
    out.projection = glm::ortho(-h * safeAspect, h * safeAspect, -h, h, nearPlane, farPlane);
  } else {
    out.projection = glm::perspective(glm::radians(camera.fieldOfView()), safeAspect, nearPlane, farPlane);
  }
  switch (camera.clearFlags) {
    case engine::CameraClearFlags::SolidColor:
      out.clearColor = camera.backgroundColor;
      out.clearColorBuffer = true;
      break;
    case engine::CameraClearFlags::Skybox:
      out.clearColor = look.skyColor;
      out.clearColorBuffer = true;
      break;
    default:
      out.clearColorBuffer = false;
      break;
  }
  out.clearColor.a = 1;

  out.lightDirection = glm::normalize(look.lightDirection);
  out.lightColor = look.lightColor;
  out.ambient = look.ambient;
  for (engine::Light* light : engine::FindObjectsOfType<engine::Light>()) {
    if (!light->isActiveAndEnabled() || light->type != engine::LightType::Directional) continue;
    out.lightDirection = glm::normalize(light->transform().forward());
    out.lightColor = light->color;
    out.lightColor *= light->intensity;
    break;
  }

  const glm::vec3 eye = ct.position();
  const glm::vec3 forward = ct.forward();
  auto add = [&](SceneItem item, bool transparent) {
    item.depth = glm::dot(glm::vec3(item.model[3]) - eye, forward);
    (transparent ? out.transparent : out.opaque).push_back(std::move(item));
  };

  const int obstacleLayer = engine::LayerMask::NameToLayer("Obstacle");
  for (engine::Collider* c : engine::FindObjectsOfType<engine::Collider>()) {
    if (!c->isActiveAndEnabled() || c->isTrigger()) continue;
    const engine::GameObject& o = c->gameObject();
    if (!SeesLayer(camera, o.layer())) continue;
    SceneItem item;
    const std::string& material = c->sharedMaterial() ? c->sharedMaterial()->name : std::string();
    item.color = look.SurfaceColor(material, o.layer() == obstacleLayer);
    const glm::mat4& world = o.transform().localToWorldMatrix();
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(c)) {
      item.kind = SceneItem::Kind::Box;
      item.model = PartMatrix(world, box->center(), box->size());
    } else if (const auto* mesh = dynamic_cast<const engine::MeshCollider*>(c)) {
      if (!mesh->sharedMesh() || mesh->sharedMesh()->triangleCount() == 0) continue;
      item.kind = SceneItem::Kind::Mesh;
      item.mesh = mesh->sharedMesh();
      item.model = world;
    } else {
      continue;
    }
    const bool transparent = item.color.a < 1;
    add(std::move(item), transparent);
  }

  for (engine::MeshRenderer* r : engine::FindObjectsOfType<engine::MeshRenderer>()) {
    if (!r->isVisible() || !SeesLayer(camera, r->gameObject().layer())) continue;
    auto shape = look.meshes.find(r->mesh);
    if (shape == look.meshes.end()) continue;
    const auto& materials = r->sharedMaterials();
    const glm::mat4& world = r->transform().localToWorldMatrix();
    for (const MeshPart& part : shape->second) {
      if (part.slot >= static_cast<int>(materials.size())) continue;
      const std::shared_ptr<engine::Material>& m = materials[static_cast<size_t>(part.slot)];
      if (!m) continue;
      SceneItem item;
      item.kind = KindOf(part.shape);
      item.model = PartMatrix(world, part.center, part.size);
      item.color = MaterialDrawColor(*m, look);
      if (item.color.a <= 0) continue;
      const bool transparent = item.color.a < 1 || m->renderQueue() >= kTransparentQueue;
      add(std::move(item), transparent);
    }
  }

  std::stable_sort(out.transparent.begin(), out.transparent.end(),
                   [](const SceneItem& a, const SceneItem& b) { return a.depth > b.depth; });
}

std::vector<engine::Camera*> ScreenCameras() {
  std::vector<engine::Camera*> cameras;
  for (engine::Camera* c : engine::Camera::allCameras()) {
    if (c->isActiveAndEnabled() && !c->targetTexture()) cameras.push_back(c);
  }
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const engine::Camera* a, const engine::Camera* b) { return a->depth < b->depth; });
  return cameras;
}

}  // namespace kolvex::app
