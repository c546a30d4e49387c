/*
 * Decides which frame of the running window becomes which named picture, working from state that
 * scene events and the race leave behind. Scene load and unload callbacks start or end one pending
 * scene; DueBefore then names the picture for the frame about to be drawn, and DueAfter names one
 * for the frame just drawn. DueAfter also looks at the race and sets flags that the next DueBefore
 * consumes, so the two must alternate around each frame.
 */
#include "app/desktop/screenshot_series.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui/graphic.h"
#include "race/race_timer.h"
#include "race/screens/duel_results.h"
#include "race/screens/race_results.h"

namespace kolvex::app {

void ScreenshotSeries::Attach() {
  loaded_ = engine::SceneManager::sceneLoaded().Subscribe([this](engine::Scene& scene, engine::LoadSceneMode mode) {
    // Additive loads are ignored, and a later single load replaces a scene still pending.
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
  // At most one name is returned per call, in this order; a race flag that loses its turn stays
  // set for a later frame.
  if (requested_ && now - requested_->at >= kRequestDelay) {
    std::string name = std::move(requested_->name);
    requested_.reset();
    return Take(std::move(name));
  }
  if (pending_ && pending_->loadedAt) {
    // Counting starts only once DueAfter has stamped loadedAt, so the frame in which the load
    // ended does not count.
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
  if (raceResultsDue_) {
    raceResultsDue_ = false;
    if (!Taken("race-results")) return Take("race-results");
  }
  return {};
}

std::string ScreenshotSeries::FollowResults(double now) {
  duelResultsUp_ = false;
  if (Taken("race-results") && Taken("duel-results")) return {};
  // Only while a race clock runs (a track scene): no scan of other scenes.
  if (!RaceTimer::Latest()) {
    raceResultsSince_.reset();
    return {};
  }
  if (!Taken("race-results")) {
    const RaceResultsHud* race = engine::FindObjectOfType<RaceResultsHud>(true);
    if (race && race->raceFinishedShown()) {
      // The clock starts at the first sighting and restarts if the final line disappears: first
      // seen at 20.0, the picture falls due from 21.0.
      if (!raceResultsSince_) raceResultsSince_ = now;
      raceResultsDue_ = now - *raceResultsSince_ >= kRaceResultsDelay;
    } else {
      raceResultsSince_.reset();
    }
  }
  if (!Taken("duel-results")) {
    const DuelResultsHud* duel = engine::FindObjectOfType<DuelResultsHud>();
    if (duel && duel->gameObject().activeInHierarchy()) {
      duelResultsUp_ = true;
      const engine::Image* rewards = duel->buttonRewards.get();
      // Its fade in done: the opening has run.
      if (rewards && rewards->gameObject().activeInHierarchy() && rewards->color().a >= 1.0f) {
        return Take("duel-results");
      }
    }
  }
  return {};
}

std::string ScreenshotSeries::DueAfter(double now) {
  std::string left = std::move(leaving_);
  // A moved-from string has an unspecified value, so it is cleared explicitly.
  leaving_.clear();
  if (!left.empty()) Take(left);
  if (pending_ && !pending_->loadedAt) pending_->loadedAt = now;
  if (const RaceTimer* timer = RaceTimer::Latest()) {
    // Rounding up makes step 2 cover countdown values above 1 up to 2, for example 1.4.
    const float step = std::ceil(timer->countdown);
    if (!timer->raceStarted && timer->countdown > 0 && step == static_cast<float>(kRaceStartStep)) {
      raceStartDue_ = !Taken("race-start");
    }
    if (timer->raceStarted && timer->currentTime >= kMidRaceTime) midRaceDue_ = !Taken("mid-race");
  }
  std::string results = FollowResults(now);
  return left.empty() ? results : left;
}

}  // namespace kolvex::app
