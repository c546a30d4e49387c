/*
 * Keeps an SDL audio device fed from the main thread. Open starts a stereo device and a mixer at
 * the rate the device got; each Pump mixes the frames missing from the queue, converts them to 16
 * bit and queues them. Close releases device, mixer and SDL subsystem together, and further Pumps
 * do nothing.
 */
#include "app/desktop/desktop_audio.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace kolvex::app {

void ToS16(std::span<const float> samples, std::vector<int16_t>& out) {
  out.resize(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // Infinities become 0 too, not full scale. A factor of 32767 keeps both ends in range: -1
    // gives -32767.
    const float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    out[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
  }
}

DesktopAudio::~DesktopAudio() { Close(); }

bool DesktopAudio::Open() {
  if (device_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    engine::Log::Warning("No sound: {}", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = nullptr;  // queued from the main thread
  SDL_AudioSpec got{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device_) {
    engine::Log::Warning("No sound: {}", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // SDL was allowed to change the rate, so the mixer follows what it got.
  mixer_ = std::make_unique<engine::StereoMixer>(std::clamp(got.freq, 8000, 192000));
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void DesktopAudio::Close() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  mixer_.reset();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void DesktopAudio::Pump() {
  if (!device_ || !mixer_) return;
  // Bytes to stereo frames. At 44100 Hz the target is 2646 frames; with 2000 queued, 646 frames
  // (1292 floats) are mixed.
  const size_t queued = SDL_GetQueuedAudioSize(device_) / (2 * sizeof(int16_t));
  const auto target = static_cast<size_t>(latencySeconds * static_cast<float>(mixer_->sampleRate()));
  if (queued >= target) return;
  mix_.resize(2 * (target - queued));
  mixer_->Mix(mix_);
  ToS16(mix_, pcm_);
  if (SDL_QueueAudio(device_, pcm_.data(), static_cast<Uint32>(pcm_.size() * sizeof(int16_t))) != 0) {
    engine::Log::Warning("Sound stopped: {}", SDL_GetError());
    Close();
  }
}

}  // namespace kolvex::app
