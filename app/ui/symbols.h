// The symbol images, drawn as paths sized by a font.
#pragma once

#include <cairo.h>

#include <optional>
#include <string_view>

#include "ui/view.h"

namespace vorn::app::ui {

// The symbol's name in the platform's symbol catalogue ("chevron.left",
// "pencil.tip", ...), and the symbol of a name.
std::string_view symbolName(Symbol symbol);
std::optional<Symbol> symbolNamed(std::string_view name);

// The image's box for `font`: chevrons as tall as a capital and about half
// as wide; the toolbar icons a square of the font size.
Size symbolSize(Symbol symbol, const Font& font);

// Strokes the symbol inside `box` in `color`, the line as thick as the
// font's weight asks.
void drawSymbol(cairo_t* cr, Symbol symbol, const Rect& box, const Font& font, Color color);

}  // namespace vorn::app::ui
