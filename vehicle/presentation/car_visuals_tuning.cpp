/*
 * Fills a CarVisualsTuning from a JSON record. Load starts from the struct's defaults and
 * overwrites what the record holds, so an absent optional field or section keeps its default,
 * while the three shader names must be there. The helpers above Load follow the same rule for
 * colours, mounts and lists of vectors, and report bad values under the field's name.
 */
#include "vehicle/presentation/car_visuals_tuning.h"

#include <optional>

#include "engine/tuning.h"
#include "vehicle/tuning_fields.h"

namespace kolvex {

using engine::TuningReader;
using nlohmann::json;

namespace {

void ReadColor(const TuningReader& r, const char* field, engine::Color& out) {
  if (!r.Has(field)) return;
  std::string text;
  r.Required(field, text);
  const std::optional<engine::Color> c = engine::Color::FromHtml(text);
  // Fail must not return: the next line dereferences the optional, which is empty here.
  if (!c) r.Fail(field, "expected a colour such as \"#RRGGBBAA\"");
  out = *c;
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
  // A list in the record replaces the default list instead of adding to it, so an empty list
  // leaves no entries.
  out.clear();
  for (size_t i = 0; i < list.size(); ++i) {
    // ReadVector3 reads a named field, so each bare list element is wrapped in a small object
    // under the key "p". The reader's qualified name carries the index, so a bad third entry of
    // "positions" is reported as positions[2].
    const json one = {{"p", list[i]}};
    const TuningReader item(one, r.file(), r.Qualified(std::string(field) + "[" + std::to_string(i) + "]"));
    engine::Vector3 v;
    ReadVector3(item, "p", v, true);
    out.push_back(v);
  }
}

}  // namespace

CarVisualsTuning CarVisualsTuning::Load(const std::filesystem::path& fileOrName) {
  const json doc = engine::LoadTuningJson(fileOrName);
  const TuningReader r(doc, fileOrName.string());
  CarVisualsTuning t;
  r.Required("opaqueShader", t.opaqueShader);
  r.Required("transparentShader", t.transparentShader);
  r.Required("ghostShader", t.ghostShader);
  r.Optional("transparentRenderQueue", t.transparentRenderQueue);
  r.Optional("isHighRes", t.isHighRes);
  r.Optional("bodyMesh", t.bodyMesh);
  r.Optional("bodyMaterials", t.bodyMaterials);
  if (r.Has("bodyBounds")) {
    const TuningReader b = r.Child("bodyBounds");
    ReadVector3(b, "center", t.bodyBoundsCenter, true);
    ReadVector3(b, "size", t.bodyBoundsSize, true);
  }
  r.Optional("wheelMesh", t.wheelMesh);
  r.Optional("wheelMaterials", t.wheelMaterials);
  if (r.Has("mounts")) {
    const TuningReader m = r.Child("mounts");
    ReadMount(m, "cameraPosition", t.cameraPosition);
    ReadMount(m, "cameraPositionIntro", t.cameraPositionIntro);
    ReadMount(m, "cameraPositionOutro", t.cameraPositionOutro);
    ReadMount(m, "cameraPositionOverview", t.cameraPositionOverview);
    ReadMount(m, "cameraPosition3rdPerson", t.cameraPosition3rdPerson);
  }
  // The whole section may be missing, which leaves the material names and positions empty; once it
  // is present, both material names are required.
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

}  // namespace kolvex
