#pragma once
// Graphics quality levels by name (the game stores the chosen name), vertical sync, and the
// render-pipeline asset in use (whose render scale sets the 3-D resolution against the screen).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A set of rendering options the game switches between; only its render scale matters to the
// game's own code (the showroom and race variants at full, three-quarter and half resolution).
struct RenderPipelineAsset {
  std::string name;
  float renderScale = 1.0f;
};

class QualitySettings {
 public:
  QualitySettings() = delete;

  // "Low", "Medium", "High" unless the backend defines others.
  static std::vector<std::string> names();
  static void SetNames(std::vector<std::string> names);
  static int GetQualityLevel();
  // An index outside the list is refused (logged), the level stays.
  static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
  static std::string currentName();

  static int vSyncCount();
  static void SetVSyncCount(int count);

  static std::shared_ptr<const RenderPipelineAsset> renderPipeline();
  static void SetRenderPipeline(std::shared_ptr<const RenderPipelineAsset> asset);
  // The render scale of the asset in use (1 without one).
  static float renderScale();
};

}  // namespace engine
