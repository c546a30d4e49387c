/*
 * Puts the static Screen and QualitySettings calls on top of the one RenderSystem of the current
 * Application. Getters go through Find and fall back to constant defaults when there is no
 * application; setters go through Get and have no such fallback. At the end of a frame the system
 * also drops cached textures nobody else holds, if a sweep was requested.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <iterator>

#include "engine/log.h"
#include "engine/render/camera.h"

namespace engine {

RenderSystem::RenderSystem() = default;

RenderSystem& RenderSystem::Get() { return Application::Current().GetSystem<RenderSystem>(); }

// Goes through Get when an application exists, so merely asking can create the system.
RenderSystem* RenderSystem::Find() {
  return Application::Exists() ? &Get() : nullptr;
}

void RenderSystem::EndFrame() {
  if (!unloadRequested) return;
  unloadRequested = false;
  for (auto it = textures.begin(); it != textures.end();) {
    // A use count of 1 means the cache holds the last reference. The erase call returns the next
    // position, so the loop header must not advance as well.
    it = it->second.use_count() == 1 ? textures.erase(it) : std::next(it);
  }
}

// ---------------------------------------------------------------------------------------------
// Screen

namespace {
// The default is a static object, so the reference returned stays valid after the call.
const RenderSystem::ScreenState& ScreenOrDefault() {
  static const RenderSystem::ScreenState kDefault;
  RenderSystem* rs = RenderSystem::Find();
  return rs ? rs->screen : kDefault;
}
}  // namespace

int Screen::width() { return ScreenOrDefault().width; }
int Screen::height() { return ScreenOrDefault().height; }
float Screen::dpi() { return ScreenOrDefault().dpi; }
Rect Screen::safeArea() { return ScreenOrDefault().safeArea; }
bool Screen::fullScreen() { return ScreenOrDefault().fullScreen; }
int Screen::sleepTimeout() { return ScreenOrDefault().sleepTimeout; }

Resolution Screen::currentResolution() {
  const auto& s = ScreenOrDefault();
  return Resolution{s.width, s.height, s.refreshRate};
}

void Screen::SetSleepTimeout(int value) { RenderSystem::Get().screen.sleepTimeout = value; }

void Screen::SetResolution(int width, int height, bool fullScreen) {
  // Checked here as well as in SetSize, which gives no sign of a refusal: without this test a
  // refused size would still change the full-screen flag.
  if (width < 1 || height < 1) {
    Log::Error("Screen resolution {}x{} refused", width, height);
    return;
  }
  SetSize(width, height);
  RenderSystem::Get().screen.fullScreen = fullScreen;
}

void Screen::SetSize(int width, int height) {
  if (width < 1 || height < 1) {
    Log::Error("Screen size {}x{} refused", width, height);
    return;
  }
  auto& s = RenderSystem::Get().screen;
  s.width = width;
  s.height = height;
  // A new size resets the safe area to the whole screen, so a custom area must be set after the
  // size.
  s.safeArea = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
}

void Screen::SetSafeArea(const Rect& area) { RenderSystem::Get().screen.safeArea = area; }

void Screen::SetDpi(float dpi) {
  if (dpi > 0) RenderSystem::Get().screen.dpi = dpi;
}

// ---------------------------------------------------------------------------------------------
// Quality

namespace {
const RenderSystem::QualityState& QualityOrDefault() {
  static const RenderSystem::QualityState kDefault;
  RenderSystem* rs = RenderSystem::Find();
  return rs ? rs->quality : kDefault;
}
}  // namespace

std::vector<std::string> QualitySettings::names() { return QualityOrDefault().names; }

void QualitySettings::SetNames(std::vector<std::string> names) {
  auto& q = RenderSystem::Get().quality;
  q.names = std::move(names);
  // One entry must remain, or the clamp below would get an upper bound of -1, under its lower
  // bound.
  if (q.names.empty()) q.names.push_back("Default");
  // With level 2 chosen, cutting the list to two names moves the level to 1.
  q.level = std::clamp(q.level, 0, static_cast<int>(q.names.size()) - 1);
}

int QualitySettings::GetQualityLevel() { return QualityOrDefault().level; }

void QualitySettings::SetQualityLevel(int index, bool /*applyExpensiveChanges*/) {
  auto& q = RenderSystem::Get().quality;
  if (index < 0 || index >= static_cast<int>(q.names.size())) {
    Log::Error("Quality level {} does not exist ({} levels)", index, q.names.size());
    return;
  }
  q.level = index;
}

std::string QualitySettings::currentName() {
  const auto& q = QualityOrDefault();
  // The setters keep the level inside the list; since the state is public, a level written
  // directly outside it makes this throw.
  return q.names.at(static_cast<size_t>(q.level));
}

int QualitySettings::vSyncCount() { return QualityOrDefault().vSyncCount; }

void QualitySettings::SetVSyncCount(int count) {
  // Values out of range are moved to the nearest end without a log: 7 becomes 4.
  RenderSystem::Get().quality.vSyncCount = std::clamp(count, 0, 4);
}

std::shared_ptr<const RenderPipelineAsset> QualitySettings::renderPipeline() {
  return QualityOrDefault().pipeline;
}

void QualitySettings::SetRenderPipeline(std::shared_ptr<const RenderPipelineAsset> asset) {
  RenderSystem::Get().quality.pipeline = std::move(asset);
}

float QualitySettings::renderScale() {
  const auto& p = QualityOrDefault().pipeline;
  return p ? p->renderScale : 1.0f;
}

}  // namespace engine
