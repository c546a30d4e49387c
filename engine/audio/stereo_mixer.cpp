#include "engine/audio/stereo_mixer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/engine_sound.h"
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/transform.h"

namespace engine {

namespace {

// How much of a side the far ear still hears of a sound fully on the other side: a sound at
// the listener's right is heard in the left ear at sqrt(1 - kPanSpread), about -7 dB.
constexpr float kPanSpread = 0.8f;
constexpr float kReleaseSeconds = 0.005f;
constexpr float kLimiterReleaseSeconds = 0.08f;
// A new sound found already this far into its clip (the mixer missed its start) fades in.
constexpr float kLateStartSeconds = 0.01f;

// Adds `frames` of a clip from frame position `cursor`, advancing it by `step` per frame, with
// gains moving by (dl, dr) per frame. Returns false when a clip that does not loop ran out.
//
// The position runs in 32.32 fixed point, so the frames that can be read without reaching the
// clip's last frame are counted exactly and mixed in a loop without bounds checks; only the
// frame that reads across the end (into the start of a loop, or into silence) takes the slow
// path.
template <int Channels>
bool Accumulate(const float* pcm, int n, bool loop, double& cursor, double step, float* out, int frames, float& gainLeft,
                float& gainRight, float dl, float dr) {
  constexpr double kOne = 4294967296.0;
  // Locals, which the stores into `out` cannot alias: the gains stay in registers.
  float gl = gainLeft, gr = gainRight;
  const auto length = static_cast<uint64_t>(n) << 32;
  const uint64_t last = length - (uint64_t{1} << 32);  // the last frame's position
  const auto inc = static_cast<uint64_t>(std::llround(step * kOne));
  uint64_t pos = static_cast<uint64_t>(std::llround(cursor * kOne));
  bool going = true;
  int i = 0;
  while (i < frames) {
    if (pos >= length) {
      if (!loop) {
        going = false;
        break;
      }
      pos %= length;
    }
    int run = 0;
    if (pos < last && inc > 0) run = static_cast<int>(std::min<uint64_t>(frames - i, (last - pos + inc - 1) / inc));
    float* o = out + 2 * i;
    for (int k = 0; k < run; ++k) {
      const auto idx = static_cast<size_t>(pos >> 32);
      const float f = static_cast<float>(static_cast<uint32_t>(pos)) * (1.0f / 4294967296.0f);
      if constexpr (Channels == 1) {
        const float a = pcm[idx];
        const float sample = a + (pcm[idx + 1] - a) * f;
        o[2 * k] += sample * gl;
        o[2 * k + 1] += sample * gr;
      } else {
        const float al = pcm[2 * idx], ar = pcm[2 * idx + 1];
        o[2 * k] += (al + (pcm[2 * idx + 2] - al) * f) * gl;
        o[2 * k + 1] += (ar + (pcm[2 * idx + 3] - ar) * f) * gr;
      }
      gl += dl;
      gr += dr;
      pos += inc;
    }
    i += run;
    if (i >= frames || pos >= length) continue;
    // The last frame (it reads into the loop's start, or into silence), or a clip standing
    // still.
    const auto idx = static_cast<size_t>(pos >> 32);
    const size_t next = idx + 1 < static_cast<size_t>(n) ? idx + 1 : 0;
    const bool silentNext = next == 0 && !loop;
    const float f = static_cast<float>(static_cast<uint32_t>(pos)) * (1.0f / 4294967296.0f);
    if constexpr (Channels == 1) {
      const float a = pcm[idx];
      const float b = silentNext ? 0.0f : pcm[next];
      const float sample = a + (b - a) * f;
      out[2 * i] += sample * gl;
      out[2 * i + 1] += sample * gr;
    } else {
      const float al = pcm[2 * idx], ar = pcm[2 * idx + 1];
      const float bl = silentNext ? 0.0f : pcm[2 * next], br = silentNext ? 0.0f : pcm[2 * next + 1];
      out[2 * i] += (al + (bl - al) * f) * gl;
      out[2 * i + 1] += (ar + (br - ar) * f) * gr;
    }
    gl += dl;
    gr += dr;
    pos += inc;
    ++i;
  }
  cursor = static_cast<double>(pos) / kOne;
  gainLeft = gl;
  gainRight = gr;
  return going;
}

}  // namespace

struct StereoMixer::Voice {
  const void* owner = nullptr;  // the AudioSource or EngineSound
  int serial = 0;               // the source's play serial (0 for engine sounds)
  Ref<AudioSource> source;
  Ref<EngineSound> engine;
  std::shared_ptr<AudioClip> clip;  // held, so a stopped sound can still fade out
  bool loop = false;
  double cursor = 0;  // frames into the clip
  double step = 1;    // clip frames per output frame
  float left = 0, right = 0;  // the gains reached at the end of the last block
  bool ended = false;
  bool seen = false;
};

StereoMixer::StereoMixer(int sampleRate) : rate_(std::clamp(sampleRate, 8000, 192000)) {}

StereoMixer::~StereoMixer() = default;

float StereoMixer::DistanceGain(float metres) {
  if (!(metres > kMinDistance)) return std::isnan(metres) ? 0.0f : 1.0f;
  if (metres >= kMaxDistance) return 0.0f;
  // 1/d, lowered so it meets 0 at the far end.
  constexpr float kFar = kMinDistance / kMaxDistance;
  return (kMinDistance / metres - kFar) / (1.0f - kFar);
}

std::pair<float, float> StereoMixer::SpatialGains(Vector3 offset, Vector3 right, float spatialBlend) {
  const float blend = std::clamp(std::isfinite(spatialBlend) ? spatialBlend : 0.0f, 0.0f, 1.0f);
  if (blend <= 0) return {1.0f, 1.0f};
  const float d = glm::length(offset);
  if (!std::isfinite(d)) return {1.0f - blend, 1.0f - blend};
  const float level = DistanceGain(d);
  const float pan = d > 1e-4f ? std::clamp(glm::dot(offset / d, right), -1.0f, 1.0f) * kPanSpread : 0.0f;
  const float l = level * std::sqrt(std::min(1.0f, 1.0f - pan));
  const float r = level * std::sqrt(std::min(1.0f, 1.0f + pan));
  return {(1.0f - blend) + blend * l, (1.0f - blend) + blend * r};
}

StereoMixer::Voice& StereoMixer::FindOrAdd(const void* owner, int serial, bool& added) {
  for (Voice& v : voices_) {
    // The owner must still be the one the voice was made for (a new object may have the
    // address of one destroyed since).
    const void* live = v.clip ? static_cast<const void*>(v.source.get()) : static_cast<const void*>(v.engine.get());
    if (v.owner == owner && v.serial == serial && live == owner) {
      added = false;
      return v;
    }
  }
  added = true;
  voices_.emplace_back();
  voices_.back().owner = owner;
  voices_.back().serial = serial;
  return voices_.back();
}

void StereoMixer::RenderClip(Voice& v, float* out, int frames, float toLeft, float toRight, int ramp) {
  const std::span<const float> pcm = v.clip->pcm();
  const int n = v.clip->samples();
  const int channels = v.clip->channels();
  if (n <= 0 || pcm.size() < static_cast<size_t>(n) * static_cast<size_t>(channels) || v.ended) return;
  ramp = std::clamp(ramp, 0, frames);
  // The gain moves by one step before each frame of the ramp, so its last frame is at the target.
  const float dl = ramp > 0 ? (toLeft - v.left) / static_cast<float>(ramp) : 0.0f;
  const float dr = ramp > 0 ? (toRight - v.right) / static_cast<float>(ramp) : 0.0f;
  float gl = v.left + dl, gr = v.right + dr;
  auto run = [&](float* at, int count, float stepLeft, float stepRight) {
    return channels == 1 ? Accumulate<1>(pcm.data(), n, v.loop, v.cursor, v.step, at, count, gl, gr, stepLeft, stepRight)
                         : Accumulate<2>(pcm.data(), n, v.loop, v.cursor, v.step, at, count, gl, gr, stepLeft, stepRight);
  };
  bool going = run(out, ramp, dl, dr);
  gl = toLeft;
  gr = toRight;
  if (going && ramp < frames) {
    if (toLeft == 0 && toRight == 0) {
      // Silent for the rest of the block: only the position moves on.
      v.cursor += v.step * (frames - ramp);
      if (v.cursor >= n) {
        if (v.loop) {
          v.cursor = std::fmod(v.cursor, static_cast<double>(n));
        } else {
          going = false;
        }
      }
    } else {
      going = run(out + 2 * ramp, frames - ramp, 0.0f, 0.0f);
    }
  }
  if (!going) {
    v.ended = true;
    v.cursor = n;
  }
  v.left = toLeft;
  v.right = toRight;
}

void StereoMixer::RenderEngine(Voice& v, float* out, int frames, float toLeft, float toRight, int ramp) {
  EngineSound* engine = v.engine.get();
  if (!engine) return;
  scratch_.resize(static_cast<size_t>(frames));
  engine->Render(std::span<float>(scratch_.data(), scratch_.size()), rate_);
  ramp = std::clamp(ramp, 0, frames);
  // The gain moves by one step before each frame of the ramp, so its last frame is at the target.
  const float dl = ramp > 0 ? (toLeft - v.left) / static_cast<float>(ramp) : 0.0f;
  const float dr = ramp > 0 ? (toRight - v.right) / static_cast<float>(ramp) : 0.0f;
  float gl = v.left + dl, gr = v.right + dr;
  int i = 0;
  for (; i < ramp; ++i) {
    out[2 * i] += scratch_[static_cast<size_t>(i)] * gl;
    out[2 * i + 1] += scratch_[static_cast<size_t>(i)] * gr;
    gl += dl;
    gr += dr;
  }
  for (; i < frames; ++i) {
    out[2 * i] += scratch_[static_cast<size_t>(i)] * toLeft;
    out[2 * i + 1] += scratch_[static_cast<size_t>(i)] * toRight;
  }
  v.left = toLeft;
  v.right = toRight;
}

void StereoMixer::Mix(std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  heard_ = 0;
  culled_ = 0;
  const int frames = static_cast<int>(out.size() / 2);
  AudioSystem* audio = AudioSystem::Find();
  if (frames == 0 || !audio) return;
  const int release = std::max(1, static_cast<int>(kReleaseSeconds * static_cast<float>(rate_)));
  float* data = out.data();

  if (audio->paused) {
    // Every sound keeps its place; what was heard fades out.
    for (Voice& v : voices_) {
      if (v.left == 0 && v.right == 0) continue;
      const double cursor = v.cursor;
      const bool ended = v.ended;
      if (v.clip) {
        RenderClip(v, data, frames, 0, 0, release);
      } else {
        RenderEngine(v, data, frames, 0, 0, release);
      }
      v.cursor = cursor;
      v.ended = ended;
    }
    Limit(out);
    return;
  }

  Vector3 listener = kZero;
  Vector3 right(1, 0, 0);
  if (Camera* camera = Camera::main()) {
    listener = camera->transform().position();
    right = camera->transform().right();
  }
  const float listenerVolume = std::clamp(audio->listenerVolume, 0.0f, 1.0f);

  for (Voice& v : voices_) v.seen = false;
  candidates_.clear();
  int order = 0;
  // `presence` scales what is heard inside the sound itself (a synthesizer's master volume).
  auto propose = [&](size_t index, int priority, float gain, const Transform& where, float blend, float presence) {
    const auto [l, r] = SpatialGains(where.position() - listener, right, blend);
    candidates_.push_back({index, priority, gain * std::max(l, r) * presence, order++, gain * l, gain * r});
  };

  for (const Ref<EngineSound>& ref : audio->engineSounds) {
    EngineSound* sound = ref.get();
    if (!sound || !sound->isActiveAndEnabled()) continue;
    bool added = false;
    Voice& v = FindOrAdd(sound, 0, added);
    v.seen = true;
    if (added) v.engine = ref;
    const auto& group = sound->outputAudioMixerGroup();
    const float gain = listenerVolume * (group ? group->effectiveVolume() : 1.0f);
    propose(static_cast<size_t>(&v - voices_.data()), kEnginePriority, gain, sound->transform(), sound->spatialBlend(),
            sound->masterVolume());
  }

  // One sounding clip of a source: found (or started) at the source's position.
  auto clipVoice = [&](AudioSource& source, const Ref<AudioSource>& ref, int serial,
                       const std::shared_ptr<AudioClip>& clip, bool loop, float time, float gain) {
    bool added = false;
    Voice& v = FindOrAdd(&source, serial, added);
    v.seen = true;
    const double rate = clip->frequency();
    const double expected = static_cast<double>(time) * rate;
    const double n = clip->samples();
    if (added) {
      v.source = ref;
      v.clip = clip;
      v.cursor = std::clamp(expected, 0.0, n);
      v.ended = v.cursor >= n && !loop;
    } else {
      double drift = v.cursor - expected;
      if (loop) drift -= n * std::round(drift / n);
      if (std::fabs(drift) > kResyncSeconds * rate * std::max(1.0f, std::fabs(source.pitch()))) {
        v.cursor = std::clamp(expected, 0.0, n);
        v.ended = v.cursor >= n && !loop;
        v.left = v.right = 0;  // faded in from the new place
      }
    }
    if (added && expected > kLateStartSeconds * rate) v.left = v.right = 0;
    v.loop = loop;
    if (loop && v.cursor >= n) v.cursor = std::fmod(v.cursor, n);
    v.step = std::fabs(source.pitch()) * rate / rate_;
    if (v.ended) return;
    const float sound = gain;
    if (added && !(expected > kLateStartSeconds * rate)) {
      // A sound from its start begins at its level (its clip starts at silence).
      const auto [l, r] = SpatialGains(source.transform().position() - listener, right, source.spatialBlend());
      v.left = sound * l;
      v.right = sound * r;
    }
    // At pitch 0 the clip stands still: nothing to hear (what was heard fades out).
    propose(static_cast<size_t>(&v - voices_.data()), source.priority(), sound, source.transform(), source.spatialBlend(),
            v.step > 0 ? 1.0f : 0.0f);
  };

  for (const Ref<AudioSource>& ref : audio->sources) {
    AudioSource* s = ref.get();
    if (!s || !s->isActiveAndEnabled() || s->mute) continue;
    const float group = s->outputAudioMixerGroup ? s->outputAudioMixerGroup->effectiveVolume() : 1.0f;
    const float level = s->volume() * group * listenerVolume;
    const std::shared_ptr<AudioClip>& clip = s->clip();
    if (s->isPlaying() && clip && clip->hasPcm()) {
      clipVoice(*s, ref, s->playSerial(), clip, s->loop, s->time(), level);
    }
    for (const AudioSource::OneShot& shot : s->oneShots()) {
      if (shot.clip && shot.clip->hasPcm()) {
        clipVoice(*s, ref, shot.serial, shot.clip, false, shot.time, level * std::max(0.0f, shot.volumeScale));
      }
    }
  }

  // The most important and loudest first; the rest are left out (faded if they were heard).
  std::stable_sort(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    if (a.loudness != b.loudness) return a.loudness > b.loudness;
    return a.order < b.order;
  });
  int playing = 0;
  for (const Candidate& c : candidates_) {
    Voice& v = voices_[c.voice];
    const bool audible = c.loudness > 0;
    if (audible && playing < kMaxVoices) {
      ++playing;
      if (v.clip) {
        RenderClip(v, data, frames, c.left, c.right, frames);
      } else {
        RenderEngine(v, data, frames, c.left, c.right, frames);
      }
      continue;
    }
    if (audible) ++culled_;
    // Not heard this block: what was heard fades out, the position moves on.
    if (v.clip) {
      RenderClip(v, data, frames, 0, 0, v.left > 0 || v.right > 0 ? release : 0);
    } else if (v.left > 0 || v.right > 0) {
      RenderEngine(v, data, frames, 0, 0, release);
    }
  }
  heard_ = playing;

  // Sounds that stopped fade out from where they were; then they are forgotten.
  for (Voice& v : voices_) {
    if (v.seen || (v.left == 0 && v.right == 0)) continue;
    if (v.clip) {
      RenderClip(v, data, frames, 0, 0, release);
    } else {
      RenderEngine(v, data, frames, 0, 0, release);
    }
    v.left = v.right = 0;
  }
  std::erase_if(voices_, [](const Voice& v) { return !v.seen; });

  Limit(out);
}

void StereoMixer::Limit(std::span<float> out) {
  // In double: a float gain stalls a step short of 1 (its last steps are below a float's
  // resolution there).
  const double recover = 1.0 - std::exp(-1.0 / (kLimiterReleaseSeconds * rate_));
  double g = limiter_;
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    float l = out[i], r = out[i + 1];
    if (!std::isfinite(l)) l = 0;
    if (!std::isfinite(r)) r = 0;
    const float peak = std::max(std::fabs(l), std::fabs(r));
    g += (1.0 - g) * recover;
    if (peak * g > kCeiling) g = kCeiling / peak;
    out[i] = static_cast<float>(l * g);
    out[i + 1] = static_cast<float>(r * g);
  }
  limiter_ = g;
}

}  // namespace engine
