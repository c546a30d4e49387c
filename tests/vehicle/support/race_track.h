#pragma once
// A track file built into the active scene with the race pieces the car tests need on it: a
// sensor and a Checkpoint on every checkpoint object (its reset pose as resetTransform), a sensor
// and a Finish on the finish line.

#include <filesystem>
#include <string>

#include "engine/math.h"
#include "race/track_scene.h"

namespace kolvex::testing_vehicle {

struct RaceTrack {
  TrackData data;
  TrackSceneObjects objects;

  // The pose of a marker ("StartPosition1" ...).
  engine::Vector3 MarkerPosition(const std::string& kind) const;
  engine::Quaternion MarkerRotation(const std::string& kind) const;
};

// Fails the test (and returns an empty track) when the file does not load.
RaceTrack BuildRaceTrack(const std::filesystem::path& file);

// tests/fixtures/tracks/000_Flat.json: a straight 14 m road of 220 m along +z with a dirt patch,
// off-track strips and side walls.
std::filesystem::path FlatTrackFile();

}  // namespace kolvex::testing_vehicle
