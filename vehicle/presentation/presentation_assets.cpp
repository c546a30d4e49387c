/*
 * Loads the data the presentation shares and hands it out by name. Current() keeps one set in a
 * system of the running application and fills it through Load() on first use. Load() declares the
 * shaders, reads the tuning records, then builds the clip tables, mixer and skins. Materials come
 * later: Material() reads a file when its name is first asked for, and turns a failure into a
 * warning and a null pointer instead of letting the exception out.
 */
#include "vehicle/presentation/presentation_assets.h"

#include <fstream>
#include <mutex>

#include "engine/application.h"
#include "engine/audio/clip_list.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/render/material_file.h"
#include "engine/tuning.h"

namespace kolvex {

using engine::TuningReader;
using nlohmann::json;

namespace {

// The application's assets live with its systems, so every application starts from its own.
class PresentationAssetsSystem : public engine::System {
 public:
  // Empty until the first Current() call of this application.
  std::shared_ptr<PresentationAssets> assets;
};

// The parser is told not to throw, so bad JSON comes back as a discarded value and is reported as
// a TuningError with the file's name, like an unreadable file.
json ReadJsonFile(const std::filesystem::path& relative) {
  const std::filesystem::path file = engine::Paths::ResourcePath(relative);
  std::ifstream in(file);
  if (!in) throw engine::TuningError(relative.string() + ": can't be read");
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded()) throw engine::TuningError(relative.string() + ": not valid JSON");
  return doc;
}

// The match is exact and case-sensitive; `where` (shader.property) only serves the error text.
engine::ShaderPropertyType PropertyType(const std::string& name, const std::string& where) {
  if (name == "Float") return engine::ShaderPropertyType::Float;
  if (name == "Color") return engine::ShaderPropertyType::Color;
  if (name == "Vector") return engine::ShaderPropertyType::Vector;
  if (name == "Texture") return engine::ShaderPropertyType::Texture;
  throw engine::TuningError("materials/Shaders.json: " + where + ": unknown property type \"" + name + "\"");
}

}  // namespace

void DefinePresentationShaders() {
  static std::once_flag once;
  // If the lambda throws, the flag stays unset, so a later call reads the file again from the
  // start.
  std::call_once(once, [] {
    const json doc = ReadJsonFile("materials/Shaders.json");
    const json list = doc.value("shaders", json::array());
    for (const json& s : list) {
      const std::string name = s.value("name", "");
      if (name.empty()) throw engine::TuningError("materials/Shaders.json: a shader without a name");
      std::vector<engine::ShaderProperty> properties;
      // Held in a named value because items() only refers to its object; a temporary would not
      // reliably outlive the loop's setup.
      const json declared = s.value("properties", json::object());
      for (const auto& item : declared.items()) {
        const std::string where = name + "." + item.key();
        // A type name, or {"type": name, "default": number} for a Float with a default.
        const json& value = item.value();
        // An object without "type" gives a null here, so the string check below rejects it along
        // with numbers and lists.
        const json type = value.is_object() ? value.value("type", json()) : value;
        if (!type.is_string()) {
          throw engine::TuningError("materials/Shaders.json: " + where + ": expected a type name");
        }
        engine::ShaderProperty property{item.key(), PropertyType(type.get<std::string>(), where)};
        if (value.is_object()) {
          // Unknown fields are refused, so a misspelt "default" raises an error instead of being
          // silently ignored.
          for (const auto& field : value.items()) {
            if (field.key() != "type" && field.key() != "default") {
              throw engine::TuningError("materials/Shaders.json: " + where + ": unknown field \"" + field.key() + "\"");
            }
          }
          // The contains() test must come first: indexing a const json with a missing key is
          // undefined.
          if (value.contains("default")) {
            if (property.type != engine::ShaderPropertyType::Float || !value["default"].is_number()) {
              throw engine::TuningError("materials/Shaders.json: " + where + ": only a Float takes a default, a number");
            }
            property.defaultFloat = value["default"].get<float>();
          }
        }
        properties.push_back(std::move(property));
      }
      engine::Shader::Define(name, std::move(properties), s.value("renderQueue", 2000));
    }
  });
}

// A lookup in materials_ comes first, so callers asking for one name share one object, and a
// change made through one pointer shows for the others.
std::shared_ptr<engine::Material> PresentationAssets::Material(const std::string& name) {
  if (auto it = materials_.find(name); it != materials_.end()) return it->second;
  std::shared_ptr<engine::Material> m;
  try {
    // The name becomes part of a path, so an empty one, or one with a slash or two dots, is
    // refused before a file is opened.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
      throw engine::TuningError("\"" + name + "\" is not a material name");
    }
    m = engine::ReadMaterialFile("materials/" + name + ".json", name);
  } catch (const std::exception& e) {
    engine::Log::Warning("Material {} not loaded: {}", name, e.what());
    m = nullptr;
  }
  // Failures are stored too: a null entry is found by the next lookup, so a bad name is read and
  // warned about once.
  materials_[name] = m;
  return m;
}

// Unlike Material(), a miss is not remembered, so each call with an unknown name warns again.
std::shared_ptr<engine::AudioClip> PresentationAssets::Clip(const std::string& name) const {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  engine::Log::Warning("No audio clip named \"{}\"", name);
  return nullptr;
}

std::vector<std::shared_ptr<engine::AudioClip>> PresentationAssets::Clips(
    const std::vector<std::string>& names) const {
  std::vector<std::shared_ptr<engine::AudioClip>> out;
  for (const std::string& n : names) {
    // Unknown names are dropped, so the result can be shorter than `names` and positions may not
    // line up: with the second of three unknown, the third clip lands at index 1.
    if (auto c = Clip(n)) out.push_back(std::move(c));
  }
  return out;
}

// An unknown name counts as not looping and gives no warning.
bool PresentationAssets::ClipLoops(const std::string& name) const {
  auto it = loops_.find(name);
  return it != loops_.end() && it->second;
}

std::shared_ptr<Skins> LoadSkinCatalogue(const std::filesystem::path& fileOrName) {
  const json doc = engine::LoadTuningJson(fileOrName);
  const TuningReader r(doc, fileOrName.string());
  auto catalogue = std::make_shared<Skins>();
  // Has() is tested first because at() throws its own exception, without the file's name, when the
  // key is missing.
  if (!r.Has("skins") || !doc.at("skins").is_array()) r.Fail("skins", "expected a list of skins");
  const json& list = doc.at("skins");
  for (size_t i = 0; i < list.size(); ++i) {
    // The index goes into the reader's place name, so an error in the third skin points at
    // skins[2].
    const TuningReader s(list[i], r.file(), "skins[" + std::to_string(i) + "]");
    auto skin = std::make_shared<Skin>();
    s.Optional("enabled", skin->enabled);
    s.Required("skinName", skin->skinName);
    s.Optional("order", skin->order);
    if (s.Has("skinComponents")) {
      const json& comps = list[i].at("skinComponents");
      if (!comps.is_array()) s.Fail("skinComponents", "expected a list");
      for (size_t k = 0; k < comps.size(); ++k) {
        const TuningReader c(comps[k], r.file(), s.Qualified("skinComponents[" + std::to_string(k) + "]"));
        SkinComponent comp;
        c.Required("originalReference", comp.originalReference);
        c.Required("lowResSkinReference", comp.lowResSkinReference);
        c.Required("highResSkinReference", comp.highResSkinReference);
        skin->skinComponents.push_back(std::move(comp));
      }
    }
    // Skins stay in file order, disabled ones included; `enabled` and `order` are only recorded
    // here.
    catalogue->skins.push_back(std::move(skin));
  }
  return catalogue;
}

std::shared_ptr<PresentationAssets> PresentationAssets::Load() {
  DefinePresentationShaders();
  auto a = std::make_shared<PresentationAssets>();
  a->visuals = CarVisualsTuning::Load();
  a->exhaustFires = ExhaustFiresTuning::Load();
  a->audio = CarAudioTuning::Load();
  a->tireEffects = TireEffectsTuning::Load();
  a->music = MusicPlayerTuning::Load();
  a->confetti = ConfettiTuning::Load();
  a->camera = FollowCameraTuning::Load();

  for (auto& [name, entry] : engine::LoadClipList("audio/Clips.json")) {
    // Only the clip is moved out of the entry, so its loop flag can still be read on the next
    // line.
    a->clips_[name] = std::move(entry.clip);
    a->loops_[name] = entry.loop;
  }

  // Must follow the loading of the audio record, which supplies the names of the player and
  // opponent groups.
  a->mixer = engine::AudioMixer::Create("Game", {a->audio.playerGroup, a->audio.opponentGroup, "Music"});
  a->skins = LoadSkinCatalogue();
  return a;
}

PresentationAssets& PresentationAssets::Current() {
  auto& system = engine::Application::Current().GetSystem<PresentationAssetsSystem>();
  // If Load() throws, the pointer stays empty and the next call tries again.
  if (!system.assets) system.assets = Load();
  return *system.assets;
}

}  // namespace kolvex
