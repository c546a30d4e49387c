#pragma once
// The main menu "MainMenu", the hub after start-up: the player's car turning on the showroom
// stand (the menu camera orbits it under one finger), its name and performance rating, trophies,
// money and tokens, and the buttons to the other screens. When it opens it offers today's daily
// reward (the panel, once per UTC day), announces the track records of the last duel (after the
// reward is dealt with), cancels the pending daily-reward reminder, fades the music in and
// measures in the background how much each unlocked tour still has to download
// (`DuelSession.tourDownloadSizes`, MB, -1 while unknown), one tour after the other.
//
// Race opens "Tournaments" ("Server" mode, or no mode) or the local track picker "TrackSelect" on
// top ("Local"); Settings opens "Settings" on top over a snapshot of the showroom; Shop, Upgrade
// and LeaderBoard replace the menu; Customize loads "Customize" behind the loading view.
//
// The claim's answer and each download size's answer hold the menu by `Ref`: once the menu is
// gone they still write the duel session, and nothing of the screen.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/gameplay_settings.h"
#include "engine/color.h"
#include "engine/math.h"
#include "core/tours.h"
#include "core/tracks.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "kolvex.pb.h"
#include "platform/clock.h"

namespace engine {
class Button;
class Camera;
class GameObject;
class Text;
}  // namespace engine

namespace kolvex {

class CameraTouchRotation;
class CarStand;
class DailyRewards;
class DragSource;
class TrackRecordOverlay;

// The showroom of the menu screens (resources/tuning/Showroom.json): where the car stand stands
// and how fast it turns, the menu camera (its pose, looking at the stand's target point, field of
// view, background) and its orbit's speeds and limits, and the floor under the car.
struct ShowroomTuning {
  engine::Vector3 standPosition{0, 0, 0};
  float standYaw = 0;
  float rotateSpeed = 0;
  engine::Vector3 cameraPosition{4.5f, 1.6f, 5.5f};
  // Where the camera looks and orbits about, in the stand's frame.
  engine::Vector3 cameraTarget{0, 0.6f, 0};
  float fieldOfView = 35;
  engine::Color background{0.07f, 0.1f, 0.16f, 1};
  float xSpeed = 12;
  float ySpeed = 6;
  int yMinLimit = 2;
  int yMaxLimit = 40;
  float dampening = 6;
  float zoomRate = 40;
  float minDistance = 4;
  float maxDistance = 11;
  // A box under the car (none when its size is zero), drawn in its surface's colour.
  engine::Vector3 floorSize{0, 0, 0};
  std::string floorMaterial = "Concrete";

  // Throws engine::TuningError naming the file and the field of a bad value.
  static ShowroomTuning Load(const std::string& fileOrName = "Showroom");
};

// What the showroom builder made.
struct Showroom {
  engine::Ref<CarStand> stand;
  engine::Ref<engine::Camera> camera;
  engine::Ref<CameraTouchRotation> orbit;
};

// Builds the showroom in the scene being built: the stand with a car of the race's car template,
// its target point, the menu camera ("MainCamera", on) with its orbit about that point, listening
// to `dragSource` when given, and the floor. A record or car template that cannot be read is
// logged and leaves out what needs it.
Showroom BuildShowroom(const std::string& tuningFile, DragSource* dragSource);

class MainMenu : public engine::Component {
 public:
  // ----- Set in the scene, in this order.
  engine::Ref<engine::Text> carName;
  engine::Ref<engine::Text> trophiesText;
  engine::Ref<engine::Text> moneyText;
  engine::Ref<engine::Text> tokensText;
  engine::Ref<engine::Text> performanceRatingText;
  engine::Ref<engine::GameObject> popUpMessage;
  engine::Ref<DailyRewards> dailyRewards;
  engine::Ref<engine::GameObject> darkOverlay;
  engine::Ref<engine::Button> claimRewardButton;
  engine::Ref<TrackRecordOverlay> trackRecordOverlay;
  engine::Ref<engine::GameObject> loadingView;
  engine::Ref<engine::Camera> camera;
  engine::Ref<CarStand> carStand;
  std::shared_ptr<const RenderPipelineSettings> renderPipelineSettings;
  std::shared_ptr<const Tracks> tracks;
  std::shared_ptr<const Tours> tours;
  std::shared_ptr<const GameplaySettings> settings;

  // The label of the performance rating ("PR 120 / 162").
  static constexpr const char* kPerformanceRatingFormat = "PR {0} / 162";

  // True when a claim at `lastDailyRewardsTimestamp` (ms since 1970-01-01 00:00 UTC; 0 or less:
  // never) fell on the UTC date of `now`.
  static bool ClaimedToday(int64_t lastDailyRewardsTimestamp, platform::UtcTime now);
  // Whole megabytes of a download (truncated: under 1 MB counts as 0).
  static int64_t ToMegabytes(int64_t bytes);

  // Buttons.
  void OnRaceClicked();
  void OnShopClicked();
  void OnSettingsClicked();
  void OnLeaderBoardClicked();
  void OnUpgradeClicked();
  void OnCustomizeClicked();
  void OnClaimClicked();
  // Backend answers.
  void OnRewardClaimed(const UserDto& user);
  void OnRewardClaimError(const std::string& error);

  void RefreshUserInfo(const UserDto& user);
  // Shows the panel and the shade unless today's reward was claimed; true when shown.
  bool CheckDailyReward();
  // The download-size chain: tour `index`, then the next while tours are unlocked.
  void CheckTourDownloadSize(int index);
  void CaptureShowroomSnapshot();

  void Awake() override;
  void Start() override;

 private:
  engine::Routine LoadCustomizeScene();
  void ShowTrackRecordsIfAny();
};

// Registers "scenes/MainMenu.scene": the showroom (the car stand of the race's car template, the
// menu camera with its orbit over a full-screen drag surface, resources/tuning/Showroom.json) and
// the canvas of resources/ui/MainMenu.json with the daily-reward panel and the track-record pop-up.
void RegisterMainMenuScene();

}  // namespace kolvex
