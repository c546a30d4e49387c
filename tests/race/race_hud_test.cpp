// The HUD shows the start banners shortly after the start signal, once per start, and not for the
// countdown's earlier steps; the grade it shows is stored in the duel for the match report.

#include "race/screens/race_hud.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "race/duel_session.h"
#include "race/good_start.h"
#include "race/reaction_time.h"
#include "race/start_judging.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

struct StepCase {
  int step;
  bool shown;
};

class RaceHudStartBanners : public ::testing::TestWithParam<StepCase> {};

TEST_P(RaceHudStartBanners, ComeOnlyAfterTheStartSignal) {
  kolvex_test::ScratchFolder scratch;
  engine::Application app(engine::ApplicationOptions::InFolder(scratch.path()));
  engine::GameObject& canvas = engine::UiFactory::Canvas("HUD");
  StartBanners banners =
      CreateStartBanners(dynamic_cast<engine::RectTransform&>(canvas.transform()));
  ASSERT_NE(banners.goodStart, nullptr);
  ASSERT_NE(banners.reactionTime, nullptr);
  DuelSession duel;
  banners.goodStart->duelSession = &duel;
  RaceUI& hud = engine::GameObject::Create("RaceUI").AddComponent<RaceUI>();
  app.Frame(0.02f);
  // A launch right on the signal: a perfect start.
  banners.goodStart->reactionTime = 0.0f;
  banners.reactionTime->reactionTime = 0.0f;
  hud.HandleCountdownStep(GetParam().step);
  // 1 - countdownSwitchTime (0.8 s by default) later.
  app.RunFrames(30, 0.02f);
  EXPECT_FALSE(banners.goodStart->visible()) << "not before the digit is hidden";
  app.RunFrames(20, 0.02f);
  EXPECT_EQ(banners.goodStart->visible(), GetParam().shown);
  EXPECT_EQ(banners.reactionTime->visible(), GetParam().shown);
  EXPECT_EQ(duel.race1Start, GetParam().shown ? PERFECT_START : BAD);
  if (GetParam().shown) {
    EXPECT_EQ(banners.reactionTime->text->text(), "Reaction time: 0.000");
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, RaceHudStartBanners,
                         ::testing::Values(StepCase{0, true}, StepCase{-1, true}, StepCase{1, false},
                                           StepCase{3, false}, StepCase{4, false}));

}  // namespace
}  // namespace kolvex
