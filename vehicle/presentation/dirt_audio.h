#pragma once
// The rolling noise of tyres on loose ground: louder with the load on the wheels and with speed.
// The last one woken is the current instance.

#include <vector>

#include "engine/physics/physics_types.h"
#include "vehicle/presentation/car_sound_part.h"

namespace kolvex {

class CarMovement;

class DirtAudio : public CarSoundPart {
 public:
  engine::Ref<CarMovement> carMovement;
  float maxSpeed = 30;
  std::vector<engine::PhysicMaterialRef> surfaces;
  float intensity = 0;

  static DirtAudio* Latest() { return latest_.get(); }

  void Awake() override;
  void Update() override;

 private:
  static inline engine::Ref<DirtAudio> latest_;
};

}  // namespace kolvex
