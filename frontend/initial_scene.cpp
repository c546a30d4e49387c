/*
 * Takes the player from the start of the game to the main menu or the tutorial duel as a chain of
 * callbacks. `Start` prepares the device and either waits for a name or calls `StartLogin`; the
 * answer goes to `OnUserLoaded`, which loads the skin, and `OnSkinLoaded` picks the road. The
 * player record and the loaded skin are handed on through `DuelSession`, which outlives the
 * scene's objects. Backend and loading callbacks hold the scene by `Ref` and do nothing once it is
 * gone. Failures of the login or the tutorial end in `ShowError`, from which Retry enters the
 * chain again at the login.
 */
#include "frontend/initial_scene.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <utility>

#include "backend/api_client.h"
#include "backend/notification_scheduler.h"
#include "backend/store/failed_purchases.h"
#include "backend/store/purchaser.h"
#include "core/format.h"
#include "core/skins.h"
#include "core/stored_settings.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/render/quality_settings.h"
#include "engine/render/resources.h"
#include "engine/render/screen.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/tuning.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "frontend/screen_util.h"
#include "frontend/settings_menu.h"
#include "frontend/tutorial_duel.h"
#include "platform/adverts.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "race/replay_recorder.h"
#include "vehicle/presentation/car_presentation.h"
#include "vehicle/presentation/image_rotation.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex {

namespace {

// True for an empty text as well, since `all_of` holds on an empty range. The `unsigned char`
// parameter matters: `isspace` is undefined for the negative values that bytes of non-ASCII
// letters can have as plain `char`.
bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// The length is tested too, because `all_of` alone would accept an empty id.
bool SevenDigits(const std::string& id) {
  return id.size() == 7 && std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

InitialSceneTuning InitialSceneTuning::Load(const std::string& fileOrName) {
  const nlohmann::json doc = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader r(doc, fileOrName);
  InitialSceneTuning t;
  // The pairs point into `t`, so both ids are read and checked by the same code and an error names
  // the field at fault.
  for (const auto& [field, id] : {std::pair{"advertisementIdAndroid", &t.advertisementIdAndroid},
                                   std::pair{"advertisementIdIOS", &t.advertisementIdIOS}}) {
    r.Required(field, *id);
    if (!SevenDigits(*id)) r.Fail(field, "expected a game id of seven decimal digits");
  }
  r.Required("loadingMessages", t.loadingMessages);
  // Messages 0, 1 and 2 are asked for by index, so a shorter list would leave a loading step
  // without its text.
  if (t.loadingMessages.size() < 3) {
    r.Fail("loadingMessages", "expected at least three texts (logging in, warming shaders, loading the track)");
  }
  return t;
}

// For 2.1 the differences are 0.33, 0.10 and 0.23, so "Keyart_18_9" is chosen. There is no limit
// on the distance: a squarer screen of 1.6 still gets "Keyart_16_9", and a very wide one
// "Keyart_21_9".
std::string InitialScene::LoadingBackgroundFor(float aspect) {
  static constexpr std::array<std::pair<float, const char*>, 3> kCandidates{
      {{kAspect16x9, "Keyart_16_9"}, {kAspect18x9, "Keyart_18_9"}, {kAspect21x9, "Keyart_21_9"}}};
  const char* best = kCandidates[0].second;
  float bestDifference = std::abs(aspect - kCandidates[0].first);
  for (size_t i = 1; i < kCandidates.size(); ++i) {
    const float difference = std::abs(aspect - kCandidates[i].first);
    // A tie keeps the earlier picture.
    if (difference < bestDifference) {
      bestDifference = difference;
      best = kCandidates[i].second;
    }
  }
  return best;
}

void InitialScene::SelectLoadingBackground() {
  // Both sides are cast before dividing: in whole numbers 1920 / 1080 would be 1, and the shape
  // would be lost.
  const float aspect = static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
  if (engine::RawImage* image = backgroundImage.get()) {
    image->SetTexture(engine::Resources::LoadTexture("LoadingImages/" + LoadingBackgroundFor(aspect)));
  }
}

// Fills in what is still unset and leaves values given beforehand alone. The settings and tracks
// are copies of the shared ones. `ApplyQuality` and `Start` use `gameplaySettings` without a test,
// so this has to run before them.
void InitialScene::Awake() {
  ReplayRecorder::replayFolder = engine::Paths::DataFolder();
  if (!gameplaySettings) gameplaySettings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
  if (!tracks) tracks = std::make_shared<Tracks>(Tracks::Get());
  if (!skins) skins = PresentationAssets::Current().skins;
}

// Picks the graphics quality from the stored choice or, on a first start with little memory, from
// the hardware.
void InitialScene::ApplyQuality() {
  const std::shared_ptr<platform::Device> device = platform::Services::device();
  // Without a device service the memory counts as 0, which passes the low-memory test for any
  // limit of zero or more.
  const int memory = device ? device->systemMemorySize() : 0;
  // Read with an empty default, so that "nothing chosen yet" can be told from a stored level. The
  // read at the end of the method uses the real default instead.
  const std::string stored = StoredSettings::GetString(keys::kQuality, "");
  if (memory <= gameplaySettings->lowLevelRam && stored.empty()) {
    // The low default applies once: a stored choice always wins afterwards.
    engine::Log::Info("Set low quality for low level phones");
    engine::QualitySettings::SetQualityLevel(SettingsMenu::FindQualityLevel("Low"));
    // Storing the level is what makes the low default a one-time step: at the next start `stored`
    // is no longer empty.
    StoredSettings::SetString(keys::kQuality, "Low");
    return;
  }
  engine::QualitySettings::SetQualityLevel(
      SettingsMenu::FindQualityLevel(StoredSettings::GetString(keys::kQuality, std::string(defaults::kQuality))));
}

// Empties the session's skin slots so that the login that follows starts without skins from an
// earlier duel.
void InitialScene::ReleaseSkins() {
  DuelSession& session = DuelSession::Instance();
  // Both are often the same entry: its first release gives its materials back, the second finds
  // nothing left.
  if (session.opponentSkin) {
    session.opponentSkin->ReleaseMaterials();
    session.opponentSkin.reset();
  }
  if (session.playerSkin) {
    session.playerSkin->ReleaseMaterials();
    session.playerSkin.reset();
  }
  // Comes last: the assets count as unused only after the references above are dropped.
  engine::Resources::UnloadUnusedAssets();
}

// Sets up picture, quality, name field and services first, and decides between name entry and
// login at the end, when everything the login road needs is in place.
void InitialScene::Start() {
  SelectLoadingBackground();
  ApplyQuality();
  ReplayRecorder::replayFolder = engine::Paths::DataFolder();

  if (engine::InputField* field = inputFieldPlayerName.get()) {
    field->contentType = engine::InputField::ContentType::Alphanumeric;
    field->characterLimit = kNameCharacterLimit;
    // The listeners capture a `Ref` instead of `this`, so a call that comes after the scene is
    // gone finds nothing and returns.
    engine::Ref<InitialScene> self(this);
    field->onSubmit.AddListener(*this, [self](const std::string& name) {
      if (InitialScene* scene = self.get()) scene->OnNameSubmitted(name);
    });
    field->onSelect.AddListener(*this, [self](const std::string& text) {
      if (InitialScene* scene = self.get()) scene->OnNameFieldSelected(text);
    });
  }
  screen::SetActive(loadingImage, false);

  const std::shared_ptr<platform::Device> device = platform::Services::device();
  const bool iOS = device && device->platformName() == "iOS";
  // The iOS id is used when the device reports exactly "iOS"; any other name, or no device
  // service, gets the Android id.
  platform::Services::adverts()->Initialize(iOS ? advertisementIdIOS : advertisementIdAndroid,
                                           gameplaySettings->advertisementTestMode);
  engine::QualitySettings::SetVSyncCount(0);
  engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);

  // Has to come before `StartLogin`: the login road puts the newly loaded skin into the session,
  // and a later release would take it away again.
  ReleaseSkins();

  // With no stored name the road stops here until `OnGoClicked` or the field's submit event brings
  // one.
  if (StoredSettings::GetString(keys::kPlayerName).empty()) {
    // The name entry, as the scene lays it out, waits for the player.
    if (engine::Text* text = loadingText.get()) text->gameObject().SetActive(false);
    screen::SetActive(imageDarkMask, true);
  } else {
    StartLogin();
  }
  platform::Services::analytics()->ScreenVisit("Initial");
}

void InitialScene::Update() {
  if (engine::Input::GetKeyDown(engine::KeyCode::Back)) OnBackClicked();
}

void InitialScene::OnDestroy() { engine::Resources::UnloadUnusedAssets(); }

void InitialScene::ShowLoadingMessage(int index) {
  engine::Text* text = loadingText.get();
  if (!text) return;
  // The range is checked here because the list can be empty: a tuning file that fails to load is
  // logged and the scene goes on without its texts.
  text->SetText(index >= 0 && index < static_cast<int>(loadingMessages.size())
                    ? loadingMessages[static_cast<size_t>(index)]
                    : std::string());
  text->gameObject().SetActive(true);
}

// Entered from `Start`, from a submitted name and from Retry. It therefore sets the whole loading
// look itself, hiding the name entry even where it is already hidden.
void InitialScene::StartLogin() {
  screen::SetActive(imageDarkMask, false);
  if (engine::Text* caption = playerNameText.get()) caption->gameObject().SetActive(false);
  if (engine::InputField* field = inputFieldPlayerName.get()) field->gameObject().SetActive(false);
  if (engine::Button* go = buttonGo.get()) go->gameObject().SetActive(false);
  screen::SetActive(loadingImage, true);
  ShowLoadingMessage(0);
  engine::Ref<InitialScene> self(this);
  ApiClient::Login(
      [self](const UserDto& user) {
        if (InitialScene* scene = self.get()) scene->OnUserLoaded(user);
      },
      [self](const std::string& error) {
        if (InitialScene* scene = self.get()) scene->OnLoginError(error);
      });
}

// The button's way in. The field's submit event goes straight to `OnNameSubmitted`, which is why
// that method tests for a blank name again.
void InitialScene::OnGoClicked() {
  const engine::InputField* field = inputFieldPlayerName.get();
  const std::string name = field ? field->text() : std::string();
  if (Blank(name)) return;
  OnNameSubmitted(name);
}

void InitialScene::OnNameSubmitted(const std::string& name) {
  if (Blank(name)) return;
  // Stored as typed: the backend gets the display name the player chose.
  StoredSettings::SetString(keys::kPlayerName, name);
  // The name is stored before this call, which carries none itself. The next start finds it and
  // skips the name entry.
  StartLogin();
  platform::Services::analytics()->Send(kNameSubmitEvent, {{"nickname", name}});
}

void InitialScene::OnNameFieldSelected(const std::string& /*text*/) {
  platform::Services::analytics()->Send(kNameInputSelectEvent);
}

// Publishes the player record, then loads the selected skin. The record is copied into shared
// ownership because `user` is a reference lent by the callback, while the session keeps the record
// for later scenes.
void InitialScene::OnUserLoaded(const UserDto& user) {
  ApiClient::GetShop();
  DuelSession& session = DuelSession::Instance();
  loadedUser = std::make_shared<const UserDto>(user);
  session.SetUser(loadedUser);
  skinLoadStartTime = engine::Time::realtimeSinceStartup();

  // The selected car and its skin; indexes outside the lists give car 0 and skin 0 (logged).
  const CarDto* car = DuelSession::SelectedCar(user);
  // Null when there is no selected car, no catalogue or no entry. A missing skin is no error here:
  // the road goes on at once.
  const std::shared_ptr<Skin> skin = car && skins ? skins->EntryFor(car->selectedskin(), "the player's car") : nullptr;
  if (!skin) {
    OnSkinLoaded();
    return;
  }
  engine::Ref<InitialScene> self(this);
  // The success callback holds the skin weakly, so that waiting for its materials does not by
  // itself keep the skin alive.
  const std::weak_ptr<Skin> weak = skin;
  skin->LoadMaterials(
      [self, weak] {
        InitialScene* scene = self.get();
        if (!scene) return;
        engine::Log::Info(Format("Skin loading time {0}", engine::Time::realtimeSinceStartup() - scene->skinLoadStartTime));
        // The session gets the skin only after its materials have loaded. If the load fails,
        // `playerSkin` stays empty, as `ReleaseSkins` left it.
        if (std::shared_ptr<Skin> loaded = weak.lock()) DuelSession::Instance().playerSkin = std::move(loaded);
        scene->OnSkinLoaded();
      },
      [self] {
        // The road goes on without the player's skin.
        if (InitialScene* scene = self.get()) scene->OnSkinLoaded();
      });
}

// The meeting point of all skin outcomes: loaded, failed or none to load. The tutorial needs a
// player record that lacks it and "Server" mode; everything else, a missing record included, goes
// to the menu.
void InitialScene::OnSkinLoaded() {
  engine::Log::Info("OnSkinLoaded");
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  if (user && !user->basictutorialdone() && StoredSettings::IsServerMode()) {
    if (TutorialDuel* tutorial = tutorialDuel.get()) {
      tutorial->StartTutorial();
      return;
    }
    // A missing tutorial component is shown as an error and does not fall through to the menu, so
    // the player is not let past the tutorial unnoticed.
    OnTutorialError("the start-up scene has no tutorial road");
    return;
  }
  StartRoutine(LoadMainMenu());
  // Does not wait for the menu: `LoadMainMenu` suspends at its first `co_await`, and the purchase
  // is sent again while the menu loads.
  RetryFailedPurchase();
}

// Loads the menu over several frames with its activation held back, so the loading picture stays
// while the work is done.
engine::Routine InitialScene::LoadMainMenu() {
  co_await engine::NextFrame();
  // The operation is kept in a member, which keeps it alive while the routine is suspended; the
  // plain pointer below relies on that.
  menuLoad = engine::SceneManager::LoadSceneAsync("MainMenu");
  menuLoad->allowSceneActivation = false;
  // The wait holds a plain pointer: the compiler's co_await temporaries must own nothing.
  engine::AsyncOperation* operation = menuLoad.get();
  while (!operation->isDone()) {
    // Checked once a frame: at 0.6 the loop just waits, from 0.9 on it lets the menu take over and
    // then waits for `isDone`.
    if (operation->progress() >= 0.9f) operation->allowSceneActivation = true;
    co_await engine::NextFrame();
  }
  if (!operation->succeeded()) engine::Log::Error("The main menu could not be loaded");
}

// Swaps the loading look for the error view. The player reads a fixed text, while the technical
// cause goes to the log in the callers.
void InitialScene::ShowError(const std::string& message) {
  screen::SetActive(loadingImage, false);
  if (engine::Text* text = loadingText.get()) text->gameObject().SetActive(false);
  screen::SetText(errorMessageText, message);
  screen::SetActive(errorView, true);
}

void InitialScene::OnLoginError(const std::string& error) {
  engine::Log::Error("Failed to fetch user: " + error);
  ShowError(loginErrorMessage);
}

void InitialScene::OnTutorialError(const std::string& error) {
  engine::Log::Error("Failed to fetch tutorial opponent: " + error);
  ShowError(tutorialErrorMessage);
}

// Starts at the login even after a tutorial failure, so the player record is fetched anew and the
// road is chosen again from it.
void InitialScene::OnRetryClicked() {
  StartLogin();
  screen::SetActive(errorView, false);
}

void InitialScene::OnBackClicked() { engine::Application::Quit(); }

// Registers a builder that runs at each load of the scene: it makes the objects, fills in their
// values and binds the widgets.
void RegisterInitialScene() {
  engine::SceneRegistry::Register("scenes/Initial.scene", [](engine::Scene&) {
    PresentationAssets& assets = PresentationAssets::Current();
    // The game's one music player, one reminder scheduler and one store connection (a second
    // one, made by a later load of this scene, removes itself).
    CreateMusicPlayer(assets);
    CreateNotificationScheduler();
    // The store connection, kept across scenes the same way.
    try {
      CreatePurchaser();
    } catch (const engine::TuningError& e) {
      engine::Log::Error("Purchaser: {}", e.what());
    }

    engine::UiLayoutObjects ui = screen::BuildCanvas("Initial");
    engine::GameObject& object = engine::GameObject::Create("InitialScene");
    InitialScene& scene = object.AddComponent<InitialScene>();
    TutorialDuel& tutorial = object.AddComponent<TutorialDuel>();
    scene.tutorialDuel = &tutorial;
    try {
      // Loaded into a local first: if the file is bad, `Load` throws before anything is moved, and
      // the scene keeps all three values empty instead of a mixture.
      InitialSceneTuning tuning = InitialSceneTuning::Load();
      scene.advertisementIdAndroid = std::move(tuning.advertisementIdAndroid);
      scene.advertisementIdIOS = std::move(tuning.advertisementIdIOS);
      scene.loadingMessages = std::move(tuning.loadingMessages);
    } catch (const engine::TuningError& e) {
      engine::Log::Error("Initial scene: {}", e.what());
    }
    scene.skins = assets.skins;
    tutorial.skins = assets.skins;
    engine::Ref<InitialScene> target(&scene);
    // The tutorial component knows nothing of this screen's widgets; it reports its progress and
    // failures through these two callbacks.
    tutorial.showLoadingMessage = [target](int index) {
      if (InitialScene* s = target.get()) s->ShowLoadingMessage(index);
    };
    tutorial.onError = [target](const std::string& error) {
      if (InitialScene* s = target.get()) s->OnTutorialError(error);
    };
    // Without a canvas there is nothing to bind. The components and their callbacks are already
    // set up by then.
    if (!ui.root()) return;

    scene.backgroundImage = ui.Get<engine::RawImage>("backgroundImage");
    scene.imageDarkMask = ui.GetObject("imageDarkMask");
    scene.playerNameText = ui.Get<engine::Text>("playerNameText");
    scene.loadingImage = ui.GetObject("loadingImage");
    scene.loadingText = ui.Get<engine::Text>("loadingText");
    scene.errorView = ui.GetObject("errorView");
    scene.errorMessageText = ui.Get<engine::Text>("errorView/Message");
    scene.buttonGo = ui.Get<engine::Button>("buttonGo");
    if (engine::GameObject* spinner = scene.loadingImage.get()) spinner->AddComponent<ImageRotation>().rotateSpeed = -180;

    // The name field: the layout's box, its text and placeholder; the field's behaviour is code.
    if (engine::GameObject* box = ui.GetObject("inputFieldPlayerName")) {
      engine::InputField& field = box->AddComponent<engine::InputField>();
      field.targetGraphic = box->GetComponent<engine::Image>();
      field.textComponent = ui.Get<engine::Text>("inputFieldPlayerName/Text");
      field.placeholder = ui.Get<engine::Text>("inputFieldPlayerName/Placeholder");
      // `Start` sets the limit and adds the listeners through this reference; when the box is
      // missing it skips both.
      scene.inputFieldPlayerName = &field;
    }
    screen::Bind(scene.buttonGo.get(), scene, &InitialScene::OnGoClicked);
    screen::Bind(ui.Get<engine::Button>("errorView/Retry"), scene, &InitialScene::OnRetryClicked);
  });
}

}  // namespace kolvex
