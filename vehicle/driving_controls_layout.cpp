#include "vehicle/driving_controls_layout.h"

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_factory.h"
#include "vehicle/click_area_forwarder.h"
#include "vehicle/driving_buttons.h"
#include "vehicle/driving_input.h"
#include "vehicle/reset_button.h"

namespace kolvex {

using engine::GameObject;
using engine::KeyCode;
using engine::RectTransform;
using engine::Vector2;

namespace {

using L = DrivingControlsLayout;

// One steering pair: square buttons of `size`, centred `y` above the bottom edge, `gap` apart.
struct PairLayout {
  std::string_view left, right;
  float size, y, gap;
};
// The buttons' pictures (resources/ui/sprites, baked from resources/art).
constexpr std::string_view kSteerLeftSprite = "ui/sprites/SteerLeft";
constexpr std::string_view kSteerRightSprite = "ui/sprites/SteerRight";
constexpr std::string_view kThrottleSprite = "ui/sprites/Throttle";
constexpr std::string_view kBrakeSprite = "ui/sprites/Brake";
constexpr std::string_view kResetSprite = "ui/sprites/Reset";
constexpr PairLayout kPairs[3] = {
    {L::kSteerLeft, L::kSteerRight, 300, 190, 40},
    {L::kSteerLeft18x9, L::kSteerRight18x9, 280, 175, 36},
    {L::kSteerLeft21x9, L::kSteerRight21x9, 260, 160, 32},
};
// Height of the touch areas from the bottom edge.
constexpr float kZoneHeight = 640;
// Half the reference width: the steering zone ends in the middle of the screen.
constexpr float kHalfWidth = 960;

// An element anchored at a corner of its parent, placed by its pivot.
GameObject& Place(engine::Transform& parent, std::string_view name, Vector2 anchor, Vector2 pivot,
                  Vector2 position, Vector2 size) {
  GameObject& go = engine::UiFactory::Element(parent, std::string(name), position, size);
  RectTransform* rt = RectTransform::Of(go);
  rt->SetAnchors(anchor, anchor);
  rt->SetPivot(pivot);
  rt->SetAnchoredPosition(position);
  return go;
}

// A button object (Button, EventTrigger and DrivingButton) with its image as the child "Image".
DrivingButton& MakeButton(engine::Transform& parent, std::string_view name, Vector2 anchor,
                          Vector2 position, Vector2 size, std::vector<KeyCode> keys,
                          DrivingButtons& group, std::string_view sprite) {
  GameObject& go = Place(parent, name, anchor, {0.5f, 0.5f}, position, size);
  GameObject& icon = engine::UiFactory::Image(go.transform(), std::string(L::kImage), {0, 0}, size);
  RectTransform::Of(icon)->StretchToParent();
  engine::UiFactory::SetSprite(icon, sprite);
  auto& image = *icon.GetComponent<engine::Image>();
  image.preserveAspect = true;

  auto& button = go.AddComponent<engine::Button>();
  // The driving button's own alphas show its state; no tint on top.
  button.transition = engine::Selectable::Transition::None;
  button.targetGraphic = &image;
  auto& driving = go.AddComponent<DrivingButton>();
  driving.button = &button;
  driving.drivingButtons = &group;
  driving.keys = std::move(keys);
  driving.BindTo(go.AddComponent<engine::EventTrigger>());
  return driving;
}

ClickAreaForwarder& MakeArea(engine::Transform& parent, std::string_view name, Vector2 anchor,
                             Vector2 pivot, Vector2 position, Vector2 size, engine::Canvas* canvas) {
  GameObject& go = Place(parent, name, anchor, pivot, position, size);
  go.AddComponent<engine::Image>().SetColor(engine::Color::clear);  // invisible, but hit
  auto& area = go.AddComponent<ClickAreaForwarder>();
  area.canvas = canvas;
  area.BindTo(go.AddComponent<engine::EventTrigger>());
  return area;
}

}  // namespace

DrivingControls DrivingControlsLayout::Build(engine::Transform& parent, DrivingInput* input) {
  engine::ConstructionScope scope;
  engine::Canvas* canvas = parent.gameObject().GetComponentInParent<engine::Canvas>();
  if (canvas) canvas = &canvas->rootCanvas();

  GameObject& root = engine::GameObject::CreateWith<RectTransform>(std::string(kRoot), &parent);
  root.SetLayer(parent.gameObject().layer());
  RectTransform::Of(root)->StretchToParent();
  auto& group = root.AddComponent<DrivingButtons>();
  engine::Transform& t = root.transform();

  // The areas first: drawn under the buttons, they take only the touches beside them.
  const Vector2 bottomLeft{0, 0}, bottomRight{1, 0};
  const float leftWidth = kPairs[0].size;
  group.leftClickArea =
      &MakeArea(t, kLeftClickArea, bottomLeft, {0, 0}, {0, 0}, {leftWidth, kZoneHeight}, canvas);
  group.rightClickArea = &MakeArea(t, kRightClickArea, bottomLeft, {0, 0}, {leftWidth, 0},
                                   {kHalfWidth - leftWidth, kZoneHeight}, canvas);
  group.goForwardClickArea =
      &MakeArea(t, kThrottleClickArea, bottomRight, {1, 0}, {0, 0}, {320, kZoneHeight}, canvas);

  const std::vector<KeyCode> leftKeys{KeyCode::LeftArrow, KeyCode::A};
  const std::vector<KeyCode> rightKeys{KeyCode::RightArrow, KeyCode::D};
  engine::Ref<DrivingButton>* slots[3][2] = {{&group.steerLeft, &group.steerRight},
                                            {&group.steerLeft18x9, &group.steerRight18x9},
                                            {&group.steerLeft21x9, &group.steerRight21x9}};
  for (int i = 0; i < 3; ++i) {
    const PairLayout& p = kPairs[i];
    const Vector2 size{p.size, p.size};
    const float leftX = p.size * 0.5f;  // flush with the left edge
    *slots[i][0] = &MakeButton(t, p.left, bottomLeft, {leftX, p.y}, size, leftKeys, group, kSteerLeftSprite);
    *slots[i][1] = &MakeButton(t, p.right, bottomLeft, {leftX + p.size + p.gap, p.y}, size, rightKeys, group,
                               kSteerRightSprite);
    // Until a layout is chosen, the 16:9 pair is the one shown.
    if (i != 0) {
      (*slots[i][0])->gameObject().SetActive(false);
      (*slots[i][1])->gameObject().SetActive(false);
    }
  }
  group.goBackward = &MakeButton(t, kBrake, bottomRight, {-440, 180}, {240, 280},
                                 {KeyCode::DownArrow, KeyCode::S}, group, kBrakeSprite);
  group.goForward = &MakeButton(t, kThrottle, bottomRight, {-130, 220}, {260, 360},
                                {KeyCode::UpArrow, KeyCode::W}, group, kThrottleSprite);
  group.goForwardClickArea->button = &group.goForward->gameObject();

  // The reset button: what a click does is the HUD's; its look follows the race.
  GameObject& reset = Place(t, kResetButton, {1, 1}, {0.5f, 0.5f}, {-320, -110}, {140, 140});
  auto& resetImage = reset.AddComponent<engine::Image>();
  engine::UiFactory::SetSprite(reset, kResetSprite);
  resetImage.preserveAspect = true;
  auto& resetUiButton = reset.AddComponent<engine::Button>();
  resetUiButton.transition = engine::Selectable::Transition::None;
  auto& resetButton = reset.AddComponent<ResetButton>();
  resetButton.image = &resetImage;
  resetButton.drivingButtons = &group;
  resetButton.BindTo(reset.AddComponent<engine::EventTrigger>());

  if (input) input->drivingButtons = &group;
  return {&root, &group, &resetButton};
}

}  // namespace kolvex
