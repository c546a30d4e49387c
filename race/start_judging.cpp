/*
 * Reads the tuning for the start lights and start banners from JSON, then builds those objects in
 * code. Load starts from the struct's defaults and overwrites the fields that the file names, so a
 * partial file is enough. The two Create functions take the tuning as a parameter and copy its
 * values into the new components, so a later change to the tuning doesn't reach objects already
 * built. Both banners go through MakeBanner, which sets up what they share.
 */
#include "race/start_judging.h"

#include <array>
#include <vector>

#include "engine/game_object.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/transform.h"
#include "engine/tuning.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex {
namespace {

// An absent field leaves `out` as it was, which is how the default survives. Fail must not return,
// because the optional is dereferenced right after it.
void ReadColor(const engine::TuningReader& r, const char* field, engine::Color& out) {
  if (!r.Has(field)) return;
  std::string html;
  r.Required(field, html);
  const std::optional<engine::Color> c = engine::Color::FromHtml(html);
  if (!c) r.Fail(field, "expected a colour such as \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + html + "\"");
  out = *c;
}

// The count must match exactly: two numbers for a field of three fail rather than being padded. As
// in ReadColor, the copy loop relies on Fail not returning.
template <size_t N>
std::array<float, N> ReadFloats(const engine::TuningReader& r, const char* field,
                                std::array<float, N> fallback) {
  if (!r.Has(field)) return fallback;
  std::vector<float> values;
  r.Required(field, values);
  if (values.size() != N) r.Fail(field, "expected " + std::to_string(N) + " numbers");
  std::array<float, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = values[i];
  return out;
}

}  // namespace

StartJudgingTuning StartJudgingTuning::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader r(json, fileOrName.string());
  StartJudgingTuning t;
  r.Optional("lightsRange", t.lightsRange);
  r.Optional("lightsStep", t.lightsStep);
  r.Optional("gantryMesh", t.gantryMesh);
  r.Optional("lightsShader", t.lightsShader);
  // The vector passes through an array with its defaults as fallback, so a field that is present
  // replaces all three components together.
  const auto offset = ReadFloats<3>(r, "gantryOffset", {t.gantryOffset.x, t.gantryOffset.y, t.gantryOffset.z});
  t.gantryOffset = {offset[0], offset[1], offset[2]};
  ReadColor(r, "goodColor", t.goodColor);
  ReadColor(r, "greatColor", t.greatColor);
  ReadColor(r, "perfectColor", t.perfectColor);
  ReadColor(r, "badColor", t.badColor);
  ReadColor(r, "goodOutlineColor", t.goodOutlineColor);
  ReadColor(r, "badOutlineColor", t.badOutlineColor);
  r.Optional("goodStartCurve", t.goodStartCurve);
  r.Optional("goodStartAnimationDuration", t.goodStartAnimationDuration);
  r.Optional("reactionTimeCurve", t.reactionTimeCurve);
  r.Optional("reactionTimeAnimationDuration", t.reactionTimeAnimationDuration);
  r.Optional("goodStartY", t.goodStartY);
  r.Optional("reactionTimeY", t.reactionTimeY);
  r.Optional("textSize", t.textSize);
  const auto size = ReadFloats<2>(r, "bannerSize", {t.bannerSize.x, t.bannerSize.y});
  t.bannerSize = {size[0], size[1]};
  // Checked after the reads, so the defaults are covered too; zero is accepted.
  if (t.goodStartAnimationDuration < 0) r.Fail("goodStartAnimationDuration", "must not be negative");
  if (t.reactionTimeAnimationDuration < 0) r.Fail("reactionTimeAnimationDuration", "must not be negative");
  return t;
}

const StartJudgingTuning& StartJudgingTuning::Get() {
  // Loaded on the first call and kept for the rest of the run, so later edits to the file aren't
  // seen. If Load throws, nothing is stored and the next call tries again.
  static const StartJudgingTuning tuning = Load();
  return tuning;
}

SemaforLights& CreateStartLights(const engine::Vector3& position, const engine::Quaternion& rotation,
                                 const StartJudgingTuning& tuning) {
  engine::GameObject& gantry = engine::GameObject::Create("Semafor");
  // The offset is in the gantry's own axes: {0, 0, 2} on a gantry turned half round about the
  // vertical ends up 2 units towards negative z from `position`.
  gantry.transform().SetPositionAndRotation(position + rotation * tuning.gantryOffset, rotation);
  auto& renderer = gantry.AddComponent<engine::MeshRenderer>();
  renderer.mesh = tuning.gantryMesh;
  // The property names come from the same constants that SemaforLights turns into ids, so the
  // shader and the component can't drift apart. The shader is defined before the material that
  // names it is created.
  engine::Shader::Define(tuning.lightsShader,
                         {{SemaforLights::kLightsValueProperty, engine::ShaderPropertyType::Float},
                          {SemaforLights::kCountingProperty, engine::ShaderPropertyType::Float},
                          {SemaforLights::kGoProperty, engine::ShaderPropertyType::Float}});
  // Frame, lamp housings and glass first; the lights are the fourth slot.
  renderer.SetSharedMaterials({engine::Material::Create("Standard", "SemaforFrame"),
                               engine::Material::Create("Standard", "SemaforHousing"),
                               engine::Material::Create("Standard", "SemaforGlass"),
                               engine::Material::Create(tuning.lightsShader, "SemaforLights")});
  auto& lights = gantry.AddComponent<SemaforLights>();
  // These can be set after AddComponent because Awake uses only the property names.
  lights.range = tuning.lightsRange;
  lights.step = tuning.lightsStep;
  lights.mySemaforRenderer = renderer;
  // Starts at the resting value, as after a reset, so the field is meaningful before the first
  // race set-up.
  lights.lightsValue = tuning.lightsRange;
  return lights;
}

namespace {

// Builds the element with its background and label, then adds the component to the root, so
// Present moves all of them together. Present changes only x; the y given here stays.
template <class Banner>
Banner& MakeBanner(engine::RectTransform& canvas, const std::string& name, float y,
                   const StartJudgingTuning& tuning) {
  engine::GameObject& root = engine::UiFactory::Element(canvas, name, {0, y}, tuning.bannerSize);
  engine::GameObject& background =
      engine::UiFactory::Image(root.transform(), "Background", {0, 0}, tuning.bannerSize,
                               engine::Color(1, 1, 1, 0.95f));
  engine::UiFactory::SetSprite(background, "ui/sprites/Banner");
  engine::GameObject& label =
      engine::UiFactory::Text(root.transform(), "Text", {0, 0}, tuning.bannerSize, "");
  auto& banner = root.AddComponent<Banner>();
  banner.backgroundImage = *background.GetComponent<engine::Image>();
  banner.text = *label.GetComponent<engine::Text>();
  banner.text->alignment = engine::TextAnchor::MiddleCenter;
  banner.text->fontStyle = engine::FontStyle::Bold;
  banner.text->fontSize = tuning.textSize;
  banner.text->raycastTarget = false;
  // The HUD's outline and shadow, a copy per banner: the grade banner writes its own outline.
  if (std::shared_ptr<engine::Material> hud = PresentationAssets::Current().Material("HudText")) {
    // Without the HUD material the label keeps the one it was created with.
    banner.text->material = engine::Material::Copy(*hud);
  }
  // Must come after text and backgroundImage are bound: SetVisible skips unset references, and the
  // banner would stay on screen until the next reset.
  banner.SetVisible(false);
  return banner;
}

}  // namespace

// The result refers to components that live on the new objects under `canvas`, so it is of use
// only while those objects exist.
StartBanners CreateStartBanners(engine::RectTransform& canvas, const StartJudgingTuning& tuning) {
  StartBanners out;
  GoodStart& good = MakeBanner<GoodStart>(canvas, "GoodStart", tuning.goodStartY, tuning);
  good.goodColor = tuning.goodColor;
  good.greatColor = tuning.greatColor;
  good.perfectColor = tuning.perfectColor;
  good.badColor = tuning.badColor;
  good.goodOutlineColor = tuning.goodOutlineColor;
  good.badOutlineColor = tuning.badOutlineColor;
  // Comes after MakeBanner has given the label its own material, so the banner starts with the
  // good outline before any grade is shown.
  good.SetOutlineColor(tuning.goodOutlineColor);
  good.curve = tuning.goodStartCurve;
  good.animationDuration = tuning.goodStartAnimationDuration;
  out.goodStart = &good;

  banner::ReactionTime& reaction =
      MakeBanner<banner::ReactionTime>(canvas, "ReactionTime", tuning.reactionTimeY, tuning);
  // This banner takes only its motion from the tuning here; the grade colours belong to the other
  // one.
  reaction.curve = tuning.reactionTimeCurve;
  reaction.animationDuration = tuning.reactionTimeAnimationDuration;
  out.reactionTime = &reaction;
  return out;
}

}  // namespace kolvex
