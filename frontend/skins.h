#pragma once
// The skin catalogue: every paint a car can wear, indexed by the backend's skin id (the index in
// `Skins.skins` equals `SkinDto.externalId` and `CarDto.selectedSkin`).
//
// Entries are shared: the duel session and the screens hold the very catalogue entry whose
// materials were loaded, so a load seen through one holder is seen through all.

#include <memory>
#include <string>
#include <vector>

namespace kolvex {

// One material a skin replaces, by the asset keys of the car's own material and of its low- and
// high-resolution replacements.
struct SkinComponent {
  std::string originalReference;
  std::string lowResSkinReference;
  std::string highResSkinReference;
};

struct Skin {
  bool enabled = true;
  std::vector<SkinComponent> skinComponents;
  std::string skinName;
  int order = 0;
  int loadedCount = 0;
};

struct Skins {
  std::vector<std::shared_ptr<Skin>> skins;
};

}  // namespace kolvex
