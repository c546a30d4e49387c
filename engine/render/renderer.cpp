/*
 * Keeps a renderer's material slots and copies a shared material the first time the renderer's own
 * is asked for. `materials_` and `owned_` run in parallel and must stay the same length: the
 * setters change both and clear ownership, while material() and materials() mark what they copy.
 */
#include "engine/render/renderer.h"

#include "engine/transform.h"

namespace engine {

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
  materials_ = std::move(materials);
  owned_.assign(materials_.size(), false);
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
  return materials_.empty() ? nullptr : materials_.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (materials_.empty()) {
    materials_.push_back(std::move(material));
    owned_.push_back(false);
  } else {
    materials_.front() = std::move(material);
    owned_.front() = false;
  }
}

std::shared_ptr<Material> Renderer::material() {
  if (materials_.empty()) return nullptr;
  // An empty slot is neither copied nor marked, so a material set there later still starts out as
  // shared.
  if (!owned_.front() && materials_.front()) {
    materials_.front() = Material::Copy(*materials_.front());
    owned_.front() = true;
  }
  return materials_.front();
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
  for (size_t i = 0; i < materials_.size(); ++i) {
    if (!owned_[i] && materials_[i]) {
      materials_[i] = Material::Copy(*materials_[i]);
      owned_[i] = true;
    }
  }
  return materials_;
}

Bounds Renderer::bounds() const { return localBounds.Transformed(transform().localToWorldMatrix()); }

bool Renderer::OwnsMaterial(size_t slot) const { return slot < owned_.size() && owned_[slot]; }

}  // namespace engine
