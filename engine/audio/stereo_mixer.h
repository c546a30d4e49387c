#pragma once
// Mixes the running application's audio state into stereo PCM, for a backend to hand to its
// sound device (the desktop's SDL queue) and for tests and benchmarks to read directly:
//
// - every playing AudioSource's clip and its one-shots, and every enabled EngineSound, each at
//   its volume (a one-shot's times its volume scale) × its mixer group's volume along the path
//   (mutes included) × the listener's volume;
// - a clip is resampled (linear interpolation) by the source's pitch and the clip's rate; each
//   sound plays on from its own position and follows the source's time(): a restart (Play), a
//   seek (SetTime) or a drift of more than kResyncSeconds puts it back on the source's position;
// - the 3-D part of a sound (its spatial blend) is heard from the listener (the main camera;
//   the origin looking along +z without one): full within kMinDistance, falling as
//   1/distance to silence at kMaxDistance, and panned toward the side it is on;
// - at most kMaxVoices sounds at once: the lowest priority numbers first (engine sounds count
//   as kEnginePriority), then the loudest; the others are not heard but keep their place;
// - gain changes glide over each mixed block, a sound that stops fades out over 5 ms, and a
//   limiter (instant attack, 80 ms release) holds the sum at kCeiling, so the output never
//   reaches full scale;
// - silent while the listener is paused (every sound keeps its place).
//
// Clips render their samples (ClipSynthesis) the first time they are mixed. Main thread only.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class AudioClip;
class AudioSource;
class EngineSound;

class StereoMixer {
 public:
  static constexpr int kMaxVoices = 32;
  static constexpr float kMinDistance = 1.0f;
  static constexpr float kMaxDistance = 500.0f;
  // -1 dB of full scale.
  static constexpr float kCeiling = 0.891f;
  static constexpr float kResyncSeconds = 0.2f;
  static constexpr int kEnginePriority = 128;

  explicit StereoMixer(int sampleRate = 44100);
  StereoMixer(const StereoMixer&) = delete;
  StereoMixer& operator=(const StereoMixer&) = delete;
  ~StereoMixer();

  int sampleRate() const { return rate_; }

  // Mixes out.size() / 2 frames (left, right, left, ...) of what plays now, continuing from
  // the last call.
  void Mix(std::span<float> out);

  // Of the last Mix: sounds heard, audible sounds left out over kMaxVoices, and the limiter's
  // gain at the end of the block (1 when it is not holding the level down).
  int voicesHeard() const { return heard_; }
  int voicesCulled() const { return culled_; }
  float limiterGain() const { return static_cast<float>(limiter_); }

  // The 3-D level at a distance: 1 within kMinDistance, 0 from kMaxDistance.
  static float DistanceGain(float metres);
  // Left and right gains of a sound at `offset` from a listener whose right is `right`, heard
  // `spatialBlend` 3-D (0: the same in both ears at full level).
  static std::pair<float, float> SpatialGains(Vector3 offset, Vector3 right, float spatialBlend);

 private:
  struct Voice;
  struct Candidate {
    size_t voice;
    int priority;
    float loudness;  // 0: nothing to hear
    int order;
    float left, right;
  };

  Voice& FindOrAdd(const void* owner, int serial, bool& added);
  void RenderClip(Voice& v, float* out, int frames, float toLeft, float toRight, int ramp);
  void RenderEngine(Voice& v, float* out, int frames, float toLeft, float toRight, int ramp);
  void Limit(std::span<float> out);

  int rate_;
  std::vector<Voice> voices_;
  std::vector<Candidate> candidates_;
  std::vector<float> scratch_;
  double limiter_ = 1;
  int heard_ = 0;
  int culled_ = 0;
};

}  // namespace engine
