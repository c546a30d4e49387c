#pragma once
// How the desktop window draws what the engine keeps without geometry (resources/tuning/
// DesktopLook.json): the colours of the track's surfaces by physic material name, the simple
// shapes that stand in for named meshes (drawn where resources/meshes has no file for the name),
// the light used when a scene has none, the sky, which material properties carry a renderer's
// colour and alpha, how each shader looks (lit, ghost, glow, flame flip-book, start lights,
// unlit), and the effects: particles per emitter, skid marks, shadows, the ground's detail.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.h"
#include "engine/math.h"

namespace kolvex::app {

enum class MeshShape { Box, Cylinder, Quad };

// How a material's shader is drawn:
// - Lit: `_BaseColor` x `_BaseMap`, plus `_EmissionColor`, diffuse and specular light from
//   `_Smoothness` and `_Metallic` (the scene's directional light and its nearest point lights);
// - Ghost: lit toward the ghost tint (`_GhostTint`), with a rim of `_FresnelPower`, its alpha the
//   ghost-alpha float;
// - Glow: an additive sprite facing the camera, `_BaseColor` times its alpha;
// - Flame: an additive flip-book sprite along the car, the cell `frame_play` of `frame_count`,
//   the opacity `alphapower`;
// - StartLights: lit, and on the start-light slot the lamps show the countdown;
// - Unlit: the colour as it is (confetti).
enum class ShaderLook { Lit, Ghost, Glow, Flame, StartLights, Unlit };

// A particle emitter's look, by the emitter's object name.
struct ParticleLook {
  engine::Color color{0.85f, 0.85f, 0.85f, 1.0f};  // times the emitter's start colour
  float rise = 0.6f;    // upward drift, m/s
  float spread = 0.8f;  // random speed in every direction, m/s
  float grow = 1.5f;    // size gained over the lifetime, times the start size
  float drag = 1.2f;    // speed lost per second (share)
};

// One part of a stand-in mesh, in the renderer's own frame. A cylinder's axis is +x (a wheel's
// axle); its size is (length, diameter, diameter). A quad lies in the x-y plane.
struct MeshPart {
  MeshShape shape = MeshShape::Box;
  int slot = 0;  // the material slot that colours this part
  engine::Vector3 center{0.0f};
  engine::Vector3 size{1.0f};
};

struct DesktopLook {
  engine::Color skyColor{0.56f, 0.72f, 0.88f, 1.0f};
  float ambient = 0.38f;
  engine::Vector3 lightDirection{-0.35f, -0.8f, 0.45f};
  engine::Color lightColor = engine::Color::white;
  engine::Color defaultSurfaceColor{0.54f, 0.54f, 0.52f, 1.0f};
  engine::Color obstacleColor{0.72f, 0.7f, 0.64f, 1.0f};
  std::map<std::string, engine::Color, std::less<>> surfaceColors;
  // The first of these a material has gives its colour (white when none).
  std::vector<std::string> colorProperties{"_BaseColor", "_Color"};
  // A float a material's shader declares under one of these names is its alpha (a ghost's).
  std::vector<std::string> alphaProperties;
  std::map<std::string, std::vector<MeshPart>, std::less<>> meshes;

  // Point lights dimmer than this (intensity times their brightest channel) light nothing.
  float minPointLight = 0.1f;

  // Shaders by name; a shader not listed is lit.
  std::map<std::string, ShaderLook, std::less<>> shaderLooks;
  ShaderLook LookOf(std::string_view shader) const;
  // The lower half of the sky's light on surfaces facing down (the ambient's ground colour).
  engine::Color groundAmbientColor{0.42f, 0.40f, 0.36f, 1.0f};

  // Ghost: the tint and rim a ghost material without its own values takes.
  engine::Color ghostTint{0.62f, 0.86f, 1.0f, 0.55f};
  float fresnelPower = 2.5f;

  // Sprites: the glow's size (m) and picture; the flame's width and length (m), picture and
  // flip-book grid (cell 0 at the top left, in reading order).
  float glowSize = 0.55f;
  std::string glowTexture = "textures/Glow";
  float flameWidth = 0.26f;
  float flameLength = 0.75f;
  std::string flameTexture = "textures/ExhaustFlame";
  int flameColumns = 4;
  int flameRows = 4;

  // Start lights: the slot that carries them, the lights value at rest and per lamp (the
  // gantry's range and step), and the lamps' colours.
  struct StartLights {
    int slot = 3;
    float range = 6;
    float step = 1;
    int lamps = 5;
    engine::Color off{0.10f, 0.04f, 0.04f, 1.0f};
    engine::Color red{1.0f, 0.10f, 0.06f, 1.0f};
    engine::Color green{0.15f, 1.0f, 0.3f, 1.0f};
    // The glow over each lit lamp: its size (m) and strength.
    float glowSize = 1.4f;
    float glowAlpha = 0.55f;
  } startLights;
  // How many lamps show red and whether all show green for a lights material's values.
  struct LampState {
    int red = 0;
    bool go = false;
  };
  LampState LampsFor(float value, float counting, float go) const;

  // Particles: the most alive at once, the most screens of puffs a camera draws (a deeper cloud
  // is thinned; 0: never), their picture, the look per emitter name.
  int maxParticles = 2000;
  float particleFill = 4.0f;
  std::string particleTexture = "textures/SmokePuff";
  ParticleLook defaultParticles;
  std::map<std::string, ParticleLook, std::less<>> particles;
  const ParticleLook& ParticlesFor(std::string_view emitter) const;

  // Skid marks: their colour (times each mark's intensity as alpha) and lift off the ground.
  engine::Color markColor{0.07f, 0.07f, 0.07f, 0.85f};
  float markLift = 0.015f;

  // Shadows: shadow-casting renderers cast a flat shadow on the ground under them along the
  // light, this dark (0: none).
  float shadowStrength = 0.35f;

  // The ground's detail: a picture repeated every `groundDetailSize` metres over the track's
  // surfaces, this strong (0: flat colours).
  std::string groundDetailTexture = "textures/Noise";
  float groundDetailSize = 6.0f;
  float groundDetailStrength = 0.3f;

  // The colour of a collider's surface by its material name (empty: none), on an obstacle layer
  // or not.
  engine::Color SurfaceColor(std::string_view material, bool obstacle) const;

  // Reads resources/tuning/<name>.json (or a full path). Throws engine::TuningError naming the
  // file and field of a bad value.
  static DesktopLook Load(const std::filesystem::path& fileOrName = "DesktopLook");
};

}  // namespace kolvex::app
