#include "engine/layers.h"

#include <mutex>

namespace engine {

namespace {

constexpr int kFirstProjectLayer = 8;

// The names of the engine's layers; the project's own (8 and up) are given by SetLayerName.
struct LayerNames {
  std::array<std::string, kLayerCount> names;
  LayerNames() {
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
  }
};

std::mutex g_namesMutex;

LayerNames& Names() {
  static LayerNames names;
  return names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  std::lock_guard lock(g_namesMutex);
  const auto& n = Names().names;
  for (int i = 0; i < kLayerCount; ++i) {
    if (n[i] == name) return i;
  }
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return {};
  std::lock_guard lock(g_namesMutex);
  return Names().names[layer];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int mask = 0;
  for (std::string_view name : names) {
    const int layer = NameToLayer(name);
    if (layer >= 0) mask |= 1 << layer;
  }
  return mask;
}

bool LayerMask::SetLayerName(int layer, std::string name) {
  if (layer < kFirstProjectLayer || layer >= kLayerCount) return false;
  std::lock_guard lock(g_namesMutex);
  Names().names[layer] = std::move(name);
  return true;
}

LayerCollisionTable::LayerCollisionTable() { rows_.fill(0xFFFFFFFFu); }

LayerCollisionTable LayerCollisionTable::ProjectDefault() {
  // Every pair interacts: the cars ignore what they do not care about themselves (a car volume
  // reacts only to other car volumes), so the table keeps the engine's default.
  return LayerCollisionTable();
}

bool LayerCollisionTable::Collides(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (rows_[a] & (1u << b)) != 0;
}

void LayerCollisionTable::Set(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
  if (collide) {
    rows_[a] |= 1u << b;
    rows_[b] |= 1u << a;
  } else {
    rows_[a] &= ~(1u << b);
    rows_[b] &= ~(1u << a);
  }
}

int LayerCollisionTable::MaskOf(int layer) const {
  if (layer < 0 || layer >= kLayerCount) return 0;
  return static_cast<int>(rows_[layer]);
}

}  // namespace engine
