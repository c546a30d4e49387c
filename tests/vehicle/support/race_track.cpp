/*
 * Loads a track file, builds its scene and equips the checkpoint and finish objects with sensors
 * and race components. The parsed data and the references to the built objects travel together in
 * the returned value, and the marker lookups read those references later. A marker that is unknown
 * or has no object yields the origin and the identity rotation.
 */
#include "tests/vehicle/support/race_track.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "race/checkpoint.h"
#include "race/finish.h"
#include "vehicle/sensor.h"

namespace kolvex::testing_vehicle {

namespace {

Sensor& AddSensor(engine::GameObject& o, const TrackBox& box) {
  auto& sensor = o.AddComponent<Sensor>();
  sensor.width = box.size.x;
  sensor.height = box.size.y;
  sensor.depth = box.size.z;
  return sensor;
}

}  // namespace

std::filesystem::path FlatTrackFile() {
  return std::filesystem::path(KOLVEX_TEST_FIXTURES) / "tracks" / "000_Flat.json";
}

RaceTrack BuildRaceTrack(const std::filesystem::path& file) {
  RaceTrack track;
  std::string error;
  std::optional<TrackData> data = LoadTrackFile(file, &error);
  if (!data) {
    ADD_FAILURE() << error;
    return track;
  }
  track.data = std::move(*data);
  // Stays open until the function returns, so the components added below also get their fields set
  // inside it.
  engine::ConstructionScope scope;
  track.objects = BuildTrackScene(track.data);
  // Objects and data are paired by position in their lists; an entry without an object is skipped
  // without shifting the others.
  for (size_t i = 0; i < track.objects.checkpoints.size(); ++i) {
    engine::GameObject* o = track.objects.checkpoints[i].get();
    if (!o) continue;
    const TrackCheckpoint& c = track.data.checkpoints[i];
    auto& checkpoint = o->AddComponent<Checkpoint>();
    checkpoint.index = c.index;
    checkpoint.sensor = AddSensor(*o, c.sensor);
    // A checkpoint without this child keeps its default resetTransform.
    if (engine::Transform* reset = o->transform().Find("ResetTransform")) checkpoint.resetTransform = *reset;
  }
  if (engine::GameObject* f = track.objects.finish.get()) {
    f->AddComponent<Finish>().sensor = AddSensor(*f, track.data.finish);
  }
  return track;
}

engine::Vector3 RaceTrack::MarkerPosition(const std::string& kind) const {
  auto it = objects.markers.find(kind);
  return it != objects.markers.end() && it->second ? it->second->transform().position() : engine::kZero;
}

engine::Quaternion RaceTrack::MarkerRotation(const std::string& kind) const {
  auto it = objects.markers.find(kind);
  return it != objects.markers.end() && it->second ? it->second->transform().rotation() : engine::Identity();
}

}  // namespace kolvex::testing_vehicle
