/*
 * Brings up SDL's video, a window, an OpenGL 3.3 core context and Dear ImGui, in that order, as
 * each rests on the one before. Close undoes this backwards and tells from the members how far
 * Open came, so it also clears up after a context that could not be made. The size, resize and
 * swap calls check for a window first and may be made while none is open.
 */
#include "app/desktop/desktop_window.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <cstdlib>

#include "app/desktop/desktop_runner.h"
#include "app/desktop/gl.h"
#include "engine/log.h"

namespace kolvex::app {

// An empty variable counts as unset. Only the environment is read; no connection to the display is
// tried.
bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

DesktopWindow::~DesktopWindow() { Close(); }

bool DesktopWindow::Open(const std::string& title, int width, int height, std::string* error) {
  if (window_) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  // The attributes shape the next window and context, so they must be set before SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // The scene's shadows count in the stencil.
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    *error = SDL_GetError();
    // Close quits the video subsystem only when there is a window, so here it is undone by hand.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    *error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
    // The error text is taken before this, as the SDL calls in Close may replace it.
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  engine::Log::Info("Window {}x{}, OpenGL {} ({})", width, height, version ? version : "?",
                    renderer ? renderer : "?");

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini beside the game
  io.LogFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(window_, context_);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  imgui_ = true;
  return true;
}

// ImGui's renderer deletes GL objects, so it goes while the context still lives.
void DesktopWindow::Close() {
  if (imgui_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    imgui_ = false;
  }
  if (context_) {
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

glm::vec2 DesktopWindow::windowSize() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

glm::vec2 DesktopWindow::drawableSize() const {
  int w = 0, h = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

void DesktopWindow::Resize(int width, int height) {
  if (window_ && width > 0 && height > 0) SDL_SetWindowSize(window_, width, height);
}

void DesktopWindow::SetSwapInterval(int interval) {
  // The interval asked for is remembered, not the one the driver took, so repeating a request
  // costs no driver call.
  if (!window_ || interval == swapInterval_) return;
  swapInterval_ = interval;
  // Adaptive vsync where offered, so a late frame tears instead of waiting a whole refresh.
  if (interval == 1 && SDL_GL_SetSwapInterval(-1) == 0) return;
  SDL_GL_SetSwapInterval(interval);
}

void DesktopWindow::Swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

}  // namespace kolvex::app
