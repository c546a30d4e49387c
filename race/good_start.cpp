/*
 * Turns a reaction time into a start grade, shows it on the banner and records it in the duel.
 * ShowGoodStart derives the perfect window from the car's acceleration, lets GradeStart compare
 * the two, then writes text, face colour and outline to the label. The grade goes into the duel's
 * slot for the current race even when the banner has no label. Present comes last, once text and
 * colours are set.
 */
#include "race/good_start.h"

#include <cmath>

#include "engine/log.h"
#include "engine/render/material.h"
#include "engine/render/screen.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "vehicle/car_movement.h"
#include "vehicle/car_stats.h"

namespace kolvex {

StartGrade GradeStart(float reactionTime, float perfectStartTime) {
  // The sign of the time reaches only StartGradeText; the grade uses its size. With a window of
  // 0.25, a time of -0.375 is below 0.5 and gives GREAT_START, while exactly 0.75 is BAD because
  // the comparisons are strict.
  const float r = std::abs(reactionTime);
  StartGrade grade;
  grade.text = StartGradeText(reactionTime, perfectStartTime);
  if (r < perfectStartTime) {
    grade.grade = PERFECT_START;
  } else if (r < 2 * perfectStartTime) {
    grade.grade = GREAT_START;
  } else if (r < 3 * perfectStartTime) {
    grade.grade = GOOD_START;
  } else {
    grade.grade = BAD;
  }
  grade.good = grade.grade != BAD;
  return grade;
}

namespace {
std::string Describe(const engine::Color& c) {
  return fmt::format("RGBA({:.3f}, {:.3f}, {:.3f}, {:.3f})", c.r, c.g, c.b, c.a);
}
}  // namespace

engine::Color GoodStart::outlineColor() const {
  const engine::Text* label = text.get();
  if (!label || !label->material) return engine::Color::white;
  return label->material->GetColor(kOutlineColorProperty);
}

void GoodStart::SetOutlineColor(const engine::Color& color) {
  engine::Text* label = text.get();
  if (!label) return;
  if (!label->material) label->material = engine::Material::Create(kTextShader, "GoodStartText");
  label->material->SetColor(kOutlineColorProperty, color);
}

void GoodStart::ShowGoodStart() {
  if (!reactionTime) return;
  Race* race = Race::Latest();
  const CarMovement* car = race ? race->car.get() : nullptr;
  // Without a race, a car or its stats the window is taken for an acceleration of 0, so a grade is
  // still given.
  const float acceleration = car && car->carStats ? car->carStats->acceleration : 0.0f;
  const float perfect = gameplay().GetPerfectStartTime(acceleration);
  const StartGrade grade = GradeStart(*reactionTime, perfect);

  if (engine::Text* label = text.get()) {
    label->SetText(grade.text);
    switch (grade.grade) {
      case PERFECT_START: label->SetColor(perfectColor); break;
      case GREAT_START: label->SetColor(greatColor); break;
      case GOOD_START: label->SetColor(goodColor); break;
      default: label->SetColor(badColor); break;
    }
  }
  if (grade.good) {
    SetOutlineColor(goodOutlineColor);
  } else {
    engine::Log::Info("Outline is {}", Describe(outlineColor()));
    SetOutlineColor(badOutlineColor);
  }

  DuelSession& duel = duelSession ? *duelSession : DuelSession::Instance();
  if (duel.IsSecondRace()) {
    duel.race2Start = grade.grade;
  } else {
    duel.race1Start = grade.grade;
  }

  Present(static_cast<float>(engine::Screen::width()), 0.0f, gameplay().goodStartDisplayTime);
}

}  // namespace kolvex
