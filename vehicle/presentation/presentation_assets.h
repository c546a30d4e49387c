#pragma once
// The data the car's presentation is made from, as an editor's assets would be: the shaders and
// materials (resources/materials/), the sound clips (resources/audio/Clips.json), the mixer
// groups, and the tuning records of the visuals, flames, audio, tyre effects, race camera, music
// and confetti (resources/tuning/*.json), plus the skin catalogue. See docs/presentation.md.
//
// Materials and clips are shared assets: the same name gives the same object for as long as the
// application runs (each application loads its own, so tests start from clean materials).

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation_curve.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/color.h"
#include "engine/math.h"
#include "engine/render/material.h"
#include "frontend/skins.h"

namespace kolvex {

class FollowCamera;

struct MountTuning {
  engine::Vector3 position = engine::kZero;
  engine::Vector3 rotation = engine::kZero;  // Euler degrees
};

struct CarVisualsTuning {
  std::string opaqueShader, transparentShader, ghostShader;
  int transparentRenderQueue = 3000;
  bool isHighRes = false;
  std::string bodyMesh = "CarBody";
  std::vector<std::string> bodyMaterials;
  std::string wheelMesh = "CarWheel";
  std::vector<std::string> wheelMaterials;
  MountTuning cameraPosition, cameraPositionIntro, cameraPositionOutro, cameraPositionOverview,
      cameraPosition3rdPerson;
  struct Light {
    engine::Color colorOff = engine::Color::black;
    engine::Color colorOn = engine::Color::red;
    float glowOff = 0;
    float glowOn = 1;
    std::string lampMaterial, glowMaterial;
    std::vector<engine::Vector3> positions;
  } light;
};

struct ExhaustFiresTuning {
  std::string material;
  int variants = 1;
  engine::Vector3 position = engine::kZero;
  struct Set {
    float duration = 0.3f;
    engine::AnimationCurve alphaPower;
    struct Light {
      engine::Vector3 position = engine::kZero;
      engine::AnimationCurve intensity;
    };
    std::vector<Light> lights;
  } small, big;
};

struct CarAudioTuning {
  float soundMaxRpm = 7000;
  float masterVolume = 1;
  float pitchMultiplier = 1;
  int cylinders = 4;
  std::string playerGroup = "Cars/Player";
  std::string opponentGroup = "Cars/Opponent";
  std::vector<std::string> exhaustSingle, exhaustMultiple;
  engine::AnimationCurve engineSoundVolume;
  struct Skid {
    std::string clip;
    std::vector<std::string> surfaces;
    engine::AnimationCurve skidVolumeForSideslip;
  } skid, dirtSkid;
  std::string dirtClip;
  float dirtMaxSpeed = 30;
  std::vector<std::string> dirtSurfaces;
  std::string scratchClip;
  std::vector<std::string> hitObstacle, hitGround;
};

struct TireEffectsTuning {
  std::string asphalt = "Asphalt";
  int maxMarks = 2048;
  engine::AnimationCurve skidMarkAlphaForSideslip;
  float minSpeed = 5;
  float minSlip = 0.3f;
  engine::AnimationCurve tireTempPerSlip;
  struct Emitter {
    std::string surface;
    bool solid = false;
    float speedRatio = 0.5f;
    float rate = 1;
    float startLifetime = 1;
    float startSize = 1;
  };
  std::vector<Emitter> emitters;
  float sparksLifetime = 1;
};

struct MusicPlayerTuning {
  float fadeTime = 1;
  std::string clip;
  float volume = 1;
};

struct ConfettiTuning {
  bool startRightAway = false;
  int initialConfettiCount = 10;
  int maxConfettiCount = 30;
  int confettiGenerationStepMs = 500;
  bool checkBoundingRect = false;
  bool invertedBoundingRect = false;
  std::string material = "Confetti";
  engine::Vector2 size{18, 10};
  float yAnimationSpeed = 3, zAnimationSpeed = 1;
  float rotationSpeedX = 3, rotationSpeedY = 3;
  float alphaStep = 0.02f, startAlpha = 0, maxAlpha = 1;
  int animationDurationSeconds = 2;
  float zRange = 50;
  std::vector<engine::Color> colors;
};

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
  MusicPlayerTuning music;
  ConfettiTuning confetti;
  // The skin catalogue; each skin loads its materials when asked (Skin::LoadMaterials).
  std::shared_ptr<Skins> skins;

  // The race camera's editor-set values (resources/tuning/FollowCamera.json) onto a camera.
  void ApplyCameraTuning(FollowCamera& camera) const;
  float cameraFieldOfView = 60;
  float cameraFarClipPlane = 1000;

 private:
  std::map<std::string, std::shared_ptr<engine::Material>> materials_;
  std::map<std::string, std::shared_ptr<engine::AudioClip>> clips_;
  std::map<std::string, bool> loops_;
  nlohmann::json cameraTuning_;
};

// Shader definitions (resources/materials/Shaders.json), declared once per process.
void DefinePresentationShaders();

// A skin catalogue file (resources/tuning/Skins.json); the materials are named, not loaded.
std::shared_ptr<Skins> LoadSkinCatalogue(const std::filesystem::path& fileOrName = "Skins");

}  // namespace kolvex
