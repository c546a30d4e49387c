// The asset loader: requests complete in a later frame, loads are counted per key and share one
// asset, released handles hear nothing more, unknown keys and wrong kinds fail with their key,
// bundled content has nothing to download, scripted content arrives over frames (percent, size,
// failure part way, a retry), and held scene loads wait for Activate.

#include "engine/asset_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/resources.h"
#include "engine/scene.h"
#include "tests/support/scratch_folder.h"

namespace engine {
namespace {

using MaterialHandle = AssetHandle<std::shared_ptr<Material>>;

// A valid 2 x 2 RGBA PNG.
constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00,
    0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x50, 0x70, 0x48, 0xf8, 0x0f, 0xc2, 0x0c,
    0x30, 0x06, 0x00, 0x39, 0x74, 0x06, 0xfd, 0x20, 0x19, 0xfd, 0xfb, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
    0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A resource folder of its own: two materials, a broken one, a picture, and two scenes.
class AssetLoaderTest : public ::testing::Test {
 public:
  // The variable is set from folder_, which is already constructed at this point. The files and
  // scenes are added in the body, before any frame runs.
  AssetLoaderTest() : env_("KOLVEX_RESOURCES", folder_.path().c_str()) {
    std::filesystem::create_directories(folder_ / "materials");
    std::filesystem::create_directories(folder_ / "Pictures");
    kolvex_test::WriteText(folder_ / "materials/Red.json",
                           R"({"shader": "Test/Lit", "colors": {"_BaseColor": "#FF0000FF"}, "floats": {"_Gloss": 0.5}})");
    kolvex_test::WriteText(folder_ / "materials/Blue.json", R"({"shader": "Test/Lit", "renderQueue": 2500})");
    // Has colours but no "shader", for the case that expects the missing field to be named.
    kolvex_test::WriteText(folder_ / "materials/Broken.json", R"({"colors": {"_BaseColor": "#FF0000FF"}})");
    // Binary mode matters: a text stream may translate the 0x0a bytes in the picture on some
    // platforms and damage it.
    std::ofstream(folder_ / "Pictures/One.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    // A registered scene is a function that fills it. The root object's name lets a test tell that
    // this scene was really built.
    SceneRegistry::Register("scenes/Start.scene", [](Scene&) { GameObject::Create("StartRoot"); });
    SceneRegistry::Register("levels/Track.scene", [](Scene&) { GameObject::Create("TrackRoot"); });
    // The frame after this load makes the start scene active, so a test that sees another active
    // scene knows that its own load caused it.
    SceneManager::LoadScene("scenes/Start.scene");
    app_.Frame(kDt);
  }
  ~AssetLoaderTest() override {
    // The registry is static and outlives the fixture, so the scenes must be taken out again for
    // the next test. app_ still exists here, because members are destroyed after this body.
    SceneRegistry::Unregister("scenes/Start.scene");
    SceneRegistry::Unregister("levels/Track.scene");
  }

  static constexpr float kDt = 0.02f;
  void Frame() { app_.Frame(kDt); }
  template <class T>
  bool FramesUntilDone(const AssetHandle<T>& h, int max = 20) {
    // Checks before each frame, so a handle that is already done costs no frame. The limit turns a
    // request that never completes into a false result instead of an endless loop.
    for (int i = 0; i < max && !h.isDone(); ++i) Frame();
    return h.isDone();
  }
  std::string ActiveScene() { return SceneManager::GetActiveScene().path(); }

  // The order of these three members matters. The folder must exist before the variable names it,
  // and the variable must be set before the application starts. Destruction runs the other way:
  // the application goes first and the folder last.
  kolvex_test::ScratchFolder folder_;
  kolvex_test::ScopedEnv env_;
  Application app_;
};

TEST_F(AssetLoaderTest, LoadsOfAKeyShareOneAssetUntilTheLastIsReleased) {
  MaterialHandle a = AssetLoader::LoadMaterial("Red");
  EXPECT_TRUE(a.isValid());
  EXPECT_FALSE(a.isDone()) << "requests complete in a later frame";
  EXPECT_EQ(a.status(), AssetStatus::None);
  // Asked for before the first request has had a frame, so two open requests for one key must end
  // in the same asset.
  MaterialHandle b = AssetLoader::LoadMaterial("Red");
  Frame();
  ASSERT_TRUE(a.isDone() && b.isDone());
  EXPECT_EQ(a.status(), AssetStatus::Succeeded);
  EXPECT_FLOAT_EQ(a.percentComplete(), 1);
  ASSERT_NE(a.result(), nullptr);
  EXPECT_EQ(a.result(), b.result()) << "one asset per key";
  EXPECT_EQ(a.result()->name(), "Red");
  EXPECT_EQ(a.result()->shader()->name(), "Test/Lit");
  EXPECT_EQ(a.result()->GetColor("_BaseColor"), Color(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(a.result()->GetFloat("_Gloss"), 0.5f);
  EXPECT_EQ(a.key(), "Red");

  // A load of a key that is in completes a frame later too, with the same asset.
  MaterialHandle c = AssetLoader::LoadMaterial("Red");
  // A key that is already loaded still does not complete at once, so callers see the same timing
  // either way.
  EXPECT_FALSE(c.isDone());
  Frame();
  EXPECT_EQ(c.result(), a.result());
  // One reference for each of a, b and c. Loads are counted, not distinct assets.
  EXPECT_EQ(AssetLoader::ReferenceCount("Red"), 3);

  // Keeps the old material alive past its last release. If it were freed, the new one might get
  // the same address and the pointer comparison further down would prove nothing.
  const std::shared_ptr<Material> first = a.result();
  EXPECT_TRUE(AssetLoader::Release(a));
  // Release empties the handle that it is given; b and c still hold the asset.
  EXPECT_FALSE(a.isValid());
  EXPECT_TRUE(AssetLoader::Release(c));
  EXPECT_EQ(AssetLoader::ReferenceCount("Red"), 1);
  EXPECT_TRUE(AssetLoader::IsLoaded("Red"));
  EXPECT_TRUE(AssetLoader::Release(b));
  EXPECT_EQ(AssetLoader::ReferenceCount("Red"), 0);
  EXPECT_FALSE(AssetLoader::IsLoaded("Red")) << "the last release forgets the asset";

  LogCapture log;
  // b was emptied by its first release, so this call has nothing to give back. It returns false
  // and logs a warning, as the empty handle on the next line does; together they make the two
  // warnings.
  EXPECT_FALSE(AssetLoader::Release(b)) << "a second release";
  EXPECT_FALSE(AssetLoader::Release(MaterialHandle()));
  EXPECT_EQ(log.Count(LogLevel::Warning), 2u);

  MaterialHandle again = AssetLoader::LoadMaterial("Red");
  ASSERT_TRUE(FramesUntilDone(again));
  EXPECT_NE(again.result(), first) << "read again after it was forgotten";
  // No frame has run since this request, so its result is still null.
  EXPECT_EQ(AssetLoader::LoadMaterial("Blue").result(), nullptr) << "nothing before it is done";
}

TEST_F(AssetLoaderTest, CallbacksRunOnceWhenDoneAtOnceWhenAlreadyDoneAndNeverAfterRelease) {
  MaterialHandle red = AssetLoader::LoadMaterial("Red");
  MaterialHandle blue = AssetLoader::LoadMaterial("Blue");
  int redCalls = 0;
  int blueCalls = 0;
  // The callback receives a handle equal to the one that it was attached to.
  red.OnCompleted([&](const MaterialHandle& h) {
    ++redCalls;
    EXPECT_TRUE(h.isDone());
    EXPECT_EQ(h, red);
  });
  blue.OnCompleted([&](const MaterialHandle&) { ++blueCalls; });
  // Released while the request is still open: the callback must be dropped and the count must
  // return to 0, even though frames follow.
  AssetLoader::Release(blue);
  Frame();
  // The second frame shows that a completed request does not run its callback again.
  Frame();
  EXPECT_EQ(redCalls, 1);
  EXPECT_EQ(blueCalls, 0) << "released before it completed";
  EXPECT_EQ(AssetLoader::ReferenceCount("Blue"), 0);

  int late = 0;
  // Adds 1 only if the request had succeeded. No frame runs before the check, so the callback must
  // have run inside OnCompleted itself.
  red.OnCompleted([&](const MaterialHandle& h) { late += h.status() == AssetStatus::Succeeded; });
  EXPECT_EQ(late, 1) << "at once on a completed request";
  MaterialHandle().OnCompleted([&](const MaterialHandle&) { ++late; });
  EXPECT_EQ(late, 1) << "nothing on a handle of nothing";

  // A callback may load the next asset; that request starts in the next step.
  MaterialHandle chained;
  MaterialHandle first = AssetLoader::LoadMaterial("Blue");
  first.OnCompleted([&](const MaterialHandle&) { chained = AssetLoader::LoadMaterial("Red"); });
  // Blue completes in this frame and its callback asks for Red. Red is already loaded, yet the new
  // request stays open until the frame after.
  Frame();
  ASSERT_TRUE(chained.isValid());
  EXPECT_FALSE(chained.isDone());
  Frame();
  EXPECT_EQ(chained.result(), red.result());
}

TEST_F(AssetLoaderTest, UnknownKeysWrongKindsAndBadFilesFailWithWhy) {
  struct Case {
    const char* what;
    std::function<std::string(AssetLoaderTest&)> run;  // the failure message
    const char* expected;
  };
  // Builds the steps for a material key: load, wait, check for a failure without a result,
  // release. It returns a function so that the table can hold one for each key.
  auto material = [](const char* key) {
    return [key](AssetLoaderTest& t) {
      MaterialHandle h = AssetLoader::LoadMaterial(key);
      EXPECT_TRUE(t.FramesUntilDone(h));
      EXPECT_EQ(h.status(), AssetStatus::Failed);
      EXPECT_EQ(h.result(), nullptr);
      EXPECT_TRUE(h.isValid()) << "a failed request is still to be released";
      // Copied before Release, which empties the handle that the message is read from.
      std::string message = h.errorMessage();
      AssetLoader::Release(h);
      return message;
    };
  };
  const std::vector<Case> cases = {
      {"unknown material", material("Green"), "No content for the key \"Green\""},
      {"outside the folder", material("../materials/Red"), "No content for the key \"../materials/Red\""},
      {"a picture", material("Pictures/One"), "The key \"Pictures/One\" is a texture, not a material"},
      {"a material file without its shader", material("Broken"), "materials/Broken.json: field 'shader': missing field"},
      {"a scene that is a material",
       [](AssetLoaderTest& t) {
         // Red exists, but as a material. The failure must name the kind that was found and not
         // claim that the key is unknown.
         auto h = AssetLoader::LoadSceneAsync("Red");
         EXPECT_TRUE(t.FramesUntilDone(h));
         return h.errorMessage();
       },
       "The key \"Red\" is a material, not a scene"},
      {"an unregistered scene",
       [](AssetLoaderTest& t) {
         auto h = AssetLoader::LoadSceneAsync("levels/Missing.scene");
         EXPECT_TRUE(t.FramesUntilDone(h));
         return h.errorMessage();
       },
       "No content for the key \"levels/Missing.scene\""},
      {"the size of a list with an unknown key",
       [](AssetLoaderTest& t) {
         // The first key is known and two are not. The message names the first unknown one, Nope,
         // and the whole request fails without a partial sum.
         auto h = AssetLoader::GetDownloadSize(std::vector<std::string>{"levels/Track.scene", "Nope", "Other"});
         EXPECT_TRUE(t.FramesUntilDone(h));
         EXPECT_EQ(h.status(), AssetStatus::Failed);
         return h.errorMessage();
       },
       "No content for the key \"Nope\""},
      {"the locations of an unknown key",
       [](AssetLoaderTest& t) {
         auto h = AssetLoader::LoadResourceLocations("Nope");
         EXPECT_TRUE(t.FramesUntilDone(h));
         // A failed request still has a readable result, here an empty list.
         EXPECT_TRUE(h.result().empty());
         return h.errorMessage();
       },
       "No content for the key \"Nope\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.run(*this), c.expected);
  }
  // The failed scene loads above must not have replaced the active scene.
  EXPECT_EQ(ActiveScene(), "scenes/Start.scene");
}

TEST_F(AssetLoaderTest, TexturesLoadByResourcePathAndStayCachedWhileHeld) {
  auto h = AssetLoader::LoadTexture("Pictures/One");
  ASSERT_TRUE(FramesUntilDone(h));
  ASSERT_EQ(h.status(), AssetStatus::Succeeded) << h.errorMessage();
  EXPECT_EQ(h.result()->width(), 2);
  // The pointer from the built-in load is a temporary that is gone after this line, so in the next
  // step only the handle keeps the texture in use.
  EXPECT_EQ(h.result(), Resources::LoadTexture("Pictures/One")) << "the same texture as a built-in load";
  Resources::UnloadUnusedAssets();
  EXPECT_TRUE(Resources::IsLoaded("Pictures/One")) << "the handle holds it";
  EXPECT_EQ(AssetLoader::ReferenceCount("Pictures/One"), 1);
  AssetLoader::Release(h);
  // With the handle's hold given up, the same sweep that left the texture alone before now drops
  // it.
  Resources::UnloadUnusedAssets();
  EXPECT_FALSE(Resources::IsLoaded("Pictures/One"));
}

TEST_F(AssetLoaderTest, BundledContentHasNothingToDownload) {
  // Three kinds of content in one request, with the sizes added up: 0 for content that ships with
  // the game.
  auto size = AssetLoader::GetDownloadSize(std::vector<std::string>{"levels/Track.scene", "Red", "Pictures/One"});
  auto locations = AssetLoader::LoadResourceLocations(
      std::vector<std::string>{"levels/Track.scene", "Red", "levels/Track.scene"});
  Frame();
  ASSERT_EQ(size.status(), AssetStatus::Succeeded);
  EXPECT_EQ(size.result(), 0);
  ASSERT_EQ(locations.status(), AssetStatus::Succeeded);
  const std::vector<ResourceLocation> expected = {
      {"levels/Track.scene", AssetType::Scene, "levels/Track.scene"},
      {"Red", AssetType::Material, "materials/Red.json"}};
  // The scene's key was asked for twice but is listed once, at its first place.
  EXPECT_EQ(locations.result(), expected) << "a union, in the keys' order";

  auto download = AssetLoader::DownloadDependencies(locations.result());
  Frame();
  ASSERT_EQ(download.status(), AssetStatus::Succeeded);
  EXPECT_EQ(download.result(), 0);
  // A download of 0 bytes counts as complete, so the percentage must be 1 and not the outcome of
  // dividing 0 by 0.
  EXPECT_FLOAT_EQ(download.percentComplete(), 1);
}

TEST_F(AssetLoaderTest, ScriptedContentArrivesOverFramesCanFailPartWayAndIsThenOnTheDevice) {
  auto source = std::make_shared<ScriptedContentSource>();
  AssetLoader::SetContentSource(source);
  // 1000 bytes arriving 250 a frame, so a full download takes four frames.
  source->SetRemote("levels/Track.scene", 1000, 250);
  // Applies to the next download only. It breaks off at 500 bytes, which is reached in the second
  // frame.
  source->FailNextDownload("levels/Track.scene", 500, "Connection lost");

  auto size = AssetLoader::GetDownloadSize(std::vector<std::string>{"levels/Track.scene", "Red"});
  auto locations = AssetLoader::LoadResourceLocations("levels/Track.scene");
  Frame();
  // The scene's 1000 plus 0 for Red, which was not made remote.
  EXPECT_EQ(size.result(), 1000);
  ASSERT_EQ(locations.result().size(), 1u);

  // The first download fails half way; the content is still to be downloaded, from the start.
  auto failed = AssetLoader::DownloadDependencies(locations.result());
  Frame();
  EXPECT_FALSE(failed.isDone());
  // One frame has brought 250 of 1000.
  EXPECT_FLOAT_EQ(failed.percentComplete(), 0.25f);
  Frame();
  ASSERT_TRUE(failed.isDone());
  EXPECT_EQ(failed.status(), AssetStatus::Failed);
  EXPECT_EQ(failed.errorMessage(), "Connection lost");
  // A failed download keeps the percentage that it had reached.
  EXPECT_FLOAT_EQ(failed.percentComplete(), 0.5f);
  auto sizeAfterFailure = AssetLoader::GetDownloadSize("levels/Track.scene");
  Frame();
  // The full 1000 and not the 500 still to come: the part that arrived does not count, and a retry
  // begins again.
  EXPECT_EQ(sizeAfterFailure.result(), 1000);

  // The second one goes through, a quarter a frame.
  auto download = AssetLoader::DownloadDependencies(locations.result());
  std::vector<float> percents;
  // At most ten frames, so a stalled download shows up as a wrong list and not as a hang.
  for (int i = 0; i < 10 && !download.isDone(); ++i) {
    Frame();
    percents.push_back(download.percentComplete());
  }
  // Quarters are exact in binary, so the floats can be compared for equality. Four entries also
  // prove that the retry started from nothing; resuming at 500 would have given two.
  EXPECT_EQ(percents, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(download.status(), AssetStatus::Succeeded);
  EXPECT_EQ(download.result(), 1000);
  // The failed attempt counts too.
  EXPECT_EQ(source->downloadCount("levels/Track.scene"), 2);

  auto sizeAfter = AssetLoader::GetDownloadSize("levels/Track.scene");
  Frame();
  // Once downloaded, the content is on the device and costs nothing more.
  EXPECT_EQ(sizeAfter.result(), 0);
  auto loaded = AssetLoader::LoadSceneAsync("levels/Track.scene");
  ASSERT_TRUE(FramesUntilDone(loaded));
  EXPECT_EQ(source->downloadCount("levels/Track.scene"), 2) << "nothing downloaded again";
  EXPECT_EQ(ActiveScene(), "levels/Track.scene");
}

TEST_F(AssetLoaderTest, ALoadOfContentNotOnTheDeviceDownloadsItFirst) {
  auto source = std::make_shared<ScriptedContentSource>();
  AssetLoader::SetContentSource(source);
  // 300 bytes at 100 a frame, so the first frame below leaves the load at a third.
  source->SetRemote("Blue", 300, 100);
  MaterialHandle h = AssetLoader::LoadMaterial("Blue");
  Frame();
  // While its content is still arriving, the load reports the download's progress as its own.
  EXPECT_NEAR(h.percentComplete(), 1.0f / 3.0f, 1e-6f);
  EXPECT_FALSE(h.isDone());
  ASSERT_TRUE(FramesUntilDone(h));
  EXPECT_EQ(h.status(), AssetStatus::Succeeded);
  // The value from Blue.json, so the material was really read after the download and not left at
  // defaults.
  EXPECT_EQ(h.result()->renderQueue(), 2500);
  EXPECT_EQ(source->downloadCount("Blue"), 1);
}

TEST_F(AssetLoaderTest, AHeldSceneLoadWaitsUntilActivated) {
  LogCapture log;
  // The last argument set to false holds the scene back: it is loaded but not made active until
  // Activate is called.
  auto held = AssetLoader::LoadSceneAsync("levels/Track.scene", LoadSceneMode::Single, false);
  // Too early, as no frame has run. The call gives null and logs an error, but it must not spoil
  // the request, which goes on to succeed below.
  EXPECT_EQ(AssetLoader::Activate(held), nullptr) << "not loaded yet";
  EXPECT_TRUE(log.Contains(LogLevel::Error, "The scene levels/Track.scene can't be activated"));
  ASSERT_TRUE(FramesUntilDone(held));
  ASSERT_EQ(held.status(), AssetStatus::Succeeded) << held.errorMessage();
  EXPECT_EQ(held.result().scenePath, "levels/Track.scene");
  // Extra frames show that time alone does not let a held scene in.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(ActiveScene(), "scenes/Start.scene") << "held";
  // The held operation rests at 0.9; the remaining tenth is left for the activation.
  EXPECT_FLOAT_EQ(held.result().operation->progress(), 0.9f);

  const std::shared_ptr<AsyncOperation> activation = AssetLoader::Activate(held);
  ASSERT_NE(activation, nullptr);
  // One frame is enough, because the loading itself was done before Activate was called.
  Frame();
  EXPECT_TRUE(activation->isDone());
  EXPECT_EQ(ActiveScene(), "levels/Track.scene");
  EXPECT_NE(GameObject::Find("TrackRoot"), nullptr);

  // Not held: done once the scene is in.
  auto direct = AssetLoader::LoadSceneAsync("scenes/Start.scene");
  // For a load that is not held, the handle being done also means that the scene is active, with
  // no call to Activate.
  ASSERT_TRUE(FramesUntilDone(direct));
  EXPECT_EQ(direct.status(), AssetStatus::Succeeded);
  EXPECT_EQ(ActiveScene(), "scenes/Start.scene");
}

// Does not use the fixture, whose single application lives for the whole test; two of them are
// needed here, one after the other.
TEST(AssetLoaderApplicationsTest, AHandleOfAnEarlierApplicationHoldsNothingOfTheNextOne) {
  kolvex_test::ScratchFolder folder;
  std::filesystem::create_directories(folder / "materials");
  kolvex_test::WriteText(folder / "materials/Red.json", R"({"shader": "Test/Lit"})");
  kolvex_test::ScopedEnv env("KOLVEX_RESOURCES", folder.path().c_str());
  // Declared outside the block so that the handle outlives the application that served it.
  MaterialHandle old;
  {
    Application first;
    old = AssetLoader::LoadMaterial("Red");
    first.Frame(0.02f);
    ASSERT_EQ(old.status(), AssetStatus::Succeeded);
  }
  // The first application is gone by now, and this one starts with a loader that knows none of the
  // old references.
  Application next;
  MaterialHandle fresh = AssetLoader::LoadMaterial("Red");
  // Returns true because the old handle did hold something, but it must not lower the new loader's
  // count for the same key. If it did, fresh would lose its asset.
  EXPECT_TRUE(AssetLoader::Release(old));
  // The one reference is fresh, which counts from the request on; no frame has run in this
  // application yet.
  EXPECT_EQ(AssetLoader::ReferenceCount("Red"), 1) << "the earlier load held the earlier loader's key";
  EXPECT_TRUE(AssetLoader::Release(fresh));
  EXPECT_EQ(AssetLoader::ReferenceCount("Red"), 0);
}

}  // namespace
}  // namespace engine
