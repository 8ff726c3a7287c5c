// The symbol images, drawn as paths sized by a font.
#pragma once

#include <cairo.h>

#include "ui/view.h"

namespace vorn::app::ui {

// The image's box for `font`: as tall as a capital, about half as wide.
Size symbolSize(Symbol symbol, const Font& font);

// Strokes the symbol inside `box` in `color`, the line as thick as the
// font's weight asks.
void drawSymbol(cairo_t* cr, Symbol symbol, const Rect& box, const Font& font, Color color);

}  // namespace vorn::app::ui
