/*
 * Releases confetti into a panel by the level clock. Start decides once whether to run; Update
 * then makes a first batch and another whenever the step time has passed, and SpawnBatch
 * instantiates the pieces and hands them the area, camera and bounds flags.
 */
#include "vehicle/presentation/confetti_generator.h"

#include "engine/game_object.h"
#include "engine/random.h"
#include "engine/time.h"
#include "race/duel_session.h"
#include "vehicle/presentation/confetti.h"

namespace kolvex {

void ConfettiGenerator::Start() {
  const DuelSession& duel = DuelSession::Instance();
  isGenerating = startRightAway || (duel.duelResult && duel.duelResult->outcome == DuelOutcome::PlayerWon);
}

void ConfettiGenerator::SpawnBatch(int count, bool randomDepth) {
  const engine::RectTransform* area = canvasRectTransform.get();
  if (!confettiPrefab || !area) return;
  for (int i = 0; i < count; ++i) {
    engine::GameObject& piece = confettiPrefab->Instantiate(containerPanel.get());
    Confetti* c = piece.GetComponent<Confetti>();
    if (!c) continue;
    // Range leaves out its upper bound, so on average one piece in five drifts in depth.
    const bool inDepth = randomDepth && engine::Random::Global().Range(0, 5) == 0;
    c->Init(*area, inDepth, checkBoundingRect, invertedBoundingRect, camera.get());
    ++spawnedCount;
  }
  lastBatch = count;
}

void ConfettiGenerator::Update() {
  if (!isGenerating) return;
  const float t = engine::Time::timeSinceLevelLoad() * 1000.0f;
  if (static_cast<int>(lastSpawnMs) == 0) {
    SpawnBatch(initialConfettiCount, false);
    // With 10 and 30 the batches hold 10, 20, 21, 22 and so on up to 30.
    batchSize = 2 * initialConfettiCount;
    lastSpawnMs = t;
  } else if (t - lastSpawnMs > static_cast<float>(confettiGenerationStepMs)) {
    SpawnBatch(batchSize, true);
    lastSpawnMs = t;
    if (batchSize < maxConfettiCount) ++batchSize;
  }
}

}  // namespace kolvex
