/*
 * Reads track files and builds scenes from them. RegisterTrackScenes ties each listed scene path
 * to a file without opening it; when the scene is opened, the file's cache reads and, if the text
 * has changed, parses it, and BuildTrackScene creates the object tree and hands it to the
 * registered extensions. Parsing is all or nothing: the small readers throw with the place of the
 * bad value, and ParseTrack turns that into an error text and no track. The extension list and
 * each cache are shared state behind their own mutexes.
 */
#include "race/track_scene.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "core/tracks.h"
#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene.h"
#include "engine/tuning.h"
#include "engine/transform.h"

namespace kolvex {

namespace {

using nlohmann::json;

// Carries "place: problem" from the readers below up to ParseTrack, which catches it; the readers
// must therefore run inside its try block.
struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw ParseError(where + ": " + what);
}

// A field holding null counts as present here and fails later in the typed reader, while Optional
// treats null as absent. The reference points into the document, so it is valid only as long as
// that is.
const json& Field(const json& object, const char* name, const std::string& where) {
  if (!object.is_object()) Fail(where, "expected an object");
  auto it = object.find(name);
  if (it == object.end()) Fail(where, std::string("missing \"") + name + "\"");
  return *it;
}

const json* Optional(const json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

float Number(const json& value, const std::string& where) {
  if (!value.is_number()) Fail(where, "expected a number");
  const double d = value.get<double>();
  // Checked as a double before narrowing, so 1e300 is refused instead of overflowing the float.
  // Whole numbers up to 1e7 are exact in a float (the limit is 16777216) and fit an int, which the
  // casts of indices and counts below rely on.
  if (!std::isfinite(d) || std::abs(d) > 1e7) Fail(where, "number out of range");
  return static_cast<float>(d);
}

glm::vec3 Vector(const json& value, const std::string& where) {
  if (!value.is_array() || value.size() != 3) Fail(where, "expected 3 numbers");
  return {Number(value[0], where), Number(value[1], where), Number(value[2], where)};
}

std::string Text(const json& value, const std::string& where) {
  if (!value.is_string()) Fail(where, "expected a text");
  return value.get<std::string>();
}

bool Flag(const json& value, const std::string& where) {
  if (!value.is_boolean()) Fail(where, "expected true or false");
  return value.get<bool>();
}

const json& Array(const json& object, const char* name, const std::string& where,
                  bool required = false) {
  // Static because the function returns a reference: an absent optional list must still refer to
  // something that outlives the call.
  static const json empty = json::array();
  const json* v = required ? &Field(object, name, where) : Optional(object, name);
  if (!v) return empty;
  if (!v->is_array()) Fail(where + "." + name, "expected a list");
  return *v;
}

TrackPose Pose(const json& object, const std::string& where) {
  TrackPose p;
  p.position = Vector(Field(object, "position", where), where + ".position");
  // Without a rotation the default of TrackPose stays; the position is mandatory.
  if (const json* r = Optional(object, "rotation")) {
    p.rotation = engine::Euler(Vector(*r, where + ".rotation"));
  }
  return p;
}

glm::vec3 Size(const json& value, const std::string& where) {
  const glm::vec3 s = Vector(value, where);
  // Zero passes: only negative extents are refused.
  if (s.x < 0 || s.y < 0 || s.z < 0) Fail(where, "sizes can't be negative");
  return s;
}

TrackBox Box(const json& object, const std::string& where) {
  TrackBox b;
  b.pose = Pose(object, where);
  b.size = Size(Field(object, "size", where), where + ".size");
  return b;
}

// Reads the fields common to all pieces, then those of its kind; fields belonging to another kind
// are ignored.
TrackPiece Piece(const json& j, const std::string& where) {
  TrackPiece p;
  p.name = Text(Field(j, "name", where), where + ".name");
  if (p.name.empty() || p.name.find('/') != std::string::npos) {
    Fail(where + ".name", "a piece needs a name without \"/\"");
  }
  p.pose = Pose(j, where);
  if (const json* m = Optional(j, "material")) p.material = Text(*m, where + ".material");
  const std::string kind = Text(Field(j, "kind", where), where + ".kind");
  if (kind == "box") {
    p.kind = TrackPieceKind::Box;
    p.size = Size(Field(j, "size", where), where + ".size");
  } else if (kind == "mesh") {
    p.kind = TrackPieceKind::Mesh;
    const json& vs = Array(j, "vertices", where, true);
    for (size_t i = 0; i < vs.size(); ++i) {
      p.vertices.push_back(Vector(vs[i], where + ".vertices[" + std::to_string(i) + "]"));
    }
    const json& ts = Array(j, "triangles", where, true);
    // Two triangles need 6 indices; a count of 7, or an empty list, is refused.
    if (ts.empty() || ts.size() % 3 != 0) Fail(where + ".triangles", "expected three indices per triangle");
    for (size_t i = 0; i < ts.size(); ++i) {
      // Compares with the vertices read just above, so they must come first: with 4 vertices the
      // indices 0 to 3 pass. The integer test leads because reading a text as a number would throw
      // without naming the place.
      if (!ts[i].is_number_integer() || ts[i].get<int64_t>() < 0 ||
          ts[i].get<int64_t>() >= static_cast<int64_t>(p.vertices.size())) {
        Fail(where + ".triangles[" + std::to_string(i) + "]", "not a vertex index");
      }
      p.triangles.push_back(static_cast<uint32_t>(ts[i].get<int64_t>()));
    }
  } else if (kind == "heightfield") {
    p.kind = TrackPieceKind::Heightfield;
    const float columns = Number(Field(j, "columns", where), where + ".columns");
    const float rows = Number(Field(j, "rows", where), where + ".rows");
    // Two points per direction are the least that span a cell. The upper bound keeps columns x
    // rows at 16777216 or less, so the int arithmetic in MeshOf can't overflow.
    if (columns < 2 || rows < 2 || columns > 4096 || rows > 4096 || columns != std::floor(columns) ||
        rows != std::floor(rows)) {
      Fail(where, "a heightfield needs 2..4096 whole columns and rows");
    }
    p.columns = static_cast<int>(columns);
    p.rows = static_cast<int>(rows);
    const json& cell = Field(j, "cellSize", where);
    if (!cell.is_array() || cell.size() != 2) Fail(where + ".cellSize", "expected 2 numbers");
    p.cellSize = {Number(cell[0], where + ".cellSize"), Number(cell[1], where + ".cellSize")};
    if (!(p.cellSize.x > 0 && p.cellSize.y > 0)) Fail(where + ".cellSize", "cells need a size");
    const json& hs = Array(j, "heights", where, true);
    // MeshOf reads heights[row * columns + column] without a check, so the count must match
    // exactly: 3 columns and 2 rows need 6 heights.
    if (hs.size() != static_cast<size_t>(p.columns) * static_cast<size_t>(p.rows)) {
      Fail(where + ".heights", "expected columns x rows heights");
    }
    for (size_t i = 0; i < hs.size(); ++i) p.heights.push_back(Number(hs[i], where + ".heights"));
  } else {
    Fail(where + ".kind", "unknown kind \"" + kind + "\" (box, mesh or heightfield)");
  }
  return p;
}

std::vector<TrackPiece> Pieces(const json& doc, const char* name) {
  std::vector<TrackPiece> out;
  const json& list = Array(doc, name, name);
  for (size_t i = 0; i < list.size(); ++i) {
    // The index goes into the error text, so a bad third ground piece is reported under
    // "ground[2]".
    out.push_back(Piece(list[i], std::string(name) + "[" + std::to_string(i) + "]"));
  }
  return out;
}

// Gives a mesh piece its own lists unchanged and turns a heightfield into a grid. The grid starts
// at the piece's origin, with columns running along x, rows along z and the heights as y. Not
// meant for boxes, which AddPiece handles before calling this.
std::shared_ptr<engine::TriangleMesh> MeshOf(const TrackPiece& p) {
  auto mesh = std::make_shared<engine::TriangleMesh>();
  if (p.kind == TrackPieceKind::Mesh) {
    mesh->vertices = p.vertices;
    mesh->indices = p.triangles;
    return mesh;
  }
  for (int r = 0; r < p.rows; ++r) {
    for (int c = 0; c < p.columns; ++c) {
      // Stored row by row, so with 3 columns the point at row 1, column 1 is vertex 4; the
      // triangle indices below count on this order.
      mesh->vertices.emplace_back(c * p.cellSize.x, p.heights[static_cast<size_t>(r) * p.columns + c],
                                  r * p.cellSize.y);
    }
  }
  // Two triangles per cell, facing up (+y).
  for (int r = 0; r + 1 < p.rows; ++r) {
    for (int c = 0; c + 1 < p.columns; ++c) {
      // With 3 columns the first cell has a=0, b=1, d=3 and e=4, giving triangles (0, 3, 4) and
      // (0, 4, 1) that share the diagonal from a to e. Swapping two indices of a triangle would
      // turn its face down.
      const uint32_t a = static_cast<uint32_t>(r * p.columns + c);
      const uint32_t b = a + 1;
      const uint32_t d = a + static_cast<uint32_t>(p.columns);
      const uint32_t e = d + 1;
      mesh->indices.insert(mesh->indices.end(), {a, d, e, a, e, b});
    }
  }
  return mesh;
}

// The pose is set in world space, not relative to the parent, so nested objects such as
// ResetTransform take track coordinates straight from the file.
engine::GameObject& Child(const std::string& name, engine::Transform& parent, const TrackPose& pose) {
  engine::GameObject& o = engine::GameObject::Create(name, parent);
  o.transform().SetPositionAndRotation(pose.position, pose.rotation);
  return o;
}

engine::GameObject& Group(const std::string& name, engine::Transform& parent) {
  return engine::GameObject::Create(name, parent);
}

// A null tag leaves the object's tag alone. Meshes and heightfields both become mesh colliders;
// only boxes get a box collider.
void AddPiece(const TrackPiece& p, engine::Transform& parent, int layer, const char* tag) {
  engine::GameObject& o = Child(p.name, parent, p.pose);
  o.SetLayer(layer);
  if (tag) o.SetTag(tag);
  engine::Collider* collider = nullptr;
  if (p.kind == TrackPieceKind::Box) {
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.SetSize(p.size);
    collider = &box;
  } else {
    auto& mesh = o.AddComponent<engine::MeshCollider>();
    mesh.SetSharedMesh(MeshOf(p));
    collider = &mesh;
  }
  collider->SetSharedMaterial(engine::PhysicMaterial::Named(p.material));
}

// Pads to at least two digits and cuts nothing off: 7 gives "07" and 123 gives "123". The buffer
// has room for the 20 digits of the largest 64-bit value.
std::string TwoDigits(size_t i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02zu", i);
  return buf;
}

// Guards both the extension list and the id counter.
std::mutex g_extensionsMutex;
std::vector<std::pair<int, TrackSceneExtension>>& Extensions() {
  // Created at first use, so an extension can be registered while other static objects are still
  // being initialised.
  static std::vector<std::pair<int, TrackSceneExtension>> list;
  return list;
}
int g_nextExtension = 1;

// Sets *error only when the file can't be opened. Callers must test that text and not the result,
// since an empty file also returns an empty string.
std::string ReadFile(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = file.string() + ": can't be read";
    return {};
  }
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// These names serve as keys in the file's "markers", as object names in the scene and as the kinds
// AttachTrackComponents asks for, so a change here must be made there too.
const std::vector<std::string>& TrackMarkerNames() {
  static const std::vector<std::string> names = {
      "StartPosition1",           "StartPosition2",      "OffroadCarStartPosition1",
      "OffroadCarStartPosition2", "OutroPositionWinner", "OutroPositionLooser"};
  return names;
}

// Returns a complete track or none. On failure *error gets the source and the place of the first
// problem, so error must not be null; on success it is left untouched.
std::optional<TrackData> ParseTrack(const std::string& text, const std::string& source,
                                    std::string* error) {
  // The false turns exceptions off: broken JSON, including an empty text, comes back as a
  // discarded value.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    *error = source + ": not valid JSON";
    return std::nullopt;
  }
  try {
    TrackData t;
    t.key = Text(Field(doc, "key", "track"), "key");
    t.name = Text(Field(doc, "name", "track"), "name");
    t.ground = Pieces(doc, "ground");
    t.offtrack = Pieces(doc, "offtrack");
    t.obstacles = Pieces(doc, "obstacles");
    // Ground is the only piece list that must have an entry; offtrack and obstacles may be empty
    // or absent.
    if (t.ground.empty()) Fail("ground", "a track needs ground");
    const json& cps = Array(doc, "checkpoints", "track");
    for (size_t i = 0; i < cps.size(); ++i) {
      const std::string where = "checkpoints[" + std::to_string(i) + "]";
      TrackCheckpoint c;
      const float index = Number(Field(cps[i], "index", where), where + ".index");
      if (index < 0 || index != std::floor(index)) Fail(where + ".index", "expected a whole number");
      c.index = static_cast<int>(index);
      c.sensor = Box(Field(cps[i], "sensor", where), where + ".sensor");
      c.reset = Pose(Field(cps[i], "reset", where), where + ".reset");
      t.checkpoints.push_back(c);
    }
    t.finish = Box(Field(doc, "finish", "track"), "finish");
    // A track may lack markers (the outro ones, say): the race works with those it has.
    static const json noMarkers = json::object();
    const json* markersField = Optional(doc, "markers");
    const json& markers = markersField ? *markersField : noMarkers;
    if (!markers.is_object()) Fail("markers", "expected an object");
    // Goes through the known names and not through the file's, so a marker with another name is
    // ignored without an error.
    for (const std::string& name : TrackMarkerNames()) {
      const std::string where = "markers." + name;
      const json* found = Optional(markers, name.c_str());
      if (!found) continue;
      const json& m = *found;
      TrackMarker marker;
      marker.pose = Pose(m, where);
      if (const json* f = Optional(m, "flip")) marker.flip = Flag(*f, where + ".flip");
      if (const json* c = Optional(m, "cameraOverview")) {
        marker.cameraOverview = Pose(*c, where + ".cameraOverview");
      }
      t.markers[name] = marker;
    }
    const json& pads = Array(doc, "speedPads", "track");
    for (size_t i = 0; i < pads.size(); ++i) {
      const std::string where = "speedPads[" + std::to_string(i) + "]";
      TrackSpeedPad pad;
      pad.sensor = Box(Field(pads[i], "sensor", where), where + ".sensor");
      pad.powerBoost = Number(Field(pads[i], "powerBoost", where), where + ".powerBoost");
      pad.duration = Number(Field(pads[i], "duration", where), where + ".duration");
      t.speedPads.push_back(pad);
    }
    const json& switches = Array(doc, "cameraSwitches", "track");
    for (size_t i = 0; i < switches.size(); ++i) {
      const std::string where = "cameraSwitches[" + std::to_string(i) + "]";
      TrackCameraSwitch s;
      s.sensor = Box(Field(switches[i], "sensor", where), where + ".sensor");
      if (const json* b = Optional(switches[i], "toBumper")) s.toBumper = Flag(*b, where + ".toBumper");
      t.cameraSwitches.push_back(s);
    }
    const json& sets = Array(doc, "lifterSets", "track");
    for (size_t i = 0; i < sets.size(); ++i) {
      const std::string where = "lifterSets[" + std::to_string(i) + "]";
      TrackLifterSet s;
      s.name = Text(Field(sets[i], "name", where), where + ".name");
      s.pose = Pose(sets[i], where);
      if (const json* size = Optional(sets[i], "lifterSize")) s.lifterSize = Size(*size, where + ".lifterSize");
      if (const json* l = Optional(sets[i], "lifters")) {
        // The order is the one in which BuildTrackScene names the lifters. Without the field the
        // defaults of TrackLifterSet stay.
        if (!l->is_array() || l->size() != 4) Fail(where + ".lifters", "expected 4 positions (FL, FR, RL, RR)");
        for (int k = 0; k < 4; ++k) s.lifters[k] = Vector((*l)[k], where + ".lifters");
      }
      t.lifterSets.push_back(s);
    }
    if (const json* laps = Optional(doc, "laps")) {
      const float n = Number(*laps, "laps");
      if (n < 1 || n > 1000 || n != std::floor(n)) Fail("laps", "expected a whole number from 1 to 1000");
      t.laps = static_cast<int>(n);
    }
    return t;
  } catch (const ParseError& e) {
    *error = source + ": " + e.what();
    // The type readers above report most wrong types themselves; the second handler covers what
    // the JSON library throws.
    return std::nullopt;
  } catch (const json::exception& e) {
    *error = source + ": " + e.what();
    return std::nullopt;
  }
}

// Reads and parses anew at each call, without going through TrackFileCache.
std::optional<TrackData> LoadTrackFile(const std::filesystem::path& file, std::string* error) {
  std::string readError;
  const std::string text = ReadFile(file, &readError);
  if (!readError.empty()) {
    *error = readError;
    return std::nullopt;
  }
  return ParseTrack(text, file.string(), error);
}

// Creates the tree under "Track" and returns handles to the objects. Checkpoints, speed pads,
// camera switches and lifter sets are added one per data entry and in the data's order, which
// extensions rely on when they pair the two by position.
TrackSceneObjects BuildTrackScene(const TrackData& track) {
  // Stays open until the function returns, so what the extensions attach is still part of the
  // scene's construction.
  engine::ConstructionScope scope;
  TrackSceneObjects out;
  const int ground = engine::LayerMask::NameToLayer("Ground");
  const int obstacle = engine::LayerMask::NameToLayer("Obstacle");
  engine::GameObject& root = engine::GameObject::Create("Track");
  out.root = &root;
  engine::Transform& rt = root.transform();

  engine::Transform& groundGroup = Group("Ground", rt).transform();
  for (const TrackPiece& p : track.ground) AddPiece(p, groundGroup, ground, nullptr);
  engine::Transform& offtrackGroup = Group("Offtrack", rt).transform();
  // Offtrack pieces share the ground layer and are told apart by their tag alone.
  for (const TrackPiece& p : track.offtrack) AddPiece(p, offtrackGroup, ground, "Offtrack");
  engine::Transform& obstacleGroup = Group("Obstacles", rt).transform();
  for (const TrackPiece& p : track.obstacles) AddPiece(p, obstacleGroup, obstacle, nullptr);

  engine::Transform& cps = Group("Checkpoints", rt).transform();
  for (const TrackCheckpoint& c : track.checkpoints) {
    // Named by the checkpoint's own index, while speed pads and camera switches are named by their
    // place in the list.
    engine::GameObject& o = Child("Checkpoint" + TwoDigits(static_cast<size_t>(c.index)), cps, c.sensor.pose);
    Child("ResetTransform", o.transform(), c.reset);
    out.checkpoints.emplace_back(o);
  }
  out.finish = &Child("Finish", rt, track.finish.pose);

  engine::Transform& markers = Group("Markers", rt).transform();
  for (const std::string& name : TrackMarkerNames()) {
    auto it = track.markers.find(name);
    if (it == track.markers.end()) continue;
    engine::GameObject& o = Child(name, markers, it->second.pose);
    if (it->second.cameraOverview) Child("CameraOverview", o.transform(), *it->second.cameraOverview);
    out.markers[name] = &o;
  }
  engine::Transform& pads = Group("SpeedPads", rt).transform();
  for (size_t i = 0; i < track.speedPads.size(); ++i) {
    out.speedPads.emplace_back(Child("SpeedPad" + TwoDigits(i), pads, track.speedPads[i].sensor.pose));
  }
  engine::Transform& switches = Group("CameraSwitches", rt).transform();
  for (size_t i = 0; i < track.cameraSwitches.size(); ++i) {
    out.cameraSwitches.emplace_back(
        Child("CameraSwitch" + TwoDigits(i), switches, track.cameraSwitches[i].sensor.pose));
  }
  engine::Transform& sims = Group("TiltSimulations", rt).transform();
  static const char* kLifterNames[4] = {"LifterFL", "LifterFR", "LifterRL", "LifterRR"};
  for (const TrackLifterSet& s : track.lifterSets) {
    engine::GameObject& set = Child(s.name, sims, s.pose);
    for (int k = 0; k < 4; ++k) {
      engine::GameObject& lifter = engine::GameObject::Create(kLifterNames[k], set.transform());
      // Local, unlike the poses set by Child: the file gives lifter positions relative to their
      // set, so they follow its position and rotation.
      lifter.transform().SetLocalPosition(s.lifters[k]);
      lifter.SetLayer(ground);
      // Moved by the tilt rig every physics step: a kinematic body the wheels stand on.
      auto& rb = lifter.AddComponent<engine::Rigidbody>();
      rb.SetIsKinematic(true);
      rb.SetUseGravity(false);
      lifter.AddComponent<engine::BoxCollider>().SetSize(s.lifterSize);
    }
    out.lifterSets.emplace_back(set);
  }

  std::vector<TrackSceneExtension> extensions;
  {
    // The functions are copied under the lock and called after it is released. An extension may
    // thus add or remove extensions without blocking on a mutex its own thread holds; such a
    // change applies from the next scene built.
    std::lock_guard lock(g_extensionsMutex);
    for (const auto& [id, fn] : Extensions()) extensions.push_back(fn);
  }
  for (const TrackSceneExtension& fn : extensions) fn(track, out);
  return out;
}

// Extensions run in the order they were added. Ids count up from 1 and a removed one isn't handed
// out again.
int AddTrackSceneExtension(TrackSceneExtension extension) {
  std::lock_guard lock(g_extensionsMutex);
  const int id = g_nextExtension++;
  Extensions().emplace_back(id, std::move(extension));
  return id;
}

// An unknown id removes nothing. A scene build that has already copied the list still runs the
// removed function.
void RemoveTrackSceneExtension(int id) {
  std::lock_guard lock(g_extensionsMutex);
  std::erase_if(Extensions(), [id](const auto& e) { return e.first == id; });
}

// Reads the file at every call but parses only when its text differs from the last good one, so an
// edited file takes effect at the next load. The result is shared and constant: a caller still
// holding an older track keeps it after the cache moves on. On failure it returns nullptr, with
// the reason in *error.
std::shared_ptr<const TrackData> TrackFileCache::Load(std::string* error) {
  std::string readError;
  std::string text = ReadFile(file_, &readError);
  std::lock_guard lock(mutex_);
  if (!readError.empty()) {
    *error = readError;
    track_.reset();
    text_.clear();
    return nullptr;
  }
  // The test of track_ matters after a failure: text_ is then empty, and an empty file would match
  // it and return no track without an error text.
  if (track_ && text == text_) return track_;
  // Counts attempts, so failed parses are included.
  ++parses_;
  std::optional<TrackData> parsed = ParseTrack(text, file_.string(), error);
  if (!parsed) {
    track_.reset();
    text_.clear();
    return nullptr;
  }
  track_ = std::make_shared<const TrackData>(std::move(*parsed));
  text_ = std::move(text);
  return track_;
}

// Gives one cache per path as it is written; two spellings of the same file get separate ones.
// Entries are never erased and sit behind unique_ptr, so the returned reference stays valid as the
// map grows.
TrackFileCache& TrackFileCache::For(const std::filesystem::path& file) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::unique_ptr<TrackFileCache>> caches;
  std::lock_guard lock(mutex);
  std::unique_ptr<TrackFileCache>& cache = caches[file];
  if (!cache) cache = std::make_unique<TrackFileCache>(file);
  return *cache;
}

int TrackFileCache::parses() const {
  // Load may be changing the counter on another thread.
  std::lock_guard lock(mutex_);
  return parses_;
}

void RegisterTrackScene(const std::string& scenePath, const std::filesystem::path& file) {
  // The builder keeps this plain pointer, which is possible because For never drops a cache.
  TrackFileCache* cache = &TrackFileCache::For(file);
  engine::SceneRegistry::Register(scenePath, [cache](engine::Scene&) {
    std::string error;
    const std::shared_ptr<const TrackData> track = cache->Load(&error);
    // A file that is missing or wrong shows up here, when the scene is opened, and not at
    // registration.
    if (!track) throw std::runtime_error("Track file " + error);
    BuildTrackScene(*track);
  });
}

// Returns how many scenes were registered. An unreadable track list is logged and gives 0; a
// single bad scene path is logged and skipped, and the rest still register.
int RegisterTrackScenes(const std::filesystem::path& resourceDir) {
  const std::filesystem::path list = resourceDir / "tuning" / "Tracks.json";
  Tracks tracks;
  try {
    tracks = Tracks::Load(list);
  } catch (const std::exception& e) {
    engine::Log::Error("Track list {}", e.what());
    return 0;
  }
  int count = 0;
  for (const Tracks::Track& t : tracks.tracks) {
    if (!t.hasScene()) continue;
    const std::string name = engine::Scene::NameFromPath(t.scene.scenePath);
    if (name.empty()) {
      engine::Log::Error("Track list {}: scene path \"{}\" has no scene name", list.string(),
                         t.scene.scenePath);
      continue;
    }
    // The scene's name picks the file: a scene named 051_Canyon is built from
    // tracks/051_Canyon.json.
    RegisterTrackScene(t.scene.scenePath, resourceDir / "tracks" / (name + ".json"));
    ++count;
  }
  return count;
}

// The folder comes from a macro and so is fixed when the program is built.
int RegisterTrackScenes() { return RegisterTrackScenes(std::filesystem::path(KOLVEX_RESOURCE_DIR)); }

}  // namespace kolvex
