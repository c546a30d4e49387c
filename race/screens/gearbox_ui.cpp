/*
 * Each frame the shown car's speed, gear and revs go to three small writers, which remember what
 * they last showed and return early when nothing changed. Visibility is separate: Show and FadeOut
 * touch only opacity and text colour, so the values go on updating while the widgets are
 * transparent. Both stop running tweens before setting anything.
 */
#include "race/screens/gearbox_ui.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/format.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "race/race.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"

namespace kolvex {

namespace {

const engine::Color kTransparentWhite(1, 1, 1, 0);

void SetTextIfChanged(engine::Text* text, std::string value) {
  if (text && text->text() != value) text->SetText(std::move(value));
}

}  // namespace

void GearboxUI::Start() {
  const size_t segments = std::min(rpmBackground.size(), rpmFilled.size());
  segmentPercent = segments > 0 ? 100.0f / static_cast<float>(segments) : 100.0f;
}

// An assigned car wins over the race's player car. The race is looked up on each call, so a newer
// one is picked up by itself; without a race the result is null and Update leaves the display as
// it was.
CarMovement* GearboxUI::ShownCar() const {
  if (CarMovement* c = car.get()) return c;
  const Race* race = Race::Latest();
  return race ? race->car.get() : nullptr;
}

std::vector<engine::Image*> GearboxUI::Images() const {
  std::vector<engine::Image*> images;
  for (const auto* list : {&rpmBackground, &rpmFilled}) {
    for (const engine::Ref<engine::Image>& image : *list) {
      if (image) images.push_back(image.get());
    }
  }
  if (separator) images.push_back(separator.get());
  return images;
}

std::vector<engine::Text*> GearboxUI::Texts() const {
  std::vector<engine::Text*> texts;
  for (const engine::Ref<engine::Text>& text : {gearText, speedText, kmhText}) {
    if (text) texts.push_back(text.get());
  }
  return texts;
}

void GearboxUI::Show() {
  for (engine::Image* image : Images()) {
    // A fade still running would go on lowering the alpha after it is set here, so it is stopped
    // first.
    engine::Tweens::Kill(*image);
    image->SetAlpha(1);
  }
  for (engine::Text* text : Texts()) {
    engine::Tweens::Kill(*text);
    text->SetColor(textColor);
  }
}

void GearboxUI::Hide() { FadeOut(0); }

void GearboxUI::FadeOut(float seconds) {
  for (engine::Image* image : Images()) {
    engine::Tweens::Kill(*image);
    if (seconds > 0) {
      engine::Tweens::Fade(*image, 0, seconds);
    } else {
      image->SetAlpha(0);
    }
  }
  for (engine::Text* text : Texts()) {
    engine::Tweens::Kill(*text);
    if (seconds > 0) {
      // The texts restart from textColor, while the images fade from whatever alpha they have.
      engine::Tweens::ColorTo(*text, kTransparentWhite, seconds).From(textColor);
    } else {
      text->SetColor(kTransparentWhite);
    }
  }
}

// Each segment covers 100 / count percent of fullRpm. With 10 segments, 4500 of 6000 rpm is 75
// percent: segment 6 is full, segment 7 gets (75 - 70) / 10 = 0.5 and segment 8 clamps to 0. A
// limit that is zero, negative or NaN gives 0 before any division by it.
float GearboxUI::SegmentFill(float rpm, float fullRpm, int index, int count) {
  if (count <= 0 || !(fullRpm > 0)) return 0;
  const float percent = 100.0f / static_cast<float>(count);
  return std::clamp((rpm * 100.0f / fullRpm - percent * static_cast<float>(index)) / percent, 0.0f, 1.0f);
}

void GearboxUI::ShowSpeed(float metresPerSecond) {
  const float kmh = std::abs(metresPerSecond * 3.6f);
  // "##0" rounds half away from zero, as lround does for any speed a car reaches.
  const long shown = std::lround(kmh);
  // shownKmh_ starts at -1, which no absolute speed rounds to, so the first speed is written.
  if (shown == shownKmh_) return;
  shownKmh_ = shown;
  SetTextIfChanged(speedText.get(), ToString(kmh, "##0"));
}

void GearboxUI::ShowGear(const Gearbox* gearbox) {
  // Without a gearbox the last gear text stays.
  if (!gearbox) return;
  const int gear = gearbox->currentGear;
  if (gear == shownGear_ && gearbox->isShifting == shownShifting_) return;
  shownGear_ = gear;
  shownShifting_ = gearbox->isShifting;
  SetTextIfChanged(gearText.get(), gearbox->isShifting ? "-"
                                   : gear == -1        ? "R"
                                   : gear == 0         ? "N"
                                                       : std::to_string(gear));
}

void GearboxUI::ShowRevs(float rpm, float fullRpm) {
  if (rpm == shownRpm_ && fullRpm == shownFullRpm_) return;
  shownRpm_ = rpm;
  shownFullRpm_ = fullRpm;
  const int count = static_cast<int>(std::min(rpmBackground.size(), rpmFilled.size()));
  for (int i = 0; i < count; ++i) {
    if (engine::Image* fill = rpmFilled[static_cast<size_t>(i)].get()) {
      fill->SetFillAmount(SegmentFill(rpm, fullRpm, i, count));
    }
  }
}

void GearboxUI::Update() {
  const CarMovement* shown = ShownCar();
  if (!shown) return;
  ShowSpeed(shown->speed);
  const Gearbox* gearbox = shown->gearbox.get();
  ShowGear(gearbox);
  const float rpm = debug ? debugRpm : (gearbox ? gearbox->currentRpm : 0.0f);
  const CarStatsCommon* common = carStatsCommon ? carStatsCommon.get() : shown->carStatsCommon.get();
  // With maxRPM 7000 and a margin of 500 the bar is full at 6500. Without a stats record the limit
  // is 0 and the segments stay empty.
  ShowRevs(rpm, common ? common->maxRPM - common->WheelspinRevLimitMargin : 0.0f);
}

}  // namespace kolvex
