#pragma once
// The skin catalogue: every paint a car can wear, indexed by the backend's skin id (the index in
// `Skins.skins` equals `SkinDto.externalId` and `CarDto.selectedSkin`).
//
// The records sit in core, below everyone who reads them: the car's visuals wear a skin, the duel
// session holds the player's and the opponent's, the screens show and sell them.
//
// Entries are shared: the duel session and the screens hold the very catalogue entry whose
// materials were loaded, so a load seen through one holder is seen through all. A skin's
// materials are loaded on demand from the asset loader by key (resources/materials/<key>.json) and
// released when no longer needed; a car's visuals swap each of the car's own materials for the
// skin material listed against a material of the same name.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset_loader.h"
#include "engine/render/material.h"

namespace kolvex {

using MaterialHandle = engine::AssetHandle<std::shared_ptr<engine::Material>>;

// One material a skin replaces, by the asset keys of the car's own material and of its low- and
// high-resolution replacements.
struct SkinComponent {
  std::string originalReference;
  std::string lowResSkinReference;
  std::string highResSkinReference;

  // ----- The loaded materials (the car's visuals swap the original for a replacement).
  std::shared_ptr<engine::Material> originalMaterial;
  std::shared_ptr<engine::Material> lowResSkinMaterial;
  std::shared_ptr<engine::Material> highResSkinMaterial;

  // ----- The loader's handles of the three loads.
  MaterialHandle originalHandle;
  MaterialHandle lowResHandle;
  MaterialHandle highResHandle;
};

// A catalogue entry. It lives in a std::shared_ptr (the catalogue's), which its loads hold weakly.
struct Skin : std::enable_shared_from_this<Skin> {
  using Callback = std::function<void()>;

  bool enabled = true;
  std::vector<SkinComponent> skinComponents;
  std::string skinName;
  int order = 0;
  // Components loaded so far in the running load.
  int loadedCount = 0;

  // Loads the components one after the other, each its original, then its low-resolution, then
  // its high-resolution material (one request in flight at a time); `onLoaded` once all are in.
  // The first failure logs "Skin loading error " + its message, calls `onError` (when given) and
  // stops. A call while a load runs joins it (its callbacks are called when that load ends). A
  // skin whose materials are all in (a skin without components always is) is not loaded again:
  // `onLoaded` runs at once, and the skin holds one set of handles however often it was asked,
  // so one ReleaseMaterials gives them back.
  void LoadMaterials(Callback onLoaded, Callback onError = {});
  // Gives every component's three handles back to the loader and clears the three materials; a
  // load that runs stops and its callbacks are dropped. Releasing a skin that holds nothing does
  // nothing, so a skin held twice (the player's and the opponent's entry alike) is given back
  // once.
  void ReleaseMaterials();
  // Whether a load is running.
  bool loading() const { return loading_; }
  // Whether every component's three materials are in (no load running).
  bool loaded() const;

  // The replacement for a car material: of the first component whose loaded original has the
  // material's name, the high- or low-resolution material; none when no component matches.
  std::shared_ptr<engine::Material> GetSkinMaterial(const engine::Material& material, bool highRes) const;

 private:
  void LoadStep(size_t component, int which);
  void Finish(bool loaded);

  bool loading_ = false;
  uint64_t generation_ = 0;
  std::vector<Callback> onLoaded_;
  std::vector<Callback> onError_;
};

struct Skins {
  std::vector<std::shared_ptr<Skin>> skins;

  // The entry of a skin id; an id outside the catalogue gives entry 0 (logged with `whose`, the
  // car the id came from). Null only for an empty catalogue.
  std::shared_ptr<Skin> EntryFor(int skinId, const std::string& whose) const;
};

}  // namespace kolvex
