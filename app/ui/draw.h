// Drawing a laid-out tree onto any cairo_t: a PNG surface in tools and
// tests, a window on the desktop.
#pragma once

#include <cairo.h>

#include "ui/layout.h"

namespace vorn::app::ui {

// Draws `layout` with its origin at the context's current user-space origin.
// Texts are drawn with Pango whatever measured them.
void draw(const Layout& layout, cairo_t* cr);

// Adds a rounded rectangle path (corner radius limited to half the shorter
// side) to `cr`.
void roundedRectPath(cairo_t* cr, const Rect& r, double radius);

}  // namespace vorn::app::ui
