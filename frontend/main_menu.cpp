/*
 * Builds the main menu scene and runs its screen: a car on a stand under an orbiting camera, the
 * player's balances, the daily reward and the ways into the other scenes. The registered builder
 * creates the component, the canvas and the showroom and hands their objects to `MainMenu`;
 * `Awake` then fills in settings nobody assigned, and `Start` draws the screen from `DuelSession`.
 * That session is the state shared with other scenes: it holds the user, the new track records and
 * the measured tour downloads. Backend and asset answers arrive later, so their callbacks hold a
 * `Ref` to the menu and check it before touching the screen.
 */
#include "frontend/main_menu.h"

#include <chrono>

#include "backend/api_client.h"
#include "backend/notification_scheduler.h"
#include "core/format.h"
#include "core/skins.h"
#include "core/stored_settings.h"
#include "engine/asset_loader.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/render/camera.h"
#include "engine/render/quality_settings.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "frontend/daily_rewards.h"
#include "frontend/screen_util.h"
#include "frontend/settings_menu.h"
#include "frontend/track_record_overlay.h"
#include "frontend/widgets/drag_receiver.h"
#include "platform/notifications.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "race/replay_recorder.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "engine/render/resources.h"
#include "engine/tuning.h"
#include "race/race_scene.h"
#include "vehicle/presentation/camera_touch_rotation.h"
#include "vehicle/presentation/car_stand.h"
#include "vehicle/tuning_fields.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/presentation/image_rotation.h"
#include "vehicle/presentation/music_player.h"

namespace kolvex {

// Starts from the struct's defaults and overwrites what the record gives, so a section left out
// keeps its defaults. The checks look at the merged values: a record that sets only one limit is
// judged against the default of the other.
ShowroomTuning ShowroomTuning::Load(const std::string& fileOrName) {
  const nlohmann::json doc = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader r(doc, fileOrName);
  ShowroomTuning t;
  if (r.Has("stand")) {
    const engine::TuningReader s = r.Child("stand");
    ReadVector3(s, "position", t.standPosition, false);
    s.Optional("yaw", t.standYaw);
    s.Optional("rotateSpeed", t.rotateSpeed);
  }
  if (r.Has("camera")) {
    const engine::TuningReader c = r.Child("camera");
    ReadVector3(c, "position", t.cameraPosition, false);
    ReadVector3(c, "target", t.cameraTarget, false);
    c.Optional("fieldOfView", t.fieldOfView);
    RequirePositive(c, "fieldOfView", t.fieldOfView);
    engine::OptionalColor(c, "background", t.background);
  }
  // Both points are offsets from the stand, and `BuildShowroom` turns the camera along the line
  // between them, which has no direction when they coincide. The check stands outside the "camera"
  // section so that it covers the values in use, wherever they came from.
  if (engine::Distance(t.cameraPosition, t.cameraTarget) < 0.01f) r.Fail("camera", "the camera stands where it looks");
  if (r.Has("orbit")) {
    const engine::TuningReader o = r.Child("orbit");
    o.Optional("xSpeed", t.xSpeed);
    o.Optional("ySpeed", t.ySpeed);
    o.Optional("yMinLimit", t.yMinLimit);
    o.Optional("yMaxLimit", t.yMaxLimit);
    o.Optional("dampening", t.dampening);
    o.Optional("zoomRate", t.zoomRate);
    o.Optional("minDistance", t.minDistance);
    o.Optional("maxDistance", t.maxDistance);
    // With `minDistance` positive and not above `maxDistance`, the upper limit is positive too.
    // Equal limits are accepted.
    RequirePositive(o, "dampening", t.dampening);
    RequirePositive(o, "minDistance", t.minDistance);
    if (t.yMinLimit > t.yMaxLimit) o.Fail("yMinLimit", "above yMaxLimit");
    if (t.minDistance > t.maxDistance) o.Fail("minDistance", "above maxDistance");
  }
  if (r.Has("floor")) {
    const engine::TuningReader f = r.Child("floor");
    ReadVector3(f, "size", t.floorSize, false);
    f.Optional("material", t.floorMaterial);
  }
  return t;
}

// Creates the stand first, because the camera's target hangs on it, then the camera with its
// orbit, then the floor. The pointers returned own nothing. `stand` stays null when there is no
// car template or the stand can't be made, so callers must check it; `camera` and `orbit` are set
// in either case.
Showroom BuildShowroom(const std::string& tuningFile, DragSource* dragSource) {
  Showroom made;
  ShowroomTuning tuning;
  try {
    // The assignment happens only after the whole record has loaded, so a record that fails
    // halfway leaves no mix of its values and the defaults.
    tuning = ShowroomTuning::Load(tuningFile);
  } catch (const engine::TuningError& e) {
    // The defaults stand in for a bad record.
    engine::Log::Error("Showroom: {}", e.what());
  }
  const engine::Quaternion standRotation = engine::Euler(0, tuning.standYaw, 0);
  engine::Transform* standTransform = nullptr;
  if (const std::shared_ptr<const CarAssets> car = RaceCarTemplate()) {
    try {
      // The stand's own tuning is loaded inside the `try` as well, so a failure there costs the
      // stand but not the camera or the floor.
      CarStand& stand = CreateCarStand(*car, CarStandTuning::Load(), tuning.standPosition, standRotation, "carStand");
      stand.rotateSpeed = tuning.rotateSpeed;
      // The stand's camera gets the same field of view and background as the menu camera below,
      // because `CaptureShowroomSnapshot` uses it to take a picture of the menu's view.
      if (engine::Camera* standCamera = stand.camera.get()) standCamera->SetFieldOfView(tuning.fieldOfView);
      if (engine::Camera* standCamera = stand.camera.get()) standCamera->backgroundColor = tuning.background;
      made.stand = &stand;
      standTransform = &stand.transform();
    } catch (const std::exception& e) {
      engine::Log::Error("Showroom: no car stand ({})", e.what());
    }
  }
  // The point the camera looks at and orbits about: on the stand, at the car's middle.
  engine::GameObject& target =
      standTransform ? engine::GameObject::Create("CameraTarget", *standTransform) : engine::GameObject::Create("CameraTarget");
  // Under the stand the offset is local and follows the stand's transform. Without a stand the
  // target has no parent, so the stand's intended position is added here.
  if (standTransform) {
    target.transform().SetLocalPosition(tuning.cameraTarget);
  } else {
    target.transform().SetPosition(tuning.standPosition + tuning.cameraTarget);
  }

  engine::GameObject& cameraObject = engine::GameObject::Create("MainCamera");
  cameraObject.SetTag("MainCamera");
  // The camera offset turns with the stand, so a new `standYaw` keeps the same view of the car.
  // With the stand at (10, 0, 0) turned half a circle, an offset of (0, 1, 5) puts the eye at (10,
  // 1, -5).
  const engine::Vector3 eye = tuning.standPosition + standRotation * tuning.cameraPosition;
  cameraObject.transform().SetPositionAndRotation(eye, engine::LookRotation(target.transform().position() - eye));
  engine::Camera& camera = cameraObject.AddComponent<engine::Camera>();
  camera.SetFieldOfView(tuning.fieldOfView);
  camera.clearFlags = engine::CameraClearFlags::SolidColor;
  camera.backgroundColor = tuning.background;
  made.camera = &camera;
  CameraTouchRotation& orbit = cameraObject.AddComponent<CameraTouchRotation>();
  orbit.target = &target.transform();
  orbit.dragSource = dragSource;
  orbit.xSpeed = tuning.xSpeed;
  orbit.ySpeed = tuning.ySpeed;
  orbit.yMinLimit = tuning.yMinLimit;
  orbit.yMaxLimit = tuning.yMaxLimit;
  orbit.dampening = tuning.dampening;
  orbit.zoomRate = tuning.zoomRate;
  orbit.minDistance = tuning.minDistance;
  orbit.maxDistance = tuning.maxDistance;
  made.orbit = &orbit;

  // A floor size with a zero or negative side means no floor at all.
  if (tuning.floorSize.x > 0 && tuning.floorSize.y > 0 && tuning.floorSize.z > 0) {
    engine::GameObject& floor = engine::GameObject::Create("ShowroomFloor");
    // The box is centred on its object, so lowering it by half its height brings its top level
    // with the stand's position: a height of 0.2 puts the centre 0.1 below.
    floor.transform().SetPosition(tuning.standPosition - engine::Vector3(0, tuning.floorSize.y * 0.5f, 0));
    engine::BoxCollider& box = floor.AddComponent<engine::BoxCollider>();
    box.SetSize(tuning.floorSize);
    box.SetSharedMaterial(engine::PhysicMaterial::Named(tuning.floorMaterial));
  }
  return made;
}

// Compares calendar days in UTC, not a span of 24 hours. The timestamp counts milliseconds since
// the Unix epoch: a claim at 23:59 no longer counts at 00:01, two minutes later, while one at
// 00:01 counts until midnight. Zero or less means never claimed.
bool MainMenu::ClaimedToday(int64_t lastDailyRewardsTimestamp, platform::UtcTime now) {
  if (lastDailyRewardsTimestamp <= 0) return false;
  using std::chrono::days;
  using std::chrono::floor;
  using std::chrono::milliseconds;
  const std::chrono::sys_time<milliseconds> claimed{milliseconds(lastDailyRewardsTimestamp)};
  return floor<days>(claimed) == floor<days>(now);
}

// Whole megabytes of 1,048,576 bytes, with the fraction dropped: 1,572,864 bytes give 1, and
// anything smaller than one megabyte gives 0.
int64_t MainMenu::ToMegabytes(int64_t bytes) { return bytes / 1048576; }

void MainMenu::Awake() {
  ReplayRecorder::replayFolder = engine::Paths::DataFolder();
  // Each of these is loaded only when it is still empty, so an object assigned earlier is kept.
  // `CheckTourDownloadSize` dereferences `tracks` and `settings` without a check and relies on
  // this step.
  if (!renderPipelineSettings) renderPipelineSettings = std::make_shared<RenderPipelineSettings>(RenderPipelineSettings::Get());
  if (!tracks) tracks = std::make_shared<Tracks>(Tracks::Get());
  if (!tours) tours = std::make_shared<Tours>(Tours::Get());
  if (!settings) settings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
  FollowCamera::ApplyShowroomGraphicSettings(*renderPipelineSettings);
}

void MainMenu::Start() {
  engine::QualitySettings::SetQualityLevel(SettingsMenu::FindQualityLevel(
      StoredSettings::GetString(keys::kQuality, std::string(defaults::kQuality))));
  DuelSession& session = DuelSession::Instance();
  // The session may have no user yet; the texts then keep what the layout gave them.
  if (const std::shared_ptr<const UserDto> user = session.user()) RefreshUserInfo(*user);
  if (CarStand* stand = carStand.get()) stand->ApplySkin(session.playerSkin.get());
  // The session outlives the scene, so a replay watched earlier would still be flagged without
  // this reset.
  session.watchingReplay = false;
  screen::SetActive(popUpMessage, false);
  const bool panelShown = CheckDailyReward();
  // The records wait until the reward is dealt with.
  if (!panelShown) ShowTrackRecordsIfAny();
  platform::Services::notifications()->Cancel(NotificationScheduler::NOTIFICATION_ID);
  screen::SetActive(loadingView, false);
  // Starts the chain of measurements at the first tour; the later ones are started from the
  // answers.
  CheckTourDownloadSize(0);
  if (MusicPlayer* music = MusicPlayer::Instance()) music->FadeMusicVolume(1);
}

// Switches the pop-up on only when the session holds at least one record. Called from `Start` when
// no reward is due, otherwise from `OnRewardClaimed`.
void MainMenu::ShowTrackRecordsIfAny() {
  if (TrackRecordOverlay* overlay = trackRecordOverlay.get()) {
    if (!DuelSession::Instance().trackBests.empty()) overlay->gameObject().SetActive(true);
  }
}

void MainMenu::RefreshUserInfo(const UserDto& user) {
  // The menu shows the first car, whichever is selected.
  if (user.cardto_size() > 0) {
    const CarDto& car = user.cardto(0);
    screen::SetText(carName, car.name());
    screen::SetText(performanceRatingText, Format(kPerformanceRatingFormat, car.performancerating()));
  } else {
    // The fields are blanked so that no earlier car or layout text stays on screen.
    engine::Log::Warning("The player has no car to show");
    screen::SetText(carName, "");
    screen::SetText(performanceRatingText, "");
  }
  screen::SetText(trophiesText, Format("{0}", user.trophies()));
  screen::SetText(moneyText, Format("{0}", user.money()));
  screen::SetText(tokensText, Format("{0}", user.tokens()));
}

// Returns true when the reward is still due today, which makes `Start` hold back the track
// records. Without a user both values are 0, which `ClaimedToday` reads as never claimed, so the
// panel opens.
bool MainMenu::CheckDailyReward() {
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  const int index = user ? user->nextdailyrewardindex() : 0;
  const int64_t last = user ? user->lastdailyrewardstimestamp() : 0;
  engine::Log::Info(Format("Daily rewards index {0} {1}", index, last));
  if (ClaimedToday(last, platform::Services::clock()->UtcNow())) return false;
  if (DailyRewards* panel = dailyRewards.get()) panel->gameObject().SetActive(true);
  screen::SetActive(darkOverlay, true);
  return true;
}

void MainMenu::OnClaimClicked() {
  // One claim per visit: the button stays off until the menu is opened again.
  screen::SetInteractable(claimRewardButton, false);
  // The answer can come after the player has left the menu. The callbacks therefore capture a
  // `Ref`, which they test, and not a plain `this`.
  engine::Ref<MainMenu> self(this);
  ApiClient::ClaimDailyReward(
      [self](const UserDto& user) {
        if (MainMenu* menu = self.get()) {
          menu->OnRewardClaimed(user);
        } else {
          // With the menu gone there is nothing to redraw, but the session still takes the new
          // user, so the next scene shows the balances after the claim.
          DuelSession::Instance().SetUser(std::make_shared<const UserDto>(user));
        }
      },
      [self](const std::string& error) {
        if (MainMenu* menu = self.get()) menu->OnRewardClaimError(error);
      });
}

// Stores the user before anything is drawn, so that code reading the session afterwards sees the
// claimed reward and its new timestamp.
void MainMenu::OnRewardClaimed(const UserDto& user) {
  DuelSession::Instance().SetUser(std::make_shared<const UserDto>(user));
  if (DailyRewards* panel = dailyRewards.get()) panel->gameObject().SetActive(false);
  screen::SetActive(darkOverlay, false);
  screen::SetText(moneyText, Format("{0}", user.money()));
  ShowTrackRecordsIfAny();
}

// The session's user stays as it was. As long as its timestamp is from an earlier day, the next
// `Start` offers the reward again.
void MainMenu::OnRewardClaimError(const std::string& error) {
  engine::Log::Warning("Daily reward not claimed: " + error);
  if (DailyRewards* panel = dailyRewards.get()) panel->gameObject().SetActive(false);
  screen::SetActive(darkOverlay, false);
}

// Measures one tour and lets its answer start the next, so one request of the chain runs at a
// time. The chain ends after the last tour, at a locked tour, on a failed request or when the menu
// is gone. With four tours of which the first two are unlocked, entries 0 and 1 get sizes and
// entries 2 and 3 stay at -1.
void MainMenu::CheckTourDownloadSize(int index) {
  DuelSession& session = DuelSession::Instance();
  const int count = tours ? tours->Length() : 0;
  // -1: not measured yet (a tour card then checks the download itself).
  if (session.tourDownloadSizes.size() < static_cast<size_t>(count)) {
    // Only grows the list, so sizes measured on an earlier visit survive. It runs before the index
    // check, so each tour has an entry even when nothing is measured.
    session.tourDownloadSizes.resize(static_cast<size_t>(count), -1);
  }
  if (index < 0 || index >= count) return;
  // The step's own copy of the tour: the list may be loaded again meanwhile.
  const SerializedTour tour = tours->Item(index);
  if (index != 0) {
    const std::shared_ptr<const UserDto> user = session.user();
    bool unlocked = false;
    if (user) {
      for (const TourProgressDto& progress : user->tourprogressdto()) {
        // A tour counts as unlocked once the user has a progress entry for it. Without a user,
        // only tour 0 is measured.
        if (progress.tourid() == tour.serverId) unlocked = true;
      }
    }
    // Locked tours are not measured (tour 0 always is).
    if (!unlocked) return;
  }
  const std::vector<std::string> paths = TourTrackScenePaths(tour, *tracks, *settings);
  session.downloadSizeCheckStart = engine::Time::realtimeSinceStartup();
  engine::Ref<MainMenu> self(this);
  // Captures copies, because it may run long after this call has returned.
  auto answered = [self, index, paths, count](const engine::AssetHandle<int64_t>& handle) {
    if (!handle.isDone()) return;
    if (handle.status() != engine::AssetStatus::Succeeded) {
      engine::Log::Error(Format("Get download size for {0} {1} {2}", paths.size() > 0 ? paths[0] : std::string(),
                                paths.size() > 1 ? paths[1] : std::string(), paths.size() > 2 ? paths[2] : std::string()));
      engine::Log::Error(handle.errorMessage());
      return;
    }
    // Looks the list up again and checks the index, since the session's list may have changed
    // between request and answer.
    std::vector<int64_t>& sizes = DuelSession::Instance().tourDownloadSizes;
    if (static_cast<size_t>(index) < sizes.size()) sizes[static_cast<size_t>(index)] = ToMegabytes(handle.result());
    // The chain is this visit's: a menu that is gone measures no further.
    if (MainMenu* menu = self.get(); menu && index < count - 1) menu->CheckTourDownloadSize(index + 1);
  };
  // No request is made for an empty list; the size is known to be 0 and the chain moves on
  // directly.
  if (paths.empty()) {
    // A tour of the built-in tutorial track alone has nothing to download.
    session.tourDownloadSizes[static_cast<size_t>(index)] = 0;
    if (index < count - 1) CheckTourDownloadSize(index + 1);
    return;
  }
  engine::AssetLoader::GetDownloadSize(paths).OnCompleted(answered);
}

// An unset mode is treated like the server mode. The local mode loads its track list on top of the
// menu, and any other mode does nothing.
void MainMenu::OnRaceClicked() {
  const std::string mode = StoredSettings::GetGameMode();
  if (mode.empty() || StoredSettings::IsServerMode()) {
    engine::SceneManager::LoadScene("Tournaments");
  } else if (mode == kLocalMode) {
    engine::SceneManager::LoadScene("TrackSelect", engine::LoadSceneMode::Additive);
  }
}

void MainMenu::OnShopClicked() { engine::SceneManager::LoadScene("Shop"); }
void MainMenu::OnLeaderBoardClicked() { engine::SceneManager::LoadScene("LeaderBoard"); }
void MainMenu::OnUpgradeClicked() { engine::SceneManager::LoadScene("Upgrade"); }

void MainMenu::OnSettingsClicked() {
  // The picture has to be in the static fields of `SettingsMenu` before that scene is loaded.
  CaptureShowroomSnapshot();
  engine::SceneManager::LoadScene("Settings", engine::LoadSceneMode::Additive);
}

// Renders the showroom through the stand's camera into a texture of the screen's size, then copies
// the pixels into a plain texture. Both are left in `SettingsMenu`.
void MainMenu::CaptureShowroomSnapshot() {
  const int width = engine::Screen::width();
  const int height = engine::Screen::height();
  auto texture = engine::RenderTexture::Create(width, height, 32, engine::RenderTextureFormat::ARGB32);
  texture->anisoLevel = 2;
  texture->antiAliasing = 2;
  texture->Create();
  SettingsMenu::renderTextureShowroom = texture;
  // Remembered so that the last line can restore it; otherwise later code would go on working with
  // the snapshot as its active target.
  const std::shared_ptr<engine::RenderTexture> previous = engine::RenderTexture::active();
  const CarStand* stand = carStand.get();
  engine::Camera* standCamera = stand ? stand->camera.get() : nullptr;
  if (standCamera) {
    standCamera->gameObject().SetActive(true);
    standCamera->SetEnabled(true);
    // The player may have orbited the car, so the stand's camera takes over the menu camera's
    // present pose and the picture matches what was on screen.
    if (const engine::Camera* menuCamera = camera.get()) {
      standCamera->transform().SetPositionAndRotation(menuCamera->transform().position(),
                                                      menuCamera->transform().rotation());
    }
    standCamera->SetTargetTexture(texture);
    standCamera->Render();
    standCamera->SetEnabled(false);
    standCamera->gameObject().SetActive(false);
  }
  // `ReadPixels` copies from the active render texture, so this must come before it. `Apply` then
  // uploads the copied pixels to the graphics card.
  engine::RenderTexture::SetActive(texture);
  auto snapshot = engine::Texture2D::Create(width, height, engine::TextureFormat::RGBA32);
  snapshot->ReadPixels(engine::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), 0, 0);
  snapshot->Apply();
  SettingsMenu::texture2DShowroom = snapshot;
  engine::RenderTexture::SetActive(previous);
}

void MainMenu::OnCustomizeClicked() { StartRoutine(LoadCustomizeScene()); }

engine::Routine MainMenu::LoadCustomizeScene() {
  screen::SetActive(loadingView, true);
  // Gives the loading view a frame to appear before the load starts.
  co_await engine::NextFrame();
  const std::shared_ptr<engine::AsyncOperation> load = engine::SceneManager::LoadSceneAsync("Customize");
  // Keeps the new scene from taking over until the loop below allows it.
  load->allowSceneActivation = false;
  // The wait holds a plain pointer: the compiler's co_await temporaries must own nothing.
  engine::AsyncOperation* operation = load.get();
  while (!operation->isDone()) {
    // While activation is held back, 0.9 counts as fully loaded, so waiting for `isDone` alone
    // would not end the loop. Allowing activation is the routine's last act. Until then the local
    // `load` keeps the operation alive across the waits.
    if (operation->progress() >= 0.9f) {
      operation->allowSceneActivation = true;
      co_return;
    }
    co_await engine::NextFrame();
  }
}

void RegisterMainMenuScene() {
  engine::SceneRegistry::Register("scenes/MainMenu.scene", [](engine::Scene&) {
    engine::GameObject& object = engine::GameObject::Create("MainMenu");
    MainMenu& menu = object.AddComponent<MainMenu>();

    engine::UiLayoutObjects ui = screen::BuildCanvas("MainMenu");
    DragReceiver* dragArea = nullptr;
    if (engine::GameObject* area = ui.GetObject("dragArea")) dragArea = &area->AddComponent<DragReceiver>();
    // Built before the check of the canvas root, so the scene has a camera and a car even when the
    // layout is missing. `dragArea` may be null here.
    const Showroom showroom = BuildShowroom("Showroom", dragArea);
    menu.carStand = showroom.stand;
    menu.camera = showroom.camera;
    if (!ui.root()) return;

    menu.carName = ui.Get<engine::Text>("carInfo/carName");
    menu.performanceRatingText = ui.Get<engine::Text>("carInfo/performanceRatingText");
    menu.trophiesText = ui.Get<engine::Text>("balances/trophiesText");
    menu.moneyText = ui.Get<engine::Text>("balances/moneyText");
    menu.tokensText = ui.Get<engine::Text>("balances/tokensText");
    menu.popUpMessage = ui.GetObject("popUpMessage");
    menu.darkOverlay = ui.GetObject("darkOverlay");
    menu.loadingView = ui.GetObject("loadingView");
    if (engine::GameObject* spinner = ui.GetObject("loadingView/Spinner")) {
      spinner->AddComponent<ImageRotation>().rotateSpeed = -180;
    }

    // The daily-reward panel and its five tiles.
    if (engine::GameObject* panelObject = ui.GetObject("dailyRewards")) {
      DailyRewards& panel = panelObject->AddComponent<DailyRewards>();
      menu.dailyRewards = &panel;
      // The three sprites are loaded once and shared by all the tiles.
      const std::shared_ptr<engine::Sprite> normal = engine::Resources::LoadSprite("ui/sprites/RewardDay");
      const std::shared_ptr<engine::Sprite> locked = engine::Resources::LoadSprite("ui/sprites/RewardDayLocked");
      const std::shared_ptr<engine::Sprite> received = engine::Resources::LoadSprite("ui/sprites/RewardDayReceived");
      // Pointers to the panel's separate fields let one loop fill them: `i` = 0 reads
      // "dailyRewards/rewardDay1" and sets `rewardDay1`.
      engine::Ref<RewardDay>* days[] = {&panel.rewardDay1, &panel.rewardDay2, &panel.rewardDay3, &panel.rewardDay4,
                                        &panel.rewardDay5};
      for (int i = 0; i < 5; ++i) {
        const std::string path = "dailyRewards/rewardDay" + std::to_string(i + 1);
        engine::GameObject* tile = ui.GetObject(path);
        // A tile missing from the layout leaves its field empty, and the other tiles are still set
        // up.
        if (!tile) continue;
        RewardDay& day = tile->AddComponent<RewardDay>();
        day.textDay = ui.Get<engine::Text>(path + "/textDay");
        day.textMoney = ui.Get<engine::Text>(path + "/textMoney");
        // The background is the image on the tile itself, while the other parts are looked up as
        // its children.
        day.imageBackground = tile->GetComponent<engine::Image>();
        day.imageLock = ui.GetObject(path + "/imageLock");
        day.imageReceived = ui.GetObject(path + "/imageReceived");
        day.darkOverlay = ui.GetObject(path + "/darkOverlay");
        day.backgroundDefault = normal;
        day.backgroundLocked = locked;
        day.backgroundReceived = received;
        *days[i] = &day;
      }
      menu.claimRewardButton = ui.Get<engine::Button>("dailyRewards/claimRewardButton");
    }
    // The track-record pop-up, switched off until the menu has records to announce.
    if (engine::GameObject* holder = ui.GetObject("trackRecordOverlay")) {
      menu.trackRecordOverlay = &CreateTrackRecordOverlay(holder->transform());
    }

    screen::Bind(ui.Get<engine::Button>("RaceButton"), menu, &MainMenu::OnRaceClicked);
    screen::Bind(ui.Get<engine::Button>("ShopButton"), menu, &MainMenu::OnShopClicked);
    screen::Bind(ui.Get<engine::Button>("SettingsButton"), menu, &MainMenu::OnSettingsClicked);
    screen::Bind(ui.Get<engine::Button>("LeaderBoardButton"), menu, &MainMenu::OnLeaderBoardClicked);
    screen::Bind(ui.Get<engine::Button>("UpgradeButton"), menu, &MainMenu::OnUpgradeClicked);
    screen::Bind(ui.Get<engine::Button>("CustomizeButton"), menu, &MainMenu::OnCustomizeClicked);
    screen::Bind(menu.claimRewardButton.get(), menu, &MainMenu::OnClaimClicked);
  });
}

}  // namespace kolvex
