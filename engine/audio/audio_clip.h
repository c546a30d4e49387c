#pragma once
// Sound clips: a name, a length and, to be heard, PCM samples. A clip gets its samples from a
// WAV file (AudioClip::Load / ReadWav: PCM 8, 16, 24 or 32 bit, or 32/64-bit float; mono or
// stereo), from a description rendered on first use (ClipSynthesis), or from samples given
// directly. A clip made by Create has a length only: the audio state plays it (positions, ends,
// loops) but the mixer has nothing to hear.
//
// Samples are floats in -1..1, interleaved by channel. Rendering on first use happens on the
// thread that first asks for the samples (the main thread, where the mixer runs).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ClipSynthesis;

class AudioClip {
 public:
  AudioClip(std::string name, float lengthSeconds, int frequency = 44100, int channels = 2);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // A clip of a length only (no samples).
  static std::shared_ptr<AudioClip> Create(std::string name, float lengthSeconds, int frequency = 44100,
                                           int channels = 2);
  // A clip of the given samples (interleaved; a trailing partial frame is dropped).
  static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<float> samples, int frequency,
                                                int channels);
  // A mono clip rendered from its description at the first call of pcm().
  static std::shared_ptr<AudioClip> FromSynthesis(std::string name, const ClipSynthesis& synthesis,
                                                  int frequency = 44100);
  // The built-in clip at a resource path without extension ("audio/Pop1" finds
  // resources/audio/Pop1.wav). nullptr, with a log line naming the file, when there is none or
  // its length cannot be read.
  static std::shared_ptr<AudioClip> Load(std::string_view path);
  // A WAV file; nullptr, with a log line naming the file and what is wrong, when its header,
  // format or data cannot be read or it holds no samples.
  static std::shared_ptr<AudioClip> ReadWav(const std::filesystem::path& file, std::string name);

  const std::string& name() const { return name_; }
  // Seconds; 0 when unknown (such a clip plays until stopped).
  float length() const { return length_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  // Frames (samples per channel): length × frequency.
  int samples() const { return frames_; }
  // Whether the clip has samples to hear (now, or once rendered).
  bool hasPcm() const { return frames_ > 0 && (synthesis_ || !pcm_.empty()); }
  // The samples, interleaved; rendered first if the clip is described. Empty without samples.
  std::span<const float> pcm() const;

 private:
  std::string name_;
  float length_;
  int frequency_;
  int channels_;
  int frames_ = 0;
  std::unique_ptr<const ClipSynthesis> synthesis_;
  mutable std::once_flag rendered_;
  mutable std::vector<float> pcm_;
};

}  // namespace engine
