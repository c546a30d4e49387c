#pragma once
// The race's components on a track scene's objects: checkpoints, the finish line with its
// braking, the six markers, the speed pads, the tilt rigs with their lifters and the lap count.
// Called inside a track scene's construction (from a track-scene extension), so they wake with
// the scene. Objects missing from the scene are skipped.

namespace kolvex {

struct TrackData;
struct TrackSceneObjects;

void AttachTrackComponents(const TrackData& track, const TrackSceneObjects& objects);

}  // namespace kolvex
