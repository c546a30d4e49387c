#pragma once
// An on-screen frames-per-second label whose background turns red when the rate has just
// dropped. It is laid out on a 1920 x 1080 reference screen and scaled to the real one.

#include <memory>
#include <string>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/gui.h"
#include "engine/rect.h"
#include "engine/render/texture.h"
#include "engine/routine.h"

namespace kolvex {

class HUDFPS : public engine::Component {
 public:
  engine::Rect startRect{10, 75, 100, 50};
  float frequency = 0.5f;
  int nbDecimal = 1;
  int fontSize = 50;
  std::string font;
  engine::Color greenColor = engine::Color::green;
  engine::Color redColor = engine::Color::red;

  float accumulatedFps = 0;
  int frameCount = 0;
  std::string fpsText;
  float lastFps = 0;

  void Start() override;
  void Update() override;
  void OnGUI() override;
  engine::Routine UpdateFpsText();

  // Refreshes the text from the frames counted since the last refresh (what the routine does).
  void Refresh();
  bool showingRed() const { return background_ && background_ == redTexture_; }

 private:
  bool styled_ = false;
  engine::GUIStyle style_;
  std::shared_ptr<engine::Texture2D> greenTexture_;
  std::shared_ptr<engine::Texture2D> redTexture_;
  std::shared_ptr<engine::Texture2D> background_;
  void MakeStyle();
};

}  // namespace kolvex
