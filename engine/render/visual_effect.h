#pragma once
// A visual-effect graph as presentation state: named exposed values (floats, such as "Spawn
// Rate") and a play flag.

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/component.h"

namespace engine {

class VisualEffect : public Component {
 public:
  void SetFloat(std::string_view name, float value);
  // 0 for a name never set.
  float GetFloat(std::string_view name) const;
  bool HasFloat(std::string_view name) const;
  const std::unordered_map<std::string, float>& floats() const { return floats_; }

  void Play() { playing_ = true; }
  void Stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }

 private:
  std::unordered_map<std::string, float> floats_;
  bool playing_ = true;
};

}  // namespace engine
