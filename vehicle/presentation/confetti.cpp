/*
 * Animates one confetti piece: Init scatters it over an area and gives it a random start time, and
 * Update then moves, turns and fades it until it has travelled half the area's height and is
 * destroyed. Init has to come first, since it supplies the area size, start time and hidden colour
 * that Update uses. The current alpha is kept in the material's colour, which Update reads back
 * each frame.
 */
#include "vehicle/presentation/confetti.h"

#include "engine/game_object.h"
#include "engine/random.h"
#include "engine/render/screen.h"
#include "engine/time.h"

namespace kolvex {

namespace {
// The pieces' material colour, as on the car materials.
const int kBaseColor = engine::Shader::PropertyToID("_BaseColor");
}  // namespace

void Confetti::Awake() {
  // Every piece fades on its own.
  if (engine::Renderer* r = meshRenderer.get()) r->material();
}

engine::Color Confetti::color() const {
  const engine::Renderer* r = meshRenderer.get();
  const auto& m = r ? r->sharedMaterial() : nullptr;
  return m ? m->GetColor(kBaseColor) : engine::Color::clear;
}

void Confetti::SetColor(const engine::Color& c) {
  engine::Renderer* r = meshRenderer.get();
  if (!r) return;
  if (const auto& m = r->sharedMaterial()) m->SetColor(kBaseColor, c);
}

void Confetti::Init(const engine::RectTransform& area, bool inDepth, bool bounds, bool inverted,
                    engine::Camera* cam) {
  engine::Random& random = engine::Random::Global();
  hiddenColor = confettiColor.WithAlpha(0);
  const engine::Rect r = area.rect();
  areaWidth = r.width;
  areaHeight = r.height;
  engine::Transform& t = transform();
  // The offset is added to the piece's present position. For an area of 800 by 400, x shifts by
  // -400 to 400 and y by -200 to 150.
  t.SetLocalPosition(t.localPosition() + engine::Vector3(random.Range(-areaWidth / 2, areaWidth / 2),
                                                         random.Range(-areaHeight / 2, areaHeight * 3 / 8),
                                                         random.Range(0.0f, zRange)));
  t.Rotate(engine::Vector3(random.Range(0.0f, 180.0f), random.Range(0.0f, 180.0f), 0));
  startTime = engine::Time::timeSinceLevelLoad() +
              random.Range(0.0f, static_cast<float>(animationDurationSeconds));
  SetColor(hiddenColor);
  moveInDepth = inDepth;
  checkBounds = bounds;
  invertedBounds = inverted;
  camera = cam;
}

void Confetti::Update() {
  if (engine::Time::timeSinceLevelLoad() < startTime) return;
  engine::Transform& t = transform();
  if (checkBounds) {
    if (const engine::Camera* cam = camera.get()) {
      const engine::Vector3 s = cam->WorldToScreenPoint(t.localPosition());
      // The screen is split along a diagonal. Normally points below the line y = x are hidden;
      // inverted, those with x + y under the screen height are. At height 1000, the point (300,
      // 600) shows normally and is hidden when inverted.
      const bool hidden = invertedBounds ? s.x < static_cast<float>(engine::Screen::height()) - s.y : s.y < s.x;
      if (hidden) {
        SetColor(hiddenColor);
        return;
      }
    }
  }
  if (!started) {
    started = true;
    SetColor(confettiColor.WithAlpha(startAlpha));
  }
  // The speeds are distances per update, not per second. With an area height of 400 and a speed of
  // 2, the piece is destroyed on its 101st moving update.
  travelled += yAnimationSpeed;
  if (travelled > areaHeight / 2) engine::Destroy(gameObject());
  t.SetLocalPosition(t.localPosition() + engine::Vector3(0, yAnimationSpeed, moveInDepth ? -zAnimationSpeed : 0));
  t.Rotate(engine::Vector3(rotationSpeedX, rotationSpeedY, 0));
  engine::Color c = color();
  float a = c.a;
  // Alpha climbs to maxAlpha once and then only falls. From 0 with a step of 0.25 and a maximum of
  // 1, the fourth update reaches 1 and sets fadingOut, and the fifth gives 0.75.
  if (!fadingOut) {
    if (a < maxAlpha) a += alphaStep;
  } else if (a > 0) {
    a -= alphaStep;
  }
  if (a >= maxAlpha) fadingOut = true;
  SetColor(c.WithAlpha(a));
}

}  // namespace kolvex
