/*
 * Drives the screen where the player browses, buys and applies skins for car 0 of the user record.
 * The scene builder at the end creates the component and wires its widgets and buttons, Awake
 * starts the material loads, and Start copies the record into local lists and shows the selected
 * skin. Browsing moves a position through the sorted enabled skins, which is translated into a
 * catalogue index before anything is displayed or sent to the backend. Buy and apply answers first
 * go into DuelSession, because the button refresh reads the selected skin back from there.
 */
#include "frontend/customize.h"

#include <algorithm>
#include <cmath>

#include "backend/api_client.h"
#include "core/format.h"
#include "core/skins.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "frontend/main_menu.h"
#include "frontend/screen_util.h"
#include "frontend/widgets/drag_receiver.h"
#include "race/duel_session.h"
#include "vehicle/presentation/car_stand.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/image_rotation.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex {

namespace {

// The first car of the record (the screen dresses car 0), or null.
const CarDto* FirstCar(const UserDto* user) { return user && user->cardto_size() > 0 ? &user->cardto(0) : nullptr; }

// A buy's or apply's answer in the duel session: the record, and the skin the selected car now
// wears as the player's skin.
void StoreAnsweredUser(const UserDto& user, const std::shared_ptr<Skins>& catalogue) {
  DuelSession& session = DuelSession::Instance();
  // The session gets its own copy of the answer. Code still holding the earlier shared_ptr keeps a
  // valid old record.
  session.SetUser(std::make_shared<const UserDto>(user));
  // With no selected car or no catalogue, playerSkin keeps its previous value although the record
  // has been replaced.
  if (const CarDto* selected = DuelSession::SelectedCar(user); selected && catalogue) {
    session.playerSkin = catalogue->EntryFor(selected->selectedskin(), "the player's car");
  }
}

}  // namespace

// Shortens a price by cutting, never rounding up. For 1234567, log10 is about 6.09, so the
// exponent is 4 and p is 10000; the remainder 4567 is dropped and 1230000 prints as 1.23M. In the
// same way 12345 becomes 12300 and stays below the million branch, so it prints with digit
// grouping.
std::string Customize::FormatPrice(int64_t price) {
  int64_t n = price;
  // Three significant digits: the rest is cut off.
  const double digits = n > 0 ? std::log10(static_cast<double>(n)) : 0.0;
  const double exponent = std::trunc(std::max(0.0, digits - 2));
  int64_t p = 1;
  for (int i = 0; i < static_cast<int>(exponent); ++i) p *= 10;
  n -= n % p;
  if (n < 1000000) return Format("{0:#,0}", n);
  // After the cut at most three leading digits are non-zero, so two decimals are enough to show
  // them. 999999999 is cut to 999000000 and prints as 999M, not as 1000M.
  if (n < 1000000000) return Format("{0:0.##}", static_cast<float>(n) / 1000000.0f) + "M";
  return Format("{0:0.##}", static_cast<float>(n) / 1000000000.0f) + "B";
}

// Looks up by catalogue index, not by browse position. Null means no catalogue, an index out of
// range or an empty slot, so callers have to check the result.
std::shared_ptr<Skin> Customize::Entry(int index) const {
  if (!skins || index < 0 || index >= static_cast<int>(skins->skins.size())) return nullptr;
  return skins->skins[static_cast<size_t>(index)];
}

// Turns a skin id from the record into an index for Entry. The fallback 0 is also returned when
// the catalogue is missing or empty, where Entry(0) still gives null.
int Customize::CatalogueIndex(int32_t skinId, const char* whose) const {
  const int count = skins ? static_cast<int>(skins->skins.size()) : 0;
  if (skinId >= 0 && skinId < count) return skinId;
  engine::Log::Warning("Skin {} of {} is not in the catalogue ({} skins): skin 0 instead", skinId, whose, count);
  return 0;
}

// Counts the enabled skins in full before the first load starts. If a load ended inside
// LoadMaterials while the count was still growing, OnSkinLoadEnded could find both counters equal
// too early and hide the loading view.
void Customize::Awake() {
  if (!skins) skins = PresentationAssets::Current().skins;
  screen::SetActive(loadingView, true);
  enabledSkinCount = 0;
  if (skins) {
    for (const std::shared_ptr<Skin>& skin : skins->skins) {
      if (skin && skin->enabled) ++enabledSkinCount;
    }
  }
  loadedSkinCount = 0;
  // Without enabled skins no callback would ever arrive to hide the loading view, so it is hidden
  // here.
  if (enabledSkinCount == 0) {
    screen::SetActive(loadingView, false);
    return;
  }
  // Loads can outlast the screen, so the callback holds a Ref and does nothing once the component
  // is gone.
  engine::Ref<Customize> self(this);
  // A load that fails ends too: the loading view goes once every load has ended, and that skin
  // shows the car's own look.
  auto ended = [self] {
    if (Customize* screen = self.get()) screen->OnSkinLoadEnded();
  };
  for (const std::shared_ptr<Skin>& skin : skins->skins) {
    if (skin && skin->enabled) skin->LoadMaterials(ended, ended);
  }
}

void Customize::OnSkinLoadEnded() {
  ++loadedSkinCount;
  if (loadedSkinCount == enabledSkinCount) {
    screen::SetActive(loadingView, false);
    // What is on show now has its materials.
    if (CarVisuals* visuals = carVisuals.get()) visuals->ApplySkin(Entry(viewedSkinIndex).get());
  }
}

// Builds the state that browsing relies on: the sorted skins, the local skin records, the
// purchased ids and the starting position. It ends in ShowSkin, which needs all of them in place.
void Customize::Start() {
  sortedSkins.clear();
  if (skins) {
    for (const std::shared_ptr<Skin>& skin : skins->skins) {
      if (skin && skin->enabled) sortedSkins.push_back(skin);
    }
  }
  // A stable sort keeps skins with equal order values in catalogue order, so the browsing sequence
  // is predictable.
  std::stable_sort(sortedSkins.begin(), sortedSkins.end(),
                   [](const std::shared_ptr<Skin>& a, const std::shared_ptr<Skin>& b) { return a->order < b->order; });
  // The next and previous handlers wrap at this count, so it has to equal the size of sortedSkins.
  enabledSkinCount = static_cast<int>(sortedSkins.size());

  // FirstCar returns a pointer into the record, so this shared_ptr must stay alive as long as car
  // is used.
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  const CarDto* car = FirstCar(user.get());
  skinDtos.clear();
  if (car) skinDtos.assign(car->skins().begin(), car->skins().end());
  viewedSkinIndex = car ? CatalogueIndex(car->selectedskin(), "the player's car") : 0;

  // Finds the shown skin's place in the sorted list by name, since sorting and filtering make
  // positions differ from catalogue indices. A skin that is not enabled has no match, and browsing
  // then starts at 0.
  browsePosition = 0;
  if (const std::shared_ptr<Skin> viewed = Entry(viewedSkinIndex)) {
    for (size_t i = 0; i < sortedSkins.size(); ++i) {
      if (sortedSkins[i]->skinName == viewed->skinName) {
        browsePosition = static_cast<int>(i);
        break;
      }
    }
  }
  engine::Log::Info(Format("Selected is {0}", viewedSkinIndex));
  unlockedSkinIds.clear();
  for (const SkinDto& dto : skinDtos) {
    if (!dto.purchased()) continue;
    unlockedSkinIds.push_back(dto.externalid());
    engine::Log::Info(Format("unlockedSkins add {0}", dto.externalid()));
  }
  selectedSkinIndex = viewedSkinIndex;
  screen::SetText(moneyText, Format("{0}", user ? user->money() : 0));
  screen::SetText(tokensText, Format("{0}", user ? user->tokens() : 0));
  ShowSkin(viewedSkinIndex);
}

// Takes a catalogue index, which is compared directly with the externalid of the records. The
// matching record is copied, so later changes to skinDtos do not reach viewedSkinDto. It is set
// before RefreshSkinButtons, which prints its price.
void Customize::ShowSkin(int index) {
  for (const SkinDto& dto : skinDtos) {
    if (dto.externalid() == index) {
      viewedSkinDto = dto;
      break;
    }
  }
  const std::shared_ptr<Skin> skin = Entry(index);
  if (CarVisuals* visuals = carVisuals.get()) visuals->ApplySkin(skin.get());
  RefreshSkinButtons();
  screen::SetText(skinName, skin ? skin->skinName : std::string());
}

// Derives the buttons from the viewed skin. With skin 2 selected and ids 0 and 2 purchased,
// viewing 2 shows the in-use mark and hides apply; viewing 0 shows an enabled apply button;
// viewing 5 shows apply disabled together with unlock.
void Customize::RefreshSkinButtons() {
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  // Rereads the session each time, so a newly applied skin is picked up here. Without a car the
  // last known selection stays.
  if (const CarDto* car = FirstCar(user.get())) selectedSkinIndex = CatalogueIndex(car->selectedskin(), "the player's car");
  const bool inUse = viewedSkinIndex == selectedSkinIndex;
  const bool unlocked = std::find(unlockedSkinIds.begin(), unlockedSkinIds.end(), viewedSkinIndex) != unlockedSkinIds.end();
  screen::SetActive(usingSkin, inUse);
  if (engine::Button* apply = applyButton.get()) {
    apply->gameObject().SetActive(!inUse);
    apply->SetInteractable(unlocked);
  }
  if (engine::Button* unlock = unlockButton.get()) unlock->gameObject().SetActive(!unlocked);
  screen::SetText(skinPriceText, FormatPrice(viewedSkinDto.price()));
}

// Translates browsePosition into viewedSkinIndex by matching skin names, so names have to be
// unique in the catalogue for the right entry to be found. A position outside the sorted list
// leaves the index unchanged.
void Customize::SyncSkinIndex() {
  if (browsePosition < 0 || browsePosition >= static_cast<int>(sortedSkins.size())) return;
  const std::string& name = sortedSkins[static_cast<size_t>(browsePosition)]->skinName;
  for (size_t i = 0; skins && i < skins->skins.size(); ++i) {
    if (skins->skins[i] && skins->skins[i]->skinName == name) {
      viewedSkinIndex = static_cast<int>(i);
      break;
    }
  }
  engine::Log::Info(Format("Set skinID {0}", viewedSkinIndex));
}

void Customize::OnNextSkinClicked() {
  if (enabledSkinCount == 0) return;
  // Wraps past the end: with 5 skins, position 4 goes to 0.
  browsePosition = browsePosition + 1 > enabledSkinCount - 1 ? 0 : browsePosition + 1;
  SyncSkinIndex();
  ShowSkin(viewedSkinIndex);
}

void Customize::OnPrevSkinClicked() {
  if (enabledSkinCount == 0) return;
  // Wraps before the start: with 5 skins, position 0 goes to 4.
  browsePosition = browsePosition - 1 < 0 ? enabledSkinCount - 1 : browsePosition - 1;
  SyncSkinIndex();
  ShowSkin(viewedSkinIndex);
}

void Customize::OnUnlockClicked() {
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  // A missing user record opens the same overlay as too little money. A balance exactly equal to
  // the price is enough to go on.
  if (!user || user->money() < viewedSkinDto.price()) {
    screen::SetActive(noMoneyOverlay, true);
    return;
  }
  const CarDto* car = FirstCar(user.get());
  if (!car) return;
  // The index is fixed at the click, because the player may browse to another skin before the
  // answer arrives.
  const int index = viewedSkinIndex;
  engine::Ref<Customize> self(this);
  ApiClient::BuySkin(
      car->name(), index,
      [self, index](const UserDto& bought) {
        if (Customize* screen = self.get()) {
          screen->OnSkinBought(bought, index);
          return;
        }
        // The screen is gone: the record and the skin in use still change.
        StoreAnsweredUser(bought, PresentationAssets::Current().skins);
      },
      [self](const std::string& error) {
        if (Customize* screen = self.get()) {
          screen->OnSkinBuyError(error);
        } else {
          engine::Log::Error("Error while buying skin: " + error);
        }
      });
}

// Stores the answer first, then updates the local copies Start made, since RefreshSkinButtons
// takes ownership from unlockedSkinIds and not from the session record.
void Customize::OnSkinBought(const UserDto& user, int skinIndex) {
  StoreAnsweredUser(user, skins);
  screen::SetText(moneyText, Format("{0}", user.money()));
  for (SkinDto& dto : skinDtos) {
    if (dto.externalid() == skinIndex) dto.set_purchased(true);
  }
  // The viewed record is a separate copy and is marked only if the player is still looking at the
  // bought skin.
  if (viewedSkinDto.externalid() == skinIndex) viewedSkinDto.set_purchased(true);
  // Keeps each id in the list once, even if the same purchase is answered twice.
  if (std::find(unlockedSkinIds.begin(), unlockedSkinIds.end(), skinIndex) == unlockedSkinIds.end()) {
    unlockedSkinIds.push_back(skinIndex);
  }
  RefreshSkinButtons();
}

void Customize::OnSkinBuyError(const std::string& error) { engine::Log::Error("Error while buying skin: " + error); }

void Customize::OnApplyClicked() {
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  const CarDto* car = FirstCar(user.get());
  if (!car) return;
  const int index = viewedSkinIndex;
  engine::Ref<Customize> self(this);
  ApiClient::SelectSkin(
      car->name(), index,
      [self, index](const UserDto& applied) {
        if (Customize* screen = self.get()) {
          screen->OnSkinApplied(applied, index);
          return;
        }
        // With the component gone its skins member is out of reach, so the catalogue comes from
        // the shared assets.
        StoreAnsweredUser(applied, PresentationAssets::Current().skins);
      },
      [self](const std::string& error) {
        if (Customize* screen = self.get()) {
          screen->OnSkinApplyError(error);
        } else {
          engine::Log::Error("Error while applying skin: " + error);
        }
      });
}

// The new selection reaches selectedSkinIndex through the session, which RefreshSkinButtons
// rereads; skinIndex itself is only logged.
void Customize::OnSkinApplied(const UserDto& user, int skinIndex) {
  StoreAnsweredUser(user, skins);
  const CarDto* first = FirstCar(&user);
  engine::Log::Info(Format("OnSkinApplySuccess {0} selected {1}", skinIndex, first ? first->selectedskin() : 0));
  RefreshSkinButtons();
}

void Customize::OnSkinApplyError(const std::string& error) {
  engine::Log::Error("Error while applying skin: " + error);
}

void Customize::OnExitClicked() { engine::SceneManager::LoadScene("MainMenu"); }
void Customize::OnShopClicked() { engine::SceneManager::LoadScene("Shop"); }
void Customize::OnAddMoreFundsClicked() { engine::SceneManager::LoadScene("Shop"); }
void Customize::OnStoreClicked() { engine::Log::Info("Go to store."); }
void Customize::OnCloseNoMoneyOverlayClicked() { screen::SetActive(noMoneyOverlay, false); }

// Releases the materials of the enabled skins that Awake loaded, apart from the exceptions below.
void Customize::OnDestroy() {
  if (!skins) return;
  // The skin in use stays loaded for the other screens (the player's, whichever car wears it).
  const std::shared_ptr<Skin> selected = Entry(selectedSkinIndex);
  // This can differ from the skin above: the screen follows car 0, while playerSkin follows the
  // selected car.
  const std::shared_ptr<Skin> worn = DuelSession::Instance().playerSkin;
  for (const std::shared_ptr<Skin>& skin : skins->skins) {
    if (!skin || !skin->enabled || skin == selected || skin == worn) continue;
    skin->ReleaseMaterials();
  }
}

// Registers a builder that assembles the screen. The handlers check most widget references before
// use, so elements absent from the layout leave the rest working.
void RegisterCustomizeScene() {
  engine::SceneRegistry::Register("scenes/Customize.scene", [](engine::Scene&) {
    engine::UiLayoutObjects ui = screen::BuildCanvas("Customize");
    // Stays null when the layout has no drag area, and the showroom is then built without a
    // receiver.
    DragReceiver* dragArea = nullptr;
    if (engine::GameObject* area = ui.GetObject("dragArea")) dragArea = &area->AddComponent<DragReceiver>();
    const Showroom showroom = BuildShowroom("Showroom", dragArea);

    engine::GameObject& object = engine::GameObject::Create("Customize");
    Customize& customize = object.AddComponent<Customize>();
    customize.skins = PresentationAssets::Current().skins;
    if (const CarStand* stand = showroom.stand.get()) {
      customize.carVisuals = stand->carVisuals;
      // Falls back to the CarVisuals on the car's own object when the stand holds no reference to
      // one.
      if (!customize.carVisuals && stand->car) customize.carVisuals = stand->car->gameObject().GetComponent<CarVisuals>();
    }
    // Without a canvas the component still has its catalogue and car, but no widgets or button
    // handlers.
    if (!ui.root()) return;
    customize.skinName = ui.Get<engine::Text>("skinPanel/skinName");
    customize.skinPriceText = ui.Get<engine::Text>("skinPanel/price/skinPriceText");
    customize.applyButton = ui.Get<engine::Button>("skinPanel/applyButton");
    customize.unlockButton = ui.Get<engine::Button>("skinPanel/unlockButton");
    customize.usingSkin = ui.GetObject("skinPanel/usingSkin");
    customize.moneyText = ui.Get<engine::Text>("balances/moneyText");
    customize.tokensText = ui.Get<engine::Text>("balances/tokensText");
    customize.noMoneyOverlay = ui.GetObject("noMoneyOverlay");
    customize.loadingView = ui.GetObject("loadingView");
    if (engine::GameObject* spinner = ui.GetObject("loadingView/Spinner")) {
      spinner->AddComponent<ImageRotation>().rotateSpeed = -180;
    }
    screen::Bind(ui.Get<engine::Button>("nextButton"), customize, &Customize::OnNextSkinClicked);
    screen::Bind(ui.Get<engine::Button>("prevButton"), customize, &Customize::OnPrevSkinClicked);
    // Binds through the fields filled above, so the assignments have to come first.
    screen::Bind(customize.unlockButton.get(), customize, &Customize::OnUnlockClicked);
    screen::Bind(customize.applyButton.get(), customize, &Customize::OnApplyClicked);
    screen::Bind(ui.Get<engine::Button>("exitButton"), customize, &Customize::OnExitClicked);
    screen::Bind(ui.Get<engine::Button>("balances/shopButton"), customize, &Customize::OnShopClicked);
    screen::Bind(ui.Get<engine::Button>("balances/addMoreFundsButton"), customize, &Customize::OnAddMoreFundsClicked);
    screen::Bind(ui.Get<engine::Button>("noMoneyOverlay/addMoreFundsButton"), customize,
                 &Customize::OnAddMoreFundsClicked);
    screen::Bind(ui.Get<engine::Button>("noMoneyOverlay/storeButton"), customize, &Customize::OnStoreClicked);
    screen::Bind(ui.Get<engine::Button>("noMoneyOverlay/closeButton"), customize,
                 &Customize::OnCloseNoMoneyOverlayClicked);
  });
}

}  // namespace kolvex
