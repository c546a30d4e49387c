#pragma once
// Plays the engine's audio state through an SDL audio device. The mixing is the engine's
// (engine::StereoMixer: sources, one-shots and engine-sound synthesizers, groups, listener,
// pitch, 3-D, voices, limiter); this file only hands its blocks to SDL. The stream is topped up
// from the main thread once per frame (SDL's queue), so nothing of the audio state is touched
// from the audio thread.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/stereo_mixer.h"

namespace kolvex::app {

// Interleaved floats to 16-bit samples, clamped to full scale; what is not a number is silence.
void ToS16(std::span<const float> samples, std::vector<int16_t>& out);

class DesktopAudio {
 public:
  DesktopAudio() = default;
  ~DesktopAudio();
  DesktopAudio(const DesktopAudio&) = delete;
  DesktopAudio& operator=(const DesktopAudio&) = delete;

  // Opens the default output device (stereo, 16 bit, 44.1 kHz or the device's rate); false
  // (logged) when there is none, and the game plays on without sound.
  bool Open();
  void Close();
  bool isOpen() const { return device_ != 0; }
  int sampleRate() const { return mixer_ ? mixer_->sampleRate() : 0; }

  // Tops the device's queue up to the latency target with freshly mixed samples.
  void Pump();

  // Seconds of sound kept queued ahead of the speaker.
  float latencySeconds = 0.06f;

 private:
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<engine::StereoMixer> mixer_;
  std::vector<float> mix_;
  std::vector<int16_t> pcm_;
};

}  // namespace kolvex::app
