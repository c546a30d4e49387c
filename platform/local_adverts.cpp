#include "platform/local_adverts.h"

#include "engine/color.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "platform/next_frame.h"

namespace platform {

namespace {

// Over every screen of the game.
constexpr int kPanelSortingOrder = 30000;

bool IsPlacement(const std::string& id) {
  return id == placements::kRewardedVideo || id == placements::kInterstitialVideo;
}

}  // namespace

// Keeps the panel up for its time, then ends the advert.
class LocalAdverts::Playback final : public engine::Component {
 public:
  std::weak_ptr<LocalAdverts> owner;
  std::string placementId;
  NextShow next = NextShow::Finished;
  double seconds = 0;
  double startedAt = 0;
  bool ended = false;

  void Update() override {
    if (ended || engine::Time::realtimeSinceStartupAsDouble() - startedAt < seconds) return;
    ended = true;
    engine::Destroy(gameObject());
    if (auto adverts = owner.lock()) adverts->EndShow(placementId, next);
  }
};

std::string LocalAdverts::UnknownPlacement(const std::string& placementId) {
  return "No placement '" + placementId + "'";
}

void LocalAdverts::Initialize(const std::string& gameId, bool testMode) {
  engine::Log::Info("Adverts initialized for game {} (test mode {})", gameId, testMode);
  gameId_ = gameId;
  testMode_ = testMode;
  const bool first = !initialized_;
  initialized_ = true;
  if (!first) return;
  RunNextFrame([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    self->onReady.Raise(placements::kRewardedVideo);
    self->onReady.Raise(placements::kInterstitialVideo);
  });
}

bool LocalAdverts::isShowing() const { return static_cast<bool>(panel_); }

void LocalAdverts::Show(const std::string& placementId) {
  const NextShow next = nextShow_;
  nextShow_ = NextShow::Finished;
  std::string error;
  if (!initialized_) {
    error = kNotInitialized;
  } else if (!IsPlacement(placementId)) {
    error = UnknownPlacement(placementId);
  } else if (isShowing()) {
    error = kAlreadyShowing;
  } else if (next == NextShow::ErrorBeforeStart) {
    error = kAdvertFailed;
  }
  if (!error.empty()) {
    RunNextFrame([weak = weak_from_this(), error] {
      if (auto self = weak.lock()) self->onError.Raise(error);
    });
    return;
  }
  // The panel is made now and shown in the next frame; an application that ends first takes it
  // along, and with it the advert.
  engine::GameObject& panel = engine::UiFactory::Canvas(kPanelName, kPanelSortingOrder);
  panel.SetActive(false);
  engine::DontDestroyOnLoad(panel);
  engine::GameObject& background = engine::UiFactory::Image(
      panel.transform(), "Background", {0.0f, 0.0f}, {0.0f, 0.0f}, engine::Color::black);
  if (auto* rect = dynamic_cast<engine::RectTransform*>(&background.transform())) {
    rect->StretchToParent();
  }
  engine::GameObject& label = engine::UiFactory::Text(background.transform(), "Text", {0.0f, 0.0f},
                                                      {1200.0f, 200.0f}, "Advert");
  if (auto* text = label.GetComponent<engine::Text>()) {
    text->alignment = engine::TextAnchor::MiddleCenter;
    text->fontSize = 96;
    text->SetColor(engine::Color::white);
    text->raycastTarget = false;
  }
  auto& playback = panel.AddComponent<Playback>();
  playback.owner = weak_from_this();
  playback.placementId = placementId;
  playback.next = next;
  playback.seconds = advertSeconds;
  panel_ = panel;
  RunNextFrame([weak = weak_from_this(), placementId] {
    if (auto self = weak.lock()) self->StartShow(placementId);
  });
}

void LocalAdverts::StartShow(const std::string& placementId) {
  engine::GameObject* panel = panel_.get();
  if (panel == nullptr) return;
  if (auto* playback = panel->GetComponent<Playback>()) {
    playback->startedAt = engine::Time::realtimeSinceStartupAsDouble();
  }
  panel->SetActive(true);
  onStart.Raise(placementId);
}

void LocalAdverts::EndShow(const std::string& placementId, NextShow next) {
  panel_.reset();
  switch (next) {
    case NextShow::Skipped:
      onFinish.Raise(placementId, ShowResult::Skipped);
      break;
    case NextShow::Failed:
      onFinish.Raise(placementId, ShowResult::Failed);
      break;
    case NextShow::ErrorThenFailed:
      onError.Raise(kAdvertFailed);
      onFinish.Raise(placementId, ShowResult::Failed);
      break;
    case NextShow::Finished:
    case NextShow::ErrorBeforeStart:
      onFinish.Raise(placementId, ShowResult::Finished);
      break;
  }
}

}  // namespace platform
