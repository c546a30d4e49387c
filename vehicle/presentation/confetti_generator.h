#pragma once
// The confetti of a won duel on the duel results screen: batches of pieces at a fixed interval,
// each batch one piece bigger than the last up to maxConfettiCount, spread over a canvas panel.
// It runs by itself once its object is active, when told to start at once or when the player
// won the duel.

#include <memory>

#include "engine/component.h"
#include "engine/prefab.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace kolvex {

class ConfettiGenerator : public engine::Component {
 public:
  bool startRightAway = false;
  int initialConfettiCount = 10;
  int maxConfettiCount = 30;
  int confettiGenerationStepMs = 500;
  bool checkBoundingRect = false;
  bool invertedBoundingRect = false;
  engine::Ref<engine::RectTransform> canvasRectTransform;
  engine::Ref<engine::Transform> containerPanel;
  // The piece template: its root carries a Confetti.
  std::shared_ptr<engine::Prefab> confettiPrefab;
  engine::Ref<engine::Camera> camera;

  bool isGenerating = false;
  float lastSpawnMs = 0;
  int batchSize = 0;
  // Pieces made so far, and the size of the last batch (for tools and tests).
  int spawnedCount = 0;
  int lastBatch = 0;

  void Start() override;
  void Update() override;

 private:
  void SpawnBatch(int count, bool randomDepth);
};

}  // namespace kolvex
