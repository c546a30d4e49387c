/*
 * Builds a DesktopLook from a JSON tuning file and answers lookups on it. Load starts from the
 * struct's own defaults, overwrites what the file names and checks the values as it goes, with
 * small helpers for a colour, a vector, a mesh part or a particle look. The lookups then map a
 * shader, emitter or material name to its entry, or to a default when there is none, and LampsFor
 * works out the start lamps. The reading code counts on TuningReader::Fail not returning, since
 * values are used right after a failed check.
 */
#include "app/desktop/desktop_look.h"

#include <algorithm>
#include <cmath>

#include "engine/tuning.h"

namespace kolvex::app {

namespace {

using engine::TuningReader;

// A missing field gives the fallback, but one that is present and does not parse fails the load
// instead of falling back. The failure has to leave the function, or the empty optional would be
// dereferenced.
engine::Color ColorField(const TuningReader& r, const char* field, engine::Color fallback) {
  if (!r.Has(field)) return fallback;
  std::string text;
  r.Required(field, text);
  const auto c = engine::Color::FromHtml(text);
  if (!c) r.Fail(field, "expected a colour (\"#RRGGBBAA\"), got \"" + text + "\"");
  return *c;
}

engine::Vector3 VectorField(const TuningReader& r, const char* field, engine::Vector3 fallback) {
  if (!r.Has(field)) return fallback;
  std::vector<float> v;
  r.Required(field, v);
  // Checked before the indexing below, which needs exactly three elements.
  if (v.size() != 3) r.Fail(field, "expected three numbers");
  for (float x : v) {
    if (!std::isfinite(x)) r.Fail(field, "expected finite numbers");
  }
  return {v[0], v[1], v[2]};
}

// A part that names no shape is a box, and slot, center and size left out keep MeshPart's own
// defaults.
MeshPart ReadPart(const TuningReader& r) {
  MeshPart p;
  std::string shape = "box";
  r.Optional("shape", shape);
  if (shape == "box") {
    p.shape = MeshShape::Box;
  } else if (shape == "cylinder") {
    p.shape = MeshShape::Cylinder;
  } else if (shape == "quad") {
    p.shape = MeshShape::Quad;
  } else {
    r.Fail("shape", "unknown shape \"" + shape + "\" (box, cylinder or quad)");
  }
  r.Optional("slot", p.slot);
  if (p.slot < 0) r.Fail("slot", "expected a slot of 0 or more");
  p.center = VectorField(r, "center", p.center);
  p.size = VectorField(r, "size", p.size);
  // VectorField has already refused infinite sizes, so only the sign is left to check. Zero is
  // allowed, which lets a part be flat along an axis.
  if (p.size.x < 0 || p.size.y < 0 || p.size.z < 0) r.Fail("size", "expected sizes of 0 or more");
  return p;
}

// Names match exactly, case included. No return follows the loop, so an unknown name must end in
// Fail. A new look needs an entry in the table and a mention in the message.
ShaderLook ReadShaderLook(const TuningReader& r, const std::string& field, const std::string& text) {
  static const std::pair<const char*, ShaderLook> kNames[] = {
      {"lit", ShaderLook::Lit},     {"ghost", ShaderLook::Ghost},             {"glow", ShaderLook::Glow},
      {"flame", ShaderLook::Flame}, {"startLights", ShaderLook::StartLights}, {"unlit", ShaderLook::Unlit}};
  for (const auto& [name, look] : kNames) {
    if (text == name) return look;
  }
  r.Fail(field, "unknown look \"" + text + "\" (lit, ghost, glow, flame, startLights or unlit)");
}

void Positive(const TuningReader& r, const char* field, float& out) {
  r.Optional(field, out);
  // The check also covers the value already in out when the field is missing, so a default of 0
  // would fail too. Written as !(out > 0), it refuses NaN as well.
  if (!(out > 0) || !std::isfinite(out)) r.Fail(field, "expected a number above 0");
}

void NotNegative(const TuningReader& r, const char* field, float& out) { r.OptionalNotNegative(field, out); }

// Starts as a copy of the fallback and replaces just the fields given, so an entry can state only
// how it differs.
ParticleLook ReadParticles(const TuningReader& r, const ParticleLook& fallback) {
  ParticleLook p = fallback;
  p.color = ColorField(r, "color", p.color);
  NotNegative(r, "rise", p.rise);
  NotNegative(r, "spread", p.spread);
  NotNegative(r, "grow", p.grow);
  NotNegative(r, "drag", p.drag);
  return p;
}

}  // namespace

// A shader the file does not list is drawn as Lit, not reported as an error.
ShaderLook DesktopLook::LookOf(std::string_view shader) const {
  auto it = shaderLooks.find(shader);
  return it != shaderLooks.end() ? it->second : ShaderLook::Lit;
}

// Go wins over counting: above 0.5 it returns with the green state set and the red count
// untouched, whatever the value is.
DesktopLook::LampState DesktopLook::LampsFor(float value, float counting, float go) const {
  LampState s;
  if (go > 0.5f) {
    s.go = true;
    return s;
  }
  // The step is tested again although Load refuses 0, because a look built without Load could hold
  // one and the division below needs it above 0.
  if (counting > 0.5f && startLights.step > 0) {
    // One more lamp for every step the value has dropped from its rest.
    const float lit = std::floor((startLights.range - value) / startLights.step + 1e-3f);
    // With range 4, step 1 and 3 lamps, a value of 2 lights 2 lamps, and a value of 0 gives 4, cut
    // to 3. A value above the range gives a negative count, raised to 0. The 1e-3 added before the
    // floor keeps a quotient like 0.9999998 from losing a lamp to rounding.
    s.red = static_cast<int>(std::clamp(lit, 0.0f, static_cast<float>(startLights.lamps)));
  }
  return s;
}

// Returns a reference into this look, so it must not outlive the look or a change to its entries.
const ParticleLook& DesktopLook::ParticlesFor(std::string_view emitter) const {
  auto it = particles.find(emitter);
  return it != particles.end() ? it->second : defaultParticles;
}

engine::Color DesktopLook::SurfaceColor(std::string_view material, bool obstacle) const {
  // Walls and props share one shade whatever their surface, so they stand out from the road.
  if (obstacle) return obstacleColor;
  auto it = surfaceColors.find(material);
  return it != surfaceColors.end() ? it->second : defaultSurfaceColor;
}

DesktopLook DesktopLook::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const std::string file = fileOrName.string();
  const TuningReader r(json, file);
  DesktopLook look;
  look.skyColor = ColorField(r, "skyColor", look.skyColor);
  r.Optional("ambient", look.ambient);
  if (look.ambient < 0 || look.ambient > 1) r.Fail("ambient", "expected 0..1");
  look.lightDirection = VectorField(r, "lightDirection", look.lightDirection);
  // Compares the squared length, so directions shorter than 0.0001 count as zero. The vector is
  // stored as given, not normalized.
  if (engine::Vector3 d = look.lightDirection; d.x * d.x + d.y * d.y + d.z * d.z < 1e-8f) {
    r.Fail("lightDirection", "expected a direction, not zero");
  }
  look.lightColor = ColorField(r, "lightColor", look.lightColor);
  look.defaultSurfaceColor = ColorField(r, "defaultSurfaceColor", look.defaultSurfaceColor);
  look.obstacleColor = ColorField(r, "obstacleColor", look.obstacleColor);
  if (r.Has("surfaceColors")) {
    const TuningReader colors = r.Child("surfaceColors");
    for (const auto& [name, value] : colors.json().items()) {
      look.surfaceColors[name] = ColorField(colors, name.c_str(), look.defaultSurfaceColor);
    }
  }
  r.Optional("colorProperties", look.colorProperties);
  r.Optional("alphaProperties", look.alphaProperties);
  if (r.Has("meshes")) {
    const TuningReader meshes = r.Child("meshes");
    for (const auto& [name, parts] : meshes.json().items()) {
      if (!parts.is_array()) meshes.Fail(name, "expected a list of parts");
      // Creates the entry even for an empty list, so such a mesh is known but has no parts.
      std::vector<MeshPart>& out = look.meshes[name];
      for (size_t i = 0; i < parts.size(); ++i) {
        // The reader's name carries the index, so an error in the third part of a mesh points at
        // "[2]" of that mesh.
        out.push_back(ReadPart(TuningReader(parts[i], file, meshes.Qualified(name) + "[" + std::to_string(i) + "]")));
      }
    }
  }
  if (r.Has("shaderLooks")) {
    const TuningReader looks = r.Child("shaderLooks");
    for (const auto& [name, value] : looks.json().items()) {
      // Tested first so that a wrong type is reported with its field; get<std::string>() would
      // throw the JSON library's own error.
      if (!value.is_string()) looks.Fail(name, "expected a look name");
      look.shaderLooks[name] = ReadShaderLook(looks, name, value.get<std::string>());
    }
  }
  look.groundAmbientColor = ColorField(r, "groundAmbientColor", look.groundAmbientColor);
  NotNegative(r, "minPointLight", look.minPointLight);
  if (r.Has("ghost")) {
    const TuningReader g = r.Child("ghost");
    look.ghostTint = ColorField(g, "tint", look.ghostTint);
    Positive(g, "fresnelPower", look.fresnelPower);
  }
  if (r.Has("glow")) {
    const TuningReader g = r.Child("glow");
    Positive(g, "size", look.glowSize);
    g.Optional("texture", look.glowTexture);
  }
  if (r.Has("flame")) {
    const TuningReader f = r.Child("flame");
    Positive(f, "width", look.flameWidth);
    Positive(f, "length", look.flameLength);
    f.Optional("texture", look.flameTexture);
    f.Optional("columns", look.flameColumns);
    f.Optional("rows", look.flameRows);
    if (look.flameColumns < 1) f.Fail("columns", "expected 1 or more");
    if (look.flameRows < 1) f.Fail("rows", "expected 1 or more");
  }
  if (r.Has("startLights")) {
    const TuningReader l = r.Child("startLights");
    DesktopLook::StartLights& s = look.startLights;
    l.Optional("slot", s.slot);
    if (s.slot < 0) l.Fail("slot", "expected a slot of 0 or more");
    l.Optional("range", s.range);
    // LampsFor divides by this step, so 0 is refused here.
    Positive(l, "step", s.step);
    l.Optional("lamps", s.lamps);
    if (s.lamps < 1) l.Fail("lamps", "expected 1 or more");
    s.off = ColorField(l, "off", s.off);
    s.red = ColorField(l, "red", s.red);
    s.green = ColorField(l, "green", s.green);
    NotNegative(l, "glowSize", s.glowSize);
    l.Optional("glowAlpha", s.glowAlpha);
    if (s.glowAlpha < 0 || s.glowAlpha > 1) l.Fail("glowAlpha", "expected 0..1");
  }
  if (r.Has("particles")) {
    const TuningReader p = r.Child("particles");
    p.Optional("max", look.maxParticles);
    if (look.maxParticles < 0) p.Fail("max", "expected 0 or more");
    NotNegative(p, "fill", look.particleFill);
    p.Optional("texture", look.particleTexture);
    // Has to be read before the emitters, which take it as their fallback. If the default sets
    // rise to 2 and an emitter gives only a color, that emitter also rises at 2.
    if (p.Has("default")) look.defaultParticles = ReadParticles(p.Child("default"), look.defaultParticles);
    if (p.Has("emitters")) {
      const TuningReader emitters = p.Child("emitters");
      for (const auto& [name, value] : emitters.json().items()) {
        (void)value;
        look.particles[name] = ReadParticles(emitters.Child(name.c_str()), look.defaultParticles);
      }
    }
  }
  if (r.Has("marks")) {
    const TuningReader m = r.Child("marks");
    look.markColor = ColorField(m, "color", look.markColor);
    NotNegative(m, "lift", look.markLift);
  }
  r.Optional("shadowStrength", look.shadowStrength);
  if (look.shadowStrength < 0 || look.shadowStrength > 1) r.Fail("shadowStrength", "expected 0..1");
  if (r.Has("groundDetail")) {
    const TuningReader g = r.Child("groundDetail");
    g.Optional("texture", look.groundDetailTexture);
    Positive(g, "size", look.groundDetailSize);
    g.Optional("strength", look.groundDetailStrength);
    if (look.groundDetailStrength < 0 || look.groundDetailStrength > 1) g.Fail("strength", "expected 0..1");
  }
  return look;
}

}  // namespace kolvex::app
