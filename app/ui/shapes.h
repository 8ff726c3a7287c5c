// Paths of shapes added to a cairo_t, shared by the layout's drawing, the
// symbol images and the views that draw by hand.
#pragma once

#include <cairo.h>

#include "platform/geometry.h"

namespace vorn::app::ui {

// Adds a rounded rectangle path (corner radius limited to half the shorter
// side) to `cr`.
void roundedRectPath(cairo_t* cr, const platform::Rect& r, double radius);

}  // namespace vorn::app::ui
