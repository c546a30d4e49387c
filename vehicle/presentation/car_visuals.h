#pragma once
// The look of one car: its body and wheel renderers, whose materials it swaps between opaque,
// transparent and ghost variants as the car's alpha crosses 1; the alpha pushed into those
// materials; paid skins; the visible body glued to the physics body; and the camera mounts the
// race camera uses. The race controller decides who is a ghost, who sits on the tilt rig, which
// skin each car wears and every car's alpha; this component carries it out.
//
// Material twins are made once per car and cached both ways, so opaque -> transparent -> opaque
// gives back the very material objects the car started with.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/gameplay_settings.h"
#include "engine/component.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace kolvex {

struct Skin;
struct Skins;
class TiltCar;

class CarVisuals : public engine::Component {
 public:
  // Shader property ids, looked up once.
  static const int BaseColor;           // "_BaseColor"
  static const int GhostAlphaProperty;  // "Vector1_31450859"

  // ----- Set by AttachCarPresentation (car_presentation.cpp) from the car's tree and
  // CarVisuals.json.
  std::shared_ptr<const Skins> skins;
  engine::Ref<engine::Transform> wheelRenderersRoot;
  engine::Ref<engine::Transform> bodyRenderer;
  engine::Ref<engine::Renderer> meshRenderer;
  engine::Ref<engine::Collider> bodyCollider;
  engine::Ref<engine::Collider> volumeCollider;
  engine::Ref<engine::Transform> cameraPosition;
  engine::Ref<engine::Transform> cameraPositionIntro;
  engine::Ref<engine::Transform> cameraPositionOutro;
  engine::Ref<engine::Transform> cameraPositionOverview;
  engine::Ref<engine::Transform> cameraPosition3rdPerson;
  std::shared_ptr<const GameplaySettings> settings;
  engine::Ref<engine::Transform> exhaustFires;
  std::shared_ptr<const engine::Shader> opaqueShader;
  std::shared_ptr<const engine::Shader> transparentShader;
  std::shared_ptr<const engine::Shader> ghostShader;
  engine::Ref<TiltCar> tiltCar;
  bool isGhost = false;
  std::string PlayerName;
  bool isHighRes = false;
  int transparentRenderQueue = 3000;
  bool debugAlpha = false;
  float debugAlphaValue = 1;

  // ----- Run-time state.
  float appliedAlpha = 1;
  bool isTilting = false;
  std::vector<engine::Ref<engine::Renderer>> renderers;
  engine::Ref<engine::Transform> bodyTransform;
  engine::Ref<engine::Transform> colliderTransform;

  // The car's alpha: below 1 the car turns transparent (ghosts stay on their ghost look); the
  // exhaust flames are active exactly while it is above 0.
  float alpha() const { return alpha_; }
  void SetAlpha(float value);

  void SetUpAsGhost();
  void SetupAsTransparent();
  void SetupAsOpaque();
  void SetupForTilting() { isTilting = true; }
  // The skin's materials over the recorded base materials; nothing for no skin.
  void ApplySkin(const Skin* skin);
  // True for the race's opponent car while the player leads a duel race in "Server" mode (the
  // chaser is not to be seen, nor heard up close).
  bool IsInvisible() const;

  void CollectRenderers();
  std::shared_ptr<engine::Material> GetTransparentMaterial(const std::shared_ptr<engine::Material>& m);
  std::shared_ptr<engine::Material> GetOpaqueMaterial(const std::shared_ptr<engine::Material>& m);
  // Every renderer's material slots through `swap`, with the given shadow casting.
  using MaterialSwap =
      std::shared_ptr<engine::Material> (CarVisuals::*)(const std::shared_ptr<engine::Material>&);
  void SwapMaterials(MaterialSwap swap, engine::ShadowCastingMode shadows);
  // The materials a renderer had when the car's renderers were first collected (none for a
  // renderer not collected, or on a ghost).
  const std::vector<std::shared_ptr<engine::Material>>* BaseMaterials(const engine::Renderer& r) const;

  void Awake() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void UpdateAlpha();

  float alpha_ = 1;
  // Twins by the material they were made from (each key is also held as a value of the other
  // map, so the keys stay alive as long as the caches).
  std::map<const engine::Material*, std::shared_ptr<engine::Material>> opaqueToTransparent_;
  std::map<const engine::Material*, std::shared_ptr<engine::Material>> transparentToOpaque_;
  std::map<uint64_t, std::vector<std::shared_ptr<engine::Material>>> baseMaterials_;
  bool collected_ = false;
};

}  // namespace kolvex
