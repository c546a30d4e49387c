#include "app/desktop/screenshot_series.h"

#include <cmath>

#include "engine/scene.h"
#include "race/race_timer.h"

namespace kolvex::app {

void ScreenshotSeries::Attach() {
  loaded_ = engine::SceneManager::sceneLoaded().Subscribe([this](engine::Scene& scene, engine::LoadSceneMode mode) {
    if (onRequest || mode != engine::LoadSceneMode::Single || Taken(scene.name())) return;
    pending_ = Pending{scene.name(), std::nullopt, 0};
  });
  unloaded_ = engine::SceneManager::sceneUnloaded().Subscribe([this](engine::Scene& scene) {
    if (!pending_ || pending_->name != scene.name()) return;
    // Leaving before its picture was due: the frame just drawn is its last one. A scene that was
    // never drawn gives none.
    if (pending_->framesDrawn > 0) leaving_ = pending_->name;
    pending_.reset();
  });
}

std::string ScreenshotSeries::Take(std::string name) {
  taken_.insert(name);
  return name;
}

bool ScreenshotSeries::Request(std::string name, double now) {
  if (requested_ || Taken(name)) return false;
  requested_ = Requested{std::move(name), now};
  return true;
}

std::string ScreenshotSeries::DueBefore(double now) {
  if (requested_ && now - requested_->at >= kRequestDelay) {
    std::string name = std::move(requested_->name);
    requested_.reset();
    return Take(std::move(name));
  }
  if (pending_ && pending_->loadedAt) {
    ++pending_->framesDrawn;
    if (now - *pending_->loadedAt >= kSceneDelay) {
      std::string name = std::move(pending_->name);
      pending_.reset();
      return Take(std::move(name));
    }
  }
  if (raceStartDue_) {
    raceStartDue_ = false;
    if (!Taken("race-start")) return Take("race-start");
  }
  if (midRaceDue_) {
    midRaceDue_ = false;
    if (!Taken("mid-race")) return Take("mid-race");
  }
  return {};
}

std::string ScreenshotSeries::DueAfter(double now) {
  std::string left = std::move(leaving_);
  leaving_.clear();
  if (!left.empty()) Take(left);
  if (pending_ && !pending_->loadedAt) pending_->loadedAt = now;
  if (const RaceTimer* timer = RaceTimer::Latest()) {
    const float step = std::ceil(timer->countdown);
    if (!timer->raceStarted && timer->countdown > 0 && step == static_cast<float>(kRaceStartStep)) {
      raceStartDue_ = !Taken("race-start");
    }
    if (timer->raceStarted && timer->currentTime >= kMidRaceTime) midRaceDue_ = !Taken("mid-race");
  }
  return left;
}

}  // namespace kolvex::app
