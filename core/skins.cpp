/*
 * Loads a skin's materials as a chain of asynchronous requests and looks up skins and their
 * replacement materials. LoadMaterials starts the chain, each completed LoadStep starts the next,
 * and Finish ends it and calls the waiting callbacks. A generation number, raised by each new load
 * and each release, lets a late completion see that its load is over.
 */
#include "core/skins.h"

#include "engine/log.h"

namespace kolvex {

namespace {

// The three selectors here share one numbering, 0 for the original, 1 for low and 2 for high
// resolution, which is also the order of loading.
MaterialHandle& HandleOf(SkinComponent& c, int which) {
  return which == 0 ? c.originalHandle : which == 1 ? c.lowResHandle : c.highResHandle;
}

std::shared_ptr<engine::Material>& MaterialOf(SkinComponent& c, int which) {
  return which == 0 ? c.originalMaterial : which == 1 ? c.lowResSkinMaterial : c.highResSkinMaterial;
}

const std::string& ReferenceOf(const SkinComponent& c, int which) {
  return which == 0 ? c.originalReference : which == 1 ? c.lowResSkinReference : c.highResSkinReference;
}

void ReleaseIfHeld(MaterialHandle& handle) {
  if (handle.isValid()) engine::AssetLoader::Release(handle);
  // An empty handle is no longer valid, so a second release skips the loader.
  handle = MaterialHandle();
}

}  // namespace

void Skin::LoadMaterials(Callback onLoaded, Callback onError) {
  if (loading_) {
    if (onLoaded) onLoaded_.push_back(std::move(onLoaded));
    if (onError) onError_.push_back(std::move(onError));
    return;
  }
  // Completions reach the skin through a weak pointer, so without a shared owner the load could
  // never finish.
  if (weak_from_this().expired()) {
    engine::Log::Error("Skin loading error: the skin {} is not held by a catalogue", skinName);
    if (onError) onError();
    return;
  }
  // A skin without components ends here, so LoadStep never indexes an empty list.
  if (loaded()) {
    loadedCount = static_cast<int>(skinComponents.size());
    if (onLoaded) onLoaded();
    return;
  }
  // What a failed load got before it stopped is given back; this load asks for all of it again.
  ReleaseMaterials();
  loading_ = true;
  ++generation_;
  onLoaded_.clear();
  onError_.clear();
  if (onLoaded) onLoaded_.push_back(std::move(onLoaded));
  if (onError) onError_.push_back(std::move(onError));
  LoadStep(0, 0);
}

void Skin::LoadStep(size_t component, int which) {
  SkinComponent& c = skinComponents[component];
  MaterialHandle& slot = HandleOf(c, which);
  slot = engine::AssetLoader::LoadMaterial(ReferenceOf(c, which));
  const std::weak_ptr<Skin> weak = weak_from_this();
  const uint64_t generation = generation_;
  slot.OnCompleted([weak, generation, component, which](const MaterialHandle& done) {
    const std::shared_ptr<Skin> self = weak.lock();
    // If the first load runs as generation 2, releasing it makes 3 and a new load runs as 5; a
    // late completion still carrying 2 is dropped here.
    if (!self || self->generation_ != generation || !self->loading_) return;
    if (!done.isDone()) return;
    if (done.status() != engine::AssetStatus::Succeeded) {
      engine::Log::Error("Skin loading error " + done.errorMessage());
      self->Finish(false);
      return;
    }
    MaterialOf(self->skinComponents[component], which) = done.result();
    if (which < 2) {
      self->LoadStep(component, which + 1);
      return;
    }
    ++self->loadedCount;
    if (self->loadedCount == static_cast<int>(self->skinComponents.size())) {
      self->Finish(true);
    } else {
      self->LoadStep(component + 1, 0);
    }
  });
}

void Skin::Finish(bool loaded) {
  loading_ = false;
  // The state is reset and the callbacks are moved out before any of them runs, so a callback may
  // load or release this same skin without changing the list being walked.
  std::vector<Callback> callbacks = std::move(loaded ? onLoaded_ : onError_);
  onLoaded_.clear();
  onError_.clear();
  for (Callback& callback : callbacks) callback();
}

bool Skin::loaded() const {
  if (loading_) return false;
  for (const SkinComponent& c : skinComponents) {
    if (!c.originalHandle.isValid() || !c.lowResHandle.isValid() || !c.highResHandle.isValid()) return false;
    if (!c.originalMaterial || !c.lowResSkinMaterial || !c.highResSkinMaterial) return false;
  }
  return true;
}

void Skin::ReleaseMaterials() {
  for (SkinComponent& c : skinComponents) {
    for (int which = 0; which < 3; ++which) {
      ReleaseIfHeld(HandleOf(c, which));
      MaterialOf(c, which).reset();
    }
  }
  loading_ = false;
  ++generation_;
  onLoaded_.clear();
  onError_.clear();
  loadedCount = 0;
}

std::shared_ptr<engine::Material> Skin::GetSkinMaterial(const engine::Material& material, bool highRes) const {
  for (const SkinComponent& c : skinComponents) {
    // Before its original is loaded a component matches nothing; while a load runs, a match can
    // still give null because the replacements arrive after the original.
    if (c.originalMaterial && c.originalMaterial->name() == material.name()) {
      return highRes ? c.highResSkinMaterial : c.lowResSkinMaterial;
    }
  }
  return nullptr;
}

std::shared_ptr<Skin> Skins::EntryFor(int skinId, const std::string& whose) const {
  // The sign is checked before the cast, which would turn -1 into a huge index. With 3 skins, ids
  // 0 to 2 are taken as they are and 3 falls back to entry 0.
  if (skinId >= 0 && skinId < static_cast<int>(skins.size())) return skins[static_cast<size_t>(skinId)];
  if (skins.empty()) {
    engine::Log::Error("No skin catalogue: {} is drawn without a skin", whose);
    return nullptr;
  }
  engine::Log::Warning("Skin {} of {} is not in the catalogue ({} skins): skin 0 instead", skinId, whose,
                       skins.size());
  return skins.front();
}

}  // namespace kolvex
