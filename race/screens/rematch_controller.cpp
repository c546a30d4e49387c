#include "race/screens/rematch_controller.h"

#include "engine/log.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "race/tutorial_controller.h"

namespace kolvex {

void RematchController::Start() {
  engine::Log::Info("Start rematch");
  if (!TutorialController::isTutorialDuel) return;
  engine::Log::Info("Disable rematch for tutorial race");
  for (const engine::Ref<engine::Button>& button : buttonRematch) {
    if (button) button->SetInteractable(false);
  }
  for (const engine::Ref<engine::Text>& text : textRematch) {
    if (text) text->SetColor(disabledTextColor);
  }
  TutorialController::isTutorialDuel = false;
}

}  // namespace kolvex
