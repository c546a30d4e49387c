/*
 * Keeps a flat list of mixer groups that form a tree through their parent links, plus a map of
 * named floats. The mixer keeps its groups alive; a group holds its parent weakly. Paths and
 * volumes are worked out by walking up the tree at each call, so nothing needs updating when a
 * volume changes.
 */
#include "engine/audio/audio_mixer.h"

namespace engine {

AudioMixerGroup::AudioMixerGroup(std::string name, std::weak_ptr<AudioMixerGroup> parent)
    : name_(std::move(name)), parent_(std::move(parent)) {}

std::string AudioMixerGroup::path() const {
  if (auto p = parent_.lock()) return p->path() + "/" + name_;
  return name_;
}

// Multiplies up to the root, so a muted parent silences its children: 0.5 under 0.8 gives 0.4.
float AudioMixerGroup::effectiveVolume() const {
  float v = mute ? 0.0f : volume;
  if (auto p = parent_.lock()) v *= p->effectiveVolume();
  return v;
}

AudioMixer::AudioMixer(std::string name)
    : name_(std::move(name)), master_(std::make_shared<AudioMixerGroup>("Master")) {
  groups_.push_back(master_);
}

std::shared_ptr<AudioMixer> AudioMixer::Create(std::string name,
                                               const std::vector<std::string>& groups) {
  auto mixer = std::make_shared<AudioMixer>(std::move(name));
  for (const auto& g : groups) mixer->AddGroup(g);
  return mixer;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(std::string_view path) {
  std::shared_ptr<AudioMixerGroup> parent = master_;
  // Takes one name per pass and goes down a level. Empty parts are skipped, so "Cars//Player"
  // equals "Cars/Player", and an empty path returns the master.
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    std::shared_ptr<AudioMixerGroup> next;
    for (const auto& g : groups_) {
      // The parent is compared too, since the same name may appear under different parents.
      if (g->parent() == parent && g->name() == part) {
        next = g;
        break;
      }
    }
    if (!next) {
      next = std::make_shared<AudioMixerGroup>(std::string(part), parent);
      groups_.push_back(next);
    }
    parent = next;
  }
  return parent;
}

std::vector<std::shared_ptr<AudioMixerGroup>> AudioMixer::FindMatchingGroups(
    std::string_view subPath) const {
  std::vector<std::shared_ptr<AudioMixerGroup>> out;
  for (const auto& g : groups_) {
    if (subPath.empty() || g->path().find(subPath) != std::string::npos) out.push_back(g);
  }
  return out;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(std::string_view path) const {
  for (const auto& g : groups_) {
    // Accepts "Master/Cars" as well as "Cars"; unlike in FindMatchingGroups, the whole path must
    // match.
    if (g->path() == path || g->path() == "Master/" + std::string(path)) return g;
  }
  return nullptr;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
  auto it = floats_.find(name);
  if (it == floats_.end()) return false;
  value = it->second;
  return true;
}

void AudioMixer::SetFloat(std::string_view name, float value) { floats_[std::string(name)] = value; }

void AudioMixer::ClearFloat(std::string_view name) {
  auto it = floats_.find(name);
  if (it != floats_.end()) floats_.erase(it);
}

}  // namespace engine
