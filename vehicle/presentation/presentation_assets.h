#pragma once
// The data the car's presentation is made from: the shaders and materials (resources/materials/),
// the sound clips (resources/audio/Clips.json), the mixer groups, the skin catalogue, and the
// tuning records of the visuals, flames, audio, tyre effects, race camera, music and confetti
// (resources/tuning/*.json; each record and its loader in its own file beside this one). See
// docs/presentation.md.
//
// Materials and clips are shared assets: the same name gives the same object for as long as the
// application runs (each application loads its own, so tests start from clean materials).

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/render/material.h"
#include "core/skins.h"
#include "vehicle/presentation/car_audio_tuning.h"
#include "vehicle/presentation/car_visuals_tuning.h"
#include "vehicle/presentation/confetti_tuning.h"
#include "vehicle/presentation/exhaust_fires_tuning.h"
#include "vehicle/presentation/follow_camera_tuning.h"
#include "vehicle/presentation/music_player_tuning.h"
#include "vehicle/presentation/tire_effects_tuning.h"

namespace kolvex {

class PresentationAssets {
 public:
  // The assets of the running application, loaded from resources/ on first use.
  static PresentationAssets& Current();
  // Loads everything from the resource folder. Throws engine::TuningError naming the file and
  // field of a bad record.
  static std::shared_ptr<PresentationAssets> Load();

  // The material of that name (resources/materials/<name>.json), loaded once; nullptr with a
  // warning when there is none or it is malformed.
  std::shared_ptr<engine::Material> Material(const std::string& name);
  // The clip of that name in Clips.json; nullptr with a warning when unknown.
  std::shared_ptr<engine::AudioClip> Clip(const std::string& name) const;
  std::vector<std::shared_ptr<engine::AudioClip>> Clips(const std::vector<std::string>& names) const;
  // Whether a clip loops (a loop description).
  bool ClipLoops(const std::string& name) const;

  std::shared_ptr<engine::AudioMixer> mixer;
  CarVisualsTuning visuals;
  ExhaustFiresTuning exhaustFires;
  CarAudioTuning audio;
  TireEffectsTuning tireEffects;
  FollowCameraTuning camera;
  MusicPlayerTuning music;
  ConfettiTuning confetti;
  // The skin catalogue; each skin loads its materials when asked (Skin::LoadMaterials).
  std::shared_ptr<Skins> skins;

 private:
  std::map<std::string, std::shared_ptr<engine::Material>> materials_;
  std::map<std::string, std::shared_ptr<engine::AudioClip>> clips_;
  std::map<std::string, bool> loops_;
};

// Shader definitions (resources/materials/Shaders.json), declared once per process.
void DefinePresentationShaders();

// A skin catalogue file (resources/tuning/Skins.json); the materials are named, not loaded.
std::shared_ptr<Skins> LoadSkinCatalogue(const std::filesystem::path& fileOrName = "Skins");

}  // namespace kolvex
