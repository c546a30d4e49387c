#pragma once
// The race HUD's speed, gear and rev bar (`GearboxUI`): the player car's speed in km/h, its gear
// ("R", "N", the number, or "-" while shifting) and a bar of segments that fills with the revs
// and is full at the rev limit less the wheelspin margin. The HUD shows it at countdown step 3,
// hides it at every race reset and fades it out with the rest of the HUD.
//
// Texts are written only when what they show changes.

#include <memory>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/object.h"
#include "vehicle/car_stats.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace kolvex {

class CarMovement;
class Gearbox;

class GearboxUI : public engine::Component {
 public:
  // ----- Editor fields (resources/tuning/RaceUI.json, "gearboxUi"; widgets from the layout).
  engine::Color textColor = engine::Color::white;
  // One background and one fill per bar segment, the same number of each, left to right.
  std::vector<engine::Ref<engine::Image>> rpmBackground;
  std::vector<engine::Ref<engine::Image>> rpmFilled;
  engine::Ref<engine::Image> separator;
  engine::Ref<engine::Text> gearText, speedText, kmhText;
  // The rev limits; null: the shown car's own record.
  std::shared_ptr<const CarStatsCommon> carStatsCommon;
  bool debug = false;
  float debugRpm = 0;
  // The car shown; null: the race's player car (Race::car).
  engine::Ref<CarMovement> car;

  // ----- Run-time.
  float segmentPercent = 0;

  // Segments, separator and texts at full opacity at once.
  void Show();
  // FadeOut over 0 s: at once.
  void Hide();
  // Segments and separator to alpha 0, the texts from textColor to transparent, over `seconds`.
  void FadeOut(float seconds);

  // The fill of segment `index` of `count` at `rpm`, with the bar full at `fullRpm`.
  static float SegmentFill(float rpm, float fullRpm, int index, int count);

  void Start() override;
  void Update() override;

 private:
  CarMovement* ShownCar() const;
  void ShowSpeed(float metresPerSecond);
  void ShowGear(const Gearbox* gearbox);
  void ShowRevs(float rpm, float fullRpm);
  std::vector<engine::Image*> Images() const;
  std::vector<engine::Text*> Texts() const;

  // What the texts and the bar show now, so they are worked out again only when it changes.
  long shownKmh_ = -1;
  int shownGear_ = -2;
  bool shownShifting_ = false;
  float shownRpm_ = -1, shownFullRpm_ = -1;
};

}  // namespace kolvex
