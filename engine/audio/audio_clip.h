#pragma once
// Sound clips as the audio state knows them: a name and a length. Built-in clips load by resource
// path ("Audio/Pop1" finds Audio/Pop1.wav or .ogg; a WAV's length is read from its header).

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class AudioClip {
 public:
  AudioClip(std::string name, float lengthSeconds, int frequency = 44100, int channels = 2);
  static std::shared_ptr<AudioClip> Create(std::string name, float lengthSeconds,
                                           int frequency = 44100, int channels = 2);
  // nullptr (with a warning) when no clip is at the path.
  static std::shared_ptr<AudioClip> Load(std::string_view path);

  const std::string& name() const { return name_; }
  // Seconds; 0 when unknown (such a clip plays until stopped).
  float length() const { return length_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }

 private:
  std::string name_;
  float length_;
  int frequency_;
  int channels_;
};

}  // namespace engine
