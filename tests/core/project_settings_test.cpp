// The game's project settings: the data folder's name and the project's layer names, read from
// resources/ProjectSettings.json and given to the engine at start-up (the test main does it as
// the executable does).

#include "core/project_settings.h"

#include <gtest/gtest.h>

#include "engine/layers.h"
#include "engine/paths.h"
#include "engine/tuning.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

using kolvex_test::ScratchFolder;
using kolvex_test::WriteText;

TEST(ProjectSettingsTest, TheGamesFileNamesTheDataFolderAndTheFourLayers) {
  const ProjectSettings settings =
      ProjectSettings::Load(engine::Paths::ResourcePath("ProjectSettings.json"));
  EXPECT_EQ(settings.dataFolderName, "kolvex");
  const std::vector<std::pair<int, std::string>> layers{
      {8, "CarVolume"}, {9, "CarBody"}, {10, "Ground"}, {11, "Obstacle"}, {12, "DuelBack"}, {13, "DuelMid"}};
  // The pairs are compared in order, so the layers must be sorted as numbers. In the JSON they are
  // text keys, and as text "10" comes before "8".
  EXPECT_EQ(settings.layers, layers);

  // Applied at start-up: the engine answers with the game's names.
  EXPECT_EQ(engine::Paths::DataFolderName(), "kolvex");
  // Name to number and number to name are separate lookups, so both are checked.
  for (const auto& [layer, name] : layers) {
    EXPECT_EQ(engine::LayerMask::NameToLayer(name), layer) << name;
    EXPECT_EQ(engine::LayerMask::LayerToName(layer), name);
  }
}

TEST(ProjectSettingsTest, AppliedSettingsNameTheDataFolderAndTheLayers) {
  ScratchFolder dir;
  // Layer 30 isn't in the game's own list, so the test overwrites no name that other tests look
  // up.
  const ProjectSettings settings{"kolvex-settings-test", {{30, "SettingsTestLayer"}}};
  settings.Apply();
  EXPECT_EQ(engine::Paths::DataFolderName(), "kolvex-settings-test");
  EXPECT_EQ(engine::LayerMask::NameToLayer("SettingsTestLayer"), 30);
  {
    // The inner block keeps the changed environment to this one check, in which the data folder
    // must be the scratch folder plus the applied name.
    kolvex_test::ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
    EXPECT_EQ(engine::Paths::DataFolder(), dir / "kolvex-settings-test");
  }
  // Apply changes state that the whole process shares, so the test puts it back.
  // ApplyProjectSettings restores the folder name, but the game's file doesn't mention layer 30,
  // so that name is cleared by hand.
  engine::LayerMask::SetLayerName(30, "");
  ApplyProjectSettings();
  EXPECT_EQ(engine::Paths::DataFolderName(), "kolvex");
}

struct BadFile {
  const char* text;
  const char* error;  // a part of the error's text
};

// Each BadFile runs as a test of its own, so a file that fails doesn't keep the others from
// running.
class ProjectSettingsErrorTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(ProjectSettingsErrorTest, IsRefusedNamingTheFieldAndTheFault) {
  ScratchFolder dir;
  const auto file = dir / "ProjectSettings.json";
  WriteText(file, GetParam().text);
  // Only TuningError is caught, so Load returning normally and Load letting a JSON or
  // number-parsing exception through both fail the test.
  try {
    ProjectSettings::Load(file);
    FAIL() << "loaded: " << GetParam().text;
  } catch (const engine::TuningError& e) {
    const std::string what = e.what();
    // The full path has to be in the message as well as the fault, so that the reader knows which
    // file to mend.
    EXPECT_NE(what.find(file.string()), std::string::npos) << what;
    EXPECT_NE(what.find(GetParam().error), std::string::npos) << what;
  }
}

// The folder name is joined to a path as a single step: "a/b" would be two, ".." would lead to the
// parent and "" would add none. Layers 7 and 32 lie on either side of the accepted numbers. "8a"
// shows that the whole key must be a number, since a parser that stops at the first other
// character would take it for 8. A name used twice, or already used by the engine, would leave
// NameToLayer with two answers.
INSTANTIATE_TEST_SUITE_P(
    Files, ProjectSettingsErrorTest,
    ::testing::Values(
        BadFile{"{", "not valid JSON"},
        BadFile{R"({"layers": {}})", "field 'dataFolderName': missing field"},
        BadFile{R"({"dataFolderName": "a/b", "layers": {}})", "'a/b' is not one folder name"},
        BadFile{R"({"dataFolderName": "..", "layers": {}})", "'..' is not one folder name"},
        BadFile{R"({"dataFolderName": "", "layers": {}})", "'' is not one folder name"},
        BadFile{R"({"dataFolderName": "k"})", "field 'layers': missing field"},
        BadFile{R"({"dataFolderName": "k", "layers": ["Ground"]})", "expected an object"},
        BadFile{R"({"dataFolderName": "k", "layers": {"7": "Ground"}})", "'7' is not a project layer"},
        BadFile{R"({"dataFolderName": "k", "layers": {"32": "Ground"}})", "'32' is not a project layer"},
        BadFile{R"({"dataFolderName": "k", "layers": {"8a": "Ground"}})", "'8a' is not a project layer"},
        BadFile{R"({"dataFolderName": "k", "layers": {"8": 3}})", "field 'layers.8': expected a string"},
        BadFile{R"({"dataFolderName": "k", "layers": {"8": ""}})", "a layer's name is empty"},
        BadFile{R"({"dataFolderName": "k", "layers": {"8": "UI"}})", "'UI' is the name of an engine layer"},
        BadFile{R"({"dataFolderName": "k", "layers": {"8": "Ground", "9": "Ground"}})",
                "'Ground' names two layers"}));

}  // namespace
}  // namespace kolvex
