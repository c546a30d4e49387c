#pragma once
// The desktop's advert service: plays a stand-in advert for the two placements the game uses,
// "rewardedVideo" and "InterstitialVideo". A shown advert starts in the next frame with a
// full-screen panel named "Advert" over everything (it takes every pointer), stays for
// `advertSeconds` of real time and ends Finished. A Show before Initialize, of another placement,
// or while an advert plays, ends in an error (next frame) and nothing plays.
//
// Tests and developers steer the next show: each result, an error instead of the advert, or an
// error at its end followed by Failed (as some advert networks report a broken video).

#include <memory>
#include <string>

#include "engine/object.h"
#include "platform/adverts.h"

namespace engine {
class GameObject;
}

namespace platform {

class LocalAdverts final : public Adverts, public std::enable_shared_from_this<LocalAdverts> {
 public:
  enum class NextShow {
    Finished,
    Skipped,
    Failed,
    // onError (kAdvertFailed) instead of the advert: no start, no finish.
    ErrorBeforeStart,
    // The advert plays, then onError (kAdvertFailed) and onFinish Failed.
    ErrorThenFailed,
  };

  static constexpr const char* kPanelName = "Advert";
  static constexpr const char* kNotInitialized = "The advert service is not initialized";
  static constexpr const char* kAlreadyShowing = "An advert is already showing";
  static constexpr const char* kAdvertFailed = "The advert could not be played";
  // "No placement '<id>'"
  static std::string UnknownPlacement(const std::string& placementId);

  // How long an advert stays on screen, in seconds of real time (0: it ends in the frame it
  // starts).
  float advertSeconds = 1.0f;

  // Made with make_shared (answers hold the service weakly).
  LocalAdverts() = default;

  // Ready at once; onReady for each placement comes in the next frame.
  void Initialize(const std::string& gameId, bool testMode) override;
  bool isInitialized() const override { return initialized_; }
  void Show(const std::string& placementId) override;

  // Steers the next show; later ones finish again.
  void SetNextShow(NextShow next) { nextShow_ = next; }
  // True from a Show that plays until its advert ends.
  bool isShowing() const;

  const std::string& gameId() const { return gameId_; }
  bool testMode() const { return testMode_; }

 private:
  class Playback;
  void StartShow(const std::string& placementId);
  void EndShow(const std::string& placementId, NextShow next);

  std::string gameId_;
  bool testMode_ = false;
  bool initialized_ = false;
  NextShow nextShow_ = NextShow::Finished;
  engine::Ref<engine::GameObject> panel_;
};

}  // namespace platform
