#pragma once
// Plays the engine's audio state through an SDL audio device: every enabled engine-sound
// synthesizer renders into the stream, scaled by its mixer group's volume and the listener's
// volume (silent while the listener is paused). Audio sources whose clips carry no sample data
// are not heard. The stream is topped up from the main thread once per frame (SDL's queue), so
// the synthesizers are never touched from the audio thread.

#include <SDL.h>

#include <cstdint>
#include <span>
#include <vector>

namespace kolvex::app {

// Mixes the current audio state into `out` (mono, -1..1), rendering `out.size()` samples of each
// synthesizer. `scratch` is reused between calls.
void MixAudioState(std::span<float> out, int sampleRate, std::vector<float>& scratch);

// Mono floats to interleaved 16-bit stereo, clamped to full scale.
void ToStereoS16(std::span<const float> mono, std::vector<int16_t>& out);

class DesktopAudio {
 public:
  DesktopAudio() = default;
  ~DesktopAudio();
  DesktopAudio(const DesktopAudio&) = delete;
  DesktopAudio& operator=(const DesktopAudio&) = delete;

  // Opens the default output device; false (logged) when there is none, and the game plays on
  // without sound.
  bool Open();
  void Close();
  bool isOpen() const { return device_ != 0; }
  int sampleRate() const { return rate_; }

  // Tops the device's queue up to the latency target with freshly mixed samples.
  void Pump();

  // Seconds of sound kept queued ahead of the speaker.
  float latencySeconds = 0.06f;

 private:
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 44100;
  std::vector<float> mono_;
  std::vector<float> scratch_;
  std::vector<int16_t> pcm_;
};

}  // namespace kolvex::app
