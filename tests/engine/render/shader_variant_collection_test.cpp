// Shader collections: read from resources/shaders/<name>.json by name only, each shader found once
// by name; a missing, malformed or escaping name gives none (logged); a warm-up is recorded.

#include "engine/render/shader_variant_collection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/paths.h"

namespace engine {
namespace {

TEST(ShaderVariantCollectionTest, LoadsTheNamedShadersAndRecordsTheWarmUp) {
  Application app;
  const std::shared_ptr<ShaderVariantCollection> collection = ShaderVariantCollection::Load("TrackShaders");
  ASSERT_TRUE(collection);
  EXPECT_EQ(collection->name(), "TrackShaders");
  ASSERT_GT(collection->shaderCount(), 0);
  EXPECT_EQ(collection->shaders().front(), Shader::Find(collection->shaders().front()->name())) << "one object per name";
  EXPECT_FALSE(collection->isWarmedUp());
  collection->WarmUp();
  EXPECT_TRUE(collection->isWarmedUp());
  EXPECT_EQ(collection->warmUpCount(), 1);
}

TEST(ShaderVariantCollectionTest, ABadNameOrFileGivesNoneAndSaysWhy) {
  Application app;
  struct Case {
    const char* name;
    const char* logged;
  };
  for (const Case& c : {Case{"NoSuchCollection", "No shader collection"}, Case{"../tuning/Tracks", "not a collection name"},
                        Case{"", "not a collection name"}, Case{"..", "not a collection name"}}) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    EXPECT_FALSE(ShaderVariantCollection::Load(c.name));
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged)) << log.Text();
  }
}

}  // namespace
}  // namespace engine
