#pragma once
// The shaders a scene draws with, gathered so they can be made ready together before the scene
// loads: their first use then does not stall a frame in the middle of a race. A collection is
// data, resources/shaders/<name>.json:
//
//   {"shaders": ["Kolvex/CarOpaque", "Kolvex/CarTransparent"]}
//
// WarmUp blocks until every shader of the collection is ready. As all presentation state here, it
// is recorded (warmed, how often) so a test sees it; a drawing backend makes its programs ready
// when it opens, before any scene is drawn.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/material.h"

namespace engine {

class ShaderVariantCollection {
 public:
  ShaderVariantCollection(std::string name, std::vector<std::shared_ptr<const Shader>> shaders);

  // The collection resources/shaders/<name>.json; nullptr (logged, naming the file) when there is
  // none, it is not JSON, or it names no shaders.
  static std::shared_ptr<ShaderVariantCollection> Load(std::string_view name);

  const std::string& name() const { return name_; }
  const std::vector<std::shared_ptr<const Shader>>& shaders() const { return shaders_; }
  int shaderCount() const { return static_cast<int>(shaders_.size()); }

  // Makes every shader of the collection ready now.
  void WarmUp();
  bool isWarmedUp() const { return warmUpCount_ > 0; }
  int warmUpCount() const { return warmUpCount_; }

 private:
  std::string name_;
  std::vector<std::shared_ptr<const Shader>> shaders_;
  int warmUpCount_ = 0;
};

}  // namespace engine
