#include "race/screens/opponent_name.h"

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "kolvex.pb.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/tutorial_controller.h"
#include "vehicle/car_movement.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/presentation_order.h"

namespace kolvex {

namespace {

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (engine::GameObject* o = object.get()) o->SetActive(active);
}

// A plate of the picture's width and the name's, its side lines reaching in 15 units under it.
void LayOutPlate(engine::GameObject* plate, const engine::Text* name, float profileWidth,
                 engine::RectTransform* leftLine, engine::RectTransform* rightLine) {
  const float w = name ? name->preferredWidth() : 0.0f;
  const float width = profileWidth + w;
  if (engine::RectTransform* rt = plate ? engine::RectTransform::Of(*plate) : nullptr) {
    rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, width);
  }
  const float reach = width / 2 - 15;
  if (leftLine) leftLine->SetOffsetMax({-reach, leftLine->offsetMax().y});
  if (rightLine) rightLine->SetOffsetMin({reach, rightLine->offsetMin().y});
}

}  // namespace

int OpponentName::executionOrder() const { return execution_order::kOpponentMarkers; }

void OpponentName::Start() {
  if (!settings || !settings->opponentNameEnabled || (isGhost && !settings->enableGhostForServer)) {
    gameObject().SetActive(false);
    return;
  }
  if (Race* race = Race::Latest()) {
    subscriptions_ += race->OnReset.Subscribe([this] { HandleRaceReset(); });
  }
  if (RaceTimer* timer = RaceTimer::Latest()) {
    subscriptions_ += timer->OnOpponentRaceEnd.Subscribe([this] { HandleOpponentRaceEnd(); });
  }
  if (const std::shared_ptr<const UserDto> user = DuelSession::Instance().user()) {
    if (engine::Text* text = textPlayerName.get()) text->SetText(user->displayname());
  }
}

void OpponentName::HandleRaceReset() {
  const Race* race = Race::Latest();
  CarMovement* tagged = race ? (isGhost ? race->ghostCar.get() : race->opponentCar.get()) : nullptr;
  targetVisuals = tagged ? tagged->gameObject().GetComponent<CarVisuals>() : nullptr;
  nameAnchor = tagged ? &tagged->transform() : nullptr;
  const DuelSession& duel = DuelSession::Instance();
  const std::string mode = StoredSettings::GetGameMode();
  SetActive(textInvisible, !isGhost && mode == kServerMode && duel.playerLeads &&
                               TutorialController::TutorialSeen());
  hasTarget = targetVisuals.get() != nullptr;
  SetActive(panelTop, hasTarget);
  SetActive(panelBottom, hasTarget);
  shown_ = hasTarget;
  layoutDone = false;
  if (hasTarget) {
    if (engine::Text* text = textOpponentName.get()) {
      const bool named = mode != kLocalMode && !isGhost && duel.opponent;
      text->SetText(named ? duel.opponent->playername() : std::string("Personal Best"));
    }
  }
  opponentRacing = true;
}

bool OpponentName::InSight() const {
  const engine::Camera* cam = camera.get();
  engine::Transform* anchor = nameAnchor.get();
  if (!cam || !anchor) return false;
  engine::RaycastHit hit;
  // The car's own boxes are triggers: the line must see them.
  if (!engine::Physics::Linecast(cam->transform().position(), anchor->position(), hit,
                                 engine::kAllLayers, engine::QueryTriggerInteraction::Collide)) {
    return false;
  }
  const engine::Collider* collider = hit.collider.get();
  return collider && &collider->transform().root() == &anchor->root();
}

engine::Vector2 OpponentName::TagPoint(const CarVisuals& car) const {
  const engine::Vector3 at = car.transform().position();
  const engine::Renderer* mesh = car.meshRenderer.get();
  const float top = mesh ? mesh->bounds().max.y : at.y;
  const engine::Vector3 screen = camera->WorldToScreenPoint({at.x, top, at.z});
  const float scale = canvas ? canvas->scaleFactor() : 1.0f;
  return engine::Vector2(screen.x, screen.y) / (scale > 0 ? scale : 1.0f);
}

void OpponentName::LateUpdate() {
  const TutorialController* tutorial = TutorialController::Latest();
  const Race* race = Race::Latest();

  // The player's own tag, during the first lesson.
  if (engine::RectTransform* player = panelPlayer.get()) {
    const CarVisuals* own = race ? race->playerCarVisuals.get() : nullptr;
    const bool showPlayer = tutorial && tutorial->ShowPlayerName() && own && camera;
    player->gameObject().SetActive(showPlayer);
    if (showPlayer) player->SetAnchoredPosition(TagPoint(*own));
  }

  const CarVisuals* target = targetVisuals.get();
  if (!hasTarget || !target) return;
  const CarMovement* car = race ? race->car.get() : nullptr;
  const float dist =
      car ? glm::distance(target->transform().position(), car->transform().position())
          : engine::kInfinity;
  const bool inSight = InSight();
  const RaceTimer* timer = RaceTimer::Latest();
  bool onScreen = false;
  if (!(tutorial && tutorial->ControlsShown()) && !(timer && timer->raceStarted)) {
    const engine::Renderer* mesh = target->meshRenderer.get();
    onScreen = camera && mesh && camera->Sees(*mesh);
  }
  bool show = inSight && onScreen && target->alpha() > 0 && settings &&
              settings->opponentNameDistanceMin < dist &&
              dist < settings->opponentNameDistanceMax && opponentRacing;
  const DuelSession& duel = DuelSession::Instance();
  if (duel.watchingReplay) show = show && !duel.watchingOpponent;
  if (show != shown_) {
    SetActive(panelTop, show);
    SetActive(panelBottom, show);
    shown_ = show;
  }

  if (!layoutDone) LayoutPanels();

  if (show) {
    if (engine::RectTransform* rt = panel.get()) rt->SetAnchoredPosition(TagPoint(*target));
  }
}

void OpponentName::LayoutPanels() {
  const float profileWidth = imageProfile ? imageProfile->rect().width : 0.0f;
  LayOutPlate(panelBottom.get(), textOpponentName.get(), profileWidth, imageLeftLine.get(),
              imageRightLine.get());
  if (panelPlayerBottom) {
    LayOutPlate(panelPlayerBottom.get(), textPlayerName.get(), profileWidth,
                imageLeftLinePlayer.get(), imageRightLinePlayer.get());
  }
  layoutDone = true;
}

}  // namespace kolvex
