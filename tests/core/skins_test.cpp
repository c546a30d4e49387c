// A skin's materials from the asset loader: one load after the other (original, low, high of each
// component), the first failure stops the load and reports it, a second call joins a running load,
// a loaded skin is reused, a release gives every handle back (once, however often it is asked),
// and the catalogue's entry for a skin id outside it is skin 0.

#include "core/skins.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/asset_loader.h"
#include "engine/log.h"

namespace kolvex {
namespace {

// The bundled content, noting which keys are asked for, in order.
class RecordingSource : public engine::ContentSource {
 public:
  // Notes the key before passing the request on, so a key without content is recorded too and a
  // repeated key counts again. The tests read the size of the list as the number of requests made
  // so far.
  std::optional<engine::ResourceLocation> Locate(std::string_view key) override {
    asked.emplace_back(key);
    return bundled_.Locate(key);
  }
  int64_t DownloadSize(const engine::ResourceLocation& l) override { return bundled_.DownloadSize(l); }
  engine::FetchProgress Fetch(const engine::ResourceLocation& l) override { return bundled_.Fetch(l); }

  std::vector<std::string> asked;

 private:
  engine::BundledContentSource bundled_;
};

// The default gives a skin that loads completely in six requests. A low-resolution trim key
// without content makes the fifth request fail, after the whole paint component and the trim's
// original have come in.
std::shared_ptr<Skin> PaintAndTrim(const std::string& trimLow = "CarTrim_Carbon_Low") {
  auto skin = std::make_shared<Skin>();
  skin->skinName = "Test";
  auto component = [&skin](std::string original, std::string low, std::string high) {
    SkinComponent c;
    c.originalReference = std::move(original);
    c.lowResSkinReference = std::move(low);
    c.highResSkinReference = std::move(high);
    skin->skinComponents.push_back(std::move(c));
  };
  component("CarPaint", "CarPaint_Lime_Low", "CarPaint_Lime_High");
  component("CarTrim", trimLow, "CarTrim_Carbon_High");
  return skin;
}

class SkinsTest : public ::testing::Test {
 protected:
  // Both members are constructed before this body runs, so the recording source is in place before
  // a test makes its first request.
  SkinsTest() { engine::AssetLoader::SetContentSource(source); }
  // Loads move on with the frames, one request per frame, so the count given here decides how far
  // a load gets.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app.Frame(0.02f);
  }
  // References the loader still counts for a key; 0 means that each handle to it was given back.
  int Held(const char* key) { return engine::AssetLoader::ReferenceCount(key); }

  engine::Application app;
  std::shared_ptr<RecordingSource> source = std::make_shared<RecordingSource>();
};

TEST_F(SkinsTest, TheMaterialsLoadOneAfterTheOtherOriginalLowHighPerComponent) {
  std::shared_ptr<Skin> skin = PaintAndTrim();
  int loaded = 0;
  skin->LoadMaterials([&] { ++loaded; });
  EXPECT_TRUE(skin->loading());
  // After frame n exactly n keys have been asked for. A loader that asked for several at once
  // would show a larger number at the first step.
  for (int step = 1; step <= 5; ++step) {
    Frames(1);
    EXPECT_EQ(source->asked.size(), static_cast<size_t>(step)) << "one request in flight";
  }
  // Counts whole components, not materials: after five of six requests the paint is complete and
  // the trim still lacks its high-resolution material. The sixth frame completes it and runs the
  // callback.
  EXPECT_EQ(skin->loadedCount, 1);
  EXPECT_EQ(loaded, 0);
  Frames(1);
  EXPECT_EQ(loaded, 1);
  EXPECT_FALSE(skin->loading());
  EXPECT_EQ(skin->loadedCount, 2);
  EXPECT_EQ(source->asked, (std::vector<std::string>{"CarPaint", "CarPaint_Lime_Low", "CarPaint_Lime_High",
                                                     "CarTrim", "CarTrim_Carbon_Low", "CarTrim_Carbon_High"}));
  for (const SkinComponent& c : skin->skinComponents) {
    EXPECT_TRUE(c.originalHandle.isValid() && c.lowResHandle.isValid() && c.highResHandle.isValid());
  }

  // The replacement of a car material is found by the material's name.
  const auto carPaint = engine::Material::Create("Kolvex/CarOpaque", "CarPaint");
  // No component of the skin has an original of this name, so the lookup gives null instead of
  // some other replacement.
  const auto glass = engine::Material::Create("Kolvex/CarOpaque", "CarGlass");
  ASSERT_NE(skin->GetSkinMaterial(*carPaint, false), nullptr);
  // The car's material is a separate object from the loaded original and shares just the name with
  // it. The flag picks the replacement: false for low resolution, true for high.
  EXPECT_EQ(skin->GetSkinMaterial(*carPaint, false)->name(), "CarPaint_Lime_Low");
  EXPECT_EQ(skin->GetSkinMaterial(*carPaint, true)->name(), "CarPaint_Lime_High");
  EXPECT_EQ(skin->GetSkinMaterial(*glass, true), nullptr);

  skin->ReleaseMaterials();
  for (const char* key : {"CarPaint", "CarPaint_Lime_Low", "CarTrim_Carbon_High"}) EXPECT_EQ(Held(key), 0) << key;
  EXPECT_EQ(skin->GetSkinMaterial(*carPaint, false), nullptr);
  EXPECT_EQ(skin->skinComponents[1].highResSkinMaterial, nullptr);
  EXPECT_FALSE(skin->skinComponents[0].originalHandle.isValid());
  EXPECT_EQ(skin->loadedCount, 0);
}

TEST_F(SkinsTest, TheFirstFailureIsLoggedReportedAndStopsTheLoad) {
  std::shared_ptr<Skin> skin = PaintAndTrim("CarTrim_Nowhere");
  int loaded = 0;
  int errors = 0;
  engine::LogCapture log;
  skin->LoadMaterials([&] { ++loaded; }, [&] { ++errors; });
  // More frames than the six a full load takes, so a load that went on after the failure would
  // show in the counts below.
  Frames(10);
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Skin loading error No content for the key \"CarTrim_Nowhere\""));
  // Three paint keys, the trim's original and the missing key make five.
  EXPECT_EQ(source->asked.size(), 5u) << "the high-resolution trim is never asked for";
  EXPECT_EQ(skin->loadedCount, 1);
  EXPECT_FALSE(skin->loading());

  // Without an error callback the failure is only logged.
  std::shared_ptr<Skin> other = PaintAndTrim("CarTrim_Nowhere");
  // The first skin still holds its paint materials here, so both skins have to be released before
  // the count for the key reaches 0.
  other->LoadMaterials([&] { ++loaded; });
  Frames(10);
  EXPECT_EQ(loaded, 0);
  skin->ReleaseMaterials();
  other->ReleaseMaterials();
  EXPECT_EQ(Held("CarPaint"), 0);
}

TEST_F(SkinsTest, ASecondCallJoinsTheRunningLoadAndALoadedSkinIsReused) {
  std::shared_ptr<Skin> skin = PaintAndTrim();
  int first = 0;
  int second = 0;
  skin->LoadMaterials([&] { ++first; });
  // Two of the six requests are made, so the next call meets a load that is still running.
  Frames(2);
  skin->LoadMaterials([&] { ++second; });
  Frames(10);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(source->asked.size(), 6u) << "one load";
  EXPECT_EQ(Held("CarPaint_Lime_Low"), 1);
  EXPECT_TRUE(skin->loaded());

  // Loaded: asked again (the opponent wears the player's entry), nothing is read again and the
  // answer comes at once.
  const std::shared_ptr<engine::Material> low = skin->skinComponents[0].lowResSkinMaterial;
  skin->LoadMaterials([&] { ++first; });
  // No frame passes between the call and this check, so the callback has to run inside
  // LoadMaterials.
  EXPECT_EQ(first, 2);
  EXPECT_EQ(source->asked.size(), 6u);
  EXPECT_EQ(skin->skinComponents[0].lowResSkinMaterial, low);
  EXPECT_EQ(Held("CarPaint_Lime_Low"), 1) << "one set of handles";

  // Released through both holders: given back once, the second release finds nothing.
  skin->ReleaseMaterials();
  skin->ReleaseMaterials();
  EXPECT_EQ(Held("CarPaint_Lime_Low"), 0);
  EXPECT_FALSE(skin->loaded());
  skin->LoadMaterials([&] { ++first; });
  Frames(10);
  EXPECT_EQ(first, 3);
  // Six requests from the first load and six from this one.
  EXPECT_EQ(source->asked.size(), 12u) << "read again after the release";
  skin->ReleaseMaterials();
}

TEST_F(SkinsTest, ALoadAfterAFailureAsksForEverythingAgainAndHoldsNothingTwice) {
  std::shared_ptr<Skin> skin = PaintAndTrim("CarTrim_Nowhere");
  int errors = 0;
  skin->LoadMaterials({}, [&] { ++errors; });
  Frames(10);
  ASSERT_EQ(errors, 1);
  EXPECT_FALSE(skin->loaded());
  EXPECT_EQ(Held("CarPaint"), 1) << "what came in before the failure stays until asked again";
  skin->LoadMaterials({}, [&] { ++errors; });
  Frames(10);
  EXPECT_EQ(errors, 2);
  // Five requests per attempt: the second starts again at the first key, although the paint had
  // already come in.
  EXPECT_EQ(source->asked.size(), 10u);
  // Still one reference after two attempts, so the handles of the first are not kept beside those
  // of the second.
  EXPECT_EQ(Held("CarPaint"), 1);
  skin->ReleaseMaterials();
  EXPECT_EQ(Held("CarPaint"), 0);
  EXPECT_EQ(Held("CarTrim"), 0);
}

TEST_F(SkinsTest, AReleaseDuringTheLoadStopsItAndDropsItsCallbacks) {
  std::shared_ptr<Skin> skin = PaintAndTrim();
  int calls = 0;
  skin->LoadMaterials([&] { ++calls; }, [&] { ++calls; });
  // Three frames ask for the paint's three keys. The count has to stay at three afterwards, which
  // shows that the trim is never requested.
  Frames(3);
  skin->ReleaseMaterials();
  Frames(10);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(source->asked.size(), 3u);
  EXPECT_EQ(Held("CarPaint"), 0);
  EXPECT_EQ(Held("CarTrim"), 0);
  EXPECT_FALSE(skin->loading());
}

TEST_F(SkinsTest, ASkinWithoutComponentsIsLoadedAtOnce) {
  auto factory = std::make_shared<Skin>();
  int loaded = 0;
  // With nothing to request, the load finishes inside the call, and no frame is needed before the
  // checks.
  factory->LoadMaterials([&] { ++loaded; });
  EXPECT_EQ(loaded, 1);
  EXPECT_FALSE(factory->loading());
  EXPECT_TRUE(factory->loaded());
  EXPECT_EQ(source->asked.size(), 0u);
}

TEST_F(SkinsTest, TheEntryOfASkinIdOutsideTheCatalogueIsSkinZero) {
  Skins catalogue;
  for (const char* name : {"Factory", "Cobalt", "Lime"}) {
    catalogue.skins.push_back(std::make_shared<Skin>());
    catalogue.skins.back()->skinName = name;
  }
  engine::LogCapture log;
  // The second argument does not affect which entry is chosen here; it names the car in the
  // warning.
  EXPECT_EQ(catalogue.EntryFor(2, "the player's car"), catalogue.skins[2]);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
  EXPECT_EQ(catalogue.EntryFor(99, "the opponent's car"), catalogue.skins[0]);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                           "Skin 99 of the opponent's car is not in the catalogue (3 skins): skin 0 instead"));
  EXPECT_EQ(catalogue.EntryFor(-1, "the player's car"), catalogue.skins[0]);
  // An empty catalogue has no skin 0 to fall back on, so even id 0 gives null, and an error is
  // logged instead of a warning. A caller has to be ready for null.
  EXPECT_EQ(Skins().EntryFor(0, "the player's car"), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No skin catalogue"));
}

}  // namespace
}  // namespace kolvex
