/*
 * Turns a JSON list of sounds into a map from clip name to clip and loop flag. LoadClipList reads
 * and parses the text, then hands the document to ReadClipList, which checks each entry in order
 * and builds its clip from a WAV or a synthesis description. A bad field throws and no list is
 * returned, while a file clip that yields nothing is skipped.
 */
#include "engine/audio/clip_list.h"

#include <fstream>
#include <set>
#include <sstream>

#include "engine/audio/clip_synthesis.h"
#include "engine/paths.h"
#include "engine/tuning.h"

namespace engine {

ClipList LoadClipList(const std::filesystem::path& relative) {
  const std::string label = relative.generic_string();
  const std::filesystem::path file = Paths::ResourcePath(relative);
  std::ifstream in(file, std::ios::binary);
  if (file.empty() || !in) throw TuningError(label + ": can't be read");
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::parse_error& e) {
    // The parser's message gives the line and column.
    throw TuningError(label + ": not valid JSON: " + e.what());
  }
  return ReadClipList(doc, label);
}

ClipList ReadClipList(const nlohmann::json& doc, const std::string& file) {
  const TuningReader root(doc, file);
  int rate = 44100;
  // Only described clips use this rate; it isn't passed on for file clips.
  root.Optional("sampleRate", rate);
  if (rate < 8000 || rate > 192000) root.Fail("sampleRate", std::to_string(rate) + " Hz: must be 8000 to 192000");
  if (!root.Has("clips") || !doc.at("clips").is_array()) root.Fail("clips", "expected a list of clips");
  const nlohmann::json& clips = doc.at("clips");
  ClipList out;
  // Kept apart from `out`: a skipped file clip never gets there, yet its name still counts as
  // taken.
  std::set<std::string, std::less<>> names;
  for (size_t i = 0; i < clips.size(); ++i) {
    const TuningReader c(clips[i], file, "clips[" + std::to_string(i) + "]");
    std::string name;
    c.Required("name", name);
    if (name.empty()) c.Fail("name", "a clip needs a name");
    if (!names.insert(name).second) c.Fail("name", "\"" + name + "\" is listed twice");
    ClipListEntry entry;
    c.Optional("loop", entry.loop);
    if (c.Has("file")) {
      if (c.Has("pcm") || c.Has("length")) c.Fail("file", "a file clip takes its length from the file (no pcm, no length)");
      std::string path;
      c.Required("file", path);
      const std::filesystem::path wav = Paths::ResourcePath(path + ".wav");
      // With an error code, a failed file check gives false instead of throwing, so control falls
      // to Load.
      std::error_code ec;
      // Named as listed; without a WAV there, Load says what is (or is not) at the path.
      entry.clip = !wav.empty() && std::filesystem::is_regular_file(wav, ec) ? AudioClip::ReadWav(wav, name)
                                                                             : AudioClip::Load(path);
      if (!entry.clip) continue;  // logged, naming the file
    } else {
      // Reads `loop` from the entry again, since rendering wraps or fades the ends by it.
      const ClipSynthesis synthesis = ClipSynthesis::Read(c);
      entry.clip = AudioClip::FromSynthesis(name, synthesis, rate);
    }
    out.emplace(name, std::move(entry));
  }
  return out;
}

}  // namespace engine
