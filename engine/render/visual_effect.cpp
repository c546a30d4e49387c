/*
 * Keeps effect values in a map by name; reading an unset name gives 0 without adding it, so
 * HasFloat still tells unset from zero.
 */
#include "engine/render/visual_effect.h"

namespace engine {

void VisualEffect::SetFloat(std::string_view name, float value) {
  floats_[std::string(name)] = value;
}

float VisualEffect::GetFloat(std::string_view name) const {
  auto it = floats_.find(std::string(name));
  return it == floats_.end() ? 0.0f : it->second;
}

bool VisualEffect::HasFloat(std::string_view name) const {
  return floats_.find(std::string(name)) != floats_.end();
}

}  // namespace engine
