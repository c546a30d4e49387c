/*
 * Keeps one queue of copies per template and lends them out by rotation instead of creating
 * objects on each request. CreatePool has to come before Reuse for the same template, since Reuse
 * throws when it finds no pool. Update switches off copies left behind the camera but leaves them
 * in their queues for a later turn.
 */
#include "core/pool_manager.h"

#include <string>

#include "engine/game_object.h"
#include "engine/render/camera.h"

namespace kolvex {

void PoolManager::Awake() { SetInstance(this); }

void PoolManager::Start() { mainCamera = engine::Ref<engine::Camera>(engine::Camera::main()); }

void PoolManager::CreatePool(const engine::Prefab& templateObject, int count) {
  const uint64_t id = templateObject.GetInstanceID();
  if (pools.count(id)) return;
  auto& queue = pools[id];
  for (int i = 0; i < count; ++i) {
    engine::GameObject& copy = templateObject.Instantiate();
    copy.SetActive(false);
    queue.emplace_back(&copy);
  }
}

engine::GameObject& PoolManager::Reuse(uint64_t id) {
  auto it = pools.find(id);
  if (it == pools.end()) {
    throw MissingPoolError("no pool for template id " + std::to_string(id));
  }
  auto& queue = it->second;
  // Copies destroyed by others leave the pool.
  while (!queue.empty() && !queue.front()) queue.pop_front();
  if (queue.empty()) throw EmptyPoolError("the pool of template id " + std::to_string(id) + " is empty");
  // Copied out first, since pop_front destroys the queue's own reference. With live copies A and
  // B, three calls give A, B and A again.
  engine::Ref<engine::GameObject> copy = queue.front();
  queue.pop_front();
  queue.push_back(copy);
  copy->SetActive(true);
  return *copy;
}

engine::GameObject& PoolManager::Reuse(uint64_t id, const engine::Vector3& position,
                                       const engine::Quaternion& rotation) {
  engine::GameObject& copy = Reuse(id);
  copy.transform().SetPositionAndRotation(position, rotation);
  return copy;
}

void PoolManager::Update() {
  engine::Camera* camera = mainCamera.get();
  if (!camera) return;
  const float cameraZ = camera->transform().position().z;
  for (auto& [id, queue] : pools) {
    for (const auto& ref : queue) {
      engine::GameObject* copy = ref.get();
      // With the camera at z 100, a copy at 74 is switched off and one at 75 stays on.
      if (copy && copy->activeSelf() && cameraZ > copy->transform().position().z + 25.0f) {
        copy->SetActive(false);
      }
    }
  }
}

}  // namespace kolvex
