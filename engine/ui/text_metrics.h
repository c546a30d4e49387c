#pragma once
// How wide a line of text is drawn: the engine's one text measure, used by layout code that sizes
// a rectangle to its text (Text::preferredWidth). A text's font size is the height of its line
// (the font's ascent to descent), as the window draws it.
//
// The widths are DejaVu Sans's (the UI font) advances, regular and bold, for printable ASCII
// and a few typographic characters; any other character counts as wide as an "n". Kerning is not
// applied (the window does not apply it either).

#include <string_view>

#include "engine/ui/text.h"

namespace engine {

// The width, in the text's units, of one line of plain text (no markup, no line breaks) at
// `fontSize`.
float MeasureTextLine(std::string_view line, float fontSize, FontStyle style);

}  // namespace engine
