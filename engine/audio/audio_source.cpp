/*
 * Tracks what a source is playing and how far along it is; no samples are touched here. Play and
 * PlayOneShot start sounds, Advance moves their positions and ends those that have run out.
 * OnEnable puts the source in the audio system's list, through which it is advanced, and OnDisable
 * takes it out and resets playback.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"

namespace engine {

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  if (clip == clip_) return;
  clip_ = std::move(clip);
  playing_ = false;
  paused_ = false;
  time_ = 0;
}

void AudioSource::SetVolume(float v) {
  if (std::isfinite(v)) volume_ = std::clamp(v, 0.0f, 1.0f);
}

void AudioSource::SetPitch(float p) {
  if (std::isfinite(p)) pitch_ = std::clamp(p, -3.0f, 3.0f);
}

void AudioSource::SetSpatialBlend(float b) {
  if (std::isfinite(b)) spatialBlend_ = std::clamp(b, 0.0f, 1.0f);
}

void AudioSource::SetPriority(int p) { priority_ = std::clamp(p, 0, 256); }

void AudioSource::Play() {
  // A source that is not enabled cannot play (as on the device).
  if (!isActiveAndEnabled() || !clip_) return;
  playing_ = true;
  paused_ = false;
  time_ = 0;
  playSerial_ = ++playCount_;
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
  oneShots_.clear();
}

void AudioSource::Pause() {
  if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
  if (!isActiveAndEnabled() || !clip) return;
  ++playCount_;
  oneShots_.push_back({std::move(clip), volumeScale, 0, playCount_});
}

void AudioSource::SetTime(float seconds) {
  if (!std::isfinite(seconds)) return;
  const float length = clip_ ? clip_->length() : 0;
  time_ = std::max(0.0f, length > 0 ? std::min(seconds, length) : seconds);
}

float AudioSource::audibleVolume() const {
  if (mute || !isPlaying()) return 0;
  float v = volume_;
  if (outputAudioMixerGroup) v *= outputAudioMixerGroup->effectiveVolume();
  if (AudioSystem* a = AudioSystem::Find()) v *= a->listenerVolume;
  return v;
}

void AudioSource::Advance(float realSeconds) {
  if (!(realSeconds > 0)) return;
  // The pitch's sign is dropped, so -2 moves the position forward twice as fast as 1, and 0 holds
  // it.
  const float step = realSeconds * std::abs(pitch_);
  if (playing_ && !paused_ && clip_) {
    time_ += step;
    const float length = clip_->length();
    if (length > 0 && time_ >= length) {
      if (loop) {
        // Keeps the overshoot so the loop stays in step: 2.3 in a 2-second clip goes on at 0.3.
        time_ = std::fmod(time_, length);
      } else {
        playing_ = false;
        time_ = 0;
      }
    }
  }
  for (OneShot& s : oneShots_) s.time += step;
  // A one-shot whose clip has length 0 has no known end and stays until Stop or OnDisable clears
  // it.
  std::erase_if(oneShots_, [](const OneShot& s) {
    return s.clip->length() > 0 && s.time >= s.clip->length();
  });
}

void AudioSource::OnEnable() {
  auto& list = AudioSystem::Get().sources;
  // Removing an earlier entry first keeps the source listed once, so it is not advanced twice a
  // frame.
  std::erase_if(list, [this](const Ref<AudioSource>& s) { return !s || s.get() == this; });
  list.emplace_back(this);
  if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
  oneShots_.clear();
  // Uses Find rather than Get, since the source may be disabled when no application exists.
  if (AudioSystem* a = AudioSystem::Find()) {
    std::erase_if(a->sources, [this](const Ref<AudioSource>& s) { return !s || s.get() == this; });
  }
}

}  // namespace engine
