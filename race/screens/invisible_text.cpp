/*
 * Places a world-space label by the opponent's car on a race reset, then turns it to the camera
 * and matches its opacity to the car's on each late update until the race starts. The reset
 * handler alone decides whether the label appears; LateUpdate does nothing while it is inactive.
 */
#include "race/screens/invisible_text.h"

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/text.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "vehicle/car_movement.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/presentation/presentation_order.h"

namespace kolvex {

int InvisibleText::executionOrder() const { return execution_order::kOpponentMarkers; }

void InvisibleText::Awake() {
  // Kept before LateUpdate first changes the colour, since each later alpha is worked out from
  // this one.
  if (const engine::Text* label = textMesh.get()) baseColor = label->color();
}

void InvisibleText::Start() {
  Race* race = Race::Latest();
  if (race && race->followCamera) cameraTransform = &race->followCamera->transform();
  if (race) subscriptions_ += race->OnReset.Subscribe([this] { HandleRaceReset(); });
  if (RaceTimer* timer = RaceTimer::Latest()) {
    subscriptions_ += timer->OnRaceStart.Subscribe([this] { HideLabel(); });
  }
}

void InvisibleText::SetLabelActive(bool active) {
  if (engine::Transform* label = text.get()) label->gameObject().SetActive(active);
}

void InvisibleText::HideLabel() { SetLabelActive(false); }

void InvisibleText::HandleRaceReset() {
  const DuelSession& duel = DuelSession::Instance();
  const Race* race = Race::Latest();
  const CarMovement* opponent = race ? race->opponentCar.get() : nullptr;
  // The label needs a non-local game, no replay being watched, a leading player and an opponent
  // car; failing one of these hides a label left from the previous race.
  if (StoredSettings::GetGameMode() == kLocalMode || duel.watchingReplay || !duel.playerLeads ||
      !opponent) {
    HideLabel();
    return;
  }
  if (engine::Transform* label = text.get())
    label->SetPosition(opponent->transform().position() + offset);
  FaceCamera();
  SetLabelActive(true);
}

void InvisibleText::FaceCamera() {
  engine::Transform* label = text.get();
  const engine::Transform* view = cameraTransform.get();
  if (!label || !view) return;
  // Uses the camera's own direction, not the line to the label, so the text stays parallel to the
  // screen even near its edge.
  label->SetRotation(engine::LookRotation(view->forward(), view->up()));
}

void InvisibleText::LateUpdate() {
  engine::Transform* label = text.get();
  if (!label || !label->gameObject().activeInHierarchy()) return;
  FaceCamera();
  const Race* race = Race::Latest();
  const CarVisuals* opponent = race ? race->opponentCarVisuals.get() : nullptr;
  if (engine::Text* mesh = textMesh.get()) {
    // Scaling baseColor rather than the current colour keeps the fade from compounding: 0.8 at a
    // car alpha of 0.5 gives 0.4 on every frame. Without car visuals the label is transparent.
    mesh->SetColor(baseColor.WithAlpha(baseColor.a * (opponent ? opponent->alpha() : 0.0f)));
  }
}

}  // namespace kolvex
