#pragma once
// Shader programs of the window's drawing: a vertex and a fragment stage compiled and linked into
// one program. A stage that does not compile or a program that does not link is logged with the
// driver's message, naming what it was for, and answers 0.

#include <string_view>

#include "app/desktop/gl.h"

namespace kolvex::app {

// `what` names the program in the log ("Scene", "The blur").
GLuint LinkProgram(const char* vertex, const char* fragment, std::string_view what);

}  // namespace kolvex::app
