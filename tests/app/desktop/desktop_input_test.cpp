/*
 * Feeds hand-built SDL events through one feeder into an application's input, then checks what
 * game code would read from it. Key, Mouse and Finger only queue changes; a Step must run before
 * the assertions, since presses and releases are reported per frame. Held keys, pointers and
 * finger ids carry over from one Step to the next within a test, so the order of the calls
 * matters.
 */
#include "app/desktop/desktop_input.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "support/scratch_folder.h"

namespace kolvex::app {
namespace {

using engine::Input;
using engine::KeyCode;

TEST(KeyCodeFromSdl, MapsTheKeysTheGameReads) {
  // Two SDL keys may share one code, as both Enter keys do; a key with no mapping gives None.
  const std::vector<std::pair<SDL_Keycode, KeyCode>> cases = {
      {SDLK_a, KeyCode::A},         {SDLK_z, KeyCode::Z},          {SDLK_w, KeyCode::W},
      {SDLK_0, KeyCode::Alpha0},    {SDLK_9, KeyCode::Alpha9},     {SDLK_F1, KeyCode::F1},
      {SDLK_F12, KeyCode::F12},     {SDLK_UP, KeyCode::UpArrow},   {SDLK_LEFT, KeyCode::LeftArrow},
      {SDLK_RETURN, KeyCode::Return}, {SDLK_KP_ENTER, KeyCode::Return}, {SDLK_ESCAPE, KeyCode::Escape},
      {SDLK_AC_BACK, KeyCode::Back}, {SDLK_SPACE, KeyCode::Space}, {SDLK_CAPSLOCK, KeyCode::None},
  };
  for (const auto& [sdl, key] : cases) EXPECT_EQ(KeyCodeFromSdl(sdl), key) << SDL_GetKeyName(sdl);
}

class DesktopInputTest : public ::testing::Test {
 protected:
  DesktopInputTest() : app(engine::ApplicationOptions::InFolder(dir.path())) {
    // A window of 640 x 360 points drawn at twice the pixels.
    feeder.SetWindowSize({640, 360}, {1280, 720});
  }

  void Key(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    feeder.Feed(e, app.input());
  }
  // Coordinates are window points from the top left. SDL_Event is a union, so motion and button
  // events must each fill their own member, `which` included.
  void Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.which = which;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.which = which;
    }
    feeder.Feed(e, app.input());
  }
  // SDL gives finger positions as fractions of the window, 0 to 1, not as points.
  void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    feeder.Feed(e, app.input());
  }
  void Step() { app.Frame(0.02f); }

  // Declared before `app`, which is built from its path: the folder is created first and removed
  // last.
  kolvex_test::ScratchFolder dir;
  engine::Application app;
  DesktopInput feeder;
};

TEST_F(DesktopInputTest, KeysAreHeldUntilReleasedAndRepeatsAreNotNewPresses) {
  Key(SDLK_UP, true);
  Step();
  EXPECT_TRUE(Input::GetKey(KeyCode::UpArrow));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::UpArrow));
  Key(SDLK_UP, true, true);
  Step();
  EXPECT_TRUE(Input::GetKey(KeyCode::UpArrow));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::UpArrow));
  Key(SDLK_UP, false);
  Step();
  EXPECT_FALSE(Input::GetKey(KeyCode::UpArrow));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::UpArrow));
}

TEST_F(DesktopInputTest, EscapeIsAlsoThePlatformsBackKey) {
  Key(SDLK_ESCAPE, true);
  Step();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Back));
  Key(SDLK_ESCAPE, false);
  Step();
  EXPECT_FALSE(Input::GetKey(KeyCode::Back));
}

TEST_F(DesktopInputTest, TheMouseIsAPointerInScreenPixelsFromTheBottomLeft) {
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 50);
  Step();
  const engine::PointerState* p = app.input().FindPointer(Input::kMousePointer);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->pressedThisFrame);
  // 100 points are 200 pixels; 50 points down are 100 pixels from the top, so 620 from the bottom.
  EXPECT_EQ(p->position, glm::vec2(200, 720 - 100));
  EXPECT_TRUE(Input::GetMouseButton(0));
  Mouse(SDL_MOUSEMOTION, 320, 180);
  Mouse(SDL_MOUSEBUTTONUP, 320, 180);
  Step();
  p = app.input().FindPointer(Input::kMousePointer);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->releasedThisFrame);
  EXPECT_EQ(p->position, glm::vec2(640, 360));
}

TEST_F(DesktopInputTest, TouchesAreFingersOnlyNotAlsoTheMouse) {
  Finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f);
  // The mouse event SDL makes of the same touch.
  Mouse(SDL_MOUSEBUTTONDOWN, 160, 180, SDL_TOUCH_MOUSEID);
  Finger(SDL_FINGERDOWN, 78, 0.75f, 0.5f);
  Step();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  // 0.25 * 1280 = 320 across and 720 - 0.5 * 720 = 360 up; SDL's id 77 has become the game's 0.
  EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(320, 360));
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(app.input().FindPointer(Input::kMousePointer), nullptr);

  // A finger lifted frees its id for the next one down.
  Finger(SDL_FINGERUP, 77, 0.25f, 0.5f);
  // Two frames pass so that the lifted touch is no longer counted: the 2 expected below are
  // fingers 78 and 79.
  Step();
  Step();
  Finger(SDL_FINGERDOWN, 79, 0.5f, 0.5f);
  Step();
  ASSERT_EQ(Input::touchCount(), 2);
  bool reused = false;
  // Looks for id 0 at every index, as the order of the touches is not part of the check.
  for (int i = 0; i < Input::touchCount(); ++i) reused |= Input::GetTouch(i).fingerId == 0;
  EXPECT_TRUE(reused);
}

TEST_F(DesktopInputTest, LosingTheFocusLetsGoOfEverythingHeld) {
  Key(SDLK_a, true);
  Key(SDLK_LEFT, true);
  Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
  Step();
  EXPECT_TRUE(Input::GetKey(KeyCode::A));
  feeder.ReleaseAll(app.input());
  Step();
  EXPECT_FALSE(Input::GetKey(KeyCode::A));
  EXPECT_FALSE(Input::GetKey(KeyCode::LeftArrow));
  EXPECT_FALSE(Input::GetMouseButton(0));
  // A key-up arriving after the release changes nothing.
  Key(SDLK_a, false);
  Step();
  // The release was already reported in the frame after ReleaseAll, so a second one here would be
  // a duplicate.
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::A));
}

TEST_F(DesktopInputTest, TypedTextAndEditingKeysReachTheInputString) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", "hé");
  feeder.Feed(e, app.input());
  // These two arrive as key events, not as text, yet must join the string in the order they were
  // fed, after the typed letters.
  Key(SDLK_BACKSPACE, true);
  Key(SDLK_RETURN, true);
  Step();
  EXPECT_EQ(Input::inputString(), "hé\b\n");
}

}  // namespace
}  // namespace kolvex::app
