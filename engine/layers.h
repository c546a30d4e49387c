#pragma once
// Layers: 32 numbered layers with project-wide names, masks of them, and the table of which layer
// pairs interact in the physics (contacts, triggers, wheel probes).
//
// Layers 0..5 are the engine's own ("Default", "TransparentFX", "Ignore Raycast", 3 unnamed,
// "Water", "UI"); 8 and up are the project's, unnamed until the game names them at start-up
// (SetLayerName, from its project settings), before any scene is built, so every scene and test
// sees the same names.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

inline constexpr int kLayerCount = 32;

struct LayerMask {
  int value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(int v) : value(v) {}  // NOLINT(google-explicit-constructor)
  constexpr operator int() const { return value; }  // NOLINT(google-explicit-constructor)

  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < kLayerCount && (value & (1 << layer)) != 0;
  }

  // The layer of a name; -1 when no layer has it.
  static int NameToLayer(std::string_view name);
  // The name of a layer; empty for an unnamed or out-of-range layer.
  static std::string LayerToName(int layer);
  // The mask of the named layers; unknown names add nothing.
  static int GetMask(std::initializer_list<std::string_view> names);
  template <class... Names>
  static int GetMask(const Names&... names) {
    return GetMask({std::string_view(names)...});
  }

  // Names a layer of the project (8..31). Returns false for engine layers or bad indices.
  static bool SetLayerName(int layer, std::string name);
};

inline constexpr int kDefaultLayer = 0;
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr int kAllLayers = ~0;
// What a query tests when no mask is given: everything but "Ignore Raycast".
inline constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

// Which layer pairs interact; symmetric. Every pair interacts unless the project settings or a
// call to Set say otherwise.
class LayerCollisionTable {
 public:
  LayerCollisionTable();
  // The table of the project settings.
  static LayerCollisionTable ProjectDefault();

  bool Collides(int a, int b) const;
  void Set(int a, int b, bool collide);
  // The mask of every layer that interacts with `layer` (0 for a bad index).
  int MaskOf(int layer) const;

 private:
  std::array<uint32_t, kLayerCount> rows_{};
};

}  // namespace engine
