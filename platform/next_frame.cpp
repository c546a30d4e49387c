#include "platform/next_frame.h"

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/time.h"

namespace platform {
namespace {

class NextFrameActions final : public engine::System {
 public:
  void Post(std::function<void()> action) {
    waiting_.push_back({engine::Time::frameCount(), std::move(action)});
  }

  void BeginFrame() override {
    const uint64_t frame = engine::Time::frameCount();
    std::vector<Waiting> due;
    std::vector<Waiting> later;
    for (Waiting& w : waiting_) (w.postedInFrame < frame ? due : later).push_back(std::move(w));
    waiting_ = std::move(later);
    for (Waiting& w : due) {
      try {
        w.action();
      } catch (const std::exception& e) {
        engine::Log::Error("Exception in a platform service's answer: {}", e.what());
      }
    }
  }

 private:
  struct Waiting {
    uint64_t postedInFrame;
    std::function<void()> action;
  };
  std::vector<Waiting> waiting_;
};

}  // namespace

void RunNextFrame(std::function<void()> action) {
  engine::Application::Current().GetSystem<NextFrameActions>().Post(std::move(action));
}

}  // namespace platform
