#pragma once
// Answers in a later frame, as a device's services answer: the desktop stand-ins of the store and
// the adverts post their callbacks here, and the live application runs them at the start of the
// next frame (before any Start or Update), on the main thread, in posting order. An action posted
// while these run waits for the frame after. Actions still waiting when their application ends
// are dropped with it.

#include <functional>

namespace platform {

// Main thread only; needs a live engine::Application.
void RunNextFrame(std::function<void()> action);

}  // namespace platform
