/*
 * Adds the race to a track scene through a registered extension function. When that function runs,
 * it first puts the race components on the track's objects, then creates the race, input and HUD
 * objects and wires them together. The Race gets its camera, effects and tilt rigs by name lookup
 * at that moment, so those objects have to exist already, and a lookup that fails leaves a null
 * reference. The car template has its own path: it is loaded on the first request and shared by
 * later callers.
 */
#include "race/race_scene.h"

#include <memory>
#include <string>

#include "core/gameplay_settings.h"
#include "core/track.h"
#include "core/tracks.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/tuning.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/replay_recorder.h"
#include "race/start_judging.h"
#include "race/track_components.h"
#include "race/track_scene.h"
#include "vehicle/car_factory.h"
#include "vehicle/driving_controls_layout.h"
#include "vehicle/driving_input.h"
#include "vehicle/presentation/car_visual_effects.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/tilt_simulation.h"

namespace kolvex {

namespace {

using engine::GameObject;

// Null means either that no object has this path or that the object lacks the component; callers
// can't tell the two apart.
template <class T>
T* ComponentOn(const char* path) {
  GameObject* o = GameObject::Find(path);
  return o ? o->GetComponent<T>() : nullptr;
}

// Empty entries are skipped and the first set with the name decides: if it has no TiltSimulation,
// the result is null and later sets are not tried.
TiltSimulation* SimulationNamed(const TrackSceneObjects& objects, const std::string& name) {
  for (const engine::Ref<GameObject>& set : objects.lifterSets) {
    if (set && set->name() == name) return set->GetComponent<TiltSimulation>();
  }
  return nullptr;
}

void BuildRace(const TrackData& track, const TrackSceneObjects& objects) {
  AttachTrackComponents(track, objects);

  // One copy of the settings, taken now and shared by the Race and its timer, so both work with
  // the same values for the whole race.
  const auto settings = std::make_shared<const GameplaySettings>(GameplaySettings::Get());
  GameObject& raceObject = GameObject::Create("Race");
  Race& race = raceObject.AddComponent<Race>();
  RaceTimer& timer = raceObject.AddComponent<RaceTimer>();
  raceObject.AddComponent<ReplayRecorder>();
  timer.settings = settings;

  race.carPrefab = RaceCarTemplate();
  race.tracks = std::make_shared<const Tracks>(Tracks::Get());
  race.settings = settings;
  race.followCamera = ComponentOn<FollowCamera>("RaceCamera");
  race.carVisualEffects = ComponentOn<CarVisualEffects>("CarVisualEffects");
  race.opponentCarVisualEffects = ComponentOn<CarVisualEffects>("OpponentCarVisualEffects");
  race.tiltSimulation = SimulationNamed(objects, "TiltSimulation");
  race.opponentTiltSimulation = SimulationNamed(objects, "OpponentTiltSimulation");
  race.ghostTiltSimulation = SimulationNamed(objects, "GhostTiltSimulation");
  if (!race.followCamera) engine::Log::Warning("Race scene: no race camera");

  DrivingInput& input = GameObject::Create("DrivingInput").AddComponent<DrivingInput>();
  GameObject& hud = engine::UiFactory::Canvas("HUD");
  DrivingControlsLayout::Build(hud.transform(), &input);

  // The start ritual: the gantry by the Head start, the grade and reaction banners on the HUD.
  const auto head = track.markers.find("StartPosition1");
  if (head != track.markers.end()) {
    CreateStartLights(head->second.pose.position, head->second.pose.rotation);
  } else {
    engine::Log::Warning("Race scene: no StartPosition1 marker, no start lights");
  }
  // The banners are laid out under a RectTransform; if the HUD's transform is of another kind,
  // they are left out.
  if (auto* canvas = dynamic_cast<engine::RectTransform*>(&hud.transform())) CreateStartBanners(*canvas);
}

}  // namespace

// A bad record is logged and leaves the scene without cars (the race then only holds its
// references), instead of taking the scene down.
std::shared_ptr<const CarAssets> RaceCarTemplate() {
  static const std::shared_ptr<const CarAssets> assets = []() -> std::shared_ptr<const CarAssets> {
    // Catching here also settles how often the load is tried: an exception leaving the initializer
    // would make the next call run it again, while a returned null is kept like a loaded template.
    try {
      const nlohmann::json json = engine::LoadTuningJson("RaceScene");
      const engine::TuningReader r(json, "RaceScene");
      std::string car;
      r.Required("carTemplate", car);
      return std::make_shared<const CarAssets>(CarAssets::Load(car));
    } catch (const std::exception& e) {
      engine::Log::Error("Race scene: no car template ({})", e.what());
      return nullptr;
    }
  }();
  return assets;
}

int RegisterRaceScene() { return AddTrackSceneExtension(BuildRace); }

}  // namespace kolvex
