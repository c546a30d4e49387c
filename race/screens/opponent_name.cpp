/*
 * Shows a name plate over one car, the opponent's or the ghost's, and moves it with the top of
 * that car on screen. `Start` subscribes to the race and its timer, and the reset handler then
 * picks the car, its colliders and the name. From there `LateUpdate` decides in each frame whether
 * the plate shows, sizes it once per reset and places it. The player's own tag is handled in the
 * same `LateUpdate`, independently of the tagged car.
 */
#include "race/screens/opponent_name.h"

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/ray.h"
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

// A plate of the picture's width and the name's, its side lines reaching in 15 units under it.
void LayOutPlate(engine::GameObject* plate, const engine::Text* name, float profileWidth,
                 engine::RectTransform* leftLine, engine::RectTransform* rightLine) {
  // A missing name counts as zero width, leaving a plate as wide as the picture. With a picture of
  // 60 and a name of 140 the plate becomes 200 wide.
  const float w = name ? name->preferredWidth() : 0.0f;
  const float width = profileWidth + w;
  if (engine::RectTransform* rt = plate ? engine::RectTransform::Of(*plate) : nullptr) {
    rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, width);
  }
  // For a plate 200 wide this is 100 - 15 = 85: the left line's right end goes to -85 and the
  // right line's left end to 85. Their y offsets are kept.
  const float reach = width / 2 - 15;
  if (leftLine) leftLine->SetOffsetMax({-reach, leftLine->offsetMax().y});
  if (rightLine) rightLine->SetOffsetMin({reach, rightLine->offsetMin().y});
}

}  // namespace

int OpponentName::executionOrder() const { return execution_order::kOpponentMarkers; }

void OpponentName::Start() {
  // A tag that is switched off returns before it subscribes, so no later race reset can bring it
  // back. The ghost's tag needs the second setting as well as the first.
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
  // Without a race, or without the car in question, `tagged` is null and the code below clears the
  // target, the anchor and the colliders instead of keeping those of the last race.
  CarMovement* tagged = race ? (isGhost ? race->ghostCar.get() : race->opponentCar.get()) : nullptr;
  targetVisuals = tagged ? tagged->gameObject().GetComponent<CarVisuals>() : nullptr;
  nameAnchor = tagged ? &tagged->transform() : nullptr;
  targetColliders_.clear();
  if (tagged) {
    std::vector<engine::Collider*> colliders;
    tagged->gameObject().GetComponentsInChildren(colliders);
    for (engine::Collider* c : colliders) targetColliders_.emplace_back(c);
  }
  const DuelSession& duel = DuelSession::Instance();
  const std::string mode = StoredSettings::GetGameMode();
  // The world label is the opponent tag's business alone: it shows in server mode when the player
  // leads and has already seen the tutorial.
  SetActive(textInvisible, !isGhost && mode == kServerMode && duel.playerLeads &&
                               TutorialController::TutorialSeen());
  // A car without `CarVisuals` counts as no target, since fading, bounds and position are read
  // from it.
  hasTarget = targetVisuals.get() != nullptr;
  SetActive(panelTop, hasTarget);
  SetActive(panelBottom, hasTarget);
  // Must match the state just given to the two panels, because `LateUpdate` switches them only
  // when the wanted state differs from `shown_`.
  shown_ = hasTarget;
  // The name set below can change the plate's width, so the next `LateUpdate` with a target lays
  // it out again.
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
  // The line from the camera to the car is in sight when the first thing it hits is the car
  // (its boxes are triggers, which the line sees). Worked out as: where the line first meets one
  // of the car's own colliders, and whether anything meets it before that point, so the cast
  // through the scene stops at the car instead of running on into the ground under it.
  const engine::Vector3 from = cam->transform().position();
  const engine::Vector3 line = anchor->position() - from;
  const float length = glm::length(line);
  // Guards the division below when the camera stands exactly on the anchor; the negated form
  // refuses a NaN length too.
  if (!(length > 0)) return false;
  const engine::Ray ray{from, line / length};
  // Ends as the nearest hit among the car's enabled colliders: hits at 12 and 9.5 leave 9.5.
  // Infinity means that the line met none of them.
  float entry = engine::kInfinity;
  for (const engine::Ref<engine::Collider>& c : targetColliders_) {
    engine::RaycastHit hit;
    const engine::Collider* collider = c.get();
    if (collider && collider->isActiveAndEnabled() && collider->Raycast(ray, hit, length) &&
        hit.distance < entry) {
      entry = hit.distance;
    }
  }
  if (entry == engine::kInfinity) return false;
  engine::RaycastHit first;
  // Looks no further than `entry`, so finding nothing means a clear view.
  if (!engine::Physics::Raycast(ray.origin, ray.direction, first, entry, engine::kAllLayers,
                                engine::QueryTriggerInteraction::Collide)) {
    return true;
  }
  const engine::Collider* collider = first.collider.get();
  // The cast can also report the car itself at its own edge, so a hit under the same root still
  // counts as in sight.
  return collider && &collider->transform().root() == &anchor->root();
}

// Uses `camera` without a test, so callers must have checked it; both calls in `LateUpdate` do.
engine::Vector2 OpponentName::TagPoint(const CarVisuals& car) const {
  const engine::Vector3 at = car.transform().position();
  const engine::Renderer* mesh = car.meshRenderer.get();
  const float top = mesh ? mesh->bounds().max.y : at.y;
  const engine::Vector3 screen = camera->WorldToScreenPoint({at.x, top, at.z});
  // Turns screen pixels into canvas units: x 960 at a scale of 1.5 becomes 640. A scale of zero or
  // below is taken as 1 to avoid a bad division.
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
  // Without a player car the distance is infinite, which fails the upper limit below and keeps the
  // tag hidden.
  const float dist =
      car ? glm::distance(target->transform().position(), car->transform().position())
          : engine::kInfinity;
  // The rules in the order of their cost: the view test and the line cast last.
  const RaceTimer* timer = RaceTimer::Latest();
  const DuelSession& duel = DuelSession::Instance();
  const engine::Renderer* mesh = target->meshRenderer.get();
  // Both distance limits are exclusive, and the tag goes away once the timer reports the race as
  // started. The null tests on `camera` and `mesh` must stay ahead of `Sees`.
  const bool show =
      opponentRacing && target->alpha() > 0 && settings &&
      settings->opponentNameDistanceMin < dist && dist < settings->opponentNameDistanceMax &&
      !(duel.watchingReplay && duel.watchingOpponent) && !(tutorial && tutorial->ControlsShown()) &&
      !(timer && timer->raceStarted) && camera && mesh && camera->Sees(*mesh) && InSight();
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
  // The player's plate uses the opponent picture's width too, so both plates leave the same room
  // beside the name.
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
