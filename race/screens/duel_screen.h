#pragma once
// The versus screen between choosing a tour (or accepting a rematch) and the first race of a
// duel: the component `Duel` of the scene "Duel". It shows the player's car on the left and the
// opponent's on the right with name, trophies, performance rating, tyre and the three part
// levels; asks the backend for an opponent, reports the start of the match, downloads the three
// runs the duel needs (the opponent's Head and Tail runs and the player's own best run on the
// track), shows the track, counts down with a simulated opponent who turns "ready" at a random
// moment, and then loads the scene "TrackLoading", which loads the track scene. The player can
// surrender from here, and retry after a failed request.
//
// The cars are snapshots: each side's `CarStand` (a showroom car with its own camera, wearing the
// side's skin) is rendered once into a render target whose pixels are read back into a still
// texture that the side's three car images show. The track's picture goes into the background
// layers, which two cameras capture once into screen-sized textures for the front layer.
//
// The scene (resources/ui/Duel.json; the widgets carry the field names below):
//
//   DuelCanvas
//   ├─ DuelBack      bgBack                                (captured by cameraBack, then off)
//   ├─ DuelMid       the shade                             (captured by cameraMid, then off)
//   └─ DuelFront     bgFront, bgAndVsMid, bgAndVsBlurredFront, bgAndVsFront/vs, speedLines,
//                    the six car images, the names, trophies and ratings, trackNameText,
//                    TrackView (the surface gauge), StatsView (tyres and part levels, with
//                    rightPartsView), the buttons, bottomDuel (statusText, readyButton)
//   surrenderOverlay (Confirm, Cancel), errorOverlay (Message, Retry)
//   DuelBackgrounds, the two stands and the two background cameras

#include <memory>
#include <string>

#include "core/gameplay_settings.h"
#include "core/skins.h"
#include "core/tracks.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/routine.h"
#include "kolvex.pb.h"

namespace engine {
class Button;
class Camera;
class GameObject;
class Graphic;
class Image;
class RawImage;
class RectTransform;
class Text;
}  // namespace engine

namespace kolvex {

class CarStand;

// Holds two references of the background's layout for the scene; it has no behaviour.
class DuelBackgrounds : public engine::Component {
 public:
  engine::Ref<engine::RectTransform> bgAndVsFront;
  engine::Ref<engine::GameObject> vs;
};

class Duel : public engine::Component {
 public:
  // ----- Set by the scene builder (any reference may be absent).
  // Background layers.
  engine::Ref<engine::GameObject> DuelBack, DuelMid, DuelFront;
  engine::Ref<engine::Camera> cameraBack, cameraMid;
  engine::Ref<engine::RawImage> bgBack, bgFront;
  engine::Ref<engine::Graphic> bgAndVsMid, bgAndVsBlurredFront;
  engine::Ref<engine::GameObject> bgAndVsFront, vs, speedLines;
  std::shared_ptr<engine::Texture2D> blueBackground;
  std::shared_ptr<const engine::Shader> unlit;
  // Car stands and car images.
  engine::Ref<CarStand> carStandLeft, carStandRight;
  engine::Ref<engine::RawImage> leftCar, rightCar, leftCarMedium, rightCarMedium, leftCarSmall, rightCarSmall;
  // Texts.
  engine::Ref<engine::Text> leftNameText, leftTrophiesText, leftPRText, leftTiresText;
  engine::Ref<engine::Text> rightNameText, rightTrophiesText, rightPRText, rightTiresText;
  engine::Ref<engine::Text> leftSuspensionLevelText, leftEngineLevelText, leftGearboxLevelText;
  engine::Ref<engine::Text> rightSuspensionLevelText, rightEngineLevelText, rightGearboxLevelText;
  engine::Ref<engine::Text> trackNameText, statusText, textAsphalt, textGravel;
  // The asphalt share on a half circle.
  engine::Ref<engine::Image> imgAsphalt;
  // Buttons.
  engine::Ref<engine::Button> statsButton, trackButton, readyButton, surrenderButton, tiresButton;
  // Views and overlays.
  engine::Ref<engine::GameObject> rightPartsView, StatsView, TrackView, bottomDuel, surrenderOverlay, errorOverlay;
  // What the error overlay says.
  engine::Ref<engine::Text> errorMessageText;
  // Part-level look (player 1 is the player, player 2 the opponent).
  engine::Color partLevelNeutralColor{0.11f, 0.16f, 0.25f, 1.0f};
  std::shared_ptr<engine::Sprite> cardWhite, cardGreen, cardRed;
  engine::Ref<engine::Image> player1SuspensionBackground, player1EngineBackground, player1GearboxBackground;
  engine::Ref<engine::Image> player2SuspensionBackground, player2EngineBackground, player2GearboxBackground;
  // Data (loaded at the start when not set).
  std::shared_ptr<const GameplaySettings> gameplaySettings;
  std::shared_ptr<const Tracks> tracks;
  std::shared_ptr<const Skins> skins;
  std::shared_ptr<const RenderPipelineSettings> renderPipelineSettings;
  engine::Color32 buttonsOverlayColor{180, 180, 180, 255};

  // ----- Run-time state.
  int countdownValue = 0;
  bool readyClicked = false;
  // The moment the simulated opponent is ready, drawn when the countdown starts.
  int opponentReadyCountdownValue = 0;
  std::shared_ptr<engine::RenderTexture> leftCarTexture, rightCarTexture;
  std::shared_ptr<engine::Texture2D> leftCarSnapshot, rightCarSnapshot;
  std::shared_ptr<engine::RenderTexture> backTexture, midTexture;
  engine::Ref<engine::Text> surrenderButtonText, readyButtonText, trackButtonText, tiresButtonText, statsButtonText;
  engine::Ref<engine::Image> trackButtonIcon, tiresButtonIcon, statsButtonIcon;
  // The failure the error overlay stands for (its message); empty while there is none.
  std::string lastError;

  // The shader property id of "_BaseMap", looked up once.
  static int baseMapProperty();

  // Fills the player's side and asks for an opponent when none is known. False when there is no
  // player record (the error overlay is up and nothing was asked for).
  bool Show();
  // Each shows only its own size of the car images, on both sides.
  void ShowBigCars();
  void ShowMediumCars();
  void ShowSmallCars();

  // Answers of the opponent sequence (public: the backend client calls them back).
  void OnOpponentLoaded(const OpponentDto& dto);
  void OnOpponentFailed(const std::string& error);
  void OnOpponentSkinLoaded();
  void OnReplaysLoaded(std::shared_ptr<const ReplayDto> dto);
  void OnReplaysFailed(const std::string& error);

  // Buttons.
  void OnStatsClicked();
  void OnTrackClicked();
  void OnReadyClicked();
  void OnSurrenderClicked();
  void OnSurrenderConfirmed();
  void OnSurrenderCancelled();
  void OnRetryClicked();

  // The card of a part level seen from one side: white when equal, green when ahead, red when
  // behind.
  std::shared_ptr<engine::Sprite> GetPartCard(int ownLevel, int otherLevel) const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void RequestOpponent();
  void LoadReplays();
  void ShowOpponent(const OpponentDto& dto);
  void RenderPlayerCar();
  void RenderOpponentCar();
  // One side's snapshot: the stand in the skin, rendered once into `target`, read back into a
  // new still texture that the three images show.
  std::shared_ptr<engine::Texture2D> RenderCar(CarStand& stand, const Skin* skin,
                                               const std::shared_ptr<engine::RenderTexture>& target,
                                               engine::RawImage* large, engine::RawImage* medium,
                                               engine::RawImage* small);
  void SetupBackgrounds(const std::string& trackKey);
  void ShowCarViews(bool large, bool medium, bool small);
  void ShowError(std::string message);
  engine::Routine DuelCountdown(int seconds);
};

// Registers the scene "scenes/Duel.scene": the canvas of resources/ui/Duel.json, the two car
// stands, the two background cameras and the `Duel` component bound to them, with its values
// from resources/tuning/Duel.json.
void RegisterDuelScene();

}  // namespace kolvex
