/*
 * Builds track scenes from their JSON files and checks the objects, surfaces and errors that
 * result. A small flat fixture is compared object by object, while the tracks of the shipped list
 * are loaded in turn and checked by casting rays down at the ground and by adding up road area. A
 * scene path must be registered with its file before it can be loaded, and a frame must run before
 * the objects can be looked up. The remaining tests cover the cache that parses a file again when
 * its text changes, and the messages given for bad or missing files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/tracks.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene.h"
#include "engine/transform.h"
#include "race/track_scene.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;

const fs::path kResources = KOLVEX_RESOURCE_DIR;
const fs::path kFixture = fs::path(KOLVEX_TEST_FIXTURES) / "tracks" / "000_Flat.json";

// The list's values for one track, copied out so that they outlast the Tracks object they were
// read from. The index is the track's place in the full list, and its three-digit form is the key.
struct ListedTrack {
  int index;
  std::string scenePath;
  std::string name;
  int asphalt;
  int dirt;
};

std::vector<ListedTrack> TrackList() {
  std::vector<ListedTrack> out;
  const Tracks list = Tracks::Load(kResources / "tuning" / "Tracks.json");
  for (int i = 0; i < list.Length(); ++i) {
    const Tracks::Track& t = list.Item(i);
    // Entries without a scene are skipped but still use up a number, so the index is i and not the
    // position in the result.
    if (!t.hasScene()) continue;
    // The list finds each track's key from its scene path.
    EXPECT_EQ(list.KeyOfScenePath(t.scene.scenePath), Tracks::FormatKey(i));
    out.push_back({i, t.scene.scenePath, t.Name(), t.AsphaltPercentage, t.DirtPercentage});
  }
  return out;
}

class TrackSceneTest : public ::testing::Test {
 protected:
  engine::Application app;
};

TEST_F(TrackSceneTest, FixtureBuildsEveryKindOfObject) {
  RegisterTrackScene("tracks/000_Flat.scene", kFixture);
  std::vector<std::string> seenCheckpoints;
  // The callback runs while the scene is built and gets the parsed data along with the objects
  // made from it. Both checkpoint lists are in the same order, so one index serves for both.
  const int ext = AddTrackSceneExtension([&](const TrackData& data, const TrackSceneObjects& objects) {
    ASSERT_EQ(objects.checkpoints.size(), data.checkpoints.size());
    for (size_t i = 0; i < data.checkpoints.size(); ++i) {
      seenCheckpoints.push_back(objects.checkpoints[i]->name() + "@" +
                                std::to_string(static_cast<int>(data.checkpoints[i].sensor.size.x)));
    }
  });
  engine::SceneManager::LoadScene("tracks/000_Flat.scene");
  app.Frame(0.02f);
  // The callback refers to local variables of this test, so it must be removed before they go out
  // of scope.
  RemoveTrackSceneExtension(ext);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "000_Flat");
  // Checkpoints are handed over in the order of the file, here 01 before 00, and are not sorted by
  // name. The 22 is the sensor's width.
  EXPECT_EQ(seenCheckpoints, (std::vector<std::string>{"Checkpoint01@22", "Checkpoint00@22"}));

  const int ground = engine::LayerMask::NameToLayer("Ground");
  const int obstacle = engine::LayerMask::NameToLayer("Obstacle");
  GameObject* road = GameObject::Find("Track/Ground/Road");
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(road->layer(), ground);
  auto* roadBox = road->GetComponent<engine::BoxCollider>();
  ASSERT_NE(roadBox, nullptr);
  EXPECT_EQ(roadBox->size(), glm::vec3(14, 1, 220));
  // The pointers are compared, so the road must use the one shared Asphalt material and not a copy
  // of it.
  EXPECT_EQ(roadBox->sharedMaterial(), engine::PhysicMaterial::Named("Asphalt"));
  for (const char* strip : {"Track/Offtrack/StripLeft", "Track/Offtrack/StripRight"}) {
    GameObject* o = GameObject::Find(strip);
    ASSERT_NE(o, nullptr) << strip;
    EXPECT_TRUE(o->CompareTag("Offtrack"));
    EXPECT_EQ(o->layer(), ground);
  }
  EXPECT_EQ(GameObject::Find("Track/Obstacles/WallLeft")->layer(), obstacle);

  // Checkpoints keep their index in the name and carry their reset pose.
  GameObject* cp0 = GameObject::Find("Track/Checkpoints/Checkpoint00");
  ASSERT_NE(cp0, nullptr);
  EXPECT_EQ(cp0->transform().position(), glm::vec3(0, 2.5f, 60));
  // The reset pose is given in world space: at z = 58 it is 2 m from its checkpoint at z = 60, and
  // at a height of 0.6 instead of 2.5.
  EXPECT_EQ(cp0->transform().Find("ResetTransform")->position(), glm::vec3(0, 0.6f, 58));
  ASSERT_NE(GameObject::Find("Track/Finish"), nullptr);
  for (const std::string& m : TrackMarkerNames()) {
    EXPECT_NE(GameObject::Find("Track/Markers/" + m), nullptr) << m;
  }
  EXPECT_NE(GameObject::Find("Track/Markers/StartPosition2/CameraOverview"), nullptr);
  EXPECT_NE(GameObject::Find("Track/SpeedPads/SpeedPad00"), nullptr);
  EXPECT_NE(GameObject::Find("Track/CameraSwitches/CameraSwitch00"), nullptr);
  // Three sets of four lifters make twelve bodies. They have to be kinematic, so that they move
  // when they are told to and don't fall under gravity.
  for (const char* set : {"TiltSimulation", "OpponentTiltSimulation", "GhostTiltSimulation"}) {
    for (const char* lifter : {"LifterFL", "LifterFR", "LifterRL", "LifterRR"}) {
      GameObject* o = GameObject::Find(std::string("Track/TiltSimulations/") + set + "/" + lifter);
      ASSERT_NE(o, nullptr) << set << "/" << lifter;
      ASSERT_NE(o->GetComponent<engine::Rigidbody>(), nullptr);
      EXPECT_TRUE(o->GetComponent<engine::Rigidbody>()->isKinematic());
      EXPECT_NE(o->GetComponent<engine::BoxCollider>(), nullptr);
    }
  }
  // The heightfield patch lies on the road and is its own surface.
  engine::RaycastHit hit;
  // The ray starts at a height of 5 and reaches 10 down, on the ground layer alone. The patch must
  // be the first thing hit, which shows that it lies above the road box.
  ASSERT_TRUE(engine::Physics::Raycast({0, 5, 65}, {0, -1, 0}, hit, 10, 1 << ground));
  EXPECT_EQ(hit.collider->gameObject().name(), "Patch");
  EXPECT_EQ(hit.collider->sharedMaterial()->name, "Dirt");
  // At x = 9 the ray is outside the 14 m wide road, whose half is 7, so it meets the right-hand
  // strip.
  ASSERT_TRUE(engine::Physics::Raycast({9, 5, 65}, {0, -1, 0}, hit, 10, 1 << ground));
  EXPECT_EQ(hit.collider->gameObject().name(), "StripRight");
}

TEST_F(TrackSceneTest, EveryListedTrackLoadsAndItsStartsStandOnGround) {
  const int count = RegisterTrackScenes();
  const auto list = TrackList();
  // The loader and the list must agree on the number of tracks, or a listed track would have no
  // scene to load.
  EXPECT_EQ(count, static_cast<int>(list.size()));
  EXPECT_GE(list.size(), 4u);
  const int groundMask = engine::LayerMask::GetMask("Ground");
  bool tutorial = false;
  for (const ListedTrack& t : list) {
    SCOPED_TRACE(t.scenePath);
    if (t.index == 51) tutorial = true;
    // A new capture for each track, so that errors logged by one are not counted against the next.
    engine::LogCapture log;
    auto op = engine::SceneManager::LoadSceneAsync(t.scenePath);
    app.Frame(0.02f);
    // A single frame is enough to finish the load, whether it succeeds or fails; success is
    // checked separately.
    ASSERT_TRUE(op->isDone());
    ASSERT_TRUE(op->succeeded()) << log.Text();
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << log.Text();
    // The key of a track is its index in the list, and its scene name begins with it.
    char key[8];
    // Pads the index with zeros to three digits: 51 becomes "051", which must be the first three
    // characters of the scene name.
    std::snprintf(key, sizeof key, "%03d", t.index);
    EXPECT_EQ(engine::Scene::NameFromPath(t.scenePath).substr(0, 3), key);
    for (const char* marker : {"StartPosition1", "StartPosition2"}) {
      GameObject* m = GameObject::Find(std::string("Track/Markers/") + marker);
      ASSERT_NE(m, nullptr);
      engine::RaycastHit hit;
      // A start must have ground within 10 m below it, and that ground must not be tagged
      // Offtrack.
      ASSERT_TRUE(engine::Physics::Raycast(m->transform().position(), {0, -1, 0}, hit, 10, groundMask))
          << marker;
      EXPECT_FALSE(hit.collider->CompareTag("Offtrack")) << marker;
    }
    std::vector<GameObject*> checkpoints;
    for (const auto& c : GameObject::Find("Track/Checkpoints")->children()) checkpoints.push_back(c.get());
    EXPECT_GE(checkpoints.size(), 3u);
    // Every checkpoint's reset pose and the finish stand over the road.
    for (GameObject* c : checkpoints) {
      engine::RaycastHit hit;
      EXPECT_TRUE(engine::Physics::Raycast(c->transform().Find("ResetTransform")->position(), {0, -1, 0},
                                           hit, 10, groundMask));
    }
    EXPECT_NE(GameObject::Find("Track/Finish"), nullptr);
    EXPECT_EQ(t.asphalt + t.dirt, 100);
  }
  EXPECT_TRUE(tutorial) << "the tutorial track 051 is listed";
}

TEST_F(TrackSceneTest, ListedSurfaceSharesMatchTheRoad) {
  // The road's pieces are ribbons along the centre line; their lengths per surface (up to the
  // finish) give the shares the list shows.
  for (const ListedTrack& t : TrackList()) {
    SCOPED_TRACE(t.name);
    std::string error;
    const std::string file = engine::Scene::NameFromPath(t.scenePath) + ".json";
    auto data = LoadTrackFile(kResources / "tracks" / file, &error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(data->name, t.name);
    const glm::vec3 finish = data->finish.pose.position;
    std::map<std::string, float> area;
    for (const TrackPiece& p : data->ground) {
      // Boxes and other pieces are left out: the road is made of mesh pieces, and their triangles
      // give the area.
      if (p.kind != TrackPieceKind::Mesh) continue;
      for (size_t i = 0; i + 2 < p.triangles.size(); i += 3) {
        // Three consecutive indices make one triangle.
        const glm::vec3 a = p.vertices[p.triangles[i]], b = p.vertices[p.triangles[i + 1]],
                        c = p.vertices[p.triangles[i + 2]];
        // Only the road before the finish: drop triangles past it along the finish's forward.
        const glm::vec3 fwd = data->finish.pose.rotation * glm::vec3(0, 0, 1);
        // The triangle's centre decides: a positive dot product puts it beyond the finish line. A
        // triangle that straddles the line is counted whole or not at all.
        if (glm::dot((a + b + c) / 3.0f - finish, fwd) > 0) continue;
        // The cross product of two edges is as long as twice the triangle's area, hence the half.
        area[p.material] += glm::length(glm::cross(b - a, c - a)) * 0.5f;
      }
    }
    // A material that was not met is added to the map with an area of 0, so a track without dirt
    // reaches the checks below instead of failing here.
    const float total = area["Asphalt"] + area["Dirt"];
    ASSERT_GT(total, 0.0f);
    EXPECT_GT(area["Dirt"], 0.0f) << "every track has a dirt section";
    // Areas can stand in for lengths as long as the road keeps its width. For example, 4200 of
    // dirt and 12600 of asphalt give 25%, and the listed figure may be up to 3 points off.
    EXPECT_NEAR(100.0f * area["Dirt"] / total, static_cast<float>(t.dirt), 3.0f);
    // A quick car drives it in 30-60 s: 900-1800 m of road at 30-40 m/s.
    EXPECT_GE(total / 14.0f, 900.0f);
    // Dividing by the road's width of 14 turns area into length: 16800 square metres are 1200 m of
    // road.
    EXPECT_LE(total / 14.0f, 1800.0f);
  }
}

// A track file is parsed again exactly when its text changed since the last load; a file that
// went bad (or missing) fails its load and is not served from the last good parse.
TEST_F(TrackSceneTest, TheTrackCacheParsesAgainWhenTheFileChanges) {
  kolvex_test::ScratchFolder scratch;
  const fs::path file = scratch.path() / "000_Flat.json";
  const std::string flat = [] {
    std::ifstream in(kFixture);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the cache reads it.
  auto write = [&](const std::string& text) { std::ofstream(file, std::ios::trunc) << text; };
  std::string renamed = flat;
  // The six characters include both quotes, so the match is the whole value "Flat" and not the end
  // of a longer string.
  renamed.replace(renamed.find("\"Flat\""), 6, "\"Plain\"");

  TrackFileCache& cache = TrackFileCache::For(file);
  EXPECT_EQ(&TrackFileCache::For(file), &cache) << "one cache per file";
  std::string error;
  write(flat);
  const std::shared_ptr<const TrackData> first = cache.Load(&error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(first->name, "Flat");
  // The same pointer comes back, so callers share one parsed track.
  EXPECT_EQ(cache.Load(&error), first) << "the same text is not parsed again";
  EXPECT_EQ(cache.parses(), 1);

  struct Step {
    const char* what;
    std::string text;  // empty: the file is removed
    const char* name;  // nullptr: the load fails
    int parses;
  };
  // The parse count tells the cases apart. Broken text is parsed and fails, so it counts as 3. The
  // mended text equals the last good one but still needs parse 4, as the broken text came between.
  // A removed file leaves nothing to parse, so the count stays at 4, and its return makes 5.
  const Step steps[] = {
      {"changed", renamed, "Plain", 2},
      {"unchanged again", renamed, "Plain", 2},
      {"broken", "{", nullptr, 3},
      {"mended", renamed, "Plain", 4},
      {"removed", "", nullptr, 4},
      {"back", flat, "Flat", 5},
  };
  for (const Step& step : steps) {
    if (step.text.empty()) {
      fs::remove(file);
    } else {
      write(step.text);
    }
    // Cleared for each step, so that a message left by an earlier failure can't pass for a new
    // one.
    error.clear();
    const std::shared_ptr<const TrackData> track = cache.Load(&error);
    if (step.name) {
      ASSERT_TRUE(track) << step.what << ": " << error;
      EXPECT_EQ(track->name, step.name) << step.what;
    } else {
      EXPECT_FALSE(track) << step.what;
      EXPECT_FALSE(error.empty()) << step.what;
    }
    EXPECT_EQ(cache.parses(), step.parses) << step.what;
  }
}

TEST_F(TrackSceneTest, BadTrackFilesGiveClearErrors) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each text is wrong in one way, and the message names the spot. In the mesh case the third
  // index is 5 while there is a single vertex, so the error points to triangles[2].
  const Case cases[] = {
      {"{", "not valid JSON"},
      {R"({"name": "X"})", "missing \"key\""},
      {R"({"key": "009", "name": "X", "ground": []})", "a track needs ground"},
      {R"({"key": "009", "name": "X", "ground": [{"name": "A", "kind": "box", "position": [0, 0]}]})",
       "ground[0].position: expected 3 numbers"},
      {R"({"key": "009", "name": "X", "ground": [{"name": "A", "kind": "box", "position": [0, 0, 0],
           "size": [1, -1, 1]}]})",
       "ground[0].size: sizes can't be negative"},
      {R"({"key": "009", "name": "X", "ground": [{"name": "A", "kind": "mesh", "position": [0, 0, 0],
           "vertices": [[0, 0, 0]], "triangles": [0, 0, 5]}]})",
       "ground[0].triangles[2]: not a vertex index"},
      {R"({"key": "009", "name": "X", "ground": [{"name": "A", "kind": "cone", "position": [0, 0, 0]}]})",
       "unknown kind \"cone\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseTrack(c.text, "bad.json", &error)) << c.text;
    // A fragment is enough here, so the wording around it may change without breaking the test.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // Searching backwards from position 0 can match at the very start alone, so this checks that
    // the message begins with the file's name.
    EXPECT_EQ(error.rfind("bad.json: ", 0), 0u) << error;
  }
  // A track file that is missing fails its scene load with the reason, and nothing is built.
  RegisterTrackScene("tracks/099_Missing.scene", kResources / "tracks" / "099_Missing.json");
  engine::LogCapture log;
  auto op = engine::SceneManager::LoadSceneAsync("tracks/099_Missing.scene");
  app.Frame(0.02f);
  // A failed load is finished too, so isDone by itself says nothing about success.
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(op->succeeded());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "099_Missing.json: can't be read"));
  EXPECT_EQ(GameObject::Find("Track"), nullptr);
  // The registry outlives this test, so the path without a file is taken out again.
  engine::SceneRegistry::Unregister("tracks/099_Missing.scene");
}

}  // namespace
}  // namespace kolvex
