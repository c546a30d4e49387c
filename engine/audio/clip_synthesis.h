#pragma once
// Sound clips made from a description instead of a recording: a kind of sound and its values, a
// seed and a length. Rendering is deterministic (the same description gives the same samples on
// every run; the noise comes from the seeded engine::Random) and a looping clip is seamless: its
// last sample runs into its first as any two neighbours do (filters run round the loop, every
// modulation and tone makes whole cycles over the clip, tails wrap to the start).
//
// Every clip is peak-normalised to its `gain`, so `gain` is the loudest sample of the clip.
//
// Kinds (values in seconds, Hz, and 0..1 shares):
// - "noise-burst": one backfire pop. `attack`, `decay` (the noise's time constant), `lowpassHz`,
//   `gain`; optional `thumpHz` (70; 0 for none: a low falling tone under the noise), `thumpMix`
//   (0.45).
// - "noise-burst-train": a crackling volley of `bursts` pops every `spacing` s, each fading with
//   `decay`, through `lowpassHz`; `gain`; optional `jitter` (0.25 of the spacing), `thumpHz` (60),
//   `thumpMix` (0.35).
// - "filtered-noise": a noise bed through `lowpassHz` (from 40 Hz up: nothing below hearing), or
//   `bandpassHz` with `q` (0.7); `gain`; optional `tremoloHz` with `tremoloDepth` (0.35);
//   `toneHz` with `toneMix` (0.5) and `wobble` (0.03): a squealing tone whose pitch wanders by
//   that share; `crackleRate` (clicks per second) with `crackleMix` (0.5): gravel ticks.
// - "impact": a body thud at `bodyHz` fading with `decay`, `noise` (share of crunch and
//   rattle), `gain`.
// - "chord-loop": music: `bpm`, `chords` (one a bar, cycled: "Am", "F", "C#m7", ...), `gain`;
//   optional `beatsPerBar` (4). Pad, bass, arpeggio and drums; the length is a whole number of
//   bars.
// Each block may give `seed` (an integer 0..2^32-1; default: a hash of the clip's name).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/tuning.h"

namespace engine {

class ClipSynthesis {
 public:
  enum class Kind { NoiseBurst, NoiseBurstTrain, FilteredNoise, Impact, ChordLoop };

  // Reads one clip entry of a clip list: `name`, `length` (s, above 0), optional `loop` and its
  // `pcm` block. A missing field, an unknown one, a value of the wrong type or out of range
  // throws TuningError naming the file and the field.
  static ClipSynthesis Read(const TuningReader& clip);

  Kind kind() const { return kind_; }
  uint32_t seed() const { return seed_; }
  float length() const { return length_; }
  bool loops() const { return loop_; }
  // The clip's frames at a sample rate: round(length × rate).
  int FrameCount(int sampleRate) const;

  // FrameCount(sampleRate) mono samples in -gain..gain.
  std::vector<float> Render(int sampleRate) const;

  // The FNV-1a hash of a text: the default seed of a clip of that name.
  static uint32_t HashSeed(const std::string& text);

 private:
  struct Chord {
    int root = 0;  // semitones above C
    bool minor = false;
    bool seventh = false;
  };

  std::vector<float> RenderNoiseBurst(int rate) const;
  std::vector<float> RenderBurstTrain(int rate) const;
  std::vector<float> RenderFilteredNoise(int rate) const;
  std::vector<float> RenderImpact(int rate) const;
  std::vector<float> RenderChordLoop(int rate) const;

  Kind kind_ = Kind::NoiseBurst;
  uint32_t seed_ = 0;
  float length_ = 0;
  bool loop_ = false;
  float gain_ = 1;
  // noise-burst, noise-burst-train
  float attack_ = 0.003f;
  float decay_ = 0.05f;
  float lowpassHz_ = 0;
  float thumpHz_ = 0;
  float thumpMix_ = 0;
  int bursts_ = 1;
  float spacing_ = 0.1f;
  float jitter_ = 0.25f;
  // filtered-noise
  float bandpassHz_ = 0;
  float q_ = 0.7f;
  float tremoloHz_ = 0;
  float tremoloDepth_ = 0.35f;
  float toneHz_ = 0;
  float toneMix_ = 0.5f;
  float wobble_ = 0.03f;
  float crackleRate_ = 0;
  float crackleMix_ = 0.5f;
  // impact
  float bodyHz_ = 60;
  float noise_ = 0.5f;
  // chord-loop
  float bpm_ = 120;
  int beatsPerBar_ = 4;
  std::vector<Chord> chords_;
};

const char* ToString(ClipSynthesis::Kind kind);

}  // namespace engine
