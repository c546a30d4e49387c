#pragma once
// Things that draw in the 3-D scene: a Renderer holds material slots (shared materials, or its
// own copies once asked for them), an enabled flag and shadow casting. What a camera would draw
// is read from these by the presentation backends.

#include <memory>
#include <vector>

#include "engine/bounds.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/render/material.h"

namespace engine {

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

class Renderer : public Component {
 public:
  // The shared materials of the slots (the same objects other renderers may hold).
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
  std::shared_ptr<Material> sharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> material);

  // This renderer's own instance of the first slot: on first request the shared material is
  // copied, so changes touch this renderer only. Later requests give the same instance until the
  // slot is set again.
  std::shared_ptr<Material> material();
  // Own instances of every slot.
  std::vector<std::shared_ptr<Material>> materials();
  // Whether a slot holds this renderer's own instance.
  bool OwnsMaterial(size_t slot) const;

  ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
  bool receiveShadows = true;
  // Drawn when enabled and its object active (and the camera sees its layer).
  bool isVisible() const { return isActiveAndEnabled(); }

  // The box of what it draws in its own frame (a mesh's bounds: set by whoever gives it the
  // mesh); empty, at the origin, until set.
  Bounds localBounds;
  // The world box around `localBounds` as the object stands now.
  Bounds bounds() const;

 private:
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> owned_;
};

class MeshRenderer : public Renderer {
 public:
  // The mesh asset's name (meshes are drawn by the desktop backend).
  std::string mesh;
};

class SkinnedMeshRenderer : public Renderer {
 public:
  std::string mesh;
};

// A flat sprite in the 3-D scene (glows, flames).
class SpriteRenderer : public Renderer {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color = Color::white;
};

}  // namespace engine
