/*
 * Drives the settings screen: stored values go into the widgets, and each press goes back out to
 * the store, the quality settings or the music player. The scene builder in RegisterSettingsScene
 * creates the menu and fills its widget references, which Start then reads, so Start has to run
 * after it. From there the click handlers funnel into a few private methods that change the state
 * and repaint the widgets together. Quality is the exception: a press only remembers a level, and
 * leaving the screen applies it. A widget that is missing from the layout leaves its reference
 * empty and is skipped wherever it is used.
 */
#include "frontend/settings_menu.h"

#include <array>

#include "core/main_thread_invoker.h"
#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/quality_settings.h"
#include "engine/render/resources.h"
#include "engine/render/texture.h"
#include "engine/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "frontend/screen_util.h"
#include "frontend/widgets/rd_toggle.h"
#include "platform/device.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "race/replay_recorder.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/presentation/music_player.h"

namespace kolvex {

namespace {

// The resolutions the buttons step through, in percent.
constexpr std::array<int, 3> kResolutions = {50, 75, 100};

// The values are indexes into the `parts` table of ShowTab, so both have to keep the same order.
enum Tab { kGraphics = 0, kSound = 1, kAccount = 2 };

}  // namespace

// The match is exact, including case. Because an unknown name gives 0, choosing a level the engine
// does not have applies the first level, and ApplySelectedQuality then stores that level's real
// name, not the one asked for.
int SettingsMenu::FindQualityLevel(const std::string& name) {
  const std::vector<std::string> names = engine::QualitySettings::names();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return 0;
}

// Only the exact steps are recognised: a stored 60 shows as one third, until a press of minus or
// plus moves the setting onto 50 or 75.
float SettingsMenu::ResolutionToFill(int value) {
  if (value == 75) return 2.0f / 3.0f;
  if (value == 100) return 1.0f;
  return 1.0f / 3.0f;
}

// Every widget gets its stored value before its listener is added, so opening the screen does not
// write settings back.
void SettingsMenu::Start() {
  if (engine::RawImage* image = showroomTextureImage.get()) image->SetTexture(texture2DShowroom);

  if (engine::Dropdown* dropdown = modeDropdown.get()) {
    // Index 1 is the local mode because the scene builder adds the options in the order server,
    // local. Any stored mode other than kLocalMode shows as entry 0.
    dropdown->SetValueWithoutNotify(StoredSettings::GetGameMode() == kLocalMode ? 1 : 0);
    engine::Ref<SettingsMenu> self(this);
    // The listener holds a Ref and not `this`, so a change that arrives after the menu is gone
    // does nothing.
    dropdown->onValueChanged.AddListener(*this, [self](int value) {
      if (SettingsMenu* menu = self.get()) menu->OnModeChanged(value);
    });
  }
  // Each toggle is set without its change event, then listened to.
  if (RDToggle* fps = fpsToggle.get()) {
    // The switch means "30 frames": a stored 30 shows on, any other number shows off, and
    // switching it off stores 60.
    fps->SetValue(StoredSettings::GetInt(keys::kFps, defaults::kFps) == 30);
    toggleSubscriptions_ +=
        fps->OnValueChanged.Subscribe([](bool on) { StoredSettings::SetInt(keys::kFps, on ? 30 : 60); });
  }
  if (engine::Image* fill = resolutionImage.get())
    fill->SetFillAmount(ResolutionToFill(StoredSettings::GetResolution()));
  if (RDToggle* sound = soundToggle.get()) {
    sound->SetValue(StoredSettings::GetInt(keys::kSound, defaults::kSound) != 0);
    toggleSubscriptions_ +=
        sound->OnValueChanged.Subscribe([](bool on) { StoredSettings::SetInt(keys::kSound, on ? 1 : 0); });
  }
  if (RDToggle* music = musicToggle.get()) {
    music->SetValue(StoredSettings::GetInt(keys::kMusic, defaults::kMusic) != 0);
    // The music reacts at once, while the sound switch above only stores its value. The setting is
    // stored even when there is no player or audio source to start or stop.
    toggleSubscriptions_ += music->OnValueChanged.Subscribe([](bool on) {
      if (MusicPlayer* player = MusicPlayer::Instance()) {
        if (engine::AudioSource* source = player->audioSource.get()) {
          if (on) {
            source->Play();
          } else {
            source->Stop();
          }
        }
      }
      StoredSettings::SetInt(keys::kMusic, on ? 1 : 0);
    });
  }
  // This only highlights the current level; selectedQualityLevel stays -1, so leaving without a
  // press changes no quality.
  ShowQuality(engine::QualitySettings::currentName());
  ShowTab(kGraphics);
  const std::shared_ptr<platform::Device> device = platform::Services::device();
  screen::SetText(textVersion, "Version: " + (device ? device->appVersion() : std::string()));
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  screen::SetText(textUsername, user ? user->displayname() : std::string());
}

// Repaints all three buttons on each call, so the earlier highlight goes away by itself. A name
// other than these three leaves every button unselected.
void SettingsMenu::ShowQuality(const std::string& name) {
  const std::array<std::pair<const engine::Ref<engine::Image>*, const char*>, 3> buttons = {
      {{&lowImage, "Low"}, {&mediumImage, "Medium"}, {&highImage, "High"}}};
  for (const auto& [image, level] : buttons) {
    if (engine::Image* i = image->get())
      i->SetSprite(name == level ? selectedButtonSprite : unselectedButtonSprite);
  }
}

// Nothing is applied yet: a later press overwrites the index, so of Low, High, Medium only Medium
// takes effect on leaving.
void SettingsMenu::SelectQuality(const std::string& name) {
  selectedQualityLevel = FindQualityLevel(name);
  ShowQuality(name);
}

void SettingsMenu::OnLowClicked() { SelectQuality("Low"); }
void SettingsMenu::OnMediumClicked() { SelectQuality("Medium"); }
void SettingsMenu::OnHighClicked() { SelectQuality("High"); }

void SettingsMenu::ApplySelectedQuality(float storeDelay) {
  if (selectedQualityLevel < 0) return;
  const std::vector<std::string> names = engine::QualitySettings::names();
  // The list is read again here, so the index is checked against it. An empty list ends here too,
  // since FindQualityLevel gives 0 for it.
  if (static_cast<size_t>(selectedQualityLevel) >= names.size()) return;
  const std::string name = names[static_cast<size_t>(selectedQualityLevel)];
  engine::Log::Info("Set quality " + name);
  engine::QualitySettings::SetQualityLevel(selectedQualityLevel);
  if (storeDelay <= 0) {
    StoredSettings::SetString(keys::kQuality, name);
    return;
  }
  // The task captures a copy of the name and nothing of the menu, because by the time it runs the
  // screen may already be unloaded.
  MainThreadInvoker::Instance().Invoke([name] { StoredSettings::SetString(keys::kQuality, name); },
                                       storeDelay);
}

// The common end of both resolution buttons. The showroom call receives only the pipeline settings
// and not the new percentage, so the value is stored before it.
void SettingsMenu::SetResolution(int value) {
  StoredSettings::SetResolution(value);
  if (engine::Image* fill = resolutionImage.get()) fill->SetFillAmount(ResolutionToFill(value));
  // The copy made by the scene builder is preferred; without one the current settings are used.
  FollowCamera::ApplyShowroomGraphicSettings(renderPipelineSettings ? *renderPipelineSettings
                                                                    : RenderPipelineSettings::Get());
}

void SettingsMenu::OnResolutionMinusClick() {
  // One step down to the next of 50, 75 and 100 below the stored value (a value stored between
  // them steps onto the list).
  const int current = StoredSettings::GetResolution();
  // Walks from the largest value down, so the first one below the stored value is the nearest.
  // With 75 stored, 100 and 75 fail and 50 is taken; with 50 stored nothing matches and the press
  // does nothing.
  for (auto it = kResolutions.rbegin(); it != kResolutions.rend(); ++it) {
    if (*it < current) {
      SetResolution(*it);
      return;
    }
  }
}

void SettingsMenu::OnResolutionPlusClick() {
  const int current = StoredSettings::GetResolution();
  // The rising list makes the first larger value the nearest: 60 goes to 75, 75 goes to 100, and
  // at 100 the press has no effect.
  for (int value : kResolutions) {
    if (value > current) {
      SetResolution(value);
      return;
    }
  }
}

// Sets font, button sprite and panel of every tab on each call, so exactly one is open for an
// index of 0 to 2, whatever was open before.
void SettingsMenu::ShowTab(int tab) {
  // Points at the menu's own members, so a Part is only good for the duration of the call.
  struct Part {
    engine::Ref<engine::Text>* text;
    engine::Ref<engine::Image>* button;
    engine::Ref<engine::GameObject>* panel;
  };
  const std::array<Part, 3> parts = {{{&graphicsText, &graphicsButtonImage, &graphicsPanel},
                                      {&soundText, &soundButtonImage, &soundPanel},
                                      {&accountText, &accountButtonImage, &accountPanel}}};
  for (int i = 0; i < static_cast<int>(parts.size()); ++i) {
    const bool selected = i == tab;
    if (engine::Text* text = parts[static_cast<size_t>(i)].text->get())
      text->font = selected ? semiBoldFont : regularFont;
    if (engine::Image* button = parts[static_cast<size_t>(i)].button->get()) {
      button->SetSprite(selected ? selectedNavigationButtonSprite : unselectedNavigationButtonSprite);
    }
    screen::SetActive(*parts[static_cast<size_t>(i)].panel, selected);
  }
}

void SettingsMenu::OnGraphicsClick() { ShowTab(kGraphics); }
void SettingsMenu::OnSoundClick() { ShowTab(kSound); }
void SettingsMenu::OnAccountClick() { ShowTab(kAccount); }

// The indexes follow the order of AddOptions in the scene builder; a change of that order has to
// be made here and in Start as well.
void SettingsMenu::OnModeChanged(int value) {
  StoredSettings::SetGameMode(value == 1 ? kLocalMode : value == 0 ? kServerMode : std::string_view());
}

// The quality is applied before the unload, while the menu still holds the chosen index; the
// delayed store does not need the menu.
void SettingsMenu::OnBackClicked() {
  ApplySelectedQuality(0.2f);
  engine::SceneManager::UnloadSceneAsync("Settings");
}

void SettingsMenu::OnLogoutClicked() {
  // Stored now, before the keys are cleared: stored later it would outlive the log-out.
  ApplySelectedQuality(0);
  ReplayRecorder::DeleteAll();
  StoredSettings::ClearAll();
  engine::SceneManager::LoadScene("Initial");
}

// Both textures are static and would outlive this component, so they are given up here by hand.
// The render texture is released explicitly before its pointer is dropped.
void SettingsMenu::OnDestroy() {
  if (renderTextureShowroom) renderTextureShowroom->Release();
  renderTextureShowroom.reset();
  texture2DShowroom.reset();
}

void RegisterSettingsScene() {
  engine::SceneRegistry::Register("scenes/Settings.scene", [](engine::Scene&) {
    engine::UiLayoutObjects ui = screen::BuildCanvas("Settings");
    // The menu sits on an object of its own, not on the layout's root, so it exists even when the
    // layout could not be built.
    engine::GameObject& object = engine::GameObject::Create("SettingsMenu");
    SettingsMenu& menu = object.AddComponent<SettingsMenu>();
    menu.renderPipelineSettings =
        std::make_shared<const RenderPipelineSettings>(RenderPipelineSettings::Get());
    menu.selectedNavigationButtonSprite = engine::Resources::LoadSprite("ui/sprites/navigationSelected");
    menu.unselectedNavigationButtonSprite = engine::Resources::LoadSprite("ui/sprites/navigationUnselected");
    menu.selectedButtonSprite = engine::Resources::LoadSprite("ui/sprites/buttonSelected");
    menu.unselectedButtonSprite = engine::Resources::LoadSprite("ui/sprites/buttonUnselected");
    // Without a layout the widget references stay empty, and Start skips them.
    if (!ui.root()) return;
    if (engine::GameObject* picture = ui.GetObject("showroomTextureImage")) {
      engine::RawImage& raw = picture->AddComponent<engine::RawImage>();
      raw.SetColor(engine::Color(0.45f, 0.5f, 0.6f, 1.0f));
      // The picture is scenery only and must not take the presses meant for the buttons.
      raw.raycastTarget = false;
      menu.showroomTextureImage = &raw;
    }
    menu.graphicsPanel = ui.GetObject("graphicsPanel");
    menu.soundPanel = ui.GetObject("soundPanel");
    menu.accountPanel = ui.GetObject("accountPanel");
    menu.graphicsButtonImage = ui.Get<engine::Image>("navigation/graphicsButton");
    menu.soundButtonImage = ui.Get<engine::Image>("navigation/soundButton");
    menu.accountButtonImage = ui.Get<engine::Image>("navigation/accountButton");
    menu.graphicsText = ui.Get<engine::Text>("navigation/graphicsButton/graphicsText");
    menu.soundText = ui.Get<engine::Text>("navigation/soundButton/soundText");
    menu.accountText = ui.Get<engine::Text>("navigation/accountButton/accountText");
    menu.textVersion = ui.Get<engine::Text>("accountPanel/textVersion");
    menu.textUsername = ui.Get<engine::Text>("accountPanel/textUsername");
    menu.lowImage = ui.Get<engine::Image>("graphicsPanel/lowButton");
    menu.mediumImage = ui.Get<engine::Image>("graphicsPanel/mediumButton");
    menu.highImage = ui.Get<engine::Image>("graphicsPanel/highButton");
    menu.resolutionImage = ui.Get<engine::Image>("graphicsPanel/resolutionBar/resolutionImage");
    // Start and SetResolution change only the fill amount; that it cuts the bar horizontally is
    // decided here.
    if (engine::Image* fill = menu.resolutionImage.get()) {
      fill->type = engine::Image::Type::Filled;
      fill->fillMethod = engine::Image::FillMethod::Horizontal;
    }
    // The switches: the button's knob slides `xOffset` to the left when switched off.
    auto makeToggle = [&ui](const std::string& path) -> RDToggle* {
      engine::GameObject* track = ui.GetObject(path);
      // A missing track gives null, and Start then leaves that setting without a switch. A missing
      // knob still gives a working toggle object.
      if (!track) return nullptr;
      RDToggle& toggle = track->AddComponent<RDToggle>();
      toggle.xOffset = -64;
      toggle.animationDuration = 0.15f;
      if (engine::GameObject* knob = ui.GetObject(path + "/knob"))
        toggle.image = engine::RectTransform::Of(*knob);
      if (engine::Button* button = track->GetComponent<engine::Button>()) {
        engine::Ref<RDToggle> ref(&toggle);
        button->onClick.AddListener(toggle, [ref] {
          if (RDToggle* t = ref.get()) t->OnClick();
        });
      }
      return &toggle;
    };
    menu.fpsToggle = makeToggle("graphicsPanel/fpsToggle");
    menu.soundToggle = makeToggle("soundPanel/soundToggle");
    menu.musicToggle = makeToggle("soundPanel/musicToggle");
    if (engine::GameObject* box = ui.GetObject("accountPanel/modeDropdown")) {
      engine::Dropdown& dropdown = box->AddComponent<engine::Dropdown>();
      dropdown.captionText = ui.Get<engine::Text>("accountPanel/modeDropdown/label");
      // The order fixes the meaning of the indexes: 0 is the server mode, 1 the local one.
      dropdown.AddOptions({std::string(kServerMode), std::string(kLocalMode)});
      dropdown.itemHeight = 80;
      menu.modeDropdown = &dropdown;
    }
    screen::Bind(ui.Get<engine::Button>("graphicsPanel/lowButton"), menu, &SettingsMenu::OnLowClicked);
    screen::Bind(ui.Get<engine::Button>("graphicsPanel/mediumButton"), menu, &SettingsMenu::OnMediumClicked);
    screen::Bind(ui.Get<engine::Button>("graphicsPanel/highButton"), menu, &SettingsMenu::OnHighClicked);
    screen::Bind(ui.Get<engine::Button>("graphicsPanel/resolutionMinus"), menu,
                 &SettingsMenu::OnResolutionMinusClick);
    screen::Bind(ui.Get<engine::Button>("graphicsPanel/resolutionPlus"), menu,
                 &SettingsMenu::OnResolutionPlusClick);
    screen::Bind(ui.Get<engine::Button>("navigation/graphicsButton"), menu, &SettingsMenu::OnGraphicsClick);
    screen::Bind(ui.Get<engine::Button>("navigation/soundButton"), menu, &SettingsMenu::OnSoundClick);
    screen::Bind(ui.Get<engine::Button>("navigation/accountButton"), menu, &SettingsMenu::OnAccountClick);
    screen::Bind(ui.Get<engine::Button>("backButton"), menu, &SettingsMenu::OnBackClicked);
    screen::Bind(ui.Get<engine::Button>("accountPanel/logoutButton"), menu, &SettingsMenu::OnLogoutClicked);
  });
}

}  // namespace kolvex
