#pragma once
// The start-up scene "Initial": the first scene of the game and the hub that every Back, Leave,
// exit and log-out loads again. Its `InitialScene` prepares the device (the loading picture for
// the screen's shape, the graphics quality, the advert service, vertical sync off, no screen
// sleep), gives back the skins the duel session holds, asks for a player name when none is
// stored, logs in, starts the shop fetch, loads the materials of the player's selected skin and
// then takes one of two roads:
//
// - the tutorial road (`TutorialDuel`, frontend/tutorial_duel.h) while the player has not done the
//   basic tutorial in "Server" mode: the first duel starts directly on the tutorial track;
// - the menu road otherwise: "MainMenu" is loaded (held until it stands at 0.9) and a token
//   purchase the backend failed to credit earlier is sent again (`RetryFailedPurchase`).
//
// States: name entry (no stored name) -> logging in -> loading the skin -> the menu or the
// tutorial road; a failed login or tutorial road shows `errorView`, saying why, whose Retry starts
// again at the login; the platform's Back key quits the game. With a stored name the whole
// sequence runs behind the loading picture, so every return to the menu logs in again and
// refreshes the player record.
//
// The scene also holds the game's one `MusicPlayer` and one `NotificationScheduler`: each load
// makes them, and a second one removes itself.

#include <memory>
#include <string>
#include <vector>

#include "core/gameplay_settings.h"
#include "core/tracks.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "kolvex.pb.h"

namespace engine {
class AsyncOperation;
class Button;
class GameObject;
class InputField;
class RawImage;
class Text;
}  // namespace engine

namespace kolvex {

struct Skins;
class TutorialDuel;

// The editor-set values of the scene (resources/tuning/InitialScene.json): the advert service's
// two game ids (seven decimal digits each) and the loading texts, at least three (0 while logging
// in, 1 while warming the track's shaders, 2 while loading the tutorial track).
struct InitialSceneTuning {
  std::string advertisementIdAndroid;
  std::string advertisementIdIOS;
  std::vector<std::string> loadingMessages;

  // Throws engine::TuningError naming the file and the field of a missing or bad value.
  static InitialSceneTuning Load(const std::string& fileOrName = "InitialScene");
};

class InitialScene : public engine::Component {
 public:
  // The loading pictures, by the screen shape they are drawn for (width / height).
  static constexpr float kAspect16x9 = 1.77f;
  static constexpr float kAspect18x9 = 2.0f;
  static constexpr float kAspect21x9 = 2.33f;
  // The longest name the field takes (the backend refuses names of more than 64 bytes, and a
  // stored name is never checked again).
  static constexpr int kNameCharacterLimit = 20;
  static constexpr const char* kNameSubmitEvent = "NameSubmit";
  static constexpr const char* kNameInputSelectEvent = "NameInputSelect";

  // ----- Set in the scene, in the order the scene sets them.
  std::string advertisementIdAndroid;
  std::string advertisementIdIOS;
  std::vector<std::string> loadingMessages;
  engine::Ref<engine::InputField> inputFieldPlayerName;
  engine::Ref<engine::Button> buttonGo;
  engine::Ref<engine::Text> playerNameText;
  engine::Ref<engine::GameObject> loadingImage;
  engine::Ref<engine::GameObject> errorView;
  std::shared_ptr<const GameplaySettings> gameplaySettings;
  engine::Ref<engine::Text> loadingText;
  engine::Ref<engine::GameObject> imageDarkMask;
  engine::Ref<engine::RawImage> backgroundImage;
  std::shared_ptr<const Tracks> tracks;
  std::shared_ptr<Skins> skins;
  // The error view's text and what it says for each failure.
  engine::Ref<engine::Text> errorMessageText;
  std::string loginErrorMessage = "The game server can't be reached.\nCheck your connection and try again.";
  std::string tutorialErrorMessage = "Your first race could not be prepared.\nTry again in a moment.";
  // The tutorial road, on the scene's object.
  engine::Ref<TutorialDuel> tutorialDuel;

  // ----- Run-time: the skin load's start (real seconds since start-up) and the user it is for.
  float skinLoadStartTime = 0;
  std::shared_ptr<const UserDto> loadedUser;
  // The held load of the main menu.
  std::shared_ptr<engine::AsyncOperation> menuLoad;

  // The loading picture's name for a screen of that shape: the nearest of the three shapes, the
  // earlier on a tie.
  static std::string LoadingBackgroundFor(float aspect);
  void SelectLoadingBackground();

  void StartLogin();
  // Buttons and the name field.
  void OnGoClicked();
  void OnRetryClicked();
  void OnBackClicked();
  void OnNameSubmitted(const std::string& name);
  void OnNameFieldSelected(const std::string& text);
  // Backend answers and the road's steps.
  void OnUserLoaded(const UserDto& user);
  void OnLoginError(const std::string& error);
  void OnSkinLoaded();
  void OnTutorialError(const std::string& error);
  // Shows loading message `index` (an index outside the list shows nothing).
  void ShowLoadingMessage(int index);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ApplyQuality();
  void ReleaseSkins();
  void ShowError(const std::string& message);
  engine::Routine LoadMainMenu();
};

// Registers "scenes/Initial.scene": the canvas of resources/ui/Initial.json, `InitialScene` and
// `TutorialDuel` on one object bound to its widgets and resources/tuning/InitialScene.json, and
// the music player and the reminder scheduler.
void RegisterInitialScene();

}  // namespace kolvex
