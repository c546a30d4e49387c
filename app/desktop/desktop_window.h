#pragma once
// The game's window: an SDL window with an OpenGL 3.3 core context and Dear ImGui set up on it
// (SDL2 platform, OpenGL 3 renderer). It reports its drawable size and swaps its frames.

#include <SDL.h>

#include <glm/vec2.hpp>

#include <string>

namespace kolvex::app {

class DesktopWindow {
 public:
  DesktopWindow() = default;
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Opens the window; false (with `error` set) when no window or no GL 3.3 context can be had.
  bool Open(const std::string& title, int width, int height, std::string* error);
  void Close();
  bool isOpen() const { return window_ != nullptr; }

  SDL_Window* window() const { return window_; }
  // The window's size in points, and its drawable size in pixels.
  glm::vec2 windowSize() const;
  glm::vec2 drawableSize() const;
  void Resize(int width, int height);

  // Swap interval: 0 off, 1 every refresh, 2 every second ...; late swaps are allowed to tear
  // where the driver offers it.
  void SetSwapInterval(int interval);
  int swapInterval() const { return swapInterval_; }
  void Swap();

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool imgui_ = false;
  int swapInterval_ = -2;
};

}  // namespace kolvex::app
