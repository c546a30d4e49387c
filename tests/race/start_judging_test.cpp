// The start ritual: the start-light gantry following the countdown, the start grade and its
// banner, the reaction-time banner, and their tuning.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/log.h"
#include "engine/render/material.h"
#include "engine/render/screen.h"
#include "engine/tuning.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"
#include "race/duel_session.h"
#include "race/start_judging.h"
#include "tests/support/scratch_folder.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "vehicle/launch_control.h"

namespace kolvex {
namespace {

using testing_vehicle::CarTestBed;

// The perfect window is open at its edge: 0.1 is inside 0.125 and grades perfect, while a reaction
// of exactly P already drops to great. The next edges are 2P = 0.25 for good and 3P = 0.375 for
// bad. The sign picks the wording of a bad start alone, so 3P reads "Late start" and -3P "Early
// start", while -P is as great as P.
TEST(StartGrades, TheGradeFollowsTheAbsoluteReactionTimeAgainstThePerfectWindow) {
  constexpr float P = 0.125f;  // exact in binary, so the window edges are exact too
  const struct {
    float reaction;
    const char* text;
    ::kolvex::ReactionTime grade;
  } cases[] = {
      {0.0f, "Perfect start", PERFECT_START},  {0.1f, "Perfect start", PERFECT_START},
      {-0.5f * P, "Perfect start", PERFECT_START},
      {P, "Great start", GREAT_START},          {-P, "Great start", GREAT_START},
      {2 * P, "Good start", GOOD_START},        {-2.5f * P, "Good start", GOOD_START},
      {3 * P, "Late start", BAD},               {-3 * P, "Early start", BAD},
      {1.0f, "Late start", BAD},                {-1.0f, "Early start", BAD},
  };
  for (const auto& c : cases) {
    const StartGrade g = GradeStart(c.reaction, P);
    EXPECT_EQ(g.text, c.text) << c.reaction;
    EXPECT_EQ(g.grade, c.grade) << c.reaction;
    // The good flag must agree with the grade: false for BAD, true for the three other grades.
    EXPECT_EQ(g.good, c.grade != BAD) << c.reaction;
  }
}

// Builds one player car, the banners and the lights, with short round tuning values so that the
// tests can work out positions and times by hand. Tests play the start by raising the race,
// countdown and launch events themselves.
class StartJudgingTest : public ::testing::Test {
 protected:
  StartJudgingTest() {
    // The banner tests expect an off-screen x of 1000, the width set here, so the two have to
    // change together.
    engine::Screen::SetSize(1000, 600);
    car = &bed.SpawnPlayer({0, 5, 0});
    car->carStats->acceleration = 6;
    // A copy, so the times set below do not leak into the settings other tests read.
    settings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
    settings->goodStartDisplayTime = 1.0f;
    settings->reactionTimeDisplayTime = 1.0f;
    // With both ends equal the window is 0.125 wide whatever would choose a value between them;
    // the reactions in the tests are picked against that number.
    settings->perfectStartTimeMin = settings->perfectStartTimeMax = 0.125f;
    canvas = engine::RectTransform::Of(engine::UiFactory::Canvas());
    StartJudgingTuning tuning;
    tuning.goodStartAnimationDuration = 0.2f;
    tuning.reactionTimeAnimationDuration = 0.2f;
    banners = CreateStartBanners(*canvas, tuning);
    banners.goodStart->settings = settings;
    banners.goodStart->duelSession = &session;
    banners.reactionTime->settings = settings;
    lights = &CreateStartLights({0, 0, 0}, engine::Identity(), tuning);
    bed.Frame();  // they subscribe in their first frame
  }
  // The lights material sits in slot 3 of the renderer. The index is not checked, so this must not
  // be called after a test has installed a shorter material list.
  engine::Material& LightsMaterial() { return *lights->mySemaforRenderer->materials()[3]; }
  // The slide is read from the anchored x: 0 is the resting place, 1000 is fully off the canvas.
  float Banner(engine::Component& banner) {
    return engine::RectTransform::Of(banner.gameObject())->anchoredPosition().x;
  }

  CarTestBed bed;
  // Local to the test and handed to the grade banner by address, so stored grades do not touch the
  // shared duel session.
  DuelSession session;
  CarMovement* car = nullptr;
  std::shared_ptr<GameplaySettings> settings;
  engine::RectTransform* canvas = nullptr;
  StartBanners banners;
  SemaforLights* lights = nullptr;
};

TEST_F(StartJudgingTest, TheLightsDropOncePerStepFromFiveAndTurnToGoAtTheSignal) {
  lights->range = 6;
  lights->step = 1;
  bed.race().OnReset.Raise();
  engine::Material& m = LightsMaterial();
  EXPECT_FLOAT_EQ(m.GetFloat(SemaforLights::kLightsValueProperty), 6);
  EXPECT_FLOAT_EQ(m.GetFloat(SemaforLights::kCountingProperty), 1);
  EXPECT_FLOAT_EQ(m.GetFloat(SemaforLights::kGoProperty), 0);
  // Steps above the range are held at it: 7 and 6 both show 6. From 5 down the value equals the
  // step, and 0 ends the counting and switches to go.
  const struct {
    int step;
    float value;
    float counting;
  } steps[] = {{7, 6, 1}, {6, 6, 1}, {5, 5, 1}, {4, 4, 1}, {3, 3, 1}, {2, 2, 1}, {1, 1, 1}, {0, 0, 0}};
  for (const auto& s : steps) {
    bed.timer().OnCountdownStep.Raise(s.step);
    EXPECT_FLOAT_EQ(lights->lightsValue, s.value) << s.step;
    EXPECT_FLOAT_EQ(m.GetFloat(SemaforLights::kLightsValueProperty), s.value) << s.step;
    EXPECT_FLOAT_EQ(m.GetFloat(SemaforLights::kCountingProperty), s.counting) << s.step;
    // Go is the complement of counting, so the gantry never shows both or neither.
    EXPECT_FLOAT_EQ(m.GetFloat(SemaforLights::kGoProperty), 1 - s.counting) << s.step;
  }
  // The next race starts from the top again.
  bed.race().OnReset.Raise();
  EXPECT_FLOAT_EQ(m.GetFloat(SemaforLights::kLightsValueProperty), 6);
  EXPECT_FLOAT_EQ(m.GetFloat(SemaforLights::kGoProperty), 0);
}

TEST_F(StartJudgingTest, AGantryWithoutTheLightsMaterialIsReportedNotCrashedOn) {
  lights->mySemaforRenderer->SetSharedMaterials({engine::Material::Create("Standard")});
  // One material leaves slot 3 empty. The log capture opens after this and before the reset, so it
  // sees what both events report.
  engine::LogCapture log;
  bed.race().OnReset.Raise();
  bed.timer().OnCountdownStep.Raise(5);
  // The reset and the countdown step both meet the missing material, yet one error is expected for
  // the two together.
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
  // The countdown value keeps moving although there is nothing to draw it on: one step below the
  // top is range minus step.
  EXPECT_FLOAT_EQ(lights->lightsValue, lights->range - lights->step);
}

TEST_F(StartJudgingTest, TheGradeBannerSlidesInAndStoresTheGradeOfEachRace) {
  bed.race().OnReset.Raise();
  GoodStart& good = *banners.goodStart;
  good.ShowGoodStart();  // no launch yet: nothing
  EXPECT_FALSE(good.visible());

  car->launchControl->OnLaunch.Raise(0.2f);  // between P and 2P
  good.ShowGoodStart();
  EXPECT_TRUE(good.visible());
  EXPECT_EQ(good.text->text(), "Great start");
  EXPECT_EQ(good.text->color(), good.greatColor);
  // A great start has its own text colour but shares the outline of the good grade.
  EXPECT_EQ(good.outlineColor(), good.goodOutlineColor);
  ASSERT_TRUE(good.text->material);
  EXPECT_EQ(good.text->material->GetColor("_OutlineColor"), good.goodOutlineColor) << "the text draws it";
  EXPECT_EQ(session.race1Start, GREAT_START);
  // The slide takes 0.2 s from x = 1000. After 0.1 s the banner is on its way, after 0.3 s it
  // rests at 0. At 1.1 s it must be gone, which holds because the display time of 1 s counts from
  // the show; counted from the end of the slide it would last until 1.2 s.
  EXPECT_FLOAT_EQ(Banner(good), 1000);
  bed.Run(0.1f);
  EXPECT_GT(Banner(good), 0);
  EXPECT_LT(Banner(good), 1000);
  bed.Run(0.2f);
  EXPECT_FLOAT_EQ(Banner(good), 0);
  EXPECT_TRUE(good.visible());
  bed.Run(0.8f);
  EXPECT_FALSE(good.visible());

  // The second race of the duel: an early start.
  session.playerLeads = !session.playerLeadsFirst;
  bed.race().OnReset.Raise();
  // The reset has to drop the first race's reaction, or the banner could grade the second race
  // with it before the launch.
  EXPECT_FALSE(good.reactionTime);
  // 0.5 is beyond 3P = 0.375, so the grade is bad, and the minus sign makes it early.
  car->launchControl->OnLaunch.Raise(-0.5f);
  engine::LogCapture log;
  good.ShowGoodStart();
  EXPECT_EQ(good.text->text(), "Early start");
  EXPECT_EQ(good.text->color(), good.badColor);
  EXPECT_EQ(good.outlineColor(), good.badOutlineColor);
  EXPECT_TRUE(log.Contains("Outline is RGBA(1.000, 1.000, 1.000, 1.000)")) << "the outline before the switch";
  ASSERT_TRUE(banners.reactionTime->text->material);
  // The outline colour is written into the material, so a shared one would recolour the other
  // banner too.
  EXPECT_NE(banners.reactionTime->text->material, good.text->material) << "each banner has its own";
  // The grade goes to race 2 because playerLeads now differs from playerLeadsFirst. The grade of
  // race 1 must survive the reset and the second launch.
  EXPECT_EQ(session.race2Start, BAD);
  EXPECT_EQ(session.race1Start, GREAT_START);
}

// This banner moves the other way round from the grade banner: it appears at 0 and has left for x
// = 1000 once its 0.2 s slide is over. It is hidden by 1.1 s, after its display time of 1 s. The
// time is rounded to three decimals, so 0.0456 reads 0.046.
TEST_F(StartJudgingTest, TheReactionTimeBannerShowsTheTimeAndSlidesOut) {
  bed.race().OnReset.Raise();
  banner::ReactionTime& reaction = *banners.reactionTime;
  reaction.ShowReactionTime();
  EXPECT_FALSE(reaction.visible());
  car->launchControl->OnLaunch.Raise(0.0456f);
  car->launchControl->OnLaunch.Raise(0.9f);  // only the first launch of the race counts
  reaction.ShowReactionTime();
  EXPECT_EQ(reaction.text->text(), "Reaction time: 0.046");
  EXPECT_FLOAT_EQ(Banner(reaction), 0);
  bed.Run(0.3f);
  EXPECT_FLOAT_EQ(Banner(reaction), 1000);
  bed.Run(0.8f);
  EXPECT_FALSE(reaction.visible());
}

TEST_F(StartJudgingTest, WatchingAStoredRunTheBannersTellThatRunsStart) {
  auto watched = std::make_shared<Replay>();
  watched->reactionTime = 0.4f;
  car->replay = watched;
  bed.race().OnReset.Raise();
  // The live launch of 0.9 must lose to the stored 0.4. Both would grade as late, so it is the
  // reaction text that tells which one was used.
  car->launchControl->OnLaunch.Raise(0.9f);
  banners.reactionTime->ShowReactionTime();
  EXPECT_EQ(banners.reactionTime->text->text(), "Reaction time: 0.400");
  banners.goodStart->ShowGoodStart();
  EXPECT_EQ(banners.goodStart->text->text(), "Late start");  // 0.4 > 3 x 0.125
  car->replay.reset();
}

TEST(StartJudgingTuningFile, TheShippedTuningLoadsAndBadValuesAreNamed) {
  const StartJudgingTuning t = StartJudgingTuning::Load();
  EXPECT_GT(t.lightsRange, 0);
  EXPECT_GT(t.goodStartAnimationDuration, 0);
  kolvex_test::ScratchFolder folder;
  kolvex_test::WriteText(folder / "bad.json", R"({"goodColor": "not a colour"})");
  try {
    StartJudgingTuning::Load(folder / "bad.json");
    // Reached when the load returns instead of throwing; without it a silently accepted colour
    // would pass.
    FAIL() << "no error";
  } catch (const engine::TuningError& e) {
    EXPECT_NE(std::string(e.what()).find("goodColor"), std::string::npos) << e.what();
  }
  // An offset with two numbers instead of three must be refused as a whole, not filled up.
  kolvex_test::WriteText(folder / "short.json", R"({"gantryOffset": [1, 2]})");
  EXPECT_THROW(StartJudgingTuning::Load(folder / "short.json"), engine::TuningError);
}

}  // namespace
}  // namespace kolvex
