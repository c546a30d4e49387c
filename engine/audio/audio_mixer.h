#pragma once
// Mixer groups: named buses that sources play into (the player's car and the replay cars go to
// different groups), with a volume each, nested by path ("Master/Cars/Opponent"), and named
// exposed values on the mixer.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioMixer;

class AudioMixerGroup {
 public:
  AudioMixerGroup(std::string name, std::weak_ptr<AudioMixerGroup> parent = {});
  const std::string& name() const { return name_; }
  // "Master/Cars".
  std::string path() const;
  std::shared_ptr<AudioMixerGroup> parent() const { return parent_.lock(); }
  // Linear 0..1 (the product along the path is what a source in it is heard at).
  float volume = 1.0f;
  bool mute = false;
  float effectiveVolume() const;

 private:
  std::string name_;
  std::weak_ptr<AudioMixerGroup> parent_;
};

class AudioMixer {
 public:
  explicit AudioMixer(std::string name);
  // A mixer with a "Master" group and the given groups under it (paths below the master, e.g.
  // "Cars/Player").
  static std::shared_ptr<AudioMixer> Create(std::string name, const std::vector<std::string>& groups);

  const std::string& name() const { return name_; }
  std::shared_ptr<AudioMixerGroup> master() const { return master_; }
  // Adds (or finds) the group at a path below the master, with its parents.
  std::shared_ptr<AudioMixerGroup> AddGroup(std::string_view path);
  // Groups whose path contains the text (as a mixer search does); all for an empty text.
  std::vector<std::shared_ptr<AudioMixerGroup>> FindMatchingGroups(std::string_view subPath) const;
  std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view path) const;

  // Exposed values by name; false when never set (value untouched).
  bool GetFloat(std::string_view name, float& value) const;
  void SetFloat(std::string_view name, float value);
  void ClearFloat(std::string_view name);

 private:
  std::string name_;
  std::shared_ptr<AudioMixerGroup> master_;
  std::vector<std::shared_ptr<AudioMixerGroup>> groups_;
  std::map<std::string, float, std::less<>> floats_;
};

}  // namespace engine
