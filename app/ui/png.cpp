// Rendering a view into a PNG file, for tools and for looking at views.
#include "ui/png.h"

#include <cairo.h>

#include <cmath>

#include "ui/draw.h"

namespace vorn::app::ui {

bool writePng(const Layout& layout, const std::string& path, const PngOptions& options) {
  // A zero, negative, NaN or infinite scale falls back to 1.
  const double scale = options.scale > 0 && std::isfinite(options.scale) ? options.scale : 1;
  // The margin is added on both sides in points, then scaled and rounded up: width 100.2, margin 4
  // and scale 2 give ceil(216.4) = 217 pixels.
  const double w = std::ceil((layout.size().width + 2 * options.margin) * scale);
  const double h = std::ceil((layout.size().height + 2 * options.margin) * scale);
  // Written negated so NaN sizes fail too.
  if (!(w >= 1 && h >= 1 && w <= 32767 && h <= 32767)) return false;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
  cairo_t* cr = cairo_create(surface);
  // Painted before scaling, so the backdrop covers the whole image, margins included.
  if (options.backdrop) {
    const Color c = *options.backdrop;
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    cairo_paint(cr);
  }
  // Scaling first makes the margin translation count in points.
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, options.margin, options.margin);
  draw(layout, cr);
  cairo_destroy(cr);
  // The status is checked after drawing, so errors raised while drawing also give false.
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
                  cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace vorn::app::ui
