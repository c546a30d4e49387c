/*
 * Points an arrow from the screen's edge towards an opponent the camera can't see, with a name and
 * distance beside it. Each race reset picks the cars and decides whether the indicator is in use;
 * LateUpdate then hides or shows it by the race's progress and the camera's view. One bearing
 * drives the edge position, the arrow's turn and the text's offset, while distance drives the
 * colour.
 */
#include "race/screens/opponent_indicator.h"

#include <cmath>

#include "core/format.h"
#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "kolvex.pb.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "vehicle/car_movement.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/presentation_order.h"

namespace kolvex {

namespace {

constexpr float kTextOffsetTopBottom = -85;
constexpr float kTextOffsetSides = -105;

// Brings an angle into the range from -180 up to, but not including, 180: 270 becomes -90 and 180
// becomes -180.
float WrapDegrees(float angle) { return engine::Repeat(angle + 180.0f, 360.0f) - 180.0f; }

}  // namespace

// Turns a bearing, 0 behind the camera and 180 ahead, into fractions of the parent's width and
// height. The ranges meet at the corners, so the arrow slides round without a jump: 0 gives (0.5,
// 0), 45 gives (0, 0), 90 gives (0, 0.5) and 135 gives (0, 1). The y = 1 edge is split in two
// because the bearing flips sign there: 157.5 gives x 0.25, -157.5 gives 0.75, and both 180 and
// -180 give 0.5.
OpponentIndicator::EdgePlacement OpponentIndicator::PlaceOnEdge(float angle) {
  using engine::InverseLerp;
  if (angle > -45 && angle <= 45) return {InverseLerp(45, -45, angle), 0, kTextOffsetTopBottom};
  if (angle > 45 && angle <= 135) return {0, InverseLerp(45, 135, angle), kTextOffsetSides};
  if (angle > -135 && angle <= -45) return {1, InverseLerp(-45, -135, angle), kTextOffsetSides};
  if (angle > 135) return {InverseLerp(135, 180, angle) * 0.5f, 1, kTextOffsetTopBottom};
  return {0.5f + InverseLerp(-180, -135, angle) * 0.5f, 1, kTextOffsetTopBottom};
}

float OpponentIndicator::ArrowRotation(float angle) { return WrapDegrees(180.0f - angle); }

int OpponentIndicator::executionOrder() const { return execution_order::kOpponentMarkers; }

void OpponentIndicator::Awake() {
  indicatorRect = engine::RectTransform::Of(gameObject());
  // The parent's rectangle is read once here, and LateUpdate scales the edge fractions by it.
  if (const engine::RectTransform* rt = indicatorRect.get()) parentRect = rt->parentRect();
}

void OpponentIndicator::Start() {
  if (Race* race = Race::Latest()) {
    resetSubscription_ = race->OnReset.Subscribe([this] { HandleRaceReset(); });
  }
}

void OpponentIndicator::HandleRaceReset() {
  const Race* race = Race::Latest();
  playerCar = race ? race->car.get() : nullptr;
  CarMovement* opponent = race ? race->opponentCar.get() : nullptr;
  opponentVisuals = opponent ? opponent->gameObject().GetComponent<CarVisuals>() : nullptr;
  // Local mode needs only an opponent car with visuals; in other modes the player must not be
  // leading.
  indicatorEnabled = StoredSettings::GetGameMode() == kLocalMode
                         ? opponentVisuals.get() != nullptr
                         : !DuelSession::Instance().playerLeads;
  // Nothing to point to without an opponent car (a duel whose run could not be played).
  SetShown(indicatorEnabled && opponentVisuals);
}

void OpponentIndicator::SetShown(bool shown) {
  // Only the two graphics are switched, not their objects, so LateUpdate can show them again.
  if (engine::Image* image = arrow.get()) image->SetEnabled(shown);
  if (engine::Text* text = distanceText.get()) text->SetEnabled(shown);
}

void OpponentIndicator::LateUpdate() {
  CarVisuals* visuals = opponentVisuals.get();
  if (!indicatorEnabled) return;
  if (!visuals) {
    SetShown(false);
    return;
  }
  const engine::Camera* cam = camera.get();
  const RaceTimer* timer = RaceTimer::Latest();
  const engine::Renderer* mesh = visuals->meshRenderer.get();
  // A car without a mesh can't be tested for visibility and counts as unseen.
  if (!cam || !timer || !timer->inProgress || (mesh && cam->Sees(*mesh))) {
    SetShown(false);
    return;
  }
  SetShown(true);

  const engine::Transform& view = cam->transform();
  const engine::Vector3 opponentPosition = visuals->transform().position();
  const engine::Vector3 up = view.up();
  // Dropping the part along the camera's up axis leaves a pure left-right bearing, so a height
  // difference doesn't turn the arrow.
  const engine::Vector3 d = engine::ProjectOnPlane(opponentPosition - view.position(), up);
  const float angle = engine::SignedAngle(-view.forward(), d, up);

  const EdgePlacement place = PlaceOnEdge(angle);
  const float rotation = ArrowRotation(angle);
  if (engine::RectTransform* rt = indicatorRect.get()) {
    rt->SetAnchoredPosition({place.x * parentRect.width, place.y * parentRect.height});
    rt->SetLocalEulerAngles({0, 0, rotation});
  }

  const CarMovement* player = playerCar.get();
  // Without a player car both distances come out as 0.
  const engine::Vector3 playerPosition = player ? player->transform().position() : opponentPosition;
  const engine::Transform* ground = player ? player->groundTransform.get() : nullptr;
  const engine::Vector3 groundUp = ground ? ground->up() : engine::kUp;
  const float groundDistance =
      glm::length(engine::ProjectOnPlane(opponentPosition - playerPosition, groundUp));
  if (engine::Image* image = arrow.get()) {
    const float t =
        settings ? engine::InverseLerp(settings->opponentIndicatorMaxDistance,
                                       settings->opponentIndicatorMinDistance, groundDistance)
                 : 0.0f;
    // The fourth power holds the colour near colorCold until the opponent is close: halfway
    // between the two distances t is 0.5, which gives a blend of only 0.0625.
    image->SetColor(engine::Lerp(colorCold, colorHot, t * t * t * t));
  }

  if (engine::Text* text = distanceText.get()) {
    const std::shared_ptr<const OpponentDto>& opponent = DuelSession::Instance().opponent;
    // This is the straight distance, height included, cut to whole metres: 12.9 shows as 12. The
    // colour above uses the distance along the ground instead.
    const int metres = static_cast<int>(glm::distance(opponentPosition, playerPosition));
    // Written again only when what it says changes.
    if (metres != shownMetres_ || opponent.get() != shownOpponent_ || text != shownText_) {
      const std::string name = opponent ? opponent->playername() : std::string("Personal Best");
      text->SetText(Format("{0}\n{1}m", name, metres));
      shownMetres_ = metres;
      shownOpponent_ = opponent.get();
      shownText_ = text;
    }
    if (engine::RectTransform* rt = text->rectTransform()) {
      // The opposite turn cancels the arrow's rotation and keeps the text upright.
      rt->SetLocalEulerAngles({0, 0, -rotation});
      if (rt->anchoredPosition().y != place.textY) rt->SetAnchoredPositionY(place.textY);
    }
  }
}

}  // namespace kolvex
