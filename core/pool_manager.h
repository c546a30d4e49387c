#pragma once
// Pools of ready-made copies of template objects, keyed by the template's instance id, handed out
// in turn (the oldest first, whether or not it is still in use). Copies that fall more than 25
// units behind the main camera (in z) are switched off.

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <unordered_map>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/prefab.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace kolvex {

class PoolManager : public engine::Component {
 public:
  // Reuse of an id that has no pool.
  class MissingPoolError : public std::out_of_range {
   public:
    using std::out_of_range::out_of_range;
  };
  // Reuse of a pool that holds no live copy.
  class EmptyPoolError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // The last one created (readable and writable).
  static PoolManager* Instance() { return instance_.get(); }
  static void SetInstance(PoolManager* manager) { instance_ = engine::Ref<PoolManager>(manager); }

  std::unordered_map<uint64_t, std::deque<engine::Ref<engine::GameObject>>> pools;
  engine::Ref<engine::Camera> mainCamera;

  // Makes `count` switched-off copies of the template, unless it has a pool already.
  void CreatePool(const engine::Prefab& templateObject, int count);
  // The copy at the front of the pool: switched on, placed, and put at the back again.
  engine::GameObject& Reuse(uint64_t id, const engine::Vector3& position,
                            const engine::Quaternion& rotation);
  engine::GameObject& Reuse(uint64_t id);

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  static inline engine::Ref<PoolManager> instance_;
};

}  // namespace kolvex
