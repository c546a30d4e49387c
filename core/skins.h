#pragma once
// The skin catalogue: every paint a car can wear, indexed by the backend's skin id (the index in
// `Skins.skins` equals `SkinDto.externalId` and `CarDto.selectedSkin`).
//
// The records sit in core, below everyone who reads them: the car's visuals wear a skin, the duel
// session holds the player's and the opponent's, the screens show and sell them.
//
// Entries are shared: the duel session and the screens hold the very catalogue entry whose
// materials were loaded, so a load seen through one holder is seen through all.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/material.h"

namespace kolvex {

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
};

struct Skin {
  bool enabled = true;
  std::vector<SkinComponent> skinComponents;
  std::string skinName;
  int order = 0;
  int loadedCount = 0;

  // The replacement for a car material: of the first component whose loaded original has the
  // material's name, the high- or low-resolution material; none when no component matches.
  std::shared_ptr<engine::Material> GetSkinMaterial(const engine::Material& material,
                                                    bool highRes) const {
    for (const SkinComponent& c : skinComponents) {
      if (c.originalMaterial && c.originalMaterial->name() == material.name()) {
        return highRes ? c.highResSkinMaterial : c.lowResSkinMaterial;
      }
    }
    return nullptr;
  }
};

struct Skins {
  std::vector<std::shared_ptr<Skin>> skins;
};

}  // namespace kolvex
