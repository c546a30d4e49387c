// The game's art: every button of every registered scene shows a sprite (or is a touch area
// listed here), and the baked PNGs are those of the committed sources (scripts/bake_art --check).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/game_scenes.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/paths.h"
#include "engine/render/screen.h"
#include "engine/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

namespace fs = std::filesystem;

// Two tests guard the game's art. The first walks the scene registry, lets each scene run two
// frames and follows its buttons to the image they draw; PathOf gives a button's place in the
// hierarchy, both for failure messages and for the lookup in the exempt set. The second copies the
// art folders to a scratch folder and runs the bake script's check on that copy through
// RunCommand, first untouched and then after one kind of damage at a time. Each damage is undone
// before the next, so that an exit code of 1 can only come from the latest one.
std::string PathOf(const engine::GameObject& object) {
  std::string path = object.name();
  for (const engine::GameObject* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

// Buttons that are touch areas (pressed through, drawn by nothing): none today.
const std::set<std::string> kClickAreas = {};

TEST(UiArt, EveryButtonOfEveryRegisteredSceneShowsASpriteOrIsAListedClickArea) {
  kolvex_test::ScratchFolder dir;
  engine::Application app(engine::ApplicationOptions::InFolder(dir.path()));
  engine::Screen::SetSize(1920, 1080);
  app::RegisterGameScenes();
  // The destructor unregisters the scenes even when an ASSERT below returns early. Being declared
  // after app, it runs while app still exists.
  struct Unregister {
    ~Unregister() { app::UnregisterGameScenes(); }
  } unregister;
  int buttons = 0;
  for (const std::string& path : engine::SceneRegistry::Paths()) {
    engine::SceneManager::LoadScene(path);
    app.RunFrames(2, 1.0f / 60);
    for (engine::Button* button : engine::FindObjectsOfType<engine::Button>(true)) {
      const std::string where = path + ": " + PathOf(button->gameObject());
      if (kClickAreas.count(PathOf(button->gameObject()))) continue;
      ++buttons;
      // The cast gives null when the button has no target graphic or one of another kind; an Image
      // on the button's own object then counts instead.
      const auto* image = dynamic_cast<const engine::Image*>(button->targetGraphic.get());
      if (!image) image = button->gameObject().GetComponent<engine::Image>();
      ASSERT_NE(image, nullptr) << where;
      ASSERT_TRUE(image->sprite()) << where << " has no sprite";
      EXPECT_TRUE(image->sprite()->texture) << where;
    }
  }
  // Without this floor the test would pass with nothing checked if the registry were empty or the
  // search found no buttons.
  EXPECT_GT(buttons, 10) << "the duel screen's and every track's driving controls";
}

int RunCommand(const std::string& command, std::string* output) {
  kolvex_test::ScratchFolder out;
  const fs::path log = out.path() / "out.txt";
  const int status = std::system((command + " > '" + log.string() + "' 2>&1").c_str());
  std::ifstream in(log);
  output->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // std::system returns a wait status, not the exit code: on Linux an exit code of 1 arrives as
  // 256. A shell ended by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(UiArt, BakeCheckPassesOnTheCommittedArtAndCatchesAStaleBake) {
  if (std::system("command -v python3 > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const fs::path source = engine::Paths::ResourceFolder();
  const fs::path script = source.parent_path() / "scripts" / "bake_art";
  kolvex_test::ScratchFolder dir;
  const fs::path res = dir.path() / "resources";
  for (const char* sub : {"art", "ui", "textures"}) {
    fs::create_directories(res / sub);
    fs::copy(source / sub, res / sub, fs::copy_options::recursive);
  }
  const std::string check = "python3 '" + script.string() + "' --check --resources '" + res.string() + "'";
  std::string output;
  ASSERT_EQ(RunCommand(check, &output), 0) << output;

  {
    // An appended comment changes the file's bytes but not the picture. The block closes the
    // stream, so the text is on disk before the script reads it.
    std::ofstream svg(res / "art" / "Throttle.svg", std::ios::app);
    svg << "<!-- retouched -->\n";
  }
  EXPECT_EQ(RunCommand(check, &output), 1);
  EXPECT_NE(output.find("ui/sprites/Throttle: art/Throttle.svg changed"), std::string::npos) << output;
  fs::copy_file(source / "art" / "Throttle.svg", res / "art" / "Throttle.svg", fs::copy_options::overwrite_existing);

  // The opposite case: the SVG is untouched and the PNG is a valid image, but it belongs to
  // another sprite.
  fs::copy_file(res / "ui" / "sprites" / "Brake.png", res / "ui" / "sprites" / "Reset.png",
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(RunCommand(check, &output), 1);
  EXPECT_NE(output.find("ui/sprites/Reset: the PNG is not the one baked"), std::string::npos) << output;
  fs::copy_file(source / "ui" / "sprites" / "Reset.png", res / "ui" / "sprites" / "Reset.png",
                fs::copy_options::overwrite_existing);

  // A sprite PNG without its SVG is a placeholder, not baked art.
  fs::copy_file(res / "ui" / "sprites" / "Brake.png", res / "ui" / "sprites" / "Placeholder.png");
  EXPECT_EQ(RunCommand(check, &output), 1);
  EXPECT_NE(output.find("ui/sprites/Placeholder: a PNG without art/Placeholder.svg"), std::string::npos) << output;
  fs::remove(res / "ui" / "sprites" / "Placeholder.png");

  // The last damage needs no undoing, because nothing reads the copy after this check.
  fs::remove(res / "textures" / "Flame.png");
  EXPECT_EQ(RunCommand(check, &output), 1);
  EXPECT_NE(output.find("textures/Flame"), std::string::npos) << output;
}

}  // namespace
}  // namespace kolvex
