#pragma once
// A game's list of sound clips (resources/audio/Clips.json): one entry per clip, by name, each
// either described and made here (`length`, `pcm`: engine::ClipSynthesis) or a WAV file
// (`file`: a resource path without its extension), and whether it loops:
//
//   {"sampleRate": 44100, "clips": [
//     {"name": "SkidAsphalt", "length": 2, "loop": true, "pcm": {"kind": "filtered-noise", ...}},
//     {"name": "Horn", "file": "audio/Horn"}]}
//
// Described clips are rendered when first heard.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"

namespace engine {

struct ClipListEntry {
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
};

using ClipList = std::map<std::string, ClipListEntry, std::less<>>;

// Reads the list at a path under the resource folder. A file that is missing or not JSON (with
// the line and column of the fault), a bad entry or a bad `pcm` value throws TuningError naming
// the file and the line or field. A WAV whose length cannot be read is logged and left out.
ClipList LoadClipList(const std::filesystem::path& relative);
// The same from a parsed document; `file` names it in errors.
ClipList ReadClipList(const nlohmann::json& doc, const std::string& file);

}  // namespace engine
