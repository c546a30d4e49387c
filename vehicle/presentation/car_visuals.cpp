/*
 * Carries a car's alpha and skin into its renderers and keeps the visible body on the physics
 * body. SetAlpha swaps material variants and stores the value; Update later writes it into
 * whatever materials then sit in the slots, and LateUpdate places the body. Swapping, skinning and
 * fading all go through CollectRenderers, which searches once, so the renderers and their base
 * materials are fixed by whichever of them comes first.
 */
#include "vehicle/presentation/car_visuals.h"

#include "core/skins.h"
#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "race/duel_session.h"
#include "race/race.h"

namespace kolvex {

using engine::Material;
using engine::Renderer;

const int CarVisuals::BaseColor = engine::Shader::PropertyToID("_BaseColor");
const int CarVisuals::GhostAlphaProperty = engine::Shader::PropertyToID("Vector1_31450859");

void CarVisuals::Awake() {
  bodyTransform = bodyRenderer;
  if (engine::Collider* c = bodyCollider.get()) colliderTransform = c->transform();
}

void CarVisuals::SetAlpha(float value) {
  // The tests need the old value, so they run before alpha_ is stored: 1 to 0.5 swaps to
  // transparent, 0.5 to 0.2 swaps nothing, 0.2 to 1 swaps back to opaque.
  if (!isGhost) {
    if (value < 1 && alpha_ >= 1) {
      SetupAsTransparent();
    } else if (value >= 1 && alpha_ < 1) {
      SetupAsOpaque();
    }
  }
  alpha_ = value;
  if (engine::Transform* flames = exhaustFires.get()) flames->gameObject().SetActive(value > 0);
}

void CarVisuals::SetUpAsGhost() {
  // Set before the swap, because GetTransparentMaterial picks the ghost shader by this flag, and
  // CollectRenderers records no base materials under it, so ApplySkin passes over a car first
  // collected as a ghost.
  isGhost = true;
  SetupAsTransparent();
}

void CarVisuals::CollectRenderers() {
  if (collected_) return;
  collected_ = true;
  std::vector<Renderer*> found;
  if (engine::Transform* body = bodyRenderer.get()) {
    body->gameObject().GetComponentsInChildren<Renderer>(found, true);
  }
  if (engine::Transform* wheels = wheelRenderersRoot.get()) {
    wheels->gameObject().GetComponentsInChildren<Renderer>(found, true);
  }
  renderers.clear();
  for (Renderer* r : found) {
    renderers.emplace_back(r);
    // SwapMaterials collects before it changes a slot, so these are the materials from before the
    // first swap.
    if (!isGhost) baseMaterials_[r->GetInstanceID()] = r->sharedMaterials();
  }
}

const std::vector<std::shared_ptr<Material>>* CarVisuals::BaseMaterials(const Renderer& r) const {
  auto it = baseMaterials_.find(r.GetInstanceID());
  return it == baseMaterials_.end() ? nullptr : &it->second;
}

std::shared_ptr<Material> CarVisuals::GetTransparentMaterial(const std::shared_ptr<Material>& m) {
  // Only materials on the opaque shader, matched by name, get a twin; others stay in their slot
  // unchanged.
  if (!m || !opaqueShader || m->shader()->name() != opaqueShader->name()) return m;
  if (auto it = opaqueToTransparent_.find(m.get()); it != opaqueToTransparent_.end()) return it->second;
  const auto& shader = isGhost ? ghostShader : transparentShader;
  if (!shader) return m;
  std::shared_ptr<Material> twin = Material::Copy(*m);
  twin->SetShader(shader);
  twin->SetRenderQueue(transparentRenderQueue);
  // Slots that share a material also share its twin, and the reverse entry lets GetOpaqueMaterial
  // return the original instead of another copy.
  opaqueToTransparent_[m.get()] = twin;
  transparentToOpaque_[twin.get()] = m;
  return twin;
}

std::shared_ptr<Material> CarVisuals::GetOpaqueMaterial(const std::shared_ptr<Material>& m) {
  if (!m) return m;
  const bool transparent = (transparentShader && m->shader() == transparentShader) ||
                           (ghostShader && m->shader() == ghostShader);
  if (!transparent || !opaqueShader) return m;
  if (auto it = transparentToOpaque_.find(m.get()); it != transparentToOpaque_.end()) return it->second;
  // Reached by a material on a transparent or ghost shader that has no recorded opaque partner.
  std::shared_ptr<Material> twin = Material::Copy(*m);
  twin->SetShader(opaqueShader);
  transparentToOpaque_[m.get()] = twin;
  opaqueToTransparent_[twin.get()] = m;
  return twin;
}

void CarVisuals::SetupAsTransparent() {
  SwapMaterials(&CarVisuals::GetTransparentMaterial, engine::ShadowCastingMode::Off);
}

void CarVisuals::SetupAsOpaque() {
  SwapMaterials(&CarVisuals::GetOpaqueMaterial, engine::ShadowCastingMode::On);
}

void CarVisuals::SwapMaterials(MaterialSwap swap, engine::ShadowCastingMode shadows) {
  CollectRenderers();
  for (const auto& ref : renderers) {
    Renderer* r = ref.get();
    if (!r) continue;
    std::vector<std::shared_ptr<Material>> slots = r->sharedMaterials();
    for (auto& m : slots) {
      if (m) m = (this->*swap)(m);
    }
    r->SetSharedMaterials(std::move(slots));
    r->shadowCastingMode = shadows;
  }
}

void CarVisuals::ApplySkin(const Skin* skin) {
  if (!skin) return;
  CollectRenderers();
  for (const auto& ref : renderers) {
    Renderer* r = ref.get();
    if (!r) continue;
    const std::vector<std::shared_ptr<Material>>* base = BaseMaterials(*r);
    if (!base) continue;
    // Built from the base materials and not from the current slots, so a second skin replaces the
    // first instead of layering on it. Slots the skin does not cover return to their original, and
    // empty slots stay empty.
    std::vector<std::shared_ptr<Material>> slots(base->size());
    for (size_t i = 0; i < base->size(); ++i) {
      const std::shared_ptr<Material>& original = (*base)[i];
      if (!original) continue;
      std::shared_ptr<Material> replacement = skin->GetSkinMaterial(*original, isHighRes);
      slots[i] = replacement ? replacement : original;
    }
    r->SetSharedMaterials(std::move(slots));
  }
}

bool CarVisuals::IsInvisible() const {
  const Race* race = Race::Latest();
  if (!race || race->opponentCarVisuals.get() != this) return false;
  if (StoredSettings::GetGameMode() == kLocalMode) return false;
  const DuelSession& duel = DuelSession::Instance();
  return !duel.watchingReplay && duel.playerLeads;
}

void CarVisuals::Update() {
  if (debugAlpha) SetAlpha(debugAlphaValue);
  // Both values start at 1, so nothing is written until the alpha first changes, and several
  // SetAlpha calls between two updates cost one pass.
  if (alpha_ != appliedAlpha) {
    UpdateAlpha();
    appliedAlpha = alpha_;
  }
}

void CarVisuals::UpdateAlpha() {
  CollectRenderers();
  const float ghostMaxAlpha = settings ? settings->ghostMaxAlpha : 1.0f;
  for (const auto& ref : renderers) {
    Renderer* r = ref.get();
    if (!r) continue;
    // At zero the renderer is switched off and its materials keep their last alpha; the next
    // change to a positive value enables it and writes them again.
    if (alpha_ <= 0) {
      r->SetEnabled(false);
      continue;
    }
    r->SetEnabled(true);
    for (const auto& m : r->sharedMaterials()) {
      if (!m) continue;
      if (m->HasProperty(GhostAlphaProperty)) {
        // The car's alpha is scaled by the ghost limit: alpha 0.5 with a limit of 0.6 writes 0.3.
        // Materials without this property take the alpha unscaled.
        m->SetFloat(GhostAlphaProperty, alpha_ * ghostMaxAlpha);
      } else if (m->HasProperty(BaseColor)) {
        m->SetColor(BaseColor, m->GetColor(BaseColor).WithAlpha(alpha_));
      }
    }
  }
}

void CarVisuals::LateUpdate() {
  engine::Transform* body = bodyTransform.get();
  engine::Transform* collider = colliderTransform.get();
  if (!body || !collider) return;
  // On the tilt rig the body copies the collider's world pose, rotation included. Otherwise it
  // copies only the local position and stays unrotated in its parent's frame, so the collider's
  // own local rotation does not show.
  if (isTilting) {
    body->SetPositionAndRotation(collider->position(), collider->rotation());
  } else {
    body->SetLocalPositionAndRotation(collider->localPosition(), engine::Identity());
  }
}

}  // namespace kolvex
