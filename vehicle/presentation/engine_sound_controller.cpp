/*
 * Drives the engine synthesizer from the car's state once per frame. Awake finds the synthesizer
 * and notes its pitch, Start notes its volume, and the two setup methods choose the mixer group
 * and reverb. Update scales the noted volume afresh, so the factors don't build up over frames.
 */
#include "vehicle/presentation/engine_sound_controller.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/math.h"
#include "race/race_timer.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"

namespace kolvex {

void EngineSoundController::Awake() {
  CarSoundPart::Awake();
  engineSound = GetComponent<engine::EngineSound>();
  if (engine::EngineSound* synth = engineSound.get()) createdPitch_ = synth->pitchMultiplier();
}

void EngineSoundController::Start() {
  engine::EngineSound* synth = engineSound.get();
  if (!synth) return;
  if (const CarMovement* car = carMovement.get(); car && car->carStatsCommon) {
    synth->SetMaxRpmLimit(car->carStatsCommon->maxRPM);
  }
  baseMasterVolume = synth->masterVolume();
}

void EngineSoundController::SetupForRoad() {
  engine::EngineSound* synth = engineSound.get();
  if (!synth) return;
  synth->SetSpatialBlend(0);
  synth->SetReverbPreset(engine::EngineReverbPreset::Off);
  synth->SetOutputAudioMixerGroup(group);
}

void EngineSoundController::SetupForGhosting() {
  engine::EngineSound* synth = engineSound.get();
  if (!synth) return;
  synth->SetSpatialBlend(0);
  synth->SetReverbPreset(engine::EngineReverbPreset::City);
  // Scaled from the pitch noted in Awake, so a repeated call gives the same raise instead of
  // compounding it.
  synth->SetPitchMultiplier(1.05f * createdPitch_);
  synth->SetOutputAudioMixerGroup(opponentGroup);
}

bool EngineSoundController::GasPedalPressed() const {
  const engine::EngineSound* synth = engineSound.get();
  return synth && synth->gasPedalPressed();
}

void EngineSoundController::Update() {
  engine::EngineSound* synth = engineSound.get();
  if (!synth) return;
  const CarMovement* car = carMovement.get();
  const Gearbox* box = gearbox.get();
  // A display car without drivetrain keeps its last sound values; only the volume follows.
  if (car && box) {
    const float maxRpm = car->carStatsCommon ? car->carStatsCommon->maxRPM : 0.0f;
    // At 4000 of 8000 rpm and a soundMaxRpm of 7000 the synthesizer gets 3500.
    synth->SetRpm(soundMaxRpm * engine::InverseLerp(0, maxRpm, box->currentRpm));
    bool throttle;
    if (car->grounded) {
      // On the ground the pedal counts when it pushes the way the gear drives; in the air the sign
      // of the revs stands in for the gear.
      throttle = (car->input.forward && box->currentGear > 0) || (car->input.backward && box->currentGear < 0);
    } else {
      throttle = (car->input.forward && box->currentRpm > 0) || (car->input.backward && box->currentRpm < 0);
    }
    const RaceTimer* timer = RaceTimer::Latest();
    const bool racing = timer && timer->inProgress;
    const bool forwardShift = box->isShifting && box->currentGear >= 1 && box->nextGear >= 1;
    // Outside a running race the pedal is reported as pressed even without input, except during a
    // shift between forward gears.
    synth->SetGasPedalPressed((throttle || !racing) && !forwardShift);
    synth->SetIsShifting(box->isShifting);
    synth->SetCarSpeedKmh(std::fabs(car->speed) * 3.6f);
  }
  synth->SetMasterVolume(Alpha * baseMasterVolume * volumeControl);
}

}  // namespace kolvex
