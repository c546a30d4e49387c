/*
 * Gives each object a unique id and a liveness record whose clearing makes every Ref read null.
 */
#include "engine/object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<uint64_t> g_nextInstanceId{1};
}

Object::Object()
    : live_(std::make_shared<detail::Liveness>(detail::Liveness{this})),
      id_(g_nextInstanceId.fetch_add(1, std::memory_order_relaxed)) {}

Object::~Object() { live_->target = nullptr; }

}  // namespace engine
