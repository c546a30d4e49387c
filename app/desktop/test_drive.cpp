/*
 * Registers a scene whose callback turns one track file into something to drive: it builds the
 * track, then the light, race, timer, input and HUD, then two cars placed at the track's markers,
 * and links them by reference. The file is looked up at registration but parsed only inside the
 * callback, so a malformed file shows up as a logged error there. The last component added starts
 * the countdown from its Start, when the links it reads are already set.
 */
#include "app/desktop/test_drive.h"

#include <filesystem>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/light.h"
#include "engine/scene.h"
#include "engine/transform.h"
#include "engine/tuning.h"
#include "engine/ui/ui_factory.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/track_scene.h"
#include "vehicle/car_factory.h"
#include "vehicle/car_movement.h"
#include "vehicle/driving_controls_layout.h"
#include "vehicle/driving_input.h"
#include "vehicle/presentation/car_audio.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/follow_camera.h"

namespace kolvex::app {

namespace {

// Starts the countdown once everything in the scene has woken, as a race set-up ends.
class TestDriveStart : public engine::Component {
 public:
  engine::Ref<Race> race;
  engine::Ref<RaceTimer> timer;
  engine::Ref<CarVisuals> opponentVisuals;
  float opponentAlpha = 0.5f;

  void Start() override {
    Race* r = race.get();
    RaceTimer* t = timer.get();
    // Without both a race and a timer nothing happens here: no countdown, no fade and no reset
    // event.
    if (!r || !t) return;
    const FollowCamera* camera = r->followCamera.get();
    // The camera's intro is added to the 3 of the countdown: an introDuration of 2 gives Reset(5),
    // and no camera gives Reset(3).
    t->Reset((camera ? camera->introDuration : 0) + 3);
    if (CarVisuals* v = opponentVisuals.get()) v->SetAlpha(opponentAlpha);
    // Raised last, so listeners find the timer reset and the opponent faded.
    r->OnReset.Raise();
  }
};

// Returns the first match in directory order, which is unspecified, so a key should belong to one
// file.
std::filesystem::path FindTrackFile(const std::string& key) {
  const std::filesystem::path folder = engine::TuningFolder().parent_path() / "tracks";
  // With an error code, a folder that cannot be opened gives an empty loop, not an exception.
  std::error_code ec;
  // Matched against the folder's own names, so the key never becomes part of a path.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // The underscore ends the key: "3" matches "3_oval.json" but not "30_oval.json".
    if (entry.path().extension() == ".json" && name.rfind(key + "_", 0) == 0) return entry.path();
  }
  return {};
}

CarMovement& PlaceCar(const CarAssets& assets, const TrackSceneObjects& objects, const char* marker,
                      const char* name, engine::Vector3 fallback) {
  engine::Vector3 position = fallback;
  engine::Quaternion rotation = engine::Identity();
  // An absent marker and a null one both leave the fallback position with no rotation.
  if (auto it = objects.markers.find(marker); it != objects.markers.end() && it->second) {
    position = it->second->transform().position();
    rotation = it->second->transform().rotation();
  }
  return CarFactory::Create(assets, position + engine::Vector3(0, 0.05f, 0), rotation, name);
}

}  // namespace

bool RegisterTestDrive(const std::string& trackKey) {
  const std::filesystem::path file = FindTrackFile(trackKey);
  if (file.empty()) {
    engine::Log::Error("No track with the key '{}' in resources/tracks", trackKey);
    return false;
  }
  // The path is captured by value because the callback outlives this call.
  engine::SceneRegistry::Register(kTestDriveScene, [file](engine::Scene&) {
    std::string error;
    const std::optional<TrackData> track = LoadTrackFile(file, &error);
    if (!track) {
      engine::Log::Error("{}", error);
      return;
    }
    const CarAssets assets = CarAssets::Load("Kestrel");
    const TrackSceneObjects objects = BuildTrackScene(*track);

    engine::GameObject& sun = engine::GameObject::Create("Sun");
    sun.transform().SetLocalEulerAngles({50, -30, 0});
    auto& light = sun.AddComponent<engine::Light>();
    light.type = engine::LightType::Directional;

    engine::GameObject& raceObject = engine::GameObject::Create("Race");
    auto& race = raceObject.AddComponent<Race>();
    race.settings = assets.gameplaySettings;
    auto& timer = raceObject.AddComponent<RaceTimer>();
    timer.settings = assets.gameplaySettings;
    // With several cameras the last one found is kept.
    for (FollowCamera* camera : engine::FindObjectsOfType<FollowCamera>(true)) race.followCamera = *camera;

    auto& input = engine::GameObject::Create("DrivingInput").AddComponent<DrivingInput>();
    engine::GameObject& hud = engine::UiFactory::Canvas("HUD");
    DrivingControlsLayout::Build(hud.transform(), &input);

    CarMovement& car = PlaceCar(assets, objects, "StartPosition1", "Car", {0, 0, 0});
    car.SetupForDriving();
    if (auto* audio = car.GetComponent<CarAudio>()) audio->SetupForDriving();
    race.car = car;
    // The fallback is 3 units along x, so without markers the two cars do not share one spot.
    CarMovement& opponent = PlaceCar(assets, objects, "StartPosition2", "OpponentCar", {3, 0, 0});
    race.opponentCar = opponent;
    race.opponentTransform = opponent.transform();
    auto* opponentVisuals = opponent.GetComponent<CarVisuals>();
    if (opponentVisuals) race.opponentCarVisuals = *opponentVisuals;

    auto& start = raceObject.AddComponent<TestDriveStart>();
    start.race = race;
    start.timer = timer;
    if (opponentVisuals) start.opponentVisuals = *opponentVisuals;
  });
  return true;
}

}  // namespace kolvex::app
