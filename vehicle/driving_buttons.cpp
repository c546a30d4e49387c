/*
 * Turns touches and keys into throttle, brake and steering, and controls how the on-screen buttons
 * look during a race. Each DrivingButton keeps its pointer and keyboard state apart and sets its
 * own opacity from the race clock. DrivingButtons combines those states, shows the steering pair
 * that suits the screen, fits the click areas to it, and hides, restores or fades the images.
 * Awake has to collect the images before any of that can affect them. At most one fade is tracked
 * at a time, and a reset stops it first.
 */
#include "vehicle/driving_buttons.h"

#include <memory>

#include "core/screen_aspect.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "race/race_timer.h"
#include "vehicle/click_area_forwarder.h"

namespace kolvex {

using engine::EventTriggerType;
using engine::PointerEventData;

namespace {

// Seconds of the fades at a race reset and after the run was saved.
constexpr float kButtonFadeSeconds = 0.3f;

// t / d as a fade fraction; a fade without length is already over.
float FadeFraction(float t, float d) { return d > 0.0f ? t / d : 1.0f; }

void SetShown(engine::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

// Gives null for an unset reference, which SetShown ignores, so an optional button or area needs
// no check at the call.
template <class T>
engine::GameObject* ObjectOf(const engine::Ref<T>& ref) {
  T* p = ref.get();
  return p ? &p->gameObject() : nullptr;
}

}  // namespace

// ------------------------------------------------------------------------------ DrivingButton

void DrivingButton::OnDown(PointerEventData& /*data*/) { isDown = true; }
void DrivingButton::OnUp(PointerEventData& /*data*/) { isDown = false; }
void DrivingButton::OnPointerEnter(PointerEventData& /*data*/) { isPointerIn = true; }
void DrivingButton::OnPointerExit(PointerEventData& /*data*/) { isPointerIn = false; }

// Clears only the pointer state. The keyboard flag is left alone because Update reads the keys
// afresh.
void DrivingButton::ResetButton() {
  isDown = false;
  isPointerIn = false;
}

// Prefers the button's target graphic. When there is no button, no graphic, or a graphic that is
// not an Image, the cast or test fails and the search through the children takes over.
engine::Image* DrivingButton::image() const {
  if (engine::Button* b = button.get()) {
    if (auto* img = dynamic_cast<engine::Image*>(b->targetGraphic.get())) return img;
  }
  return GetComponentInChildren<engine::Image>(true);
}

void DrivingButton::SetButtonColor(const engine::Color& color) {
  if (engine::Image* img = image()) img->SetColor(color);
}

void DrivingButton::BindTo(engine::EventTrigger& trigger) {
  trigger.AddListener(EventTriggerType::PointerDown, *this, [this](PointerEventData& d) { OnDown(d); });
  trigger.AddListener(EventTriggerType::PointerUp, *this, [this](PointerEventData& d) { OnUp(d); });
  trigger.AddListener(EventTriggerType::PointerEnter, *this,
                      [this](PointerEventData& d) { OnPointerEnter(d); });
  trigger.AddListener(EventTriggerType::PointerExit, *this,
                      [this](PointerEventData& d) { OnPointerExit(d); });
}

// One held key is enough, and an empty key list counts as not held. The key state is refreshed
// before the opacity is chosen, so both belong to the same frame.
void DrivingButton::Update() {
  bool held = false;
  for (engine::KeyCode key : keys) held = held || engine::Input::GetKey(key);
  isKeyboardDown = held;
  ApplyAlpha();
}

// A button switched off while held, for example by a change of layout, must not go on steering, so
// the keyboard flag is dropped along with the pointer state.
void DrivingButton::OnDisable() {
  ResetButton();
  isKeyboardDown = false;
}

// A press overrides the fade. Otherwise opacity falls from maxInputAlpha to minInputAlpha over the
// first `duration` seconds of the race: with 0.8, 0.2 and 4 seconds, at 1 second it is 0.8 - 0.6 *
// 0.25 = 0.65. Past the duration it stays at the minimum, even when the race is no longer in
// progress. Without a timer the clock counts as 0.
void DrivingButton::ApplyAlpha() {
  const DrivingButtons* group = drivingButtons.get();
  engine::Image* img = image();
  if (!group || !img) return;
  const RaceTimer* timer = RaceTimer::Latest();
  const float t = timer ? timer->currentTime : 0.0f;
  const bool inProgress = timer && timer->inProgress;
  float alpha;
  if (pressed()) {
    alpha = group->pressedAlpha;
  } else if (inProgress && t <= group->duration) {
    alpha = engine::Lerp(group->maxInputAlpha, group->minInputAlpha, FadeFraction(t, group->duration));
  } else if (t > group->duration) {
    alpha = group->minInputAlpha;
  } else {
    alpha = group->maxInputAlpha;
  }
  img->SetAlpha(alpha);
}

// ----------------------------------------------------------------------------- DrivingButtons

std::vector<DrivingButton*> DrivingButtons::buttons() const {
  return {steerLeft.get(),     steerRight.get(),     goForward.get(),      goBackward.get(),
          steerLeft21x9.get(), steerRight21x9.get(), steerLeft18x9.get(), steerRight18x9.get()};
}

// A missing button still adds an empty entry, so images line up with buttons() and users of the
// list must test for null. Clearing first keeps a second call from doubling it.
void DrivingButtons::Awake() {
  images.clear();
  for (DrivingButton* b : buttons()) {
    images.emplace_back(b ? b->GetComponentInChildren<engine::Image>(true) : nullptr);
  }
}

void DrivingButtons::Start() { SelectLayout(); }

bool DrivingButtons::ThrottlePressed() const {
  const DrivingButton* f = goForward.get();
  return f && f->pressed();
}

bool DrivingButtons::BrakePressed() const {
  const DrivingButton* b = goBackward.get();
  if (!b) return false;
  if (b->pressed()) return true;
  // Only a finger slides: a keyboard throttle with the mouse resting over the brake is no brake.
  const DrivingButton* f = goForward.get();
  // A finger that went down on the throttle and slid onto the brake brakes without being lifted.
  // ThrottlePressed does not take this case into account.
  return f && f->isDown && b->isPointerIn;
}

// Left counts -1 and right +1, so holding both gives 0. The three pairs are added without a clamp;
// the result stays within -1 to 1 as long as only one pair receives input.
float DrivingButtons::Steering() const {
  auto pair = [](const engine::Ref<DrivingButton>& left, const engine::Ref<DrivingButton>& right) {
    float s = 0.0f;
    if (const DrivingButton* l = left.get(); l && l->pressed()) s -= 1.0f;
    if (const DrivingButton* r = right.get(); r && r->pressed()) s += 1.0f;
    return s;
  };
  return pair(steerLeft, steerRight) + pair(steerLeft21x9, steerRight21x9) +
         pair(steerLeft18x9, steerRight18x9);
}

void DrivingButtons::Reset() {
  for (DrivingButton* b : buttons()) {
    if (b) b->ResetButton();
  }
}

void DrivingButtons::HideButtons() {
  for (const auto& img : images) SetShown(ObjectOf(img), false);
  SetShown(ObjectOf(rightClickArea), false);
  SetShown(ObjectOf(leftClickArea), false);
  SetShown(ObjectOf(goForwardClickArea), false);
}

// Does nothing until Awake has collected the images.
void DrivingButtons::ResetFadedButtons() {
  if (images.empty()) return;
  // A fade-out still running would hide the images again in the middle of the new race.
  if (fadeRoutine_ != 0) {
    StopRoutine(fadeRoutine_);
    fadeRoutine_ = 0;
  }
  const engine::Color shown = engine::Color::white.WithAlpha(maxInputAlpha);
  // Shared by the callbacks of all the tweens, so the layout is chosen once per reset, when the
  // first tween starts, and not once per image. It lives on the heap because the callbacks can run
  // after this function has returned.
  auto layoutPending = std::make_shared<bool>(true);
  const engine::Ref<DrivingButtons> self(this);
  for (const auto& ref : images) {
    engine::Image* img = ref.get();
    if (!img) continue;
    img->SetColor(shown);
    img->gameObject().SetActive(true);
    // The image already has this colour, so the tween holds it steady instead of changing it. The
    // callback keeps references and tests them, since the image or the group may be gone by then.
    engine::Tweens::ColorTo(*img, shown, kButtonFadeSeconds).OnStart([ref, self, layoutPending] {
      if (engine::Image* i = ref.get()) i->gameObject().SetActive(true);
      if (*layoutPending) {
        *layoutPending = false;
        if (DrivingButtons* group = self.get()) group->SelectLayout();
      }
    });
  }
}

// The click areas go at once, so they forward no new touches while the images are still fading.
void DrivingButtons::FadeOutButtons() {
  SetShown(ObjectOf(rightClickArea), false);
  SetShown(ObjectOf(leftClickArea), false);
  SetShown(ObjectOf(goForwardClickArea), false);
  // The colour tweens of a reset that just happened would hold the images up against the fade.
  for (const auto& ref : images) {
    if (engine::Image* img = ref.get()) engine::Tweens::Kill(*img);
  }
  // Two fades at once would both write the opacity, so the earlier one ends before another starts.
  if (fadeRoutine_ != 0) StopRoutine(fadeRoutine_);
  fadeRoutine_ = 0;
  if (!gameObject().activeInHierarchy()) {
    // The HUD has put the controls away already (the stoppage time ran out): no one sees a fade,
    // only where it ends.
    for (const auto& ref : images) SetShown(ObjectOf(ref), false);
    return;
  }
  fadeRoutine_ = StartRoutine(FadeButtons(kButtonFadeSeconds, 1.0f, 0.0f));
}

// Time is added before the opacity is set, so the first step already shows a change: 0.3 seconds
// in frames of 0.1 gives about 0.67, 0.33 and 0. With a length of 0 the loop is skipped and the
// images are hidden directly.
engine::Routine DrivingButtons::FadeButtons(float seconds, float from, float to) {
  float elapsed = 0.0f;
  while (elapsed < seconds) {
    elapsed += engine::Time::deltaTime();
    const float alpha = engine::Lerp(from, to, FadeFraction(elapsed, seconds));
    for (const auto& ref : images) {
      engine::Image* img = ref.get();
      if (img && img->gameObject().activeInHierarchy()) img->SetAlpha(alpha);
    }
    co_await engine::NextFrame();
  }
  // The images end up hidden whatever `to` is, so this routine only suits fading out.
  for (const auto& ref : images) SetShown(ObjectOf(ref), false);
  // Marks the fade as finished, so that a later reset or fade does not try to stop it.
  fadeRoutine_ = 0;
}

void DrivingButtons::SelectLayout() {
  struct Pair {
    engine::Ref<DrivingButton> left, right;
  };
  // In the order of ScreenAspect: 16:9, 18:9, 21:9.
  const Pair pairs[3] = {{steerLeft, steerRight},
                         {steerLeft18x9, steerRight18x9},
                         {steerLeft21x9, steerRight21x9}};
  // Used directly as an index into the pairs, so the array must keep the enum's order, and a new
  // aspect needs its own row here.
  const int chosen = static_cast<int>(ScreenAspects::Current());
  for (int i = 0; i < 3; ++i) {
    SetShown(ObjectOf(pairs[i].left), i == chosen);
    SetShown(ObjectOf(pairs[i].right), i == chosen);
  }
  const Pair& pair = pairs[chosen];
  DrivingButton* left = pair.left.get();
  DrivingButton* right = pair.right.get();
  engine::RectTransform* leftRect = left ? engine::RectTransform::Of(left->gameObject()) : nullptr;

  // The areas measure the button in screen pixels: the canvas must follow the screen first.
  engine::Canvas::ForceUpdateCanvases();
  if (ClickAreaForwarder* area = leftClickArea.get()) {
    area->rightBoundary = leftRect;
    // The left area takes the width of the left button, which Resize reads as the right boundary.
    area->leftBoundary.reset();
    area->button = left ? &left->gameObject() : nullptr;
  }
  if (ClickAreaForwarder* area = rightClickArea.get()) {
    // Must be cleared, because Resize would prefer it to the left boundary. The right area starts
    // at the left button's right edge and ends at the middle of the canvas, yet its touches go to
    // the right button.
    area->rightBoundary.reset();
    area->leftBoundary = leftRect;
    area->button = right ? &right->gameObject() : nullptr;
    area->gameObject().SetActive(true);
    area->Resize();
  }
  if (ClickAreaForwarder* area = leftClickArea.get()) {
    area->gameObject().SetActive(true);
    area->Resize();
  }
  SetShown(ObjectOf(goForwardClickArea), true);
}

}  // namespace kolvex
