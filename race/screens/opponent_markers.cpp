/*
 * Builds the opponent markers when a track scene is set up: the edge arrow, two name tags and a
 * world label. The extension callback loads the tuning, looks up the race and its camera, makes
 * the label, builds the canvas layout and then attaches a component to each marker object it finds
 * there. The components share the race's settings and the same camera, and the opponent's tag also
 * gets the label's object so that it can switch it. Failures are logged and end the set-up early
 * or fall back to default values, so a bad record does not stop the scene.
 */
#include "race/screens/opponent_markers.h"

#include <optional>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/tuning.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_layout.h"
#include "race/race.h"
#include "race/screens/invisible_text.h"
#include "race/screens/opponent_indicator.h"
#include "race/screens/opponent_name.h"
#include "race/track_scene.h"
#include "vehicle/tuning_fields.h"

namespace kolvex {

namespace {

using engine::GameObject;

// Leaves `out` as it was when the field is absent, so the caller's default stands. The dereference
// at the end relies on `Fail` not returning for a text that is no colour.
void ReadColor(const engine::TuningReader& r, const char* field, engine::Color& out) {
  if (!r.Has(field)) return;
  std::string text;
  r.Required(field, text);
  const std::optional<engine::Color> color = engine::Color::FromHtml(text);
  if (!color) r.Fail(field, "expected a colour such as \"#RRGGBBAA\"");
  out = *color;
}

// A path the layout lacks gives null rather than an error, and the marker components test these
// references before they use them.
engine::RectTransform* RectOf(const engine::UiLayoutObjects& ui, const std::string& path) {
  GameObject* object = ui.GetObject(path);
  return object ? engine::RectTransform::Of(*object) : nullptr;
}

// Both tags have the same children under their own root, so one function serves "OpponentName" and
// "GhostName". The player's own tag exists only under the first and is bound by the caller.
void BindName(OpponentName& tag, const engine::UiLayoutObjects& ui, const std::string& root) {
  tag.panel = RectOf(ui, root + "/Panel");
  tag.panelTop = ui.GetObject(root + "/Panel/PanelTop");
  tag.panelBottom = ui.GetObject(root + "/Panel/PanelBottom");
  tag.textOpponentName = ui.Get<engine::Text>(root + "/Panel/PanelBottom/Name");
  tag.imageProfile = RectOf(ui, root + "/Panel/PanelBottom/ImageProfile");
  tag.imageLeftLine = RectOf(ui, root + "/Panel/PanelBottom/LeftLine");
  tag.imageRightLine = RectOf(ui, root + "/Panel/PanelBottom/RightLine");
}

InvisibleText& CreateInvisibleText(const OpponentMarkersTuning::Label& look) {
  GameObject& holder = GameObject::Create("InvisibleText");
  InvisibleText& label = holder.AddComponent<InvisibleText>();
  GameObject& canvas = engine::UiFactory::WorldCanvas("Label", look.size, look.unitScale);
  canvas.transform().SetParent(&holder.transform(), false);
  GameObject& text =
      engine::UiFactory::Text(canvas.transform(), "Text", {0, 0}, look.size, look.text);
  engine::Text& mesh = *text.GetComponent<engine::Text>();
  mesh.fontSize = look.fontSize;
  mesh.fontStyle = engine::FontStyle::Bold;
  mesh.alignment = engine::TextAnchor::MiddleCenter;
  mesh.raycastTarget = false;
  mesh.SetColor(look.color);
  label.text = canvas.transform();
  label.textMesh = mesh;
  label.offset = look.offset;
  // Only the canvas under the holder starts hidden; the holder itself stays active, and it is the
  // holder that the opponent's name tag switches at each race reset.
  canvas.SetActive(false);
  return label;
}

void AddOpponentMarkers(const TrackData&, const TrackSceneObjects&) {
  OpponentMarkersTuning tuning;
  try {
    // The assignment happens only when the whole record was read, so a throw leaves `tuning` with
    // its defaults and never with half of the file's values.
    tuning = OpponentMarkersTuning::Load();
  } catch (const std::exception& e) {
    // The defaults stand in for a bad record.
    engine::Log::Error("Opponent markers: {}", e.what());
  }
  GameObject* raceObject = GameObject::Find("Race");
  const Race* race = raceObject ? raceObject->GetComponent<Race>() : nullptr;
  GameObject* cameraObject = GameObject::Find("RaceCamera");
  engine::Camera* camera = cameraObject ? cameraObject->GetComponent<engine::Camera>() : nullptr;
  // Tested before anything is created, so a scene without a race or camera gets no stray label or
  // canvas.
  if (!race || !camera) {
    engine::Log::Warning("Opponent markers: no race or race camera in the scene");
    return;
  }

  InvisibleText& label = CreateInvisibleText(tuning.invisibleText);

  engine::UiLayoutObjects ui;
  try {
    ui = engine::UiLayout::Shared("OpponentMarkers")->BuildCanvas();
  } catch (const engine::TuningError& e) {
    engine::Log::Error("Opponent markers: {}", e.what());
    return;
  }

  // Each marker is optional: one whose object is not in the layout is skipped and the others are
  // still set up.
  if (GameObject* arrow = ui.GetObject("IndicatorArea/OpponentIndicator")) {
    OpponentIndicator& indicator = arrow->AddComponent<OpponentIndicator>();
    indicator.camera = camera;
    indicator.arrow = arrow->GetComponent<engine::Image>();
    indicator.distanceText = ui.Get<engine::Text>("IndicatorArea/OpponentIndicator/DistanceText");
    indicator.settings = race->settings;
    indicator.colorCold = tuning.colorCold;
    indicator.colorHot = tuning.colorHot;
  }

  engine::Canvas* canvas = ui.root() ? ui.root()->GetComponent<engine::Canvas>() : nullptr;
  if (GameObject* holder = ui.GetObject("OpponentName")) {
    OpponentName& tag = holder->AddComponent<OpponentName>();
    BindName(tag, ui, "OpponentName");
    tag.camera = camera;
    tag.settings = race->settings;
    tag.canvas = canvas;
    tag.textInvisible = label.gameObject();
    tag.panelPlayer = RectOf(ui, "OpponentName/PanelPlayer");
    tag.panelPlayerBottom = ui.GetObject("OpponentName/PanelPlayer/PanelPlayerBottom");
    tag.textPlayerName = ui.Get<engine::Text>("OpponentName/PanelPlayer/PanelPlayerBottom/Name");
    tag.imageLeftLinePlayer = RectOf(ui, "OpponentName/PanelPlayer/PanelPlayerBottom/LeftLine");
    tag.imageRightLinePlayer = RectOf(ui, "OpponentName/PanelPlayer/PanelPlayerBottom/RightLine");
  }
  if (GameObject* holder = ui.GetObject("GhostName")) {
    OpponentName& tag = holder->AddComponent<OpponentName>();
    BindName(tag, ui, "GhostName");
    // Makes this second instance follow the personal-best ghost instead of the opponent's car;
    // `Start` and `HandleRaceReset` both branch on it.
    tag.isGhost = true;
    tag.camera = camera;
    tag.settings = race->settings;
    tag.canvas = canvas;
  }
}

}  // namespace

// Starts from the struct's defaults and overwrites only the fields the record holds.
OpponentMarkersTuning OpponentMarkersTuning::Load(const std::string& fileOrName) {
  const nlohmann::json doc = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader r(doc, fileOrName);
  OpponentMarkersTuning t;
  ReadColor(r, "colorCold", t.colorCold);
  ReadColor(r, "colorHot", t.colorHot);
  if (r.Has("invisibleText")) {
    const engine::TuningReader l = r.Child("invisibleText");
    l.Optional("text", t.invisibleText.text);
    ReadVector3(l, "offset", t.invisibleText.offset, false);
    ReadColor(l, "color", t.invisibleText.color);
    l.Optional("fontSize", t.invisibleText.fontSize);
    if (l.Has("size")) {
      std::vector<float> size;
      l.Required("size", size);
      // The count is tested first, so the two indexes are never read from a shorter list. The
      // negated comparisons also refuse a NaN; [700, 0] fails, [700, 120] passes.
      if (size.size() != 2 || !(size[0] > 0) || !(size[1] > 0))
        l.Fail("size", "expected [width, height] above 0");
      t.invisibleText.size = {size[0], size[1]};
    }
    l.Optional("unitScale", t.invisibleText.unitScale);
    // Checked after the optional read, so it covers the value in effect, whether it came from the
    // file or is the default.
    RequirePositive(l, "unitScale", t.invisibleText.unitScale);
    RequirePositive(l, "fontSize", static_cast<float>(t.invisibleText.fontSize));
  }
  return t;
}

int AddOpponentMarkersToTracks() { return AddTrackSceneExtension(AddOpponentMarkers); }

}  // namespace kolvex
