// The HUD shows the start banners shortly after the start signal, once per start, and not for the
// countdown's earlier steps.

#include "race/screens/race_hud.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

struct StepCase {
  int step;
  int shown;
};

class RaceHudStartBanners : public ::testing::TestWithParam<StepCase> {};

TEST_P(RaceHudStartBanners, ComeOnlyAfterTheStartSignal) {
  kolvex_test::ScratchFolder scratch;
  engine::Application app(engine::ApplicationOptions::InFolder(scratch.path()));
  RaceUI& hud = engine::GameObject::Create("RaceUI").AddComponent<RaceUI>();
  int grades = 0, reactions = 0;
  hud.showGoodStart = [&] { ++grades; };
  hud.showReactionTime = [&] { ++reactions; };
  app.Frame(0.02f);
  hud.HandleCountdownStep(GetParam().step);
  // 1 - countdownSwitchTime (0.8 s by default) later.
  app.RunFrames(30, 0.02f);
  EXPECT_EQ(grades, 0) << "not before the digit is hidden";
  app.RunFrames(20, 0.02f);
  EXPECT_EQ(grades, GetParam().shown);
  EXPECT_EQ(reactions, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Steps, RaceHudStartBanners,
                         ::testing::Values(StepCase{0, 1}, StepCase{-1, 1}, StepCase{1, 0},
                                           StepCase{3, 0}, StepCase{4, 0}));

}  // namespace
}  // namespace kolvex
