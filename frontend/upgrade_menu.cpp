/*
 * Shows the player's selected car on the upgrade screen and buys levels for its suspensions,
 * engine or gearbox. The scene builder at the end fills the menu's references from a layout and a
 * tuning record; Start then reads the player record of DuelSession through TakeCar and opens the
 * first tab. A tab handler stores the chosen part and its stats, and ShowPart turns them into
 * texts, buttons and tweens, which share one id so that the next change can cut them short. A
 * purchase goes to the backend, and the record it answers with replaces both the shown car and the
 * session's user. Widgets may be missing from the layout, so the code checks references before
 * using them.
 */
#include "frontend/upgrade_menu.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "backend/api_client.h"
#include "core/format.h"
#include "core/skins.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/resources.h"
#include "engine/render/texture.h"
#include "engine/scene.h"
#include "engine/tuning.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "frontend/widgets/animated_part_image.h"
#include "frontend/widgets/animated_progress_image.h"
#include "platform/analytics.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "race/race_scene.h"
#include "race/screens/race_results.h"
#include "vehicle/presentation/car_stand.h"
#include "vehicle/presentation/image_rotation.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex {

namespace {

void SetText(const engine::Ref<engine::Text>& text, std::string value) {
  if (text) text->SetText(std::move(value));
}

// Prefers the graphic the button itself tints; when that is not an Image, looks for one on the
// button's own object. The result can be null, and callers check it.
engine::Image* ImageOf(const engine::Ref<engine::Button>& button) {
  if (!button) return nullptr;
  if (auto* image = dynamic_cast<engine::Image*>(button->targetGraphic.get())) return image;
  return button->gameObject().GetComponent<engine::Image>();
}

// Slides a widget to an anchored x. The tween moves the local position by the same distance:
// each step then costs no walk up the layout to the parent's rectangle.
engine::Tween SlideX(engine::RectTransform& rt, float anchoredX, float duration) {
  // With a local x of 50, an anchored x of 10 and a target of 30, the tween ends at local 50 + (30
  // - 10) = 70. Both positions are read now, so the widget must already stand at its start point
  // when this is called.
  return engine::Tweens::LocalMoveX(rt, rt.localPosition().x + (anchoredX - rt.anchoredPosition().x), duration);
}

// Where the stand stands: far from everything else the screen's scene holds.
const engine::Vector3 kStandPosition{0.0f, -200.0f, 0.0f};

}  // namespace

// ----- Start

bool UpgradeMenu::TakeCar(const UserDto& user) {
  // False means that no car was taken and carDto keeps what it held. A selected index out of range
  // still succeeds with car 0, so true does not prove that the record's index was good.
  if (user.cardto_size() == 0) {
    engine::Log::Error("Upgrade: the player record has no car");
    return false;
  }
  const int selected = user.selectedcar();
  if (selected < 0 || selected >= user.cardto_size()) {
    engine::Log::Error("Upgrade: the selected car {} is none of the player's {} cars; showing car 0", selected,
                       user.cardto_size());
    carDto = user.cardto(0);
  } else {
    carDto = user.cardto(selected);
  }
  hasCar_ = true;
  return true;
}

// Must run before any slide: the title and arrow positions read here are the homes that later
// animations return to.
void UpgradeMenu::Start() {
  SetActive(loadingImage, false);
  SetActive(errorPanel, false);
  if (upgradeTypeText) titleHomePosition = upgradeTypeText->rectTransform()->anchoredPosition();
  for (const engine::Ref<engine::Image>& arrow : arrowButtonImages) {
    // A missing arrow still gets an entry, so arrowHomeX_ keeps the same indexes as
    // arrowButtonImages.
    arrowHomeX_.push_back(arrow ? arrow->rectTransform()->anchoredPosition().x : 0.0f);
  }
  // The full length of a stat bar: a frame 304 wide gives bars of up to 300. AnimateBackBar and
  // AnimateFrontBar scale their fractions by it.
  if (engine::Image* frame = backgroundStatsLine.get()) statBarWidth = frame->rectTransform()->rect().width - 4;
  platform::Services::analytics()->ScreenVisit("Upgrade");

  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  // TakeCar logs its own failure, so the missing record alone is logged here. Returning now leaves
  // the tabs unopened and the snapshot unmade, with the disabled upgrade button showing.
  if (!user || !TakeCar(*user)) {
    if (!user) engine::Log::Error("Upgrade: no player record");
    SetActive(upgradeButton, false);
    SetActive(upgradeButtonDisabled, true);
    return;
  }
  SetText(moneyText, Format("{0}", user->money()));
  SetText(tokensText, Format("{0}", user->tokens()));

  // The car is named by its skin; by its own name when the record's indexes lead nowhere.
  std::string carName = carDto.name();
  const int skin = carDto.selectedskin();
  // When the index is bad, carDto is car 0 and the name set above stays: the car's own, not its
  // skin's.
  const bool carKnown = user->selectedcar() >= 0 && user->selectedcar() < user->cardto_size();
  if (!carKnown) {
    // Logged by TakeCar.
  } else if (skins && skin >= 0 && skin < static_cast<int>(skins->skins.size()) &&
             skins->skins[static_cast<size_t>(skin)]) {
    carName = skins->skins[static_cast<size_t>(skin)]->skinName;
  } else {
    engine::Log::Error("Upgrade: the selected skin {} is not in the skin catalogue; the car's name stands in", skin);
  }
  SetText(carNameText, user->displayname() + "'s " + carName);
  ShowFigures();
  SetActive(upgradeButton, true);

  // The refresh flag gets past the check for an already open tab and shows the part at once,
  // without the title slide or any change to the tab sprites.
  OnSuspensionsClicked(true);
  RenderCarSnapshot();
}

// Level 1 shows the base figure and each further level adds one increment: a base of 100 with an
// increment of 5 reads 110 at level 3. The gearbox drives acceleration, the engine top speed and
// the suspensions handling.
void UpgradeMenu::ShowFigures() {
  SetText(prText, Format("PR {0}", carDto.performancerating()));
  SetText(accelerationText,
          Format("{0}", baseAccelerationDisplay + accelerationIncrementDisplay * (carDto.gearboxlevel() - 1)));
  SetText(topSpeedText, Format("{0}", baseTopSpeedDisplay + topSpeedIncrementDisplay * (carDto.enginelevel() - 1)));
  SetText(handlingText, Format("{0}", baseGripDisplay + gripIncrementDisplay * (carDto.suspensionslevel() - 1)));
}

void UpgradeMenu::OnDestroy() {
  // The target exists only if RenderCarSnapshot got as far as creating it.
  if (carTarget_) carTarget_->Release();
}

// ----- Tabs

void UpgradeMenu::OnSuspensionsClicked(bool refresh) {
  // A click on the open tab is ignored, so its animation does not restart. A refresh goes on,
  // because the numbers may have changed while the tab stayed the same.
  if (selectedPartIndex == 0 && !refresh) return;
  // The index, the stats and the part must be set before ShowPart, which reads all three.
  selectedPartIndex = 0;
  selectedPartStats = carDto.suspensionsupgradestats();
  selectedPart = SHOCKS;
  if (sketchImage) sketchImage->SetSprite(shocksSprite);
  if (blueprintsImage) blueprintsImage->SetTexture(suspensionsBlueprintTexture);
  ShowPart(carDto.suspensionsblueprints(), carDto.suspensionsblueprintsrequired(), carDto.suspensionslevel(),
           carDto.suspensionsupgradecost(), refresh);
}

void UpgradeMenu::OnEngineClicked(bool refresh) {
  if (selectedPartIndex == 1 && !refresh) return;
  // The index is the tab's place in partButtons, arrowButtonImages and partTitles, so the order of
  // those lists must agree with the handlers.
  selectedPartIndex = 1;
  selectedPartStats = carDto.engineupgradestats();
  selectedPart = ENGINE;
  if (sketchImage) sketchImage->SetSprite(engineSprite);
  if (blueprintsImage) blueprintsImage->SetTexture(engineBlueprintTexture);
  ShowPart(carDto.engineblueprints(), carDto.engineblueprintsrequired(), carDto.enginelevel(),
           carDto.engineupgradecost(), refresh);
}

void UpgradeMenu::OnGearboxClick(bool refresh) {
  if (selectedPartIndex == 2 && !refresh) return;
  selectedPartIndex = 2;
  selectedPartStats = carDto.gearboxupgradestats();
  selectedPart = GEARBOX;
  if (sketchImage) sketchImage->SetSprite(gearboxSprite);
  if (blueprintsImage) blueprintsImage->SetTexture(gearboxBlueprintTexture);
  ShowPart(carDto.gearboxblueprints(), carDto.gearboxblueprintsrequired(), carDto.gearboxlevel(),
           carDto.gearboxupgradecost(), refresh);
}

// Reopens the current part after carDto has changed; the handler called fetches the new level,
// price and blueprints from it.
void UpgradeMenu::ShowSelectedPart(bool refresh) {
  switch (selectedPart) {
    case SHOCKS:
      OnSuspensionsClicked(refresh);
      break;
    case ENGINE:
      OnEngineClicked(refresh);
      break;
    case GEARBOX:
      OnGearboxClick(refresh);
      break;
    default:
      engine::Log::Error("Invalid update");
      break;
  }
}

// Fills the part panel for the part the tab handler has just stored. A refresh puts everything in
// its final place at once, apart from the stat bars; a tab change also slides the title and moves
// the highlight and arrow.
void UpgradeMenu::ShowPart(int blueprints, int required, int level, int price, bool refresh) {
  // Stops what an earlier tab change left running, its pending bar delay included, so that old
  // tweens do not pull the title, arrow or tab against the new ones.
  engine::Tweens::KillById(kTweenId);
  if (refresh) {
    // Without its slide the title stands at home, in full colour.
    titleAnimating = false;
    if (engine::Text* title = upgradeTypeText.get()) {
      title->rectTransform()->SetAnchoredPosition(titleHomePosition);
      SetTitleColor(engine::Color::white);
    }
    SetText(upgradeTypeText, partTitles[static_cast<size_t>(selectedPartIndex)]);
  } else {
    AnimateTitleOut();
  }
  engine::Ref<UpgradeMenu> self(this);
  // The bars wait one animation length, the time the old title takes to slide out. The delay
  // carries the shared id, so a quick second tab change drops it and the bars move for the last
  // tab chosen.
  engine::Tweens::Delay(animationDurationSeconds, [self] {
    if (self) self->AnimateStatBars();
  }).SetId(kTweenId);

  if (blueprintsRequiredText) {
    // The hint shows only while blueprints are short: with 3 of 10 it reads "Collect 7 more". With
    // enough of them it is hidden, and max keeps the hidden text from holding a negative number.
    blueprintsRequiredText->gameObject().SetActive(blueprints < required);
    blueprintsRequiredText->SetText(
        Format("Collect {0} more\nblueprints to upgrade", std::max(0, required - blueprints)));
  }
  SetText(blueprintsText, Format("{0}/{1}", blueprints, required));
  if (blueprintsProgressImage) {
    // Nothing required: the bar is full.
    const float fill = required > 0 ? static_cast<float>(blueprints) / static_cast<float>(required) : 1.0f;
    // Blueprints beyond the need would overfill the bar: 12 of 10 gives 1.2, which is clamped to
    // 1.
    blueprintsProgressImage->SetFillAmount(std::clamp(fill, 0.0f, 1.0f));
  }
  if (levelProgress) {
    // Below the top level the bar stops 0.01 short of its mark. If maxLevel were 10, level 3 would
    // fill 0.29 and level 10 exactly 1. Level 0 would give -0.01, which the clamp raises to 0.
    const float fill = static_cast<float>(level) / maxLevel - (level == maxLevel ? 0.0f : 0.01f);
    levelProgress->SetFillAmount(std::clamp(fill, 0.0f, 1.0f));
  }
  SetText(levelText, Format("{0}", level));

  // OnUpgradeClicked reads both values later. Money plays no part in canUpgrade: a player with the
  // blueprints but too little money still gets the live button, and the click opens the overlay.
  upgradePrice = price;
  canUpgrade = blueprints >= required;
  SetText(upgradePriceText, Format("Upgrade\n{0} <sprite index=0>", price));
  SetActive(upgradeButtonDisabled, !canUpgrade);
  SetActive(upgradeButton, canUpgrade);

  struct Gain {
    engine::Text* label;
    float gain;
    int increment;
  };
  const Gain gains[] = {{accelerationUpgradeText.get(), selectedPartStats.acceleration(), accelerationIncrementDisplay},
                        {topSpeedUpgradeText.get(), selectedPartStats.topspeed(), topSpeedIncrementDisplay},
                        {handlingUpgradeText.get(), selectedPartStats.handling(), gripIncrementDisplay}};
  for (const Gain& g : gains) {
    if (!g.label) continue;
    // The label shows the display increment, not the raw gain, whose sign alone decides: a
    // positive gain with an increment of 5 gives "+5". A gain of zero or less passes 0, which the
    // third section of the pattern formats.
    g.label->SetText(canUpgrade ? ToString(g.gain > 0 ? g.increment : 0, "+#0.###;-#0.###;''") : std::string());
    g.label->material = g.gain >= 0 ? greenFontMaterial : redFontMaterial;
  }
  SetText(prUpgradeText, canUpgrade ? "+2" : "");

  // What follows moves the highlight from one tab to another; on a refresh the tab has not
  // changed.
  if (refresh) return;
  if (AnimatedPartImage* part = animatedPartImage.get()) part->AnimatePart(selectedPart);
  const float half = animationDurationSeconds / 2;
  for (size_t i = 0; i < partButtons.size() && i < arrowButtonImages.size(); ++i) {
    engine::Image* arrow = arrowButtonImages[i].get();
    engine::Image* button = ImageOf(partButtons[i]);
    // An active arrow marks the tab being left, since a click on the open tab returns before
    // ShowPart. That tab loses its arrow and its selected sprite.
    if (arrow && arrow->gameObject().activeSelf()) {
      arrow->gameObject().SetActive(false);
      if (button) {
        button->SetSprite(buttonUnselectedSprite);
        // A fade that was cut short leaves no dim tab behind.
        button->SetAlpha(1.0f);
      }
    } else if (static_cast<int>(i) == selectedPartIndex) {
      if (button) {
        button->SetSprite(buttonSelectedSprite);
        // The new tab brightens from 0.6 to full alpha in half the animation time, in step with
        // its arrow's slide.
        engine::Tweens::Fade(*button, 1.0f, half).From(0.6f).SetId(kTweenId);
      }
      if (arrow) arrow->gameObject().SetActive(true);
    }
  }
  const size_t selected = static_cast<size_t>(selectedPartIndex);
  if (selected < arrowButtonImages.size()) {
    if (engine::Image* arrow = arrowButtonImages[selected].get()) {
      // Puts the arrow one offset left of home before the slide: with a home of 100 and an offset
      // of 30 it starts at 70. Start made one home entry per arrow, so the bounds check above
      // covers arrowHomeX_ too.
      arrow->rectTransform()->SetAnchoredPositionX(arrowHomeX_[selected] - arrowButtonsAnimationOffset);
      SlideArrowIn(*arrow);
    }
  }
}

// Takes the target from selectedPartIndex, so the arrow passed in must be the selected tab's.
void UpgradeMenu::SlideArrowIn(engine::Image& arrow) {
  const size_t i = static_cast<size_t>(selectedPartIndex);
  SlideX(*arrow.rectTransform(), arrowHomeX_[i], animationDurationSeconds / 2)
      .SetEase(engine::Ease::InSine)
      .SetId(kTweenId);
}

// ----- Bars

void UpgradeMenu::AnimateStatBars() {
  // One row per stat. The front bar shows the present value; the back bar reaches past it by what
  // an upgrade adds, or stands out behind a shortened front bar when the upgrade costs something.
  struct Stat {
    AnimatedProgressImage* front;
    AnimatedProgressImage* back;
    float gain;
    float value;
    StatScale scale;
  };
  const Stat stats[] = {
      {accelerationFrontImage.get(), accelerationBackImage.get(), selectedPartStats.acceleration(),
       carDto.acceleration(), accelerationScale},
      {topSpeedFrontImage.get(), topSpeedBackImage.get(), selectedPartStats.topspeed(), carDto.topspeed(),
       topSpeedScale},
      {handlingFrontImage.get(), handlingBackImage.get(), selectedPartStats.handling(), carDto.grip(), gripScale},
  };
  for (const Stat& s : stats) {
    if (s.back) {
      if (engine::Image* image = s.back->image.get()) {
        image->SetSprite(s.gain < 0 ? redProgressSprite : greenProgressSprite);
        image->type = engine::Image::Type::Sliced;
      }
    }
    // The step is one level's share of the bar, not the real gain, and is zero while blueprints
    // are short. With a baseline of 0.2 and ten levels it is 0.8 / 10 = 0.08.
    const float step = canUpgrade && s.gain > 0 ? (1 - displayBaselinePercentage) / maxLevel : 0.0f;
    // A scale without span would divide by zero, so its value counts as the minimum.
    const float position = s.scale.span() > 0 ? (s.value - s.scale.minimum) / s.scale.span() : 0.0f;
    // The lowest value still fills the baseline share. With a baseline of 0.2, a value halfway up
    // its scale gives 0.2 + 0.5 * 0.8 = 0.6, and a step of 0.08 takes the back bar to 0.68.
    const float base = displayBaselinePercentage + position * (1 - displayBaselinePercentage);
    AnimateBackBar(s.back, base + step);
    // A part whose next level lowers the stat shortens the front bar by the raw gain.
    AnimateFrontBar(s.front, s.gain < 0 ? base + s.gain : base);
  }
}

// The clamp keeps values outside the tuned scale within the frame. A fraction of 0.68 on a full
// width of 300 animates to 204.
void UpgradeMenu::AnimateBackBar(AnimatedProgressImage* bar, float fraction) {
  if (bar) bar->AnimateValue(std::clamp(fraction, 0.0f, 1.0f) * statBarWidth, animationDurationSeconds);
}

void UpgradeMenu::AnimateFrontBar(AnimatedProgressImage* bar, float fraction) {
  if (bar) bar->AnimateValue(std::clamp(fraction, 0.0f, 1.0f) * statBarWidth, animationDurationSeconds);
}

// ----- Title

void UpgradeMenu::AnimateTitleOut() {
  // The flag is still set when the last title change did not finish. The title is then somewhere
  // mid-slide, so the slide out is skipped and the new title comes in from a known place.
  if (titleAnimating) {
    ResetTitle();
    return;
  }
  engine::Text* title = upgradeTypeText.get();
  if (!title) return;
  titleAnimating = true;
  engine::RectTransform& rt = *title->rectTransform();
  // The place the slide starts from, kept for the jump to the other side once it ends.
  const float x = rt.anchoredPosition().x;
  engine::Ref<UpgradeMenu> self(this);
  engine::Tweens::To([title] { return title->color(); }, [self](engine::Color c) {
    if (self) self->SetTitleColor(c);
  }, transparentWhite, animationDurationSeconds)
      .From(engine::Color::white)
      .SetEase(engine::Ease::InCubic)
      .SetTarget(*title)
      .SetId(kTweenId);
  // With x at 100 and an offset of 30, the old title fades while moving to 130, jumps unseen to 40
  // and comes back to home as the new title.
  SlideX(rt, x + arrowButtonsAnimationOffset, animationDurationSeconds)
      .SetEase(engine::Ease::InCubic)
      .SetId(kTweenId)
      .OnComplete([self, x] {
        if (!self) return;
        if (engine::Text* t = self->upgradeTypeText.get()) {
          t->rectTransform()->SetAnchoredPositionX(x - 2 * self->arrowButtonsAnimationOffset);
        }
        self->AnimateTitleIn();
      });
}

// Starts the slide in from where a full slide out would have left the title, reckoned from the
// home position because the present one may be mid-slide.
void UpgradeMenu::ResetTitle() {
  engine::Text* title = upgradeTypeText.get();
  if (!title) return;
  SetTitleColor(transparentWhite);
  title->rectTransform()->SetAnchoredPositionX(titleHomePosition.x - 2 * arrowButtonsAnimationOffset);
  AnimateTitleIn();
}

void UpgradeMenu::AnimateTitleIn() {
  engine::Text* title = upgradeTypeText.get();
  if (!title) return;
  // The words change while the title is transparent, so the swap is not seen. The index is read
  // now rather than when the slide out began, so the title names the part that is selected at this
  // moment.
  title->SetText(partTitles[static_cast<size_t>(selectedPartIndex)]);
  engine::Ref<UpgradeMenu> self(this);
  engine::Tweens::To([title] { return title->color(); }, [self](engine::Color c) {
    if (self) self->SetTitleColor(c);
  }, engine::Color::white, animationDurationSeconds)
      .From(transparentWhite)
      .SetEase(engine::Ease::OutQuad)
      .SetTarget(*title)
      .SetId(kTweenId);
  SlideX(*title->rectTransform(), titleHomePosition.x, animationDurationSeconds)
      .SetEase(engine::Ease::OutQuad)
      .SetId(kTweenId)
      .OnComplete([self] {
        // Clears titleAnimating, so that the next tab change plays the full slide out again.
        if (self) self->OnTitleAnimationDone();
      });
}

void UpgradeMenu::SetTitleColor(const engine::Color& color) {
  if (upgradeTypeText) upgradeTypeText->SetColor(color);
}

void UpgradeMenu::OnTitleAnimationDone() { titleAnimating = false; }

// ----- Upgrade

void UpgradeMenu::OnUpgradeClicked() {
  // The disabled button is wired to this handler as well; its clicks end here.
  if (!canUpgrade || !hasCar_) return;
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  // The balance comes from the session, which OnUpgradeSuccess updates, so a second purchase is
  // checked against what the first one left. Money equal to the price is enough, and a missing
  // record is treated like too little money.
  if (!user || user->money() < upgradePrice) {
    SetActive(noMoneyOverlay, true);
    return;
  }
  SetActive(loadingImage, true);
  SetActive(errorPanel, false);
  SetActive(upgradeButton, false);
  engine::Ref<UpgradeMenu> self(this);
  // The callbacks hold the menu by Ref, so an answer that arrives after the screen is gone does
  // not touch it.
  ApiClient::BuyStatLevel(
      carDto.name(), selectedPart,
      [self](const UserDto& answered) {
        if (self) self->OnUpgradeSuccess(answered);
      },
      [self](const std::string& error) {
        if (self) self->OnUpgradeError(error);
      });
}

void UpgradeMenu::OnUpgradeSuccess(const UserDto& user) {
  SetActive(loadingImage, false);
  // Must come before ShowSelectedPart, which hides this button again when the next level needs
  // more blueprints than the player has.
  SetActive(upgradeButton, true);
  // TakeCar replaces carDto first, because the figures and the part panel are drawn from it.
  if (TakeCar(user)) {
    ShowFigures();
    SetText(moneyText, Format("{0}", user.money()));
    ShowSelectedPart(true);
  }
  // Stores a copy, since the callback's record is only a reference. This happens even when no car
  // could be taken from the record.
  DuelSession::Instance().SetUser(std::make_shared<const UserDto>(user));
}

// Nothing was changed locally, so the same upgrade can be tried again; the next attempt hides the
// error panel.
void UpgradeMenu::OnUpgradeError(const std::string& text) {
  SetActive(loadingImage, false);
  SetActive(upgradeButton, true);
  SetActive(errorPanel, true);
  engine::Log::Error("Upgrade error " + text);
}

void UpgradeMenu::OnCloseNoMoneyOverlayClicked() { SetActive(noMoneyOverlay, false); }

void UpgradeMenu::OnBackClicked() { engine::SceneManager::LoadScene("Initial"); }

void UpgradeMenu::OnShopClicked() { engine::SceneManager::LoadScene("Shop"); }

// ----- The car's snapshot

void UpgradeMenu::RenderCarSnapshot() {
  engine::RawImage* image = car.get();
  CarStand* stand = carStandLeft.get();
  if (!image || !stand) return;
  // The snapshot takes its size from the image's rectangle, so the layout has to be brought up to
  // date before that is read.
  engine::Canvas::ForceUpdateCanvases();
  const engine::Rect r = image->rectTransform()->worldRect();
  const int width = static_cast<int>(r.width);
  const int height = static_cast<int>(r.height);
  // The casts cut fractions, so a side below one pixel counts as zero, and no textures are made
  // for it.
  if (width <= 0 || height <= 0) return;
  carTarget_ = engine::RenderTexture::Create(width, height, 32, engine::RenderTextureFormat::ARGB32);
  carTarget_->anisoLevel = 2;
  carTarget_->antiAliasing = 2;
  // The skin has to be on the car before the camera renders, as this one picture is not taken
  // again.
  stand->ApplySkin(DuelSession::Instance().playerSkin.get());
  // The active render target is global state: it is kept here and put back at the end, so later
  // drawing and reading find the target they expect.
  const std::shared_ptr<engine::RenderTexture> previous = engine::RenderTexture::active();
  if (engine::Camera* camera = stand->camera.get()) {
    camera->SetTargetTexture(carTarget_);
    camera->Render();
    // One picture is enough; with its object off, the stand's camera does not go on rendering.
    camera->gameObject().SetActive(false);
  }
  carSnapshot_ = engine::Texture2D::Create(width, height, engine::TextureFormat::RGBA32);
  // ReadPixels reads from the active render target, so carTarget_ has to be made active first.
  // Apply then hands the copied pixels to the texture that the image shows.
  engine::RenderTexture::SetActive(carTarget_);
  carSnapshot_->ReadPixels(engine::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), 0, 0);
  carSnapshot_->Apply();
  image->SetTexture(carSnapshot_);
  engine::RenderTexture::SetActive(previous);
}

// ----- Tuning and the scene

namespace {

void ReadScale(const engine::TuningReader& r, const char* field, StatScale& scale) {
  const engine::TuningReader s = r.Child(field);
  s.Required("minimum", scale.minimum);
  s.Required("maximum", scale.maximum);
  // Equal bounds are refused too, as AnimateStatBars divides by the span between them.
  if (!(scale.maximum > scale.minimum)) s.Fail("maximum", "must be above the minimum");
}

std::shared_ptr<engine::Sprite> ReadSprite(const engine::TuningReader& r, const char* field) {
  std::string path;
  r.Required(field, path);
  return engine::Resources::LoadSprite(path);
}

std::shared_ptr<engine::Texture> ReadTexture(const engine::TuningReader& r, const char* field) {
  std::string path;
  r.Required(field, path);
  std::shared_ptr<engine::Texture2D> texture = engine::Resources::LoadTexture(path);
  // A missing texture is a warning rather than a failure: null is returned and the rest of the
  // record is still read.
  if (!texture) engine::Log::Warning("{}: no texture '{}'", r.file(), path);
  return texture;
}

}  // namespace

// Writes straight into the menu while reading, so if an entry throws a TuningError the values
// before it stay and the later ones keep their defaults.
void LoadUpgradeMenuTuning(UpgradeMenu& menu, AnimatedPartImage* partImage, const std::string& fileOrName) {
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader r(json, fileOrName);
  r.Required("animationDurationSeconds", menu.animationDurationSeconds);
  r.Required("arrowButtonsAnimationOffset", menu.arrowButtonsAnimationOffset);
  ReadScale(r, "accelerationScale", menu.accelerationScale);
  ReadScale(r, "topSpeedScale", menu.topSpeedScale);
  ReadScale(r, "gripScale", menu.gripScale);
  // These colours stand when the record names none.
  engine::Color green = engine::Color::green, red = engine::Color::red;
  engine::OptionalColor(r, "greenFontMaterial", green);
  engine::OptionalColor(r, "redFontMaterial", red);
  menu.greenFontMaterial = TextFaceMaterial("UpgradeGain", green);
  menu.redFontMaterial = TextFaceMaterial("UpgradeLoss", red);

  const engine::TuningReader sprites = r.Child("sprites");
  menu.greenProgressSprite = ReadSprite(sprites, "greenProgressSprite");
  menu.redProgressSprite = ReadSprite(sprites, "redProgressSprite");
  menu.buttonUnselectedSprite = ReadSprite(sprites, "buttonUnselectedSprite");
  menu.buttonSelectedSprite = ReadSprite(sprites, "buttonSelectedSprite");
  menu.shocksSprite = ReadSprite(sprites, "shocksSprite");
  menu.engineSprite = ReadSprite(sprites, "engineSprite");
  menu.gearboxSprite = ReadSprite(sprites, "gearboxSprite");
  menu.suspensionsBlueprintTexture = ReadTexture(sprites, "suspensionsBlueprintTexture");
  menu.engineBlueprintTexture = ReadTexture(sprites, "engineBlueprintTexture");
  menu.gearboxBlueprintTexture = ReadTexture(sprites, "gearboxBlueprintTexture");

  const engine::TuningReader part = r.Child("animatedPartImage");
  // Read into locals even without a part image, so the record is held to the same form in both
  // cases.
  float duration = 0, offset = 0;
  part.Required("animationDurationSeconds", duration);
  part.Required("animationOffset", offset);
  if (partImage) {
    partImage->animationDurationSeconds = duration;
    partImage->animationOffset = offset;
    // The part image shares the menu's sprites, so they must have been loaded above.
    partImage->shocksSprite = menu.shocksSprite;
    partImage->engineSprite = menu.engineSprite;
    partImage->gearboxSprite = menu.gearboxSprite;
  }
}

namespace {

// The argument types are deduced both from the handler and from the values, and the two must
// agree: a handler taking bool needs false, not 0. The values are copied into the listener and
// passed on at each click. A button missing from the layout is skipped.
template <class T, class... A>
void OnClick(const engine::UiLayoutObjects& ui, const std::string& path, T& target, void (T::*handler)(A...),
             A... args) {
  engine::Button* button = ui.Get<engine::Button>(path);
  if (!button) return;
  engine::Ref<T> ref(&target);
  button->onClick.AddListener(target, [ref, handler, args...] {
    if (ref) ((*ref).*handler)(args...);
  });
}

// Adds the animating component to the image's own object and links the two. An image missing from
// the layout gives an empty reference, which the bar functions skip.
engine::Ref<AnimatedProgressImage> Bar(const engine::UiLayoutObjects& ui, const std::string& path) {
  engine::Image* image = ui.Get<engine::Image>(path);
  if (!image) return {};
  AnimatedProgressImage& bar = image->gameObject().AddComponent<AnimatedProgressImage>();
  bar.image = image;
  return engine::Ref<AnimatedProgressImage>(&bar);
}

}  // namespace

// Registers the builder for the scene. The builder fills the menu's references, which Start relies
// on for its texts, home positions and bar width.
void RegisterUpgradeScene() {
  engine::SceneRegistry::Register("scenes/Upgrade.scene", [](engine::Scene&) {
    engine::UiLayoutObjects ui;
    try {
      ui = engine::UiLayout::Shared("Upgrade")->BuildCanvas();
    } catch (const engine::TuningError& e) {
      engine::Log::Error("Upgrade: {}", e.what());
    }
    // When the layout failed to build, the menu goes on a bare object, so the scene still has its
    // component.
    engine::GameObject& object = ui.root() ? *ui.root() : engine::GameObject::Create("Upgrade");
    UpgradeMenu& menu = object.AddComponent<UpgradeMenu>();
    menu.skins = PresentationAssets::Current().skins;
    AnimatedPartImage* partImage = nullptr;
    if (engine::GameObject* part = ui.root() ? ui.GetObject("partPanel/animatedPartImage") : nullptr) {
      partImage = &part->AddComponent<AnimatedPartImage>();
      partImage->partImage = ui.Get<engine::Image>("partPanel/animatedPartImage/partImage");
      partImage->partImage2 = ui.Get<engine::Image>("partPanel/animatedPartImage/partImage2");
      menu.animatedPartImage = partImage;
    }
    try {
      LoadUpgradeMenuTuning(menu, partImage);
    } catch (const engine::TuningError& e) {
      // The defaults stand in for a bad record.
      engine::Log::Error("Upgrade: {}", e.what());
    }
    // Without a template or a stand, carStandLeft stays empty and RenderCarSnapshot returns
    // without a picture; the rest of the screen still works.
    if (const std::shared_ptr<const CarAssets> template_ = RaceCarTemplate()) {
      try {
        menu.carStandLeft =
            &CreateCarStand(*template_, CarStandTuning::Load(), kStandPosition, engine::Identity(), "carStandLeft");
      } catch (const std::exception& e) {
        engine::Log::Error("Upgrade: no car stand ({})", e.what());
      }
    }
    // Everything below looks widgets up in the layout, so there is nothing to fill without its
    // root.
    if (!ui.root()) return;

    auto text = [&ui](const std::string& path) { return engine::Ref<engine::Text>(ui.Get<engine::Text>(path)); };
    menu.moneyText = text("balances/moneyText");
    menu.tokensText = text("balances/tokensText");
    menu.carNameText = text("carNameText");
    menu.prText = text("prText");
    menu.prUpgradeText = text("prUpgradeText");
    menu.upgradeTypeText = text("partPanel/upgradeTypeText");
    menu.accelerationText = text("stats/accelerationText");
    menu.topSpeedText = text("stats/topSpeedText");
    menu.handlingText = text("stats/handlingText");
    menu.accelerationUpgradeText = text("stats/accelerationUpgradeText");
    menu.topSpeedUpgradeText = text("stats/topSpeedUpgradeText");
    menu.handlingUpgradeText = text("stats/handlingUpgradeText");
    menu.upgradePriceText = text("upgradePriceText");
    menu.blueprintsRequiredText = text("partPanel/blueprintsRequiredText");
    menu.levelText = text("partPanel/levelText");
    menu.blueprintsText = text("partPanel/blueprintsText");
    // The acceleration line's frame sets the full bar length for all three stats.
    menu.backgroundStatsLine = ui.Get<engine::Image>("stats/accelerationLine");
    menu.accelerationBackImage = Bar(ui, "stats/accelerationLine/accelerationBackImage");
    menu.accelerationFrontImage = Bar(ui, "stats/accelerationLine/accelerationFrontImage");
    menu.topSpeedBackImage = Bar(ui, "stats/topSpeedLine/topSpeedBackImage");
    menu.topSpeedFrontImage = Bar(ui, "stats/topSpeedLine/topSpeedFrontImage");
    menu.handlingBackImage = Bar(ui, "stats/handlingLine/handlingBackImage");
    menu.handlingFrontImage = Bar(ui, "stats/handlingLine/handlingFrontImage");
    menu.errorPanel = ui.GetObject("errorPanel");
    menu.loadingImage = ui.GetObject("loadingImage");
    if (menu.loadingImage) menu.loadingImage->AddComponent<ImageRotation>().rotateSpeed = -270;
    menu.upgradeButton = ui.GetObject("upgradeButton");
    menu.upgradeButtonDisabled = ui.GetObject("upgradeButtonDisabled");
    menu.noMoneyOverlay = ui.GetObject("noMoneyOverlay");
    // This order fixes the tab indexes 0, 1 and 2 that the handlers store. Entries are added even
    // for missing widgets, so buttons and arrows stay in step. The arrow's path is the button's
    // plus "Arrow", as in "partButtons/engineButtonArrow".
    for (const char* tab : {"suspensionsButton", "engineButton", "gearboxButton"}) {
      const std::string path = std::string("partButtons/") + tab;
      menu.partButtons.emplace_back(ui.Get<engine::Button>(path));
      menu.arrowButtonImages.emplace_back(ui.Get<engine::Image>(path + "Arrow"));
    }
    menu.sketchImage = ui.Get<engine::Image>("partPanel/sketchImage");
    menu.blueprintsImage = ui.Get<engine::RawImage>("partPanel/blueprintsImage");
    menu.blueprintsProgressImage = ui.Get<engine::Image>("partPanel/blueprintsProgressImage");
    menu.levelProgress = ui.Get<engine::Image>("partPanel/levelProgress");
    menu.car = ui.Get<engine::RawImage>("car");
    if (engine::Text* price = menu.upgradePriceText.get()) {
      // <sprite index=0> in the price is the money icon.
      price->sprites.push_back(engine::Resources::LoadSprite("ui/sprites/IconMoney"));
    }

    // The false marks a player's click: the change is animated, and a click on the open tab is
    // ignored.
    OnClick(ui, "partButtons/suspensionsButton", menu, &UpgradeMenu::OnSuspensionsClicked, false);
    OnClick(ui, "partButtons/engineButton", menu, &UpgradeMenu::OnEngineClicked, false);
    OnClick(ui, "partButtons/gearboxButton", menu, &UpgradeMenu::OnGearboxClick, false);
    OnClick(ui, "upgradeButton", menu, &UpgradeMenu::OnUpgradeClicked);
    OnClick(ui, "upgradeButtonDisabled", menu, &UpgradeMenu::OnUpgradeClicked);
    OnClick(ui, "backButton", menu, &UpgradeMenu::OnBackClicked);
    OnClick(ui, "shopButton", menu, &UpgradeMenu::OnShopClicked);
    OnClick(ui, "noMoneyOverlay/closeButton", menu, &UpgradeMenu::OnCloseNoMoneyOverlayClicked);
  });
}

}  // namespace kolvex
