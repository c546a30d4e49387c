/*
 * Loads the texture for the current screen shape once at Start, and asks the engine to drop unused
 * assets when destroyed.
 */
#include "frontend/widgets/aspect_ratio_adjusted_image.h"

#include "core/screen_aspect.h"
#include "engine/application.h"
#include "engine/render/resources.h"
#include "engine/ui/graphic.h"

namespace kolvex {

const std::string& AspectRatioAdjustedImage::ChoosePath() const {
  switch (ScreenAspects::Current()) {
    case ScreenAspect::Ratio16x9: return texture16X9;
    case ScreenAspect::Ratio18x9: return texture18X9;
    case ScreenAspect::Ratio21x9: return texture21X9;
  }
  // Reached just for a value outside the three cases, so the function returns a valid reference
  // either way.
  return texture16X9;
}

void AspectRatioAdjustedImage::Start() {
  engine::RawImage* target = image.get();
  if (!target) return;
  // A missing texture is logged by the loader; the image keeps what it showed.
  if (auto texture = engine::Resources::LoadTexture(ChoosePath())) target->SetTexture(texture);
}

void AspectRatioAdjustedImage::OnDestroy() {
  if (engine::Application::Exists()) engine::Resources::UnloadUnusedAssets();
}

}  // namespace kolvex
