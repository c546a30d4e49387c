#pragma once
// The device's video advert service: rewarded and interstitial videos by placement id.
//
// The game initialises the service once at start-up (its game id at the advert network, and
// whether to serve test adverts), then asks it to show a placement. Everything the service has to
// say comes through its events, on the main thread, in a later frame: a placement ready to show,
// an advert started, an error (a message), an advert finished (the placement and how it ended).
// Listeners subscribe and keep the Subscription (dropping it unsubscribes).

#include <string>
#include <vector>

#include "engine/event.h"

namespace platform {

enum class ShowResult {
  // The advert did not play to its end because of an error.
  Failed,
  // The player closed it early.
  Skipped,
  // Watched to the end.
  Finished,
};

const char* ShowResultName(ShowResult result);

namespace placements {
inline constexpr const char* kRewardedVideo = "rewardedVideo";
inline constexpr const char* kInterstitialVideo = "InterstitialVideo";
}  // namespace placements

class Adverts {
 public:
  virtual ~Adverts() = default;
  virtual void Initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool isInitialized() const = 0;
  virtual void Show(const std::string& placementId) = 0;

  engine::Event<const std::string& /*placementId*/> onReady;
  engine::Event<const std::string& /*placementId*/> onStart;
  engine::Event<const std::string& /*message*/> onError;
  engine::Event<const std::string& /*placementId*/, ShowResult> onFinish;
};

// A test double that only records what it was asked, and raises nothing.
class RecordingAdverts final : public Adverts {
 public:
  struct Initialization {
    std::string gameId;
    bool testMode = false;
  };

  void Initialize(const std::string& gameId, bool testMode) override {
    initializations.push_back({gameId, testMode});
  }
  bool isInitialized() const override { return !initializations.empty(); }
  void Show(const std::string& placementId) override { shown.push_back(placementId); }

  std::vector<Initialization> initializations;
  std::vector<std::string> shown;
};

}  // namespace platform
