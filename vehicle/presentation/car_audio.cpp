/*
 * Drives the car's separate sound parts as one group. The setup methods switch the parts on or off
 * by the stored sound setting and prepare them for road or ghost use; Update then computes one
 * shared volume and writes it to each part present. In a replay setup the volume follows the
 * distance between player and opponent unless a replay is being watched.
 */
#include "vehicle/presentation/car_audio.h"

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/tutorial_controller.h"
#include "vehicle/car_movement.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/collision_sounds.h"
#include "vehicle/presentation/dirt_audio.h"
#include "vehicle/presentation/engine_sound_controller.h"
#include "vehicle/presentation/exhaust_sounds.h"
#include "vehicle/presentation/scratching_sounds.h"
#include "vehicle/presentation/skid_audio.h"

namespace kolvex {

std::vector<CarSoundPart*> CarAudio::Parts() const {
  std::vector<CarSoundPart*> out;
  // The casts give the list one element type; parts not assigned are null and are skipped.
  for (CarSoundPart* p : {static_cast<CarSoundPart*>(skidAudio.get()),
                          static_cast<CarSoundPart*>(dirtSkidAudio.get()),
                          static_cast<CarSoundPart*>(dirtAudio.get()),
                          static_cast<CarSoundPart*>(engineAudio.get()),
                          static_cast<CarSoundPart*>(exhaustAudio.get()),
                          static_cast<CarSoundPart*>(collisionAudio.get()),
                          static_cast<CarSoundPart*>(scratchingAudio.get())}) {
    if (p) out.push_back(p);
  }
  return out;
}

void CarAudio::ActivateParts(bool active) {
  for (CarSoundPart* p : Parts()) p->gameObject().SetActive(active);
}

void CarAudio::SetupForDriving() {
  ActivateParts(StoredSettings::GetInt(keys::kSound, defaults::kSound) != 0);
  for (CarSoundPart* p : Parts()) p->SetupForRoad();
}

void CarAudio::SetupForReplay() {
  // The setting is read just here and in the other setup, so a change takes effect at the next
  // setup.
  ActivateParts(StoredSettings::GetInt(keys::kSound, defaults::kSound) != 0);
  for (CarSoundPart* p : Parts()) p->SetupForGhosting();
  fadeByDistance = !DuelSession::Instance().watchingReplay;
}

void CarAudio::SetupForOffroad() { ActivateParts(false); }

void CarAudio::UpdateVolume() {
  const bool paused = engine::Approximately(engine::Time::timeScale(), 0.0f);
  // Silence is set at once, without easing, and takes priority over the fade. A tutorial can keep
  // the sound during a time stop.
  if ((paused && !TutorialController::keepSoundOnTimeStop) ||
      (DuelSession::Instance().tourState == TourSelectionState::Completed && StoredSettings::IsServerMode())) {
    currentVolume = 0;
    return;
  }
  if (!fadeByDistance) {
    currentVolume = 1;
    return;
  }
  const Race* race = Race::Latest();
  const CarMovement* player = race ? race->car.get() : nullptr;
  const engine::Transform* opponent = race ? race->opponentTransform.get() : nullptr;
  if (!player || !opponent || !settings) return;  // nothing to measure against: the volume holds
  const GameplaySettings& g = *settings;
  const float d = engine::Distance(player->transform().position(), opponent->position());
  // The fade range is a share of the maximum distance: 100 and 0.4 give 40.
  const float fade = g.audioMaxDistance * g.audioFadeDistancePercentage;
  float target;
  float rate;
  if (d > fade) {
    // With a maximum distance of 100, a fade of 40 and maxMasterVolume 1, a distance of 70 gives
    // 30 / 40 = 0.75; just beyond 40 the result is clamped to 1, and from 100 on it is 0. The
    // check avoids dividing by a zero fade.
    target = fade > 0 ? engine::Clamp01(g.maxMasterVolume * (g.audioMaxDistance - d) / fade) : 0.0f;
    rate = g.carAudioChangeSpeed;
  } else {
    const CarVisuals* visuals = carVisuals.get();
    // Close by, the sound follows the car's visibility, so a car fading out also falls silent.
    target = !visuals ? 1.0f : visuals->IsInvisible() ? 0.0f : visuals->alpha();
    rate = g.carAlphaChangeSpeed;
  }
  // Limits the change per frame: a rate of 2 at dt 0.02 moves the volume by at most 0.04, which
  // avoids jumps when the branch above changes.
  currentVolume = engine::MoveTowards(currentVolume, target, rate * engine::Time::deltaTime());
}

void CarAudio::Update() {
  UpdateVolume();
  // Every frame, so without building the list.
  for (CarSoundPart* p : {static_cast<CarSoundPart*>(skidAudio.get()), static_cast<CarSoundPart*>(dirtSkidAudio.get()),
                          static_cast<CarSoundPart*>(dirtAudio.get()), static_cast<CarSoundPart*>(engineAudio.get()),
                          static_cast<CarSoundPart*>(exhaustAudio.get()), static_cast<CarSoundPart*>(collisionAudio.get()),
                          static_cast<CarSoundPart*>(scratchingAudio.get())}) {
    if (p) p->Alpha = currentVolume;
  }
}

}  // namespace kolvex
