/*
 * Gathers the registration of the front end's scenes in one call; each screen's own function does
 * the work, so a new screen is added to this list.
 */
#include "frontend/front_end_scenes.h"

#include "frontend/customize.h"
#include "frontend/leader_board.h"
#include "frontend/main_menu.h"
#include "frontend/settings_menu.h"
#include "frontend/tours_screen.h"
#include "frontend/track_select.h"
#include "race/screens/replay_history.h"

namespace kolvex {

void RegisterFrontEndScenes() {
  RegisterMainMenuScene();
  RegisterCustomizeScene();
  RegisterToursScenes();
  RegisterLeaderBoardScene();
  RegisterSettingsScene();
  RegisterTrackSelectScene();
  RegisterReplayHistoryScene();
}

}  // namespace kolvex
