#include "app/desktop/desktop_audio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/engine_sound.h"
#include "engine/log.h"

namespace kolvex::app {

void MixAudioState(std::span<float> out, int sampleRate, std::vector<float>& scratch) {
  std::fill(out.begin(), out.end(), 0.0f);
  engine::AudioSystem* audio = engine::AudioSystem::Find();
  if (!audio || audio->paused || out.empty()) return;
  const float listener = std::clamp(audio->listenerVolume, 0.0f, 1.0f);
  scratch.resize(out.size());
  for (const engine::Ref<engine::EngineSound>& ref : audio->engineSounds) {
    engine::EngineSound* sound = ref.get();
    if (!sound || !sound->isActiveAndEnabled()) continue;
    const auto& group = sound->outputAudioMixerGroup();
    const float gain = listener * (group ? group->effectiveVolume() : 1.0f);
    // Rendered even when inaudible, so the synthesizer's phase and glides keep time.
    sound->Render(std::span<float>(scratch.data(), out.size()), sampleRate);
    if (gain <= 0) continue;
    for (size_t i = 0; i < out.size(); ++i) out[i] += scratch[i] * gain;
  }
}

void ToStereoS16(std::span<const float> mono, std::vector<int16_t>& out) {
  out.resize(mono.size() * 2);
  for (size_t i = 0; i < mono.size(); ++i) {
    const float v = std::isfinite(mono[i]) ? std::clamp(mono[i], -1.0f, 1.0f) : 0.0f;
    const auto s = static_cast<int16_t>(std::lround(v * 32767.0f));
    out[2 * i] = s;
    out[2 * i + 1] = s;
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
  want.freq = engine::EngineSound::kDefaultSampleRate;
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
  rate_ = std::clamp(got.freq, 8000, 192000);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void DesktopAudio::Close() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void DesktopAudio::Pump() {
  if (!device_) return;
  const size_t queued = SDL_GetQueuedAudioSize(device_) / (2 * sizeof(int16_t));
  const auto target = static_cast<size_t>(latencySeconds * static_cast<float>(rate_));
  if (queued >= target) return;
  mono_.resize(target - queued);
  MixAudioState(mono_, rate_, scratch_);
  ToStereoS16(mono_, pcm_);
  if (SDL_QueueAudio(device_, pcm_.data(), static_cast<Uint32>(pcm_.size() * sizeof(int16_t))) != 0) {
    engine::Log::Warning("Sound stopped: {}", SDL_GetError());
    Close();
  }
}

}  // namespace kolvex::app
