#pragma once
// A self-contained endless-runner scene driver: the object moves forward at a speed the player
// raises by holding the screen, and track tiles (50 units long) are laid ahead of it from the
// pools, never the same tile twice in a row.
//
// With no tile templates nothing is laid; with one, it follows itself (there is no other).

#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/prefab.h"

namespace engine {
class AudioSource;
class Camera;
}  // namespace engine

namespace kolvex {

class Runner : public engine::Component {
 public:
  float speed = 0;  // distance per frame, 0..1
  float acceleration = 0;
  engine::Ref<engine::Camera> runnerCamera;
  engine::Ref<engine::AudioSource> engineAudio;
  std::vector<std::shared_ptr<engine::Prefab>> Tiles;
  float nextTileZ = 0;
  int tileCount = 2;
  uint64_t lastTileId = 0;
  uint64_t nextTileId = 0;

  void Start() override;
  void Update() override;

 private:
  // Lays the next tile at nextTileZ and moves nextTileZ on.
  void LayTile();
};

}  // namespace kolvex
