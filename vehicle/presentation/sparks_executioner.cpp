/*
 * Destroys the whole game object, not just this component, Lifetime after Start has run.
 */
#include "vehicle/presentation/sparks_executioner.h"

#include "engine/game_object.h"

namespace kolvex {

void SparksExecutioner::Start() { Invoke("DestroySelf", Lifetime, [this] { DestroySelf(); }); }

void SparksExecutioner::DestroySelf() { engine::Destroy(gameObject()); }

}  // namespace kolvex
