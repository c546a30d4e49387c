#pragma once
// Track scenes built from data: resources/tracks/<key>_<Name>.json (see docs/track-format.md)
// holds the ground pieces, off-track strips, obstacles, checkpoints, finish, markers, speed pads,
// camera switches and lifter sets of one track; the builder turns them into plain scene objects
// with colliders, names, layers and tags, under one root "Track". The race components attach to
// those objects (by path, or through a track-scene extension that also gets the parsed data).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace kolvex {

struct TrackPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1, 0, 0, 0};
};

// A box in the track's space: its pose and size (width x, height y, depth z).
struct TrackBox {
  TrackPose pose;
  glm::vec3 size{1.0f};
};

enum class TrackPieceKind { Box, Mesh, Heightfield };

struct TrackPiece {
  std::string name;
  TrackPieceKind kind = TrackPieceKind::Box;
  TrackPose pose;
  std::string material;  // physic material name; empty: none
  glm::vec3 size{1.0f};  // box
  std::vector<glm::vec3> vertices;  // mesh (in the piece's frame)
  std::vector<uint32_t> triangles;  // mesh: three indices per triangle, front side up
  // Heightfield: a grid of columns x rows heights (row-major, x fastest) spaced by cellSize,
  // from the piece's origin along +x and +z.
  int columns = 0;
  int rows = 0;
  glm::vec2 cellSize{1.0f};
  std::vector<float> heights;
};

struct TrackCheckpoint {
  int index = 0;
  TrackBox sensor;
  TrackPose reset;
};

struct TrackSpeedPad {
  TrackBox sensor;
  float powerBoost = 1;
  float duration = 0;
};

struct TrackCameraSwitch {
  TrackBox sensor;
  bool toBumper = true;
};

struct TrackMarker {
  TrackPose pose;
  bool flip = false;
  std::optional<TrackPose> cameraOverview;
};

// Four lifter platforms (front left, front right, rear left, rear right) of one tilt rig.
struct TrackLifterSet {
  std::string name;  // "TiltSimulation", "OpponentTiltSimulation", "GhostTiltSimulation"
  TrackPose pose;
  glm::vec3 lifterSize{0.6f, 0.2f, 0.6f};
  // Lifter centres in the set's frame, FL, FR, RL, RR.
  glm::vec3 lifters[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
};

struct TrackData {
  std::string key;   // "001"
  std::string name;  // "Canyon"
  std::vector<TrackPiece> ground;
  std::vector<TrackPiece> offtrack;
  std::vector<TrackPiece> obstacles;
  std::vector<TrackCheckpoint> checkpoints;
  TrackBox finish;
  // By kind: StartPosition1, StartPosition2, OffroadCarStartPosition1, OffroadCarStartPosition2,
  // OutroPositionWinner, OutroPositionLooser.
  std::map<std::string, TrackMarker> markers;
  std::vector<TrackSpeedPad> speedPads;
  std::vector<TrackCameraSwitch> cameraSwitches;
  std::vector<TrackLifterSet> lifterSets;
  int laps = 0;  // laps of the track; 0: not given (the race timer keeps its own)
};

// The six marker kinds every track has.
const std::vector<std::string>& TrackMarkerNames();

// Reads a track file; on failure returns none and sets `error` ("<file>: <what is wrong>").
std::optional<TrackData> LoadTrackFile(const std::filesystem::path& file, std::string* error);
// Parses a track document (as read from a file named `source`).
std::optional<TrackData> ParseTrack(const std::string& text, const std::string& source,
                                    std::string* error);

// One track file's last parse, kept while the file's text stays the same: entering the track
// again (a rematch, the next duel) reads the file but skips parsing its JSON, which costs far
// more. Any change to the text parses it again; a file that fails is not kept.
class TrackFileCache {
 public:
  explicit TrackFileCache(std::filesystem::path file) : file_(std::move(file)) {}
  // The process's cache of a file (by its path as given), shared by every scene registered on
  // it: registering the tracks again (a new application) keeps their parses.
  static TrackFileCache& For(const std::filesystem::path& file);
  // The track as the file holds it now; null with `error` set as LoadTrackFile does.
  std::shared_ptr<const TrackData> Load(std::string* error);
  // How many times the file's text was parsed.
  int parses() const;

 private:
  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::string text_;
  std::shared_ptr<const TrackData> track_;
  int parses_ = 0;
};

// The objects a built track scene holds (see docs/track-format.md for their paths).
struct TrackSceneObjects {
  engine::Ref<engine::GameObject> root;
  std::vector<engine::Ref<engine::GameObject>> checkpoints;  // in file order
  engine::Ref<engine::GameObject> finish;
  std::map<std::string, engine::Ref<engine::GameObject>> markers;
  std::vector<engine::Ref<engine::GameObject>> speedPads;
  std::vector<engine::Ref<engine::GameObject>> cameraSwitches;
  std::vector<engine::Ref<engine::GameObject>> lifterSets;
};

// Creates the track's objects in the scene being built (or the active scene).
TrackSceneObjects BuildTrackScene(const TrackData& track);

// Work that the race code adds to every track scene: it runs inside the scene's construction
// after the track objects exist, so components it adds wake with the scene.
using TrackSceneExtension = std::function<void(const TrackData&, const TrackSceneObjects&)>;
// Returns an id for RemoveTrackSceneExtension.
int AddTrackSceneExtension(TrackSceneExtension extension);
void RemoveTrackSceneExtension(int id);

// Registers every track of the track list (resources/tuning/Tracks.json) as a scene under its
// scene path ("tracks/001_Canyon.scene"), built from resources/tracks/<scene name>.json when the
// scene loads. Returns the number registered; problems with the list are logged.
int RegisterTrackScenes();
// The same with another resource folder (holding tuning/Tracks.json and tracks/).
int RegisterTrackScenes(const std::filesystem::path& resourceDir);
// Registers one track file under a scene path.
void RegisterTrackScene(const std::string& scenePath, const std::filesystem::path& file);

}  // namespace kolvex
