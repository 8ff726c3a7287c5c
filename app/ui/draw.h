// Drawing a laid-out tree onto any cairo_t: a PNG surface in tools and
// tests, a window on the desktop.
#pragma once

#include <cairo.h>

#include "ui/layout.h"
#include "ui/shapes.h"  // roundedRectPath, for the views that draw by hand

namespace vorn::app::ui {

// Draws `layout` with its origin at the context's current user-space origin.
// Texts are drawn with Pango whatever measured them.
void draw(const Layout& layout, cairo_t* cr);

}  // namespace vorn::app::ui
