/*
 * Runs the screen before a duel: it finds an opponent, shows both players' cars side by side and
 * counts down to the track scene. Control passes along a chain of callbacks: Start, Show,
 * RequestOpponent, OnOpponentLoaded, OnOpponentSkinLoaded, OnReplaysLoaded and at last
 * DuelCountdown, which loads the next scene. What has to outlast the screen (opponent, skins,
 * track record) is kept in the DuelSession singleton. A failed opponent request or replay check
 * ends in the error overlay, whose retry starts again at the opponent request. RegisterDuelScene
 * builds the cameras, car stands and widgets this flow works on, and the flow tolerates missing
 * widgets.
 */
#include "race/screens/duel_screen.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "backend/api_client.h"
#include "core/format.h"
#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render/camera.h"
#include "engine/render/resources.h"
#include "engine/render/screen.h"
#include "engine/scene.h"
#include "engine/transform.h"
#include "engine/tuning.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "race/duel_session.h"
#include "race/race_scene.h"
#include "vehicle/car_factory.h"
#include "vehicle/presentation/car_stand.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/presentation/music_player.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex {

namespace {

// The widget references stay null when the layout could not be built, so these helpers skip null
// and the flow above them needs no checks of its own.
void SetText(const engine::Ref<engine::Text>& text, std::string value) {
  if (text) text->SetText(std::move(value));
}

void SetColor(engine::Graphic* graphic, const engine::Color& color) {
  if (graphic) graphic->SetColor(color);
}

void SetInteractable(const engine::Ref<engine::Button>& button, bool interactable) {
  if (button) button->SetInteractable(interactable);
}

// A missing object counts as inactive, so OnStatsClicked and OnTrackClicked go on past their guard
// when the view does not exist.
bool ActiveSelf(const engine::Ref<engine::GameObject>& object) { return object && object->activeSelf(); }

// The whole pixels a widget covers on the screen.
struct PixelSize {
  // Both stay 0 when there is no image or it has no rect transform.
  int width = 0;
  int height = 0;
};

PixelSize PixelSizeOf(const engine::RawImage* image) {
  if (!image) return {};
  const engine::RectTransform* rect = image->rectTransform();
  if (!rect) return {};
  const engine::Rect r = rect->worldRect();
  // The casts cut off the fraction: a widget 511.9 wide gives 511 pixels.
  return {static_cast<int>(r.width), static_cast<int>(r.height)};
}

// Creates the texture a stand's camera draws into, as large as the image that will show the car.
// RenderCar measures the same image again for its snapshot, so the two sizes agree only while the
// image keeps its size between Awake and the drawing.
std::shared_ptr<engine::RenderTexture> CarTarget(const engine::RawImage* image) {
  const PixelSize size = PixelSizeOf(image);
  auto texture = engine::RenderTexture::Create(size.width, size.height, 32, engine::RenderTextureFormat::ARGB32);
  texture->anisoLevel = 2;
  texture->antiAliasing = 2;
  return texture;
}

std::string Level(int level) { return Format("LVL. {0}", level); }

// Where the two stands stand: far apart, so neither camera sees the other car.
const engine::Vector3 kLeftStandPosition{-60.0f, 0.0f, 0.0f};
const engine::Vector3 kRightStandPosition{60.0f, 0.0f, 0.0f};

}  // namespace

// The id is looked up on the first call and kept in the function's static, so later calls skip the
// lookup by name.
int Duel::baseMapProperty() {
  static const int id = engine::Shader::PropertyToID("_BaseMap");
  return id;
}

// Prepares what the later steps rely on: the render settings, the cached button parts that
// DuelCountdown and OnReadyClicked dim, and the two car textures.
void Duel::Awake() {
  if (!renderPipelineSettings) renderPipelineSettings = std::make_shared<RenderPipelineSettings>(RenderPipelineSettings::Get());
  // A rematch enters with its opponent known: the graphics are the showroom's from here on.
  if (DuelSession::Instance().opponent) FollowCamera::ApplyShowroomGraphicSettings(*renderPipelineSettings);

  // The text and icon of the buttons that dim when the race starts (a button's first image is its
  // own background, the second its icon).
  auto cache = [](const engine::Ref<engine::Button>& button, engine::Ref<engine::Text>& text,
                  engine::Ref<engine::Image>* icon) {
    if (!button) return;
    text = button->gameObject().GetComponentInChildren<engine::Text>(true);
    if (!icon) return;
    std::vector<engine::Image*> images;
    button->gameObject().GetComponentsInChildren<engine::Image>(images, true);
    // A button with no second image leaves the icon reference null, and SetColor skips it when the
    // buttons are dimmed.
    if (images.size() > 1) *icon = images[1];
  };
  // Surrender and ready pass no icon pointer, so only their text is remembered.
  cache(surrenderButton, surrenderButtonText, nullptr);
  cache(readyButton, readyButtonText, nullptr);
  cache(trackButton, trackButtonText, &trackButtonIcon);
  cache(tiresButton, tiresButtonText, &tiresButtonIcon);
  cache(statsButton, statsButtonText, &statsButtonIcon);

  // The right stand stays off until RenderOpponentCar switches it on for its one picture.
  if (CarStand* right = carStandRight.get()) right->gameObject().SetActive(false);

  // The canvases must be laid out before CarTarget measures the images; otherwise the textures
  // could get the sizes of rects that are not yet computed.
  engine::Canvas::ForceUpdateCanvases();
  leftCarTexture = CarTarget(leftCar.get());
  rightCarTexture = CarTarget(rightCar.get());
}

// Enters the flow in one of two ways. With a tour just selected, Show itself requests an opponent
// if none is known; in a rematch, Show only resets the view and the known opponent goes straight
// to OnOpponentLoaded. In any other state the screen stays as built.
void Duel::Start() {
  DuelSession& session = DuelSession::Instance();
  session.watchingReplay = false;
  SetActive(rightPartsView, false);
  if (MusicPlayer* music = MusicPlayer::Instance()) music->FadeMusicVolume(0);

  // Settings already set on the component are kept. They must be in place before Show, because
  // OnReplaysLoaded later reads gameplaySettings without a null check.
  if (!gameplaySettings) gameplaySettings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
  if (!tracks) tracks = std::make_shared<Tracks>(Tracks::Get());
  if (!skins) skins = PresentationAssets::Current().skins;

  if (session.tourState == TourSelectionState::TourSelected) {
    Show();
  } else if (session.opponent) {
    // A rematch: the opponent is known already. Without a player record nothing is asked for.
    const std::shared_ptr<const OpponentDto> opponent = session.opponent;
    // The local shared pointer keeps the record alive during this call: OnOpponentLoaded replaces
    // session.opponent while it still reads from the reference passed here.
    if (Show()) OnOpponentLoaded(*opponent);
  }
}

// Gives back the render textures. The back and mid ones are null when the screen closes before
// SetupBackgrounds has run, hence the check.
void Duel::OnDestroy() {
  for (const std::shared_ptr<engine::RenderTexture>& texture : {backTexture, midTexture, leftCarTexture, rightCarTexture}) {
    if (texture) texture->Release();
  }
}

// Puts the widgets in their opening state, fills in the player's side and requests an opponent if
// the session has none. It returns false only when there is no player record; the error overlay is
// up by then, and Start must not go on with the opponent.
bool Duel::Show() {
  DuelSession& session = DuelSession::Instance();
  SetActive(DuelBack, false);
  SetActive(DuelMid, false);
  SetActive(DuelFront, true);
  SetActive(StatsView, false);
  SetActive(TrackView, true);
  // The bottom bar holds the status text and the ready button, so the player can't get ready
  // before OnReplaysLoaded shows it again.
  SetActive(bottomDuel, false);
  // The right car's images are hidden in all three sizes, since they have no picture until
  // RenderOpponentCar has made one.
  for (const engine::Ref<engine::RawImage>* image : {&leftCarSmall, &rightCarSmall, &leftCarMedium, &rightCarMedium, &rightCar}) {
    SetActive(*image, false);
  }
  SetActive(leftCar, true);
  SetActive(bgAndVsBlurredFront, false);
  SetActive(bgAndVsFront, true);
  SetActive(vs, true);
  SetActive(bgAndVsMid, true);
  SetActive(speedLines, true);
  SetActive(statsButton, true);
  // The track view is open at first, so its button is hidden and the stats button stands in the
  // shared place.
  SetActive(trackButton, false);

  SetText(leftNameText, StoredSettings::GetString(keys::kPlayerName));
  const std::shared_ptr<const UserDto> user = session.user();
  // Checked after the widgets are reset, so the error overlay appears over a tidy screen rather
  // than one left from the layout.
  if (!user) {
    engine::Log::Error("User null?!");
    ShowError("No player record: log in again.");
    return false;
  }
  SetText(leftTrophiesText, Format("{0}", user->trophies()));
  // The player's selected car (car 0 when the index lies outside the list, both logged); a
  // record without cars leaves the car's texts blank.
  if (const CarDto* car = DuelSession::SelectedCar(*user)) {
    SetText(leftTiresText, car->tire());
    SetText(leftSuspensionLevelText, Level(car->suspensionslevel()));
    SetText(leftEngineLevelText, Level(car->enginelevel()));
    SetText(leftGearboxLevelText, Level(car->gearboxlevel()));
    SetText(leftPRText, Format("{0}", car->performancerating()));
  } else {
    engine::Log::Warning("The player's car texts stay blank");
    for (const engine::Ref<engine::Text>* text :
         {&leftTiresText, &leftSuspensionLevelText, &leftEngineLevelText, &leftGearboxLevelText, &leftPRText}) {
      SetText(*text, "");
    }
  }
  // Blank until ShowOpponent writes the opponent's values.
  SetText(rightTrophiesText, "");
  SetText(rightPRText, "");

  if (!session.playerSkin && skins) {
    // The start-up scene loads the player's skin after the login; a duel entered without it
    // loads it here and draws the car once it is in.
    engine::Ref<Duel> self(this);
    // The load may finish after the screen is gone. The callback therefore holds a Ref and tests
    // it instead of using a bare this; the requests below do the same.
    session.LoadPlayerSkin(*skins, [self] {
      if (self) self->RenderPlayerCar();
    });
  } else {
    RenderPlayerCar();
  }
  // The blue picture stands in until SetupBackgrounds puts the track's picture on the same image.
  if (bgFront) bgFront->SetTexture(blueBackground);
  SetText(trackNameText, "");

  // With an opponent already in the session there is nothing to request; the caller carries on
  // with it.
  if (session.opponent) return true;
  RequestOpponent();
  return true;
}

// Asks the server for an opponent for the active tour. The answer comes back through
// OnOpponentLoaded or OnOpponentFailed. Both Show and the retry button start here.
void Duel::RequestOpponent() {
  const std::string tourId = DuelSession::Instance().activeTour.serverId;
  engine::Log::Info("Find opponent for tour " + tourId);
  engine::Ref<Duel> self(this);
  ApiClient::GetOpponent(
      tourId,
      [self](const OpponentDto& dto) {
        if (self) self->OnOpponentLoaded(dto);
      },
      [self](const std::string& error) {
        if (self) self->OnOpponentFailed(error);
      });
}

// Stores the opponent, reports the start of the race and loads the opponent's skin, after which
// OnOpponentSkinLoaded carries on. A rematch passes through here too, so it is reported in the
// same way as a fresh opponent.
void Duel::OnOpponentLoaded(const OpponentDto& dto) {
  DuelSession& session = DuelSession::Instance();
  engine::Log::Info("Loaded opponent " + dto.playername());
  session.opponent = std::make_shared<const OpponentDto>(dto);

  MatchStartedDto started;
  started.set_opponentleadreplayid(dto.leadreplay());
  started.set_opponentchasereplayid(dto.tailreplay());
  started.set_tourid(session.activeTour.serverId);
  ApiClient::ReportRaceStarted(started);

  session.trackRecord = dto.playertrackrecord();

  // The earlier opponent's skin is given back, unless the player wears that very entry.
  if (session.opponentSkin && session.opponentSkin != session.playerSkin) session.opponentSkin->ReleaseMaterials();
  // Cleared before the lookup, so that without a skin list the session holds no skin instead of
  // the earlier opponent's.
  session.opponentSkin.reset();
  if (skins) {
    if (!dto.has_car()) engine::Log::Warning("The opponent {} has no car: skin 0", dto.playername());
    session.opponentSkin = skins->EntryFor(dto.has_car() ? dto.car().selectedskin() : 0, "the opponent's car");
  }
  // Without a skin there is no load to wait for, so the next step is called directly; otherwise
  // the replays would never be requested.
  if (!session.opponentSkin) {
    OnOpponentSkinLoaded();
    return;
  }
  // A skin that fails to load leaves the car in its own look; the flow goes on either way.
  engine::Ref<Duel> self(this);
  auto loaded = [self] {
    if (self) self->OnOpponentSkinLoaded();
  };
  session.opponentSkin->LoadMaterials(loaded, loaded);
}

// Starts the replay download and then fills in the right side. Both work from the opponent in the
// session, so that must be set first.
void Duel::OnOpponentSkinLoaded() {
  LoadReplays();
  if (const std::shared_ptr<const OpponentDto> opponent = DuelSession::Instance().opponent) {
    ShowOpponent(*opponent);
  }
}

// Requests three runs in one call: the opponent's lead and tail runs and the player's best.
// OnReplaysLoaded insists on the two opponent runs only.
void Duel::LoadReplays() {
  const std::shared_ptr<const OpponentDto> opponent = DuelSession::Instance().opponent;
  if (!opponent) return;
  engine::Ref<Duel> self(this);
  ApiClient::DownloadReplays(
      opponent->leadreplay(), opponent->tailreplay(), opponent->playerbestreplay(),
      [self](std::shared_ptr<const ReplayDto> dto) {
        if (self) self->OnReplaysLoaded(std::move(dto));
      },
      [self](const std::string& error) {
        if (self) self->OnReplaysFailed(error);
      });
}

// Picks the card from the point of view of the first argument. With levels 5 and 3, the call (5,
// 3) gives green and the swapped call (3, 5) gives red; equal levels give white on both sides.
std::shared_ptr<engine::Sprite> Duel::GetPartCard(int ownLevel, int otherLevel) const {
  if (ownLevel == otherLevel) return cardWhite;
  return ownLevel > otherLevel ? cardGreen : cardRed;
}

// Fills in the opponent's texts, compares the parts level by level and draws the car. An opponent
// without a car gets only the name and trophies: the method returns before the parts view is
// opened and before any drawing.
void Duel::ShowOpponent(const OpponentDto& dto) {
  SetText(rightNameText, dto.playername());
  SetText(rightTrophiesText, Format("{0}", dto.trophies()));
  if (!dto.has_car()) return;
  const CarDto& other = dto.car();
  SetText(rightTiresText, other.tire());
  SetText(rightPRText, Format("{0}", other.performancerating()));
  SetText(rightSuspensionLevelText, Level(other.suspensionslevel()));
  SetText(rightEngineLevelText, Level(other.enginelevel()));
  SetText(rightGearboxLevelText, Level(other.gearboxlevel()));
  SetActive(rightPartsView, true);

  // The comparison car is the player's selected one; without it there is nothing to compare.
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  const CarDto* own = user ? DuelSession::SelectedCar(*user) : nullptr;
  if (own) {
    // One row per part, so the colouring and card choice below are written once. The pointers may
    // be null and are tested where they are used.
    struct PartRow {
      int player, opponent;
      engine::Text *leftText, *rightText;
      engine::Image *playerCard, *opponentCard;
    };
    const PartRow rows[] = {
        {own->suspensionslevel(), other.suspensionslevel(), leftSuspensionLevelText.get(),
         rightSuspensionLevelText.get(), player1SuspensionBackground.get(), player2SuspensionBackground.get()},
        {own->enginelevel(), other.enginelevel(), leftEngineLevelText.get(), rightEngineLevelText.get(),
         player1EngineBackground.get(), player2EngineBackground.get()},
        {own->gearboxlevel(), other.gearboxlevel(), leftGearboxLevelText.get(), rightGearboxLevelText.get(),
         player1GearboxBackground.get(), player2GearboxBackground.get()},
    };
    for (const PartRow& row : rows) {
      // The text colour tells only whether the levels differ, and is the same on both sides. Which
      // side is ahead shows in the cards: levels 4 and 6 give white text, a red card for the
      // player and a green one for the opponent.
      const engine::Color color = row.player == row.opponent ? partLevelNeutralColor : engine::Color::white;
      SetColor(row.leftText, color);
      SetColor(row.rightText, color);
      if (row.playerCard) row.playerCard->SetSprite(GetPartCard(row.player, row.opponent));
      if (row.opponentCard) row.opponentCard->SetSprite(GetPartCard(row.opponent, row.player));
    }
  } else {
    engine::Log::Warning("No car of the player to compare the opponent's parts with");
  }
  // Drawn even when the player's car is missing, because the picture does not depend on the
  // comparison.
  RenderOpponentCar();
}

// Takes one still picture of a stand: it applies the skin, renders the camera into the target,
// copies the pixels into a plain texture and gives that to the three image sizes. Medium and small
// show the same snapshot scaled, so the car is rendered once. The caller keeps the returned
// snapshot.
std::shared_ptr<engine::Texture2D> Duel::RenderCar(CarStand& stand, const Skin* skin,
                                                   const std::shared_ptr<engine::RenderTexture>& target,
                                                   engine::RawImage* large, engine::RawImage* medium,
                                                   engine::RawImage* small) {
  stand.ApplySkin(skin);
  // Remembered so that the active render texture can be put back at the end; later drawing would
  // otherwise still be aimed at the car's target.
  const std::shared_ptr<engine::RenderTexture> previous = engine::RenderTexture::active();
  if (engine::Camera* camera = stand.camera.get()) {
    camera->SetTargetTexture(target);
    camera->Render();
  }
  const PixelSize size = PixelSizeOf(large);
  auto snapshot = engine::Texture2D::Create(size.width, size.height, engine::TextureFormat::RGBA32);
  // ReadPixels copies from the active render texture, so the target has to be made active first.
  engine::RenderTexture::SetActive(target);
  snapshot->ReadPixels(engine::Rect(0, 0, static_cast<float>(size.width), static_cast<float>(size.height)), 0, 0);
  // ReadPixels changes only the copy in main memory; Apply uploads it, and without it the images
  // would not show the car.
  snapshot->Apply();
  for (engine::RawImage* image : {large, medium, small}) {
    if (image) image->SetTexture(snapshot);
  }
  engine::RenderTexture::SetActive(previous);
  return snapshot;
}

// Called from Show, at once or when the player's skin has loaded. One picture is enough, so the
// stand's camera is switched off afterwards.
void Duel::RenderPlayerCar() {
  CarStand* stand = carStandLeft.get();
  if (!stand) return;
  leftCarSnapshot = RenderCar(*stand, DuelSession::Instance().playerSkin.get(), leftCarTexture, leftCar.get(),
                              leftCarMedium.get(), leftCarSmall.get());
  if (engine::Camera* camera = stand->camera.get()) camera->gameObject().SetActive(false);
}

void Duel::RenderOpponentCar() {
  CarStand* stand = carStandRight.get();
  const std::shared_ptr<Skin> skin = DuelSession::Instance().opponentSkin;
  // Without a stand or a skin no snapshot is made, and ShowCarViews then leaves the right side's
  // images as they are.
  if (!stand || !skin) return;
  // The stand has been off since Awake and must be active for its camera to draw; it goes off
  // again once the picture is taken.
  stand->gameObject().SetActive(true);
  rightCarSnapshot = RenderCar(*stand, skin.get(), rightCarTexture, rightCar.get(), rightCarMedium.get(),
                               rightCarSmall.get());
  stand->gameObject().SetActive(false);
  // The right side shows the size the left side shows.
  const std::pair<const engine::Ref<engine::RawImage>*, const engine::Ref<engine::RawImage>*> pairs[] = {
      {&leftCar, &rightCar}, {&leftCarMedium, &rightCarMedium}, {&leftCarSmall, &rightCarSmall}};
  for (const auto& [left, right] : pairs) {
    // The player may have changed the view while the opponent was loading. With the stats open,
    // leftCarMedium is the active one, so rightCarMedium is shown and the other two stay hidden.
    if (*left && *right) SetActive(*right, (*left)->gameObject().activeInHierarchy());
  }
}

// The gate before the race: the countdown starts only when the answer, its track and both opponent
// runs are there. The track id comes from dto, while the runs are looked up in the session. Each
// failed check goes through OnReplaysFailed and returns, so no countdown is left running behind
// the error overlay.
void Duel::OnReplaysLoaded(std::shared_ptr<const ReplayDto> dto) {
  if (!dto) {
    OnReplaysFailed(ApiClient::kNoReplayInAnswer);
    return;
  }
  // The race needs the track and both of the opponent's runs; without them the countdown would
  // lead into a track scene that cannot run the duel.
  DuelSession& session = DuelSession::Instance();
  const Tracks::Track* track = tracks ? tracks->Find(dto->trackid()) : nullptr;
  if (!track) {
    OnReplaysFailed("the track \"" + dto->trackid() + "\" is not in the track list");
    return;
  }
  if (!session.opponentLeadReplayDto() || !session.opponentTailReplayDto()) {
    OnReplaysFailed(!session.opponentLeadReplayDto() ? "the opponent's Head run is missing"
                                                     : "the opponent's Tail run is missing");
    return;
  }
  SetText(trackNameText, track->name);
  SetText(textAsphalt, Format("Asphalt: {0}%", track->AsphaltPercentage));
  SetText(textGravel, Format("Dirt: {0}%", track->DirtPercentage));
  // The image is filled to half at most: 70% asphalt gives 0.7 * 0.5 = 0.35, and 100% gives 0.5.
  if (imgAsphalt) imgAsphalt->SetFillAmount(static_cast<float>(track->AsphaltPercentage) / 100.0f * 0.5f);

  SetActive(bottomDuel, true);
  StartRoutine(DuelCountdown(gameplaySettings->duelCountdownTime));
  SetupBackgrounds(dto->trackid());
}

// Builds the layered background from two captures. The DuelBack and DuelMid objects are switched
// on, drawn once into screen-sized textures by their own cameras and switched off again. Materials
// then show the captures on bgAndVsMid and bgAndVsBlurredFront, which belong to DuelFront.
void Duel::SetupBackgrounds(const std::string& trackKey) {
  SetActive(DuelBack, true);
  SetActive(DuelMid, true);
  // A key without a track number gives a null picture, and the setup goes on. The number is padded
  // to three digits: 7 loads "TrackImages/007".
  const std::optional<int> number = Tracks::TryIndexOfKey(trackKey);
  const std::shared_ptr<engine::Texture2D> picture =
      number ? engine::Resources::LoadTexture(Format("TrackImages/{0:000}", *number)) : nullptr;
  if (bgBack) bgBack->SetTexture(picture);
  if (bgFront) bgFront->SetTexture(picture);
  // The objects were only just activated and given new textures, so the canvases are brought up to
  // date before the cameras capture them.
  engine::Canvas::ForceUpdateCanvases();

  const int width = engine::Screen::width();
  const int height = engine::Screen::height();
  backTexture = engine::RenderTexture::Create(width, height, 24);
  if (engine::Camera* camera = cameraBack.get()) {
    camera->SetTargetTexture(backTexture);
    camera->Render();
  }
  // Its content now lives in backTexture, so the objects themselves are no longer needed on the
  // screen.
  SetActive(DuelBack, false);
  auto back = std::make_shared<engine::Material>(unlit ? unlit : engine::Shader::Find("Kolvex/Unlit"), "DuelBack");
  back->SetTexture(baseMapProperty(), backTexture);
  if (bgAndVsMid) bgAndVsMid->material = back;

  midTexture = engine::RenderTexture::Create(width, height, 24);
  if (engine::Camera* camera = cameraMid.get()) {
    camera->SetTargetTexture(midTexture);
    camera->Render();
  }
  SetActive(DuelMid, false);
  auto mid = std::make_shared<engine::Material>(unlit ? unlit : engine::Shader::Find("Kolvex/Unlit"), "DuelMid");
  mid->SetTexture(baseMapProperty(), midTexture);
  if (engine::Graphic* blurred = bgAndVsBlurredFront.get()) {
    blurred->material = mid;
    // Mirrored, and widened by the screen's aspect ratio.
    engine::Transform& t = blurred->transform();
    // The negative sign mirrors the image, and the ratio is rounded up to two decimals. At 1920 x
    // 1080, 192000 / 1080 = 177.78 becomes 178, so x is -1.78. With no height the image is
    // mirrored but not widened. The scale is assigned rather than multiplied, so a second run does
    // not mirror it back.
    const float x = height > 0 ? -std::ceil(static_cast<float>(width) * 100.0f / static_cast<float>(height)) / 100.0f : -1.0f;
    t.SetLocalScale({x, t.localScale().y, t.localScale().z});
  }
}

// Switches the car images of both sides together. The callers below pass exactly one true, so one
// size shows at a time.
void Duel::ShowCarViews(bool large, bool medium, bool small) {
  SetActive(leftCar, large);
  SetActive(leftCarMedium, medium);
  SetActive(leftCarSmall, small);
  // The right side only once the opponent's car is drawn: an image without its snapshot would
  // show a blank frame.
  if (!rightCarSnapshot) return;
  SetActive(rightCar, large);
  SetActive(rightCarMedium, medium);
  SetActive(rightCarSmall, small);
}

void Duel::ShowBigCars() { ShowCarViews(true, false, false); }
void Duel::ShowMediumCars() { ShowCarViews(false, true, false); }
void Duel::ShowSmallCars() { ShowCarViews(false, false, true); }

void Duel::OnOpponentFailed(const std::string& error) {
  engine::Log::Error("Opponent loading failure Failed to fetch opponent " + error);
  ShowError("No opponent was found (" + error + ").");
}

void Duel::OnReplaysFailed(const std::string& error) {
  engine::Log::Error("Failed to load replays " + error);
  ShowError("The opponent's runs did not load (" + error + ").");
}

// Shows the message over the screen and keeps it in lastError until OnRetryClicked clears it.
void Duel::ShowError(std::string message) {
  lastError = std::move(message);
  SetText(errorMessageText, lastError);
  SetActive(errorOverlay, true);
}

// Counts down once a second and then loads the track scene. Unless the player clicks ready, it
// runs to 0. After the click it stops at the opponent's random value, as if the opponent had
// become ready then. With 30 seconds and a value of 5, a click at 20 leaves a wait from 20 down to
// 5. A click at 3 ends the count at the next check, since 3 is already below 5.
engine::Routine Duel::DuelCountdown(int seconds) {
  opponentReadyCountdownValue = engine::Random::Global().Range(2, 8);
  engine::Log::Info(Format("opponentReadyCountdownValue: {0}", opponentReadyCountdownValue));
  countdownValue = seconds;
  while (true) {
    // Worked out afresh on each pass, so a click during the wait takes effect within a second.
    const int threshold = readyClicked ? opponentReadyCountdownValue : 0;
    if (countdownValue <= threshold) break;
    SetText(statusText, readyClicked ? Format("WAITING FOR OPPONENT... {0}s", countdownValue)
                                     : Format("RACE STARTING IN... {0}s", countdownValue));
    co_await engine::Seconds(1);
    --countdownValue;
  }
  SetText(statusText, "RACE STARTING... ");
  // Locked before the scene change, so that no new click on these buttons can change the duel
  // while the track scene is being loaded.
  for (const engine::Ref<engine::Button>* button : {&tiresButton, &surrenderButton, &readyButton, &trackButton, &statsButton}) {
    SetInteractable(*button, false);
  }
  const engine::Color dim = buttonsOverlayColor;
  for (engine::Graphic* graphic : std::initializer_list<engine::Graphic*>{
           trackButtonText.get(), trackButtonIcon.get(), tiresButtonText.get(), tiresButtonIcon.get(),
           statsButtonText.get(), statsButtonIcon.get()}) {
    SetColor(graphic, dim);
  }
  engine::SceneManager::LoadScene("TrackLoading");
}

// Swaps the track view for the stats, with the medium cars and the blurred background. It does
// nothing when the stats are already open. The exchange of the two buttons is not done here but in
// the handler bound in RegisterDuelScene.
void Duel::OnStatsClicked() {
  if (ActiveSelf(StatsView)) return;
  SetActive(StatsView, true);
  SetActive(TrackView, false);
  ShowMediumCars();
  SetActive(bgAndVsBlurredFront, true);
  SetActive(bgAndVsFront, false);
}

// The reverse of OnStatsClicked: big cars and the sharp background again.
void Duel::OnTrackClicked() {
  if (ActiveSelf(TrackView)) return;
  SetActive(TrackView, true);
  SetActive(StatsView, false);
  ShowBigCars();
  SetActive(bgAndVsBlurredFront, false);
  SetActive(bgAndVsFront, true);
}

// Commits the player to the race: surrender is locked along with ready, and DuelCountdown reads
// the flag on its next pass.
void Duel::OnReadyClicked() {
  SetInteractable(surrenderButton, false);
  SetInteractable(readyButton, false);
  const engine::Color dim = buttonsOverlayColor;
  SetColor(surrenderButtonText.get(), dim);
  SetColor(readyButtonText.get(), dim);
  readyClicked = true;
}

// Only asks for confirmation. The countdown keeps running under the overlay until
// OnSurrenderConfirmed stops it.
void Duel::OnSurrenderClicked() {
  if (!ActiveSelf(surrenderOverlay)) SetActive(surrenderOverlay, true);
}

void Duel::OnSurrenderCancelled() { SetActive(surrenderOverlay, false); }

void Duel::OnSurrenderConfirmed() {
  SetActive(surrenderOverlay, false);
  DuelSession::Instance().ResetDuel();
  // Ends a running DuelCountdown, which could otherwise still reach its own LoadScene and take the
  // player to the track.
  StopAllRoutines();
  engine::SceneManager::LoadScene("Initial");
}

// Whichever step failed, the retry begins at the opponent request, so a failed replay download
// also leads through OnOpponentLoaded again.
void Duel::OnRetryClicked() {
  SetActive(errorOverlay, false);
  lastError.clear();
  // Without a player record there is nothing to retry with: back to the hub, which logs in.
  if (!DuelSession::Instance().user()) {
    engine::SceneManager::LoadScene("Initial");
    return;
  }
  RequestOpponent();
}

namespace {

// The screen's editor-set values (resources/tuning/Duel.json; each field may be left out).
void LoadDuelTuning(Duel& duel, engine::Camera* back, engine::Camera* mid) {
  // Without the file the component keeps its defaults. A bad value ends in an exception that the
  // scene builder catches; the fields read before it keep their new values.
  const std::filesystem::path file = engine::TuningFolder() / "Duel.json";
  if (!std::filesystem::exists(file)) return;
  const nlohmann::json json = engine::LoadTuningJson(file);
  const engine::TuningReader r(json, file.string());
  auto color = [&r](const char* field, engine::Color& out) {
    if (!r.Has(field)) return;
    std::string text;
    r.Required(field, text);
    const std::optional<engine::Color> c = engine::Color::FromHtml(text);
    // The line below dereferences c, so this relies on Fail not returning.
    if (!c) r.Fail(field, "expected a colour such as \"#RRGGBBAA\"");
    out = *c;
  };
  color("partLevelNeutralColor", duel.partLevelNeutralColor);
  // The field is a Color32, while the reader lambda fills a Color, so the value goes through a
  // local. If the record leaves the field out, the current colour is written back.
  engine::Color overlay = duel.buttonsOverlayColor;
  color("buttonsOverlayColor", overlay);
  duel.buttonsOverlayColor = engine::Color32(overlay);
  if (back) color("cameraBackBackground", back->backgroundColor);
  if (mid) color("cameraMidBackground", mid->backgroundColor);
  if (r.Has("unlit")) {
    std::string shader;
    r.Required("unlit", shader);
    // Replaces the default shader, which the scene builder must therefore set before it calls this
    // function.
    duel.unlit = engine::Shader::Find(shader);
  }
}

// A camera that sees one background layer (the layout puts DuelBack's and DuelMid's widgets on
// the layers of those names).
engine::Camera& BackgroundCamera(const char* name, const char* layer) {
  engine::GameObject& object = engine::GameObject::Create(name);
  engine::Camera& camera = object.AddComponent<engine::Camera>();
  camera.clearFlags = engine::CameraClearFlags::SolidColor;
  // Stays in force unless Duel.json names a background for this camera.
  camera.backgroundColor = engine::Color::clear;
  // Limited to the one layer, so each capture in SetupBackgrounds holds only its own widgets even
  // while both background objects are active.
  camera.cullingMask = static_cast<uint32_t>(engine::LayerMask::GetMask({layer}));
  // It draws when the screen captures its layer, never to the screen by itself.
  camera.SetEnabled(false);
  return camera;
}

}  // namespace

// Registers the function that builds the duel scene. It creates the screen component first, then
// cameras, tuning, car stands and sprites, none of which need the layout, and binds widgets and
// buttons last.
void RegisterDuelScene() {
  engine::SceneRegistry::Register("scenes/Duel.scene", [](engine::Scene&) {
    // The widgets and their places come from resources/ui/Duel.json. A layout that can't be read
    // is logged and leaves the screen without widgets; the flow runs all the same.
    engine::UiLayoutObjects ui;
    try {
      ui = engine::UiLayout::Shared("Duel")->BuildCanvas();
    } catch (const engine::TuningError& e) {
      engine::Log::Error("Duel screen: {}", e.what());
    }
    PresentationAssets& assets = PresentationAssets::Current();
    engine::GameObject& screen = engine::GameObject::Create("Duel");
    Duel& duel = screen.AddComponent<Duel>();
    duel.skins = assets.skins;
    engine::Camera& cameraBack = BackgroundCamera("cameraBack", "DuelBack");
    engine::Camera& cameraMid = BackgroundCamera("cameraMid", "DuelMid");
    duel.cameraBack = &cameraBack;
    duel.cameraMid = &cameraMid;
    duel.unlit = engine::Shader::Find("Kolvex/Unlit");
    try {
      LoadDuelTuning(duel, &cameraBack, &cameraMid);
    } catch (const std::exception& e) {
      // The defaults stand in for a bad record.
      engine::Log::Error("Duel screen: {}", e.what());
    }

    // The two showroom stands: the player's car on the left, the opponent's on the right.
    if (const std::shared_ptr<const CarAssets> car = RaceCarTemplate()) {
      // If the stands can't be made, their references stay null where creation did not get
      // through; RenderPlayerCar and RenderOpponentCar then return without drawing.
      try {
        const CarStandTuning tuning = CarStandTuning::Load();
        duel.carStandLeft = &CreateCarStand(*car, tuning, kLeftStandPosition, engine::Identity(), "carStandLeft");
        duel.carStandRight = &CreateCarStand(*car, tuning, kRightStandPosition, engine::Identity(), "carStandRight");
      } catch (const std::exception& e) {
        engine::Log::Error("Duel screen: no car stands ({})", e.what());
      }
    }
    duel.cardWhite = engine::Resources::LoadSprite("ui/sprites/CardWhite");
    duel.cardGreen = engine::Resources::LoadSprite("ui/sprites/CardGreen");
    duel.cardRed = engine::Resources::LoadSprite("ui/sprites/CardRed");
    duel.blueBackground = engine::Resources::LoadTexture("ui/sprites/blueBackground");
    // With no layout there is nothing to bind. The component, cameras and stands already exist, so
    // the flow can run without widgets.
    if (!ui.root()) return;

    duel.DuelBack = ui.GetObject("DuelBack");
    duel.DuelMid = ui.GetObject("DuelMid");
    duel.DuelFront = ui.GetObject("DuelFront");
    duel.bgBack = ui.Get<engine::RawImage>("DuelBack/bgBack");
    duel.bgFront = ui.Get<engine::RawImage>("DuelFront/bgFront");
    duel.bgAndVsMid = ui.Get<engine::Image>("DuelFront/bgAndVsMid");
    duel.bgAndVsBlurredFront = ui.Get<engine::Image>("DuelFront/bgAndVsBlurredFront");
    duel.bgAndVsFront = ui.GetObject("DuelFront/bgAndVsFront");
    duel.vs = ui.GetObject("DuelFront/bgAndVsFront/vs");
    duel.speedLines = ui.GetObject("DuelFront/speedLines");
    DuelBackgrounds& backgrounds = screen.AddComponent<DuelBackgrounds>();
    if (duel.bgAndVsFront) backgrounds.bgAndVsFront = engine::RectTransform::Of(*duel.bgAndVsFront);
    backgrounds.vs = duel.vs;

    // These lambdas add the "DuelFront/" prefix, so the names below are paths inside that object.
    // The overlays are looked up without it because they lie beside DuelFront.
    auto front = [&ui](const std::string& name) { return "DuelFront/" + name; };
    auto text = [&](const char* name) { return engine::Ref<engine::Text>(ui.Get<engine::Text>(front(name))); };
    auto raw = [&](const char* name) { return engine::Ref<engine::RawImage>(ui.Get<engine::RawImage>(front(name))); };
    duel.leftCar = raw("leftCar");
    duel.rightCar = raw("rightCar");
    duel.leftCarMedium = raw("leftCarMedium");
    duel.rightCarMedium = raw("rightCarMedium");
    duel.leftCarSmall = raw("leftCarSmall");
    duel.rightCarSmall = raw("rightCarSmall");
    duel.leftNameText = text("leftNameText");
    duel.leftTrophiesText = text("leftTrophiesText");
    duel.leftPRText = text("leftPRText");
    duel.rightNameText = text("rightNameText");
    duel.rightTrophiesText = text("rightTrophiesText");
    duel.rightPRText = text("rightPRText");
    duel.trackNameText = text("trackNameText");
    duel.textAsphalt = text("TrackView/textAsphalt");
    duel.textGravel = text("TrackView/textGravel");
    duel.imgAsphalt = ui.Get<engine::Image>(front("TrackView/imgAsphalt"));
    duel.leftTiresText = text("StatsView/leftTiresText");
    duel.leftSuspensionLevelText = text("StatsView/leftSuspensionLevelText");
    duel.leftEngineLevelText = text("StatsView/leftEngineLevelText");
    duel.leftGearboxLevelText = text("StatsView/leftGearboxLevelText");
    duel.rightTiresText = text("StatsView/rightPartsView/rightTiresText");
    duel.rightSuspensionLevelText = text("StatsView/rightPartsView/rightSuspensionLevelText");
    duel.rightEngineLevelText = text("StatsView/rightPartsView/rightEngineLevelText");
    duel.rightGearboxLevelText = text("StatsView/rightPartsView/rightGearboxLevelText");
    duel.player1SuspensionBackground = ui.Get<engine::Image>(front("StatsView/player1SuspensionBackground"));
    duel.player1EngineBackground = ui.Get<engine::Image>(front("StatsView/player1EngineBackground"));
    duel.player1GearboxBackground = ui.Get<engine::Image>(front("StatsView/player1GearboxBackground"));
    duel.player2SuspensionBackground = ui.Get<engine::Image>(front("StatsView/rightPartsView/player2SuspensionBackground"));
    duel.player2EngineBackground = ui.Get<engine::Image>(front("StatsView/rightPartsView/player2EngineBackground"));
    duel.player2GearboxBackground = ui.Get<engine::Image>(front("StatsView/rightPartsView/player2GearboxBackground"));
    duel.StatsView = ui.GetObject(front("StatsView"));
    duel.TrackView = ui.GetObject(front("TrackView"));
    duel.rightPartsView = ui.GetObject(front("StatsView/rightPartsView"));
    duel.statsButton = ui.Get<engine::Button>(front("statsButton"));
    duel.trackButton = ui.Get<engine::Button>(front("trackButton"));
    duel.tiresButton = ui.Get<engine::Button>(front("tiresButton"));
    duel.surrenderButton = ui.Get<engine::Button>(front("surrenderButton"));
    duel.bottomDuel = ui.GetObject(front("bottomDuel"));
    duel.statusText = text("bottomDuel/statusText");
    duel.readyButton = ui.Get<engine::Button>(front("bottomDuel/readyButton"));
    duel.surrenderOverlay = ui.GetObject("surrenderOverlay");
    duel.errorOverlay = ui.GetObject("errorOverlay");
    duel.errorMessageText = ui.Get<engine::Text>("errorOverlay/Message");

    // Connects a button to a handler and skips a button the layout lacks. The listener holds a Ref
    // rather than the reference itself, so a click after the component is gone does nothing.
    auto bind = [&duel](engine::Button* button, std::function<void(Duel&)> handler) {
      if (!button) return;
      engine::Ref<Duel> target(&duel);
      button->onClick.AddListener(duel, [target, handler] {
        if (Duel* d = target.get()) handler(*d);
      });
    };
    // The stats and track buttons stand in one place: each shows its view and hands the place
    // to the other.
    bind(duel.statsButton.get(), [](Duel& d) {
      d.OnStatsClicked();
      SetActive(d.statsButton, false);
      SetActive(d.trackButton, true);
    });
    bind(duel.trackButton.get(), [](Duel& d) {
      d.OnTrackClicked();
      SetActive(d.trackButton, false);
      SetActive(d.statsButton, true);
    });
    // A pointer to a member function without arguments fits std::function<void(Duel&)>, as the
    // Duel passed in becomes the object it is called on.
    bind(duel.readyButton.get(), &Duel::OnReadyClicked);
    bind(duel.surrenderButton.get(), &Duel::OnSurrenderClicked);
    bind(ui.Get<engine::Button>("surrenderOverlay/Confirm"), &Duel::OnSurrenderConfirmed);
    bind(ui.Get<engine::Button>("surrenderOverlay/Cancel"), &Duel::OnSurrenderCancelled);
    bind(ui.Get<engine::Button>("errorOverlay/Retry"), &Duel::OnRetryClicked);
  });
}

}  // namespace kolvex
