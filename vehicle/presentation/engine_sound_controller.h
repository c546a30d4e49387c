#pragma once
// Feeds the engine-sound synthesizer on the same object from the car's gearbox and motion: revs
// scaled to the sound's range, the gas pedal (lifted through every shift between forward gears),
// the shifting flag, the road speed and the master volume (the hub's factor, the synthesizer's
// own volume from CarAudio.json and the ducking under an exhaust pop).

#include "engine/audio/engine_sound.h"
#include "vehicle/presentation/car_sound_part.h"

namespace kolvex {

class CarMovement;
class Gearbox;

class EngineSoundController : public CarSoundPart {
 public:
  engine::Ref<CarMovement> carMovement;
  engine::Ref<Gearbox> gearbox;
  float soundMaxRpm = 7000;
  // Written by the exhaust sounds: 1, or less while a pop plays.
  float volumeControl = 1;

  engine::Ref<engine::EngineSound> engineSound;
  float baseMasterVolume = 1;

  // Whether the last frame pressed the synthesizer's gas pedal.
  bool GasPedalPressed() const;

  void SetupForRoad() override;
  void SetupForGhosting() override;

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  float createdPitch_ = 1;
};

}  // namespace kolvex
