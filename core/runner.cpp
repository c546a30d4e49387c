/*
 * Moves the object forward each frame and keeps track laid ahead of it. Start makes a pool for
 * each template and lays the first tiles, so a PoolManager has to be registered by then. Update
 * turns the held button into speed, which also drives the camera's field of view and the engine
 * sound, and asks LayTile for another tile when the track ahead gets short.
 */
#include "core/runner.h"

#include <cmath>

#include "core/pool_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render/camera.h"
#include "engine/time.h"

namespace kolvex {

void Runner::Start() {
  runnerCamera = engine::Ref<engine::Camera>(engine::Camera::main());
  engineAudio = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>());
  PoolManager* pools = PoolManager::Instance();
  if (!pools) {
    engine::Log::Error("Runner '{}' found no pool manager; no tiles are laid", name());
    return;
  }
  if (Tiles.empty()) engine::Log::Warning("Runner '{}' has no tile templates", name());
  for (const auto& tile : Tiles) {
    if (tile) pools->CreatePool(*tile, 2);
  }
  for (int i = 0; i < tileCount; ++i) LayTile();
}

void Runner::LayTile() {
  PoolManager* pools = PoolManager::Instance();
  std::vector<const engine::Prefab*> usable;
  for (const auto& tile : Tiles) {
    if (tile) usable.push_back(tile.get());
  }
  if (!pools || usable.empty()) return;
  if (usable.size() == 1) {
    nextTileId = usable.front()->GetInstanceID();
  } else {
    // Both ids are equal on entry, at first as 0 and later because each laid tile sets them so,
    // and the draw repeats until they differ. A single template is handled apart because no draw
    // could end this loop.
    while (nextTileId == lastTileId) {
      const int pick = engine::Random::Global().Range(0, static_cast<int>(usable.size()));
      nextTileId = usable[static_cast<size_t>(pick)]->GetInstanceID();
    }
  }
  pools->Reuse(nextTileId, engine::Vector3(0.0f, 0.0f, nextTileZ), engine::Quaternion(1, 0, 0, 0));
  lastTileId = nextTileId;
  nextTileZ += 50.0f;
}

void Runner::Update() {
  const float dt = engine::Time::deltaTime();
  if (speed <= 1.2f) {
    // Letting go brakes by the square root of the speed: at 0.25 the speed falls at 0.5 per
    // second.
    acceleration = engine::Input::GetMouseButton(0) ? 0.15f : -std::sqrt(std::max(0.0f, speed));
    speed += acceleration * dt;
    if (engine::Camera* cam = runnerCamera.get()) {
      cam->SetFieldOfView(engine::Clamp(cam->fieldOfView() + acceleration * dt * 10.0f, 60.0f, 80.0f));
    }
  }
  speed = engine::Clamp(speed, 0.0f, 1.0f);
  if (engine::AudioSource* audio = engineAudio.get()) {
    audio->SetPitch(engine::Clamp(std::sqrt(speed * 10.0f), 1.25f, 3.0f));
    audio->SetVolume(engine::Clamp(speed * 0.3f, 0.5f, 0.7f));
  }
  // From the defaults, Start lays tiles at 0 and 50; with the object at z 0, the first Update adds
  // one at 100, and the next waits until z passes 0.
  if (nextTileZ < transform().position().z + 150.0f) LayTile();
  transform().Translate(engine::Vector3(0.0f, 0.0f, speed));
}

}  // namespace kolvex
