// The on-screen driving controls through the real event system: fingers on the throttle, brake
// and steering buttons (and the touch areas beside them), the steering layout by screen shape,
// the keyboard on a desktop, the button looks over a race, the fades around a race, the reset
// button's flash, and the player's car taking the snapshot.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stored_settings.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/render/screen.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/replay_recorder.h"
#include "support/scratch_folder.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "tests/vehicle/support/race_track.h"
#include "vehicle/car_movement.h"
#include "vehicle/driving_buttons.h"
#include "vehicle/driving_controls_layout.h"
#include "vehicle/driving_input.h"
#include "vehicle/reset_button.h"

namespace kolvex {
namespace {

using engine::GameObject;
using engine::KeyCode;
using engine::Screen;
using engine::UiDriver;
using engine::Vector2;
using L = DrivingControlsLayout;

constexpr float kDt = 0.02f;

std::string Path(std::string_view name) { return std::string(L::kRoot) + "/" + std::string(name); }

GameObject& Widget(std::string_view name) { return UiDriver::Require(Path(name)); }

bool Shown(std::string_view name) {
  GameObject* go = UiDriver::Find(Path(name));
  return go && go->activeInHierarchy();
}

engine::Image& ImageOf(std::string_view button) {
  GameObject* img = UiDriver::Find(Path(button) + "/" + std::string(L::kImage));
  if (!img) throw std::runtime_error("no image under " + std::string(button));
  return *img->GetComponent<engine::Image>();
}

::testing::AssertionResult InputIs(const DrivingInputSnapshot& actual, bool forward, bool backward,
                                   float steer) {
  if (actual.forward == forward && actual.backward == backward && actual.steer == steer) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "forward " << actual.forward << " backward " << actual.backward << " steer "
         << actual.steer << ", expected " << forward << " " << backward << " " << steer;
}

// A track scene's race controller, clock and recorder, a HUD canvas with the driving controls,
// and the scene's driving input reading them.
class DrivingInputTest : public ::testing::Test {
 protected:
  DrivingInputTest() { StoredSettings::ResetCache(); }
  ~DrivingInputTest() override { StoredSettings::ResetCache(); }

  void BuildScene(std::string_view mode = kServerMode) {
    StoredSettings::SetGameMode(mode);
    engine::ConstructionScope scope;
    GameObject& raceObject = GameObject::Create("Race");
    race = &raceObject.AddComponent<Race>();
    timer = &raceObject.AddComponent<RaceTimer>();
    recorder = &raceObject.AddComponent<ReplayRecorder>();
    input = &GameObject::Create("DrivingInput").AddComponent<DrivingInput>();
    GameObject& hud = engine::UiFactory::Canvas("HUD");
    controls = L::Build(hud.transform(), input);
    buttons = controls.buttons.get();
  }
  // What the race controller does at the end of every race set-up, then one frame.
  void RaceReset() {
    race->OnReset.Raise();
    ui.Hold(1);
  }
  const DrivingInputSnapshot& snapshot() const { return input->lastInput; }
  // A point in screen pixels from canvas units (the canvas is 1920 units wide).
  static Vector2 Px(float x, float y) {
    const float scale = static_cast<float>(Screen::width()) / 1920.0f;
    return {x * scale, y * scale};
  }

  kolvex_test::ScratchFolder scratch;
  engine::Application app{engine::ApplicationOptions::InFolder(scratch.path())};
  UiDriver ui{app, kDt};
  Race* race = nullptr;
  RaceTimer* timer = nullptr;
  ReplayRecorder* recorder = nullptr;
  DrivingInput* input = nullptr;
  DrivingControls controls;
  DrivingButtons* buttons = nullptr;
};

TEST_F(DrivingInputTest, ThrottleFingerSlidesOntoTheBrakeWhileAnotherFingerSteers) {
  BuildScene();
  ui.Hold(1);
  EXPECT_TRUE(InputIs(snapshot(), false, false, 0));

  ui.Press(Path(L::kThrottle), 0);
  EXPECT_TRUE(InputIs(snapshot(), true, false, 0));
  ui.Press(Path(L::kSteerLeft), 1);
  EXPECT_TRUE(InputIs(snapshot(), true, false, -1));

  // Finger 0 slides onto the brake without lifting: it still holds the throttle and brakes.
  ui.SlideTo(0, Path(L::kBrake));
  EXPECT_TRUE(InputIs(snapshot(), true, true, -1));
  ui.Hold(10);
  EXPECT_TRUE(InputIs(snapshot(), true, true, -1));
  // Back onto the throttle: only the throttle.
  ui.SlideTo(0, Path(L::kThrottle));
  EXPECT_TRUE(InputIs(snapshot(), true, false, -1));
  ui.SlideTo(0, Path(L::kBrake));
  EXPECT_TRUE(InputIs(snapshot(), true, true, -1));

  // Lifted over the brake: neither pedal stays held, the other finger still steers.
  ui.Release(0);
  EXPECT_TRUE(InputIs(snapshot(), false, false, -1));
  ui.Release(1);
  EXPECT_TRUE(InputIs(snapshot(), false, false, 0));

  // A finger straight on the brake brakes alone; one that slides off it keeps braking until
  // it lifts (it went down there).
  ui.Press(Path(L::kBrake), 2);
  EXPECT_TRUE(InputIs(snapshot(), false, true, 0));
  ui.SlideTo(2, Path(L::kThrottle));
  EXPECT_TRUE(InputIs(snapshot(), false, true, 0));
  ui.Release(2);
  EXPECT_TRUE(InputIs(snapshot(), false, false, 0));

  // Beside the throttle (its touch area, above it) counts as the throttle.
  const engine::Rect throttle = engine::RectTransform::Of(Widget(L::kThrottle))->worldRect();
  ui.PressAt({throttle.center().x, throttle.yMax() + Px(0, 60).y}, 3);
  EXPECT_TRUE(InputIs(snapshot(), true, false, 0));
  ui.SlideTo(3, Path(L::kBrake));
  EXPECT_TRUE(InputIs(snapshot(), true, true, 0));
  ui.Release(3);
  EXPECT_TRUE(InputIs(snapshot(), false, false, 0));
}

TEST_F(DrivingInputTest, SteeringLayoutAndZoneFollowTheNearestScreenShape) {
  BuildScene();
  ui.Hold(1);
  struct Case {
    int width, height;
    std::string_view left, right;
  };
  const Case cases[] = {
      {1920, 1080, L::kSteerLeft, L::kSteerRight},          // 1.78
      {2400, 1080, L::kSteerLeft21x9, L::kSteerRight21x9},  // 2.22: nearer 2.33 than 2.0
      {2160, 1080, L::kSteerLeft18x9, L::kSteerRight18x9},  // 2.0
      {2340, 1080, L::kSteerLeft21x9, L::kSteerRight21x9},  // 2.17: nearer 2.33 than 2.0
      {1920, 1080, L::kSteerLeft, L::kSteerRight},          // and back
  };
  const std::string_view all[] = {L::kSteerLeft,     L::kSteerRight,     L::kSteerLeft18x9,
                                  L::kSteerRight18x9, L::kSteerLeft21x9, L::kSteerRight21x9};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Screen::SetSize(c.width, c.height);
    // The layout is chosen at the race reset.
    RaceReset();
    for (std::string_view name : all) {
      EXPECT_EQ(Shown(name), name == c.left || name == c.right) << name;
    }

    // Both buttons of the pair held: no steering; either alone steers its way.
    ui.Press(Path(c.left), 0);
    EXPECT_EQ(snapshot().steer, -1);
    ui.Press(Path(c.right), 1);
    EXPECT_EQ(snapshot().steer, 0);
    ui.Release(0);
    EXPECT_EQ(snapshot().steer, 1);
    ui.Release(1);
    EXPECT_EQ(snapshot().steer, 0);

    // Above the buttons, the zone splits at the left button's right edge and ends mid-screen.
    const engine::Rect left = engine::RectTransform::Of(Widget(c.left))->worldRect();
    const float y = Px(0, 500).y;
    EXPECT_NEAR(left.xMin(), 0, 1e-3f) << "the left button is flush with the screen's edge";
    ui.PressAt({left.xMax() - 4, y}, 0);
    EXPECT_EQ(snapshot().steer, -1);
    ui.Release(0);
    ui.PressAt({left.xMax() + 4, y}, 0);
    EXPECT_EQ(snapshot().steer, 1);
    ui.Release(0);
    ui.PressAt({Px(960, 0).x - 4, y}, 0);
    EXPECT_EQ(snapshot().steer, 1);
    ui.Release(0);
    ui.PressAt({Px(960, 0).x + 4, y}, 0);
    EXPECT_EQ(snapshot().steer, 0) << "the right half of the screen is not steering";
    ui.Release(0);
  }
}

TEST_F(DrivingInputTest, AFingerOnTheSteeringZoneKeepsItsSideWhenItSlidesAcross) {
  BuildScene();
  ui.Hold(1);
  const engine::Rect left = engine::RectTransform::Of(Widget(L::kSteerLeft))->worldRect();
  const float y = Px(0, 500).y;
  ui.PressAt({left.xMax() - 40, y}, 0);
  EXPECT_EQ(snapshot().steer, -1);
  ui.SlideTo(0, Vector2(left.xMax() + 120, y));
  EXPECT_EQ(snapshot().steer, -1) << "it went down on the left side";
  ui.Release(0);
  EXPECT_EQ(snapshot().steer, 0);
}

TEST_F(DrivingInputTest, KeyboardDrivesWithArrowsOrWasd) {
  BuildScene();
  ui.Hold(1);
  auto key = [&](KeyCode k, bool down) { app.input().QueueKey(k, down); };

  key(KeyCode::W, true);
  ui.Hold(1);
  EXPECT_TRUE(InputIs(snapshot(), true, false, 0));
  key(KeyCode::LeftArrow, true);
  ui.Hold(1);
  EXPECT_TRUE(InputIs(snapshot(), true, false, -1)) << "one shown pair reads the keys";
  key(KeyCode::D, true);
  ui.Hold(1);
  EXPECT_TRUE(InputIs(snapshot(), true, false, 0));
  key(KeyCode::LeftArrow, false);
  key(KeyCode::W, false);
  key(KeyCode::S, true);
  ui.Hold(1);
  EXPECT_TRUE(InputIs(snapshot(), false, true, 1));
  key(KeyCode::S, false);
  key(KeyCode::D, false);
  ui.Hold(1);
  EXPECT_TRUE(InputIs(snapshot(), false, false, 0));

  // A mouse resting over the brake while the keyboard holds the throttle does not brake.
  key(KeyCode::UpArrow, true);
  ui.HoverAt(UiDriver::CenterOf(Widget(L::kBrake)));
  ui.Hold(1);
  EXPECT_TRUE(InputIs(snapshot(), true, false, 0));
  key(KeyCode::UpArrow, false);

  // On a wide screen the 21:9 pair reads the same keys.
  Screen::SetSize(2400, 1080);
  RaceReset();
  key(KeyCode::A, true);
  ui.Hold(1);
  EXPECT_EQ(snapshot().steer, -1);
  key(KeyCode::A, false);
  ui.Hold(1);
  EXPECT_EQ(snapshot().steer, 0);
}

TEST_F(DrivingInputTest, AButtonSwappedOutOfTheLayoutUnderAFingerLetsGo) {
  BuildScene();
  ui.Hold(1);
  ui.Press(Path(L::kSteerLeft), 1);
  app.input().QueueKey(KeyCode::RightArrow, true);
  ui.Hold(1);
  EXPECT_EQ(snapshot().steer, 0);
  // The window becomes wide and a race reset lays out the 21:9 pair: the hidden 16:9 buttons
  // can no longer hear the finger lift nor the key.
  Screen::SetSize(2400, 1080);
  RaceReset();
  ASSERT_FALSE(Shown(L::kSteerLeft));
  app.input().QueueKey(KeyCode::RightArrow, false);
  ui.Hold(1);
  EXPECT_EQ(snapshot().steer, 0);
  ui.Release(1);
  ui.Hold(5);
  EXPECT_EQ(snapshot().steer, 0);
  EXPECT_FALSE(buttons->steerLeft->isDown);
  EXPECT_FALSE(buttons->steerRight->isKeyboardDown);
}

TEST_F(DrivingInputTest, ButtonAlphasFollowTheRaceClockAndThePress) {
  BuildScene();
  buttons->duration = 1.0f;
  ui.Hold(1);
  const float maxA = buttons->maxInputAlpha, minA = buttons->minInputAlpha;
  ASSERT_LT(minA, maxA);
  engine::Image& brake = ImageOf(L::kBrake);
  engine::Image& throttle = ImageOf(L::kThrottle);
  EXPECT_FLOAT_EQ(brake.alpha(), maxA) << "no race yet";

  timer->Reset(0.5f);
  bool sawStart = false, sawMiddle = false, sawEnd = false;
  for (int frame = 0; frame < 100; ++frame) {
    ui.Hold(1);
    const float t = timer->currentTime;
    SCOPED_TRACE("race time " + std::to_string(t));
    ASSERT_EQ(brake.color().r, 1.0f) << "only the alpha changes";
    if (!timer->inProgress) {
      ASSERT_FLOAT_EQ(brake.alpha(), maxA) << "countdown";
    } else if (t <= 1.0f) {
      ASSERT_NEAR(brake.alpha(), engine::Lerp(maxA, minA, t), 1e-5f);
      sawStart = sawStart || t < 0.05f;
      sawMiddle = sawMiddle || (t > 0.4f && t < 0.6f);
    } else {
      ASSERT_FLOAT_EQ(brake.alpha(), minA);
      sawEnd = true;
    }
  }
  EXPECT_TRUE(sawStart && sawMiddle && sawEnd);

  // Pressed by a finger or a key: pressedAlpha; released: back to the clock's.
  ui.Press(Path(L::kThrottle), 0);
  EXPECT_FLOAT_EQ(throttle.alpha(), buttons->pressedAlpha);
  EXPECT_FLOAT_EQ(brake.alpha(), minA);
  ui.Release(0);
  EXPECT_FLOAT_EQ(throttle.alpha(), minA);
  app.input().QueueKey(KeyCode::S, true);
  ui.Hold(1);
  EXPECT_FLOAT_EQ(brake.alpha(), buttons->pressedAlpha);
}

TEST_F(DrivingInputTest, RaceResetShowsTheControlsAndASavedDuelRunFadesThemOut) {
  BuildScene(kServerMode);
  ui.Hold(1);
  buttons->FadeOutButtons();  // as if the previous race's run had been saved
  ui.Hold(30);
  ASSERT_FALSE(Shown(std::string(L::kThrottle) + "/" + std::string(L::kImage)));

  RaceReset();
  for (DrivingButton* b : {buttons->goForward.get(), buttons->goBackward.get(),
                           buttons->steerLeft.get(), buttons->steerRight.get()}) {
    EXPECT_TRUE(b->image()->gameObject().activeInHierarchy()) << b->name();
    EXPECT_EQ(b->image()->color(), engine::Color::white.WithAlpha(buttons->maxInputAlpha));
  }
  EXPECT_TRUE(Shown(L::kLeftClickArea));
  EXPECT_TRUE(Shown(L::kRightClickArea));
  EXPECT_TRUE(Shown(L::kThrottleClickArea));
  ui.Press(Path(L::kThrottle), 0);
  EXPECT_TRUE(snapshot().forward);
  ui.Release(0);

  // The run is saved: the touch areas go at once, the images fade over 0.3 s and go.
  recorder->OnReplaySaved.Raise();
  EXPECT_FALSE(Shown(L::kLeftClickArea));
  EXPECT_FALSE(Shown(L::kRightClickArea));
  EXPECT_FALSE(Shown(L::kThrottleClickArea));
  engine::Image& image = ImageOf(L::kBrake);
  float last = image.alpha();
  EXPECT_NEAR(last, 1.0f - kDt / 0.3f, 1e-5f) << "the first step is taken at once";
  for (int frame = 2; image.gameObject().activeSelf(); ++frame) {
    ASSERT_LE(frame, 17) << "still shown after the fade";
    ui.Hold(1);
    if (!image.gameObject().activeSelf()) break;
    EXPECT_NEAR(image.alpha(), engine::Clamp01(1.0f - frame * kDt / 0.3f), 1e-5f) << frame;
    EXPECT_LT(image.alpha(), last);
    last = image.alpha();
  }
  // No more input: the buttons and their areas take no touches.
  ui.Press(Path(L::kSteerLeft), 0);
  ui.Hold(2);
  EXPECT_TRUE(InputIs(snapshot(), false, false, 0));
  ui.Release(0);
  ui.PressAt(Px(100, 500), 1);
  EXPECT_TRUE(InputIs(snapshot(), false, false, 0));
  ui.Release(1);

  // Until the next race reset.
  RaceReset();
  ui.Press(Path(L::kSteerLeft), 0);
  EXPECT_EQ(snapshot().steer, -1);
  ui.Release(0);
}

TEST_F(DrivingInputTest, ASavedLocalRunLeavesTheControlsAlone) {
  BuildScene(kLocalMode);
  ui.Hold(1);
  RaceReset();
  recorder->OnReplaySaved.Raise();
  ui.Hold(30);
  EXPECT_TRUE(Shown(L::kLeftClickArea));
  EXPECT_TRUE(ImageOf(L::kThrottle).gameObject().activeInHierarchy());
  ui.Press(Path(L::kThrottle), 0);
  EXPECT_TRUE(snapshot().forward);
}

TEST_F(DrivingInputTest, ARaceResetDuringTheFadeOutKeepsTheControlsShown) {
  BuildScene(kServerMode);
  ui.Hold(1);
  RaceReset();
  input->FadeOut();  // the HUD's exit
  ui.Hold(5);
  RaceReset();
  ui.Hold(30);
  EXPECT_TRUE(ImageOf(L::kThrottle).gameObject().activeInHierarchy());
  EXPECT_FLOAT_EQ(ImageOf(L::kThrottle).alpha(), buttons->maxInputAlpha);
  EXPECT_TRUE(Shown(L::kLeftClickArea));
}

TEST_F(DrivingInputTest, ADuelRunSavedWhileTheHudHasPutTheControlsAwayEndsFadedOut) {
  BuildScene(kServerMode);
  ui.Hold(1);
  RaceReset();
  ui.Hold(20);
  // The stoppage time ran out: the HUD hides the controls and forgets the fingers; then the
  // run is saved.
  controls.root->SetActive(false);
  buttons->Reset();
  engine::LogCapture log;
  recorder->OnReplaySaved.Raise();
  ui.Hold(1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << log.Text();
  controls.root->SetActive(true);
  ui.Hold(1);
  EXPECT_FALSE(Shown(L::kLeftClickArea));
  EXPECT_FALSE(buttons->goForward->image()->gameObject().activeSelf());
  ui.PressAt(UiDriver::CenterOf(Widget(L::kThrottle)), 0);
  EXPECT_FALSE(snapshot().forward) << "no more input until the next race reset";
  ui.Release(0);
  RaceReset();
  ui.Press(Path(L::kThrottle), 0);
  EXPECT_TRUE(snapshot().forward);
}

// The player's car and its reset button, on the flat test track.
class DrivingControlsOnACarTest : public ::testing::Test {
 protected:
  DrivingControlsOnACarTest() : track(testing_vehicle::BuildRaceTrack(testing_vehicle::FlatTrackFile())) {
    GameObject& hud = engine::UiFactory::Canvas("HUD");
    controls = L::Build(hud.transform(), &bed.input());
  }
  testing_vehicle::CarTestBed bed;
  testing_vehicle::RaceTrack track;
  DrivingControls controls;
  UiDriver ui{bed.app(), bed.dt()};
};

TEST_F(DrivingControlsOnACarTest, TheCarTakesTheButtonsInTheFrameTheyArePressed) {
  CarMovement& car = bed.SpawnPlayer(track.MarkerPosition("StartPosition1"));
  bed.StartRace();
  ui.Press(Path(L::kThrottle), 0);
  EXPECT_TRUE(InputIs(car.input, true, false, 0));
  ui.Press(Path(L::kSteerRight), 1);
  EXPECT_TRUE(InputIs(car.input, true, false, 1));
  ui.Release(1);
  ui.Hold(100);
  EXPECT_GT(car.speed, 5.0f) << "two seconds on the throttle";
  ui.SlideTo(0, Path(L::kBrake));
  EXPECT_TRUE(InputIs(car.input, true, true, 0));
  ui.Release(0);
  EXPECT_TRUE(InputIs(car.input, false, false, 0));
}

TEST_F(DrivingControlsOnACarTest, ResetButtonFlashesOnAnObstacleHitAndFadesWithTheRace) {
  ResetButton& reset = *controls.resetButton;
  reset.highlightDuration = 0.5f;
  controls.buttons->duration = 1.0f;
  engine::Image& image = *reset.image;
  CarMovement& first = bed.SpawnPlayer(track.MarkerPosition("StartPosition1"));
  ui.Hold(1);
  bed.race().OnReset.Raise();
  EXPECT_FLOAT_EQ(image.alpha(), reset.maxAlpha);
  bed.StartRace(1.0f);
  ui.Hold(60);  // past the buttons' fade
  EXPECT_FLOAT_EQ(image.alpha(), reset.minAlpha);
  ui.Hold(5);
  EXPECT_FLOAT_EQ(image.alpha(), reset.minAlpha) << "it stays dim";

  first.OnObstacleHit.Raise(5000.0f, 12.0f);
  ui.Hold(1);
  EXPECT_FLOAT_EQ(image.alpha(), reset.highlightAlpha);
  float last = image.alpha();
  for (int i = 0; i < 24; ++i) {
    ui.Hold(1);
    EXPECT_LE(image.alpha(), last);
    last = image.alpha();
  }
  EXPECT_NEAR(image.alpha(), engine::Lerp(reset.highlightAlpha, reset.minAlpha, 24 * bed.dt() / 0.5f), 1e-4f);
  ui.Hold(10);
  EXPECT_FLOAT_EQ(image.alpha(), reset.minAlpha);

  // Pressed: pressedAlpha, and a flash under way is over.
  first.OnObstacleHit.Raise(5000.0f, 12.0f);
  ui.Press(Path(L::kResetButton), 0);
  EXPECT_FLOAT_EQ(image.alpha(), reset.pressedAlpha);
  EXPECT_EQ(reset.highlightTimeLeft, 0);
  ui.Release(0);
  EXPECT_FLOAT_EQ(image.alpha(), reset.minAlpha);

  // After the next reset only the new car's hits flash.
  CarMovement& second = bed.SpawnPlayer(track.MarkerPosition("StartPosition2"));
  bed.race().OnReset.Raise();
  first.OnObstacleHit.Raise(5000.0f, 12.0f);
  EXPECT_EQ(reset.highlightTimeLeft, 0);
  second.OnObstacleHit.Raise(5000.0f, 12.0f);
  EXPECT_FLOAT_EQ(reset.highlightTimeLeft, reset.highlightDuration);
}

}  // namespace
}  // namespace kolvex
