#include "vehicle/presentation/presentation_assets.h"

#include <fstream>
#include <mutex>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/render/material_file.h"
#include "engine/tuning.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/tuning_fields.h"

namespace kolvex {

using engine::TuningReader;
using nlohmann::json;

namespace {

// The application's assets live with its systems, so every application starts from its own.
class PresentationAssetsSystem : public engine::System {
 public:
  std::shared_ptr<PresentationAssets> assets;
};

json ReadJsonFile(const std::filesystem::path& relative) {
  const std::filesystem::path file = engine::Paths::ResourcePath(relative);
  std::ifstream in(file);
  if (!in) throw engine::TuningError(relative.string() + ": can't be read");
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded()) throw engine::TuningError(relative.string() + ": not valid JSON");
  return doc;
}

void ReadColor(const TuningReader& r, const char* field, engine::Color& out) {
  if (!r.Has(field)) return;
  std::string text;
  r.Required(field, text);
  const std::optional<engine::Color> c = engine::Color::FromHtml(text);
  if (!c) r.Fail(field, "expected a colour such as \"#RRGGBBAA\"");
  out = *c;
}

void ReadStrings(const TuningReader& r, const char* field, std::vector<std::string>& out) {
  r.Optional(field, out);
}

void ReadMount(const TuningReader& r, const char* field, MountTuning& out) {
  if (!r.Has(field)) return;
  const TuningReader m = r.Child(field);
  ReadVector3(m, "position", out.position, true);
  ReadVector3(m, "rotation", out.rotation, false);
}

void ReadVectorList(const TuningReader& r, const char* field, std::vector<engine::Vector3>& out) {
  if (!r.Has(field)) return;
  const json& list = r.json().at(field);
  if (!list.is_array()) r.Fail(field, "expected a list of [x, y, z]");
  out.clear();
  for (size_t i = 0; i < list.size(); ++i) {
    const json one = {{"p", list[i]}};
    const TuningReader item(one, r.file(), r.Qualified(std::string(field) + "[" + std::to_string(i) + "]"));
    engine::Vector3 v;
    ReadVector3(item, "p", v, true);
    out.push_back(v);
  }
}

CarVisualsTuning LoadVisuals() {
  const json doc = engine::LoadTuningJson("CarVisuals");
  const TuningReader r(doc, "CarVisuals");
  CarVisualsTuning t;
  r.Required("opaqueShader", t.opaqueShader);
  r.Required("transparentShader", t.transparentShader);
  r.Required("ghostShader", t.ghostShader);
  r.Optional("transparentRenderQueue", t.transparentRenderQueue);
  r.Optional("isHighRes", t.isHighRes);
  r.Optional("bodyMesh", t.bodyMesh);
  ReadStrings(r, "bodyMaterials", t.bodyMaterials);
  r.Optional("wheelMesh", t.wheelMesh);
  ReadStrings(r, "wheelMaterials", t.wheelMaterials);
  if (r.Has("mounts")) {
    const TuningReader m = r.Child("mounts");
    ReadMount(m, "cameraPosition", t.cameraPosition);
    ReadMount(m, "cameraPositionIntro", t.cameraPositionIntro);
    ReadMount(m, "cameraPositionOutro", t.cameraPositionOutro);
    ReadMount(m, "cameraPositionOverview", t.cameraPositionOverview);
    ReadMount(m, "cameraPosition3rdPerson", t.cameraPosition3rdPerson);
  }
  if (r.Has("light")) {
    const TuningReader l = r.Child("light");
    ReadColor(l, "colorOff", t.light.colorOff);
    ReadColor(l, "colorOn", t.light.colorOn);
    l.Optional("glowOff", t.light.glowOff);
    l.Optional("glowOn", t.light.glowOn);
    l.Required("lampMaterial", t.light.lampMaterial);
    l.Required("glowMaterial", t.light.glowMaterial);
    ReadVectorList(l, "positions", t.light.positions);
  }
  return t;
}

void ReadFlameSet(const TuningReader& r, const char* field, ExhaustFiresTuning::Set& out) {
  const TuningReader s = r.Child(field);
  s.Required("duration", out.duration);
  RequirePositive(s, "duration", out.duration);
  s.Required("alphaPower", out.alphaPower);
  if (!s.Has("lights")) return;
  const json& lights = s.json().at("lights");
  if (!lights.is_array()) s.Fail("lights", "expected a list");
  for (size_t i = 0; i < lights.size(); ++i) {
    const TuningReader l(lights[i], s.file(), s.Qualified("lights[" + std::to_string(i) + "]"));
    ExhaustFiresTuning::Set::Light light;
    ReadVector3(l, "position", light.position, false);
    l.Required("intensity", light.intensity);
    out.lights.push_back(std::move(light));
  }
}

ExhaustFiresTuning LoadExhaustFires() {
  const json doc = engine::LoadTuningJson("ExhaustFires");
  const TuningReader r(doc, "ExhaustFires");
  ExhaustFiresTuning t;
  r.Required("material", t.material);
  r.Optional("variants", t.variants);
  if (t.variants < 1) r.Fail("variants", "a flame set needs at least one variant");
  ReadVector3(r, "position", t.position, false);
  ReadFlameSet(r, "small", t.small);
  ReadFlameSet(r, "big", t.big);
  return t;
}

void ReadSkid(const TuningReader& r, const char* field, CarAudioTuning::Skid& out) {
  const TuningReader s = r.Child(field);
  s.Required("clip", out.clip);
  ReadStrings(s, "surfaces", out.surfaces);
  s.Required("skidVolumeForSideslip", out.skidVolumeForSideslip);
}

CarAudioTuning LoadAudio() {
  const json doc = engine::LoadTuningJson("CarAudio");
  const TuningReader r(doc, "CarAudio");
  CarAudioTuning t;
  r.Required("soundMaxRpm", t.soundMaxRpm);
  RequirePositive(r, "soundMaxRpm", t.soundMaxRpm);
  r.Optional("masterVolume", t.masterVolume);
  r.Optional("pitchMultiplier", t.pitchMultiplier);
  r.Optional("cylinders", t.cylinders);
  r.Optional("playerGroup", t.playerGroup);
  r.Optional("opponentGroup", t.opponentGroup);
  const TuningReader e = r.Child("exhaust");
  ReadStrings(e, "single", t.exhaustSingle);
  ReadStrings(e, "multiple", t.exhaustMultiple);
  e.Required("engineSoundVolume", t.engineSoundVolume);
  ReadSkid(r, "skid", t.skid);
  ReadSkid(r, "dirtSkid", t.dirtSkid);
  const TuningReader d = r.Child("dirt");
  d.Required("clip", t.dirtClip);
  d.Required("maxSpeed", t.dirtMaxSpeed);
  ReadStrings(d, "surfaces", t.dirtSurfaces);
  r.Required("scratchClip", t.scratchClip);
  const TuningReader c = r.Child("collision");
  ReadStrings(c, "obstacle", t.hitObstacle);
  ReadStrings(c, "ground", t.hitGround);
  return t;
}

TireEffectsTuning LoadTireEffects() {
  const json doc = engine::LoadTuningJson("TireEffects");
  const TuningReader r(doc, "TireEffects");
  TireEffectsTuning t;
  r.Optional("asphalt", t.asphalt);
  r.Optional("maxMarks", t.maxMarks);
  r.Required("skidMarkAlphaForSideslip", t.skidMarkAlphaForSideslip);
  r.Required("minSpeed", t.minSpeed);
  r.Required("minSlip", t.minSlip);
  r.Required("tireTempPerSlip", t.tireTempPerSlip);
  r.Optional("sparksLifetime", t.sparksLifetime);
  if (r.Has("emitters")) {
    const json& list = doc.at("emitters");
    if (!list.is_array()) r.Fail("emitters", "expected a list");
    for (size_t i = 0; i < list.size(); ++i) {
      const TuningReader e(list[i], "TireEffects", "emitters[" + std::to_string(i) + "]");
      TireEffectsTuning::Emitter em;
      e.Required("surface", em.surface);
      e.Optional("solid", em.solid);
      e.Optional("speedRatio", em.speedRatio);
      e.Required("rate", em.rate);
      e.Optional("startLifetime", em.startLifetime);
      e.Optional("startSize", em.startSize);
      t.emitters.push_back(em);
    }
  }
  return t;
}

MusicPlayerTuning LoadMusic() {
  const json doc = engine::LoadTuningJson("MusicPlayer");
  const TuningReader r(doc, "MusicPlayer");
  MusicPlayerTuning t;
  r.Required("fadeTime", t.fadeTime);
  RequireNonNegative(r, "fadeTime", t.fadeTime);
  r.Required("clip", t.clip);
  r.Optional("volume", t.volume);
  return t;
}

ConfettiTuning LoadConfetti() {
  const json doc = engine::LoadTuningJson("Confetti");
  const TuningReader r(doc, "Confetti");
  ConfettiTuning t;
  const TuningReader g = r.Child("generator");
  g.Optional("startRightAway", t.startRightAway);
  g.Required("initialConfettiCount", t.initialConfettiCount);
  g.Required("maxConfettiCount", t.maxConfettiCount);
  g.Required("confettiGenerationStepMs", t.confettiGenerationStepMs);
  g.Optional("checkBoundingRect", t.checkBoundingRect);
  g.Optional("invertedBoundingRect", t.invertedBoundingRect);
  if (t.initialConfettiCount < 0 || t.maxConfettiCount < 0) g.Fail("maxConfettiCount", "counts can't be negative");
  const TuningReader p = r.Child("piece");
  p.Optional("material", t.material);
  if (p.Has("size")) {
    std::vector<float> size;
    p.Required("size", size);
    if (size.size() != 2) p.Fail("size", "expected [width, height]");
    t.size = {size[0], size[1]};
  }
  p.Required("yAnimationSpeed", t.yAnimationSpeed);
  p.Required("zAnimationSpeed", t.zAnimationSpeed);
  p.Required("rotationSpeedX", t.rotationSpeedX);
  p.Required("rotationSpeedY", t.rotationSpeedY);
  p.Required("alphaStep", t.alphaStep);
  p.Required("startAlpha", t.startAlpha);
  p.Required("maxAlpha", t.maxAlpha);
  p.Required("animationDurationSeconds", t.animationDurationSeconds);
  p.Required("zRange", t.zRange);
  std::vector<std::string> colors;
  ReadStrings(p, "colors", colors);
  for (const std::string& text : colors) {
    const std::optional<engine::Color> c = engine::Color::FromHtml(text);
    if (!c) p.Fail("colors", "\"" + text + "\" is not a colour");
    t.colors.push_back(*c);
  }
  if (t.colors.empty()) t.colors.push_back(engine::Color::white);
  return t;
}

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
  std::call_once(once, [] {
    const json doc = ReadJsonFile("materials/Shaders.json");
    const json list = doc.value("shaders", json::array());
    for (const json& s : list) {
      const std::string name = s.value("name", "");
      if (name.empty()) throw engine::TuningError("materials/Shaders.json: a shader without a name");
      std::vector<engine::ShaderProperty> properties;
      const json declared = s.value("properties", json::object());
      for (const auto& item : declared.items()) {
        if (!item.value().is_string()) {
          throw engine::TuningError("materials/Shaders.json: " + name + "." + item.key() + ": expected a type name");
        }
        properties.push_back({item.key(), PropertyType(item.value().get<std::string>(), name + "." + item.key())});
      }
      engine::Shader::Define(name, std::move(properties), s.value("renderQueue", 2000));
    }
  });
}

std::shared_ptr<engine::Material> PresentationAssets::Material(const std::string& name) {
  if (auto it = materials_.find(name); it != materials_.end()) return it->second;
  std::shared_ptr<engine::Material> m;
  try {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
      throw engine::TuningError("\"" + name + "\" is not a material name");
    }
    m = engine::ReadMaterialFile("materials/" + name + ".json", name);
  } catch (const std::exception& e) {
    engine::Log::Warning("Material {} not loaded: {}", name, e.what());
    m = nullptr;
  }
  materials_[name] = m;
  return m;
}

std::shared_ptr<engine::AudioClip> PresentationAssets::Clip(const std::string& name) const {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  engine::Log::Warning("No audio clip named \"{}\"", name);
  return nullptr;
}

std::vector<std::shared_ptr<engine::AudioClip>> PresentationAssets::Clips(
    const std::vector<std::string>& names) const {
  std::vector<std::shared_ptr<engine::AudioClip>> out;
  for (const std::string& n : names) {
    if (auto c = Clip(n)) out.push_back(std::move(c));
  }
  return out;
}

bool PresentationAssets::ClipLoops(const std::string& name) const {
  auto it = loops_.find(name);
  return it != loops_.end() && it->second;
}

void PresentationAssets::ApplyCameraTuning(FollowCamera& c) const {
  if (cameraTuning_.is_null()) return;
  const TuningReader r(cameraTuning_, "FollowCamera");
  auto vec2 = [&](const char* field, engine::Vector2& out) {
    if (!r.Has(field)) return;
    std::vector<float> v;
    r.Required(field, v);
    if (v.size() != 2) r.Fail(field, "expected [distance, height]");
    out = {v[0], v[1]};
  };
  vec2("positionClose", c.positionClose);
  vec2("positionNormal", c.positionNormal);
  vec2("positionFar", c.positionFar);
#define OPT(field) r.Optional(#field, c.field)
  OPT(speedFollowThreshold);
  OPT(autoDrama);
  OPT(autoDramaChangeSpeed);
  OPT(airTimeMax);
  OPT(maxLean);
  OPT(maxLeanDegrees);
  OPT(airborneToGroundTransitionTime);
  OPT(distanceChangeSpeed);
  OPT(heightChangeSpeed);
  OPT(rotationDampingX);
  OPT(rotationDampingY);
  OPT(rotationDampingZ);
  OPT(transitionDuration);
  OPT(transitionReturnDuration);
  OPT(lookHeight);
  OPT(introDuration);
  OPT(velocityFollowAngleMin);
  OPT(introCurve);
  OPT(outroTransitionDuration);
  OPT(outroHeight);
  OPT(outroDistance);
  OPT(outroPitch);
  OPT(outroAngleDamping);
  OPT(outroAngleMinDamping);
  OPT(outroDampingEaseTime);
  OPT(outroMinAngleSpeed);
  OPT(duelResultsAnimationSpeed);
  OPT(startKeepForwardTime);
  OPT(groundNormalSpeed);
  OPT(directionDamping);
#undef OPT
}

std::shared_ptr<Skins> LoadSkinCatalogue(const std::filesystem::path& fileOrName) {
  const json doc = engine::LoadTuningJson(fileOrName);
  const TuningReader r(doc, fileOrName.string());
  auto catalogue = std::make_shared<Skins>();
  if (!r.Has("skins") || !doc.at("skins").is_array()) r.Fail("skins", "expected a list of skins");
  const json& list = doc.at("skins");
  for (size_t i = 0; i < list.size(); ++i) {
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
    catalogue->skins.push_back(std::move(skin));
  }
  return catalogue;
}

std::shared_ptr<PresentationAssets> PresentationAssets::Load() {
  DefinePresentationShaders();
  auto a = std::make_shared<PresentationAssets>();
  a->visuals = LoadVisuals();
  a->exhaustFires = LoadExhaustFires();
  a->audio = LoadAudio();
  a->tireEffects = LoadTireEffects();
  a->music = LoadMusic();
  a->confetti = LoadConfetti();
  a->cameraTuning_ = engine::LoadTuningJson("FollowCamera");
  {
    const TuningReader r(a->cameraTuning_, "FollowCamera");
    r.Optional("fieldOfView", a->cameraFieldOfView);
    r.Optional("farClipPlane", a->cameraFarClipPlane);
    float intro = 0;
    r.Required("introDuration", intro);
    RequirePositive(r, "introDuration", intro);
  }

  const json clips = ReadJsonFile("audio/Clips.json");
  const json clipList = clips.value("clips", json::array());
  for (const json& c : clipList) {
    const std::string name = c.value("name", "");
    if (name.empty()) throw engine::TuningError("audio/Clips.json: a clip without a name");
    const int rate = clips.value("sampleRate", 44100);
    a->clips_[name] = engine::AudioClip::Create(name, c.value("length", 0.0f), rate, 1);
    a->loops_[name] = c.value("loop", false);
  }

  a->mixer = engine::AudioMixer::Create("Game", {a->audio.playerGroup, a->audio.opponentGroup, "Music"});
  a->skins = LoadSkinCatalogue();
  return a;
}

PresentationAssets& PresentationAssets::Current() {
  auto& system = engine::Application::Current().GetSystem<PresentationAssetsSystem>();
  if (!system.assets) system.assets = Load();
  return *system.assets;
}

}  // namespace kolvex
