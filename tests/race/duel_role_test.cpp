// The role banner over a bare race and race clock whose events the test raises: after each reset
// "Head" or "Tail" with that role's sprites and gradient, the sequence in its order (fade-in, the
// icon settling, the widening, the slide to the corner), the role word out at the start, the
// banner out at the race's end, at a surrender and at the stoppage end; never in Local mode.
// And the text pulse, on unscaled time.

#include "race/screens/duel_role.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/stored_settings.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/screens/race_hud.h"
#include "race/text_pulse.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

// The tests run at 60 frames a second, and their waits are rounded up to whole frames of this
// length.
constexpr float kFrame = 1.0f / 60.0f;

class DuelRoleTest : public ::testing::Test {
 protected:
  // The fixture's members are built before this runs, so the application and its scratch folder
  // already exist when the settings are written. The cache is emptied first so that nothing from
  // an earlier test is left in it.
  void SetUp() override {
    StoredSettings::ResetCache();
    // The banner switches itself off in Local mode, so the tests need another mode by default.
    StoredSettings::SetGameMode(kServerMode);
    DuelSession& session = DuelSession::Instance();
    session.playerLeads = true;
    session.ResetDuel();
  }
  // The cache is static and would carry this test's game mode into the next test.
  void TearDown() override { StoredSettings::ResetCache(); }

  // The race's objects and the banner, as the track scene has them.
  DuelRole& Build() {
    engine::ConstructionScope scope;
    race = &engine::GameObject::Create("Race").AddComponent<Race>();
    timer = &engine::GameObject::Create("RaceTimer").AddComponent<RaceTimer>();
    ui = &engine::GameObject::Create("RaceUI").AddComponent<RaceUI>();
    // The banner is given the race UI, which therefore has to exist first.
    role = &CreateDuelRole(ui);
    return *role;
  }
  void Step(float seconds) {
    // Runs whole frames until the time is covered. The small margin absorbs the rounding of the
    // repeated sum: 0.3 s is 18 frames, and without it a 19th could slip in.
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) app.Frame(kFrame);
  }
  float Width() const { return role->rectTransform->rect().width; }
  float Alpha() const { return role->canvasGroup->alpha(); }

  // Declared before the application, so it is destroyed after it and the folder exists for as long
  // as the application does.
  kolvex_test::ScratchFolder data;
  engine::Application app{engine::ApplicationOptions::InFolder(data.path())};
  Race* race = nullptr;
  RaceTimer* timer = nullptr;
  RaceUI* ui = nullptr;
  DuelRole* role = nullptr;
};

// Both roles run on the same banner. The second begins where the first ended, widened, shrunk and
// in the corner, so the checks after its reset also prove that the old state is undone.
TEST_F(DuelRoleTest, EachRaceShowsItsRoleWithItsLookAndWidth) {
  struct Case {
    bool playerLeads;
    const char* word;
    float factor;  // of the banner's width when widened
  };
  DuelRole& banner = Build();
  // The banner's initial width is read only after it has had a frame; the assertion makes sure
  // that it is set, as the expected widths are multiples of it.
  app.Frame(kFrame);
  const float initial = banner.initialWidth;
  ASSERT_GT(initial, 0);
  // The chaser's banner widens by 0.4 of the initial width less than the leader's.
  for (const Case& c : {Case{true, "Head", banner.backgroundMaxScale}, Case{false, "Tail", banner.backgroundMaxScale - 0.4f}}) {
    SCOPED_TRACE(c.word);
    // The role has to be set before the reset is raised, because the reset picks the word, the
    // sprites and the gradient from it.
    DuelSession::Instance().playerLeads = c.playerLeads;
    engine::LogCapture log;
    race->OnReset.Raise();
    EXPECT_EQ(banner.roleText->text(), c.word);
    EXPECT_FALSE(banner.roleText->gameObject().activeSelf());
    EXPECT_FALSE(banner.roleImage->gameObject().activeSelf());
    EXPECT_FALSE(banner.backgroundImage->gameObject().activeSelf());
    EXPECT_EQ(banner.roleImage->sprite(), c.playerLeads ? banner.leaderSprite : banner.chaserSprite);
    EXPECT_EQ(banner.backgroundImage->sprite(),
              c.playerLeads ? banner.leaderBackgroundSprite : banner.chaserBackgroundSprite);
    EXPECT_EQ(banner.leaderGradient->activeSelf(), c.playerLeads);
    EXPECT_EQ(banner.chaserGradient->activeSelf(), !c.playerLeads);
    EXPECT_FLOAT_EQ(Width(), initial) << "the width is restored at once";
    ASSERT_TRUE(banner.leaderSprite && banner.chaserSprite && banner.leaderBackgroundSprite &&
                banner.chaserBackgroundSprite);

    // Nothing before the start time; then the fade-in with the icon large.
    Step(banner.animationStartTime - 2 * kFrame);
    EXPECT_FALSE(banner.roleImage->gameObject().activeSelf());
    Step(3 * kFrame);
    EXPECT_TRUE(banner.backgroundImage->gameObject().activeSelf());
    EXPECT_TRUE(banner.roleImage->gameObject().activeSelf());
    EXPECT_GT(banner.roleImageRectTransform->localScale().x, 1.5f);
    EXPECT_LT(Alpha(), 1.0f);

    // The rest of the sequence, watching the widest the banner gets.
    float widest = 0;
    bool roleWordShown = false;
    // Stepped frame by frame, because the greatest width and the moment the word is shown could be
    // missed by looking only at the end.
    for (float t = 0; t < 4.0f; t += kFrame) {
      app.Frame(kFrame);
      widest = std::max(widest, Width());
      roleWordShown = roleWordShown || banner.roleText->gameObject().activeSelf();
    }
    EXPECT_NEAR(widest, initial * c.factor, 0.5f);
    EXPECT_TRUE(roleWordShown);
    EXPECT_TRUE(log.Contains("Role text set active true"));
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    EXPECT_FLOAT_EQ(banner.roleImageRectTransform->localScale().x, 1.0f) << "the icon settled";
    EXPECT_EQ(banner.roleText->color(), banner.roleTextColor);
    EXPECT_FLOAT_EQ(banner.youAreText->color().a, 0.0f) << "\"you are\" faded";
    // In the corner, small.
    EXPECT_NEAR(banner.rectTransform->position().x, banner.leftAnchor->position().x, 0.5f);
    EXPECT_FLOAT_EQ(banner.rectTransform->localScale().x, banner.scaleDownPercentage);
  }
}

TEST_F(DuelRoleTest, TheRoleWordGoesAtTheStartAndTheBannerAtTheEnd) {
  DuelRole& banner = Build();
  app.Frame(kFrame);
  race->OnReset.Raise();
  Step(4.0f);
  // The banner stays wide until the race starts, so the narrowing checked below is caused by the
  // start.
  ASSERT_GT(Width(), banner.initialWidth * 1.5f);

  // The start: the word fades in 0.3 s, then the width comes back.
  timer->OnRaceStart.Raise();
  // One frame more than the fade itself, so that its last step has run and the alpha is exactly 0.
  Step(0.3f + kFrame);
  EXPECT_FLOAT_EQ(banner.roleText->color().a, 0.0f);
  Step(banner.fadeInAnimationTime + 3 * kFrame);
  EXPECT_NEAR(Width(), banner.initialWidth, 0.01f);
  EXPECT_FLOAT_EQ(Alpha(), 1.0f) << "the banner stays";

  struct Case {
    const char* what;
    std::function<void()> raise;
  };
  // The three events reach the banner from two objects, the race clock and the race UI, and must
  // have the same effect.
  const Case cases[] = {{"the race ends", [&] { timer->OnRaceEnd.Raise(); }},
                        {"the player surrenders", [&] { ui->OnSurrender.Raise(); }},
                        {"the stoppage time ends", [&] { timer->OnStoppageTimeEnd.Raise(); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case left the banner faded out, and the reset brings it back. The assertion on
    // the alpha makes sure of that, or the final 0 could be a leftover.
    race->OnReset.Raise();
    Step(4.0f);
    ASSERT_FLOAT_EQ(Alpha(), 1.0f);
    c.raise();
    Step(0.3f + kFrame);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
  }
}

TEST_F(DuelRoleTest, ARaceThatStartsEarlyFadesTheWordAndTheSequenceGoesOn) {
  DuelRole& banner = Build();
  app.Frame(kFrame);
  race->OnReset.Raise();
  // 0.1 s into the sequence: the fade-in has begun, and the widening is still to come.
  Step(banner.animationStartTime + 0.1f);
  timer->OnRaceStart.Raise();
  Step(0.4f);
  EXPECT_FLOAT_EQ(banner.roleText->color().a, 0.0f);
  // Measured only from here on, so the full width must be reached after the early start.
  float widest = 0;
  for (float t = 0; t < 3.0f; t += kFrame) {
    app.Frame(kFrame);
    widest = std::max(widest, Width());
  }
  EXPECT_NEAR(widest, banner.initialWidth * banner.backgroundMaxScale, 0.5f) << "the widening still came";
}

TEST_F(DuelRoleTest, InLocalModeTheBannerIsNeverShown) {
  // Replaces the mode from SetUp, and does so before the banner is built.
  StoredSettings::SetGameMode(kLocalMode);
  DuelRole& banner = Build();
  app.Frame(kFrame);
  EXPECT_FALSE(banner.gameObject().activeSelf());
  race->OnReset.Raise();
  Step(4.0f);
  // Asks for the state in the hierarchy: the icon may be switched on itself, but it stays hidden
  // under the inactive banner.
  EXPECT_FALSE(banner.gameObject().activeInHierarchy());
  EXPECT_FALSE(banner.roleImage->gameObject().activeInHierarchy());
}

class TextPulseTest : public ::testing::Test {
 protected:
  // Puts the text and the component that runs the routine on one canvas, so destroying the host's
  // object removes both after each case.
  engine::Text& MakeText() {
    engine::GameObject& canvas = engine::UiFactory::Canvas("Hud");
    engine::GameObject& object = engine::UiFactory::Text(canvas.transform(), "Digit", {0, 0}, {100, 100}, "3");
    host = &canvas.AddComponent<Host>();
    return *object.GetComponent<engine::Text>();
  }
  // An empty component, needed only because a routine has to be started on one.
  struct Host : engine::Component {};

  kolvex_test::ScratchFolder data;
  engine::Application app{engine::ApplicationOptions::InFolder(data.path())};
  Host* host = nullptr;
};

TEST_F(TextPulseTest, GrowsOnUnscaledTimeUntilItsMaximumForItsDuration) {
  struct Case {
    const char* what;
    float scaleSpeed, maxScale, duration, timeScale;
    std::vector<float> scales;  // the x scale after each frame at 60 frames a second
  };
  // The scale grows by 100 * scaleSpeed * frame time. With scaleSpeed 1 that is about 1.667 a
  // frame.
  const float step = 100.0f / 60.0f;  // scaleSpeed 1 at 60 frames a second
  // Maximum 4: the scale goes to 2.667, which is below it, then to 4.333, and stops there, as the
  // limit is tested before a step and does not clamp it. Duration 2.5 frames: steps are taken
  // after 0, 1 and 2 frames, and at 3 the time is up. With the time scale at 0 the growth is the
  // same, since it uses unscaled time.
  const Case cases[] = {
      {"duration 0", 1, 10, 0, 1, {1, 1, 1}},
      {"grows a step a frame, past the maximum by one step", 1, 4, 10, 1,
       {1 + step, 1 + 2 * step, 1 + 2 * step, 1 + 2 * step}},
      {"frozen game", 0.3f, 100, 10, 0, {1 + 0.3f * step, 1 + 0.6f * step, 1 + 0.9f * step}},
      {"a short pulse", 0.1f, 100, 2.5f / 60.0f, 1, {1 + 0.1f * step, 1 + 0.2f * step, 1 + 0.3f * step, 1 + 0.3f * step}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Text& text = MakeText();
    engine::Time::SetTimeScale(c.timeScale);
    app.Frame(kFrame);  // a frame of this length has passed when the pulse starts
    host->StartRoutine(TextPulse::PulseText(engine::Ref<engine::Text>(&text), c.scaleSpeed, c.maxScale, c.duration));
    // Read before any further frame: the routine takes its first step as soon as it is started,
    // unless the duration is 0.
    std::vector<float> scales{text.transform().localScale().x};
    for (size_t i = 1; i < c.scales.size(); ++i) {
      app.Frame(kFrame);
      scales.push_back(text.transform().localScale().x);
    }
    ASSERT_EQ(scales.size(), c.scales.size());
    for (size_t i = 0; i < scales.size(); ++i) EXPECT_NEAR(scales[i], c.scales[i], 1e-4f) << "frame " << i;
    EXPECT_FLOAT_EQ(text.transform().localScale().z, 1.0f);
    // The time scale is global, so the frozen case would otherwise stop the cases after it.
    engine::Time::SetTimeScale(1);
    engine::Destroy(host->gameObject());
    // Lets the destruction take effect before the next case builds a canvas of the same name.
    app.Frame(kFrame);
  }
}

}  // namespace
}  // namespace kolvex
