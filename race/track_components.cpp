/*
 * Puts race behaviour on the bare objects that BuildTrackScene has created and placed. The object
 * lists and the parsed track data run in parallel, so each helper takes the object at a position,
 * skips it when it is gone, and fills its new components from the data at the same position.
 * Markers are found by name instead, and camera mounts, reset poses and lifters as named children,
 * so these names must match the ones the scene builder uses.
 */
#include "race/track_components.h"

#include <memory>
#include <string>

#include "core/gameplay_settings.h"
#include "core/track.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "race/checkpoint.h"
#include "race/finish.h"
#include "race/finish_braking.h"
#include "race/track_markers.h"
#include "race/track_scene.h"
#include "vehicle/lifter.h"
#include "vehicle/sensor.h"
#include "vehicle/speed_pad.h"
#include "vehicle/surfaces.h"
#include "vehicle/tilt_simulation.h"

namespace kolvex {

namespace {

using engine::GameObject;
using engine::Ref;

// Copies only the size: the object already stands at the box's pose, since the scene builder
// placed it there.
Sensor& AddSensor(GameObject& o, const TrackBox& box) {
  auto& sensor = o.AddComponent<Sensor>();
  sensor.width = box.size.x;
  sensor.height = box.size.y;
  sensor.depth = box.size.z;
  return sensor;
}

// Returns nullptr when the track has no marker of this kind or its object is gone; the pose
// markers below need nothing further, so their result is ignored.
template <class Marker>
Marker* AddMarker(const TrackSceneObjects& objects, const char* kind) {
  auto it = objects.markers.find(kind);
  GameObject* o = it == objects.markers.end() ? nullptr : it->second.get();
  return o ? &o->AddComponent<Marker>() : nullptr;
}

template <class Marker>
void AddStartMarker(const TrackData& track, const TrackSceneObjects& objects, const char* kind) {
  Marker* marker = AddMarker<Marker>(objects, kind);
  if (!marker) return;
  if (auto it = track.markers.find(kind); it != track.markers.end()) marker->flip = it->second.flip;
  // The child exists only when the track data gives the marker a cameraOverview pose.
  marker->cameraOverview = marker->transform().Find("CameraOverview");
}

void AttachCheckpoints(const TrackData& track, const TrackSceneObjects& objects) {
  // Entry i of both lists describes the same checkpoint. The shorter length bounds the loop, so
  // lists of 5 and 4 entries give 4 checkpoints and no read past the end.
  const size_t n = std::min(objects.checkpoints.size(), track.checkpoints.size());
  for (size_t i = 0; i < n; ++i) {
    GameObject* o = objects.checkpoints[i].get();
    if (!o) continue;
    const TrackCheckpoint& data = track.checkpoints[i];
    Sensor& sensor = AddSensor(*o, data.sensor);
    auto& checkpoint = o->AddComponent<Checkpoint>();
    checkpoint.index = data.index;
    checkpoint.sensor = sensor;
    if (engine::Transform* reset = o->transform().Find("ResetTransform")) checkpoint.resetTransform = reset;
  }
}

void AttachFinish(const TrackData& track, const TrackSceneObjects& objects,
                  const std::shared_ptr<const GameplaySettings>& settings) {
  GameObject* o = objects.finish.get();
  if (!o) return;
  Sensor& sensor = AddSensor(*o, track.finish);
  sensor.gizmoColor = engine::Color::red;
  o->AddComponent<Finish>().sensor = sensor;
  auto& braking = o->AddComponent<FinishBraking>();
  braking.brakePercent = FinishBrakingTuning::Load().brakePercent;
  braking.settings = settings;
  braking.finishSensor = sensor;
}

void AttachSpeedPads(const TrackData& track, const TrackSceneObjects& objects) {
  const size_t n = std::min(objects.speedPads.size(), track.speedPads.size());
  for (size_t i = 0; i < n; ++i) {
    GameObject* o = objects.speedPads[i].get();
    if (!o) continue;
    const TrackSpeedPad& data = track.speedPads[i];
    Sensor& sensor = AddSensor(*o, data.sensor);
    sensor.gizmoColor = SpeedPad::kEditorColor;
    auto& pad = o->AddComponent<SpeedPad>();
    pad.powerBoost = data.powerBoost;
    pad.duration = data.duration;
    pad.sensor = sensor;
  }
}

void AttachTiltSimulations(const TrackSceneObjects& objects,
                           const std::shared_ptr<const GameplaySettings>& settings) {
  // Loaded at the first live lifter set, so a track without tilt rigs never reads the surfaces;
  // all lifters of the scene then share the one record.
  std::shared_ptr<const Surfaces> surfaces;
  for (const Ref<GameObject>& ref : objects.lifterSets) {
    GameObject* set = ref.get();
    if (!set) continue;
    if (!surfaces) surfaces = std::make_shared<const Surfaces>(Surfaces::Load());
    auto& simulation = set->AddComponent<TiltSimulation>();
    simulation.settings = settings;
    // Slots and names pair up by position, so both arrays must keep the order FL, FR, RL, RR. A
    // platform that isn't found leaves its slot unset.
    Ref<Lifter>* slots[4] = {&simulation.lifterFL, &simulation.lifterFR, &simulation.lifterRL,
                             &simulation.lifterRR};
    static const char* kNames[4] = {"LifterFL", "LifterFR", "LifterRL", "LifterRR"};
    for (int k = 0; k < 4; ++k) {
      engine::Transform* platform = set->transform().Find(kNames[k]);
      if (!platform) continue;
      auto& lifter = platform->gameObject().AddComponent<Lifter>();
      lifter.surfaces = surfaces;
      lifter.settings = settings;
      // Taken while the platform still stands where the scene builder put it, before any tilting
      // moves it.
      lifter.basePosition = platform->position();
      *slots[k] = lifter;
    }
  }
}

}  // namespace

void AttachTrackComponents(const TrackData& track, const TrackSceneObjects& objects) {
  // One copy of the settings, taken now and shared by the finish braking, the tilt rigs and their
  // lifters; shared ownership keeps it alive as long as one of them holds it.
  const auto settings = std::make_shared<const GameplaySettings>(GameplaySettings::Get());
  AttachCheckpoints(track, objects);
  AttachFinish(track, objects, settings);
  AddStartMarker<StartPosition1>(track, objects, "StartPosition1");
  AddStartMarker<StartPosition2>(track, objects, "StartPosition2");
  AddMarker<OffroadCarStartPosition1>(objects, "OffroadCarStartPosition1");
  AddMarker<OffroadCarStartPosition2>(objects, "OffroadCarStartPosition2");
  AddMarker<OutroPositionWinner>(objects, "OutroPositionWinner");
  AddMarker<OutroPositionLooser>(objects, "OutroPositionLooser");
  AttachSpeedPads(track, objects);
  AttachTiltSimulations(objects, settings);
  // ParseTrack accepts lap counts from 1 up, so a track that sets none gets no TrackConfiguration
  // here.
  if (track.laps > 0) {
    if (GameObject* root = objects.root.get()) root->AddComponent<TrackConfiguration>().lapCount = track.laps;
  }
}

}  // namespace kolvex
