// Painting the marks with Cairo and Pango.
#include <cmath>
#include <numbers>

#include "screenshot/annotation.h"
#include "screenshot/composer.h"
#include "ui/image_surface.h"
#include "ui/pango_text.h"

namespace vorn::app {

using platform::Point;
using platform::Rect;

namespace {

constexpr double kCurveTolerance = 0.25;

void setSource(cairo_t* cr, const ScreenshotColor& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

void addPolyline(cairo_t* cr, const std::vector<Point>& points) {
  cairo_move_to(cr, points.front().x, points.front().y);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
}

// The oval inscribed in `r`: a unit circle under a scale that is undone
// before stroking, so the line keeps its width all round. A flat oval is
// the line across it, there and back.
void addOval(cairo_t* cr, const Rect& r) {
  const double rx = r.width() / 2;
  const double ry = r.height() / 2;
  if (!(rx > 1e-6 && ry > 1e-6)) {
    cairo_move_to(cr, r.minX(), r.minY());
    cairo_line_to(cr, r.maxX(), r.maxY());
    cairo_close_path(cr);
    return;
  }
  cairo_save(cr);
  cairo_translate(cr, r.midX(), r.midY());
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void drawArrow(cairo_t* cr, Point start, Point end, double width) {
  // The shaft stops inside the head where its round end just fits between
  // the head's sides, so the tip stays sharp instead of carrying the cap's
  // half circle past it. An arrow shorter than that is all head.
  const double length = std::hypot(end.x - start.x, end.y - start.y);
  const double inset = annotation_geometry::arrowShaftInset(width);
  if (length > inset) {
    const double k = (length - inset) / length;
    cairo_move_to(cr, start.x, start.y);
    cairo_line_to(cr, start.x + (end.x - start.x) * k, start.y + (end.y - start.y) * k);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
  }
  const auto head = annotation_geometry::arrowHead(start, end, width);
  cairo_move_to(cr, head[0].x, head[0].y);
  cairo_line_to(cr, head[1].x, head[1].y);
  cairo_line_to(cr, head[2].x, head[2].y);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Strokes the band with the pixelated capture stretched over `rect`: the
// same as clipping to the band and drawing the image, in one pass. Each
// small pixel stays a sharp cell.
void drawMosaic(cairo_t* cr, const std::vector<Point>& points, double lineWidth, const Rect& rect,
                const ScreenshotSizedImage& pixelated) {
  const ui::ImageSurface surface(pixelated.image);
  if (surface.get() == nullptr || !(rect.width() > 0 && rect.height() > 0)) return;
  ui::setImageSource(cr, surface, rect, CAIRO_FILTER_NEAREST);
  addPolyline(cr, points);
  cairo_set_line_width(cr, annotation_geometry::mosaicBandWidth(lineWidth));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

}  // namespace

void ScreenshotAnnotation::draw(cairo_t* cr, Rect rect, const ScreenshotSizedImage* pixelated) const {
  if (cr == nullptr) return;
  cairo_save(cr);
  cairo_new_path(cr);
  // Curves and round ends flattened to within a quarter of a device pixel
  // (Cairo's default is a tenth): no visible difference, much less work
  // for the wide round-jointed strokes of the pen and the mosaic.
  cairo_set_tolerance(cr, kCurveTolerance);
  switch (tool) {
    case ScreenshotTool::select:
      break;
    case ScreenshotTool::rectangle:
    case ScreenshotTool::ellipse:
      if (points.size() < 2) break;
      if (tool == ScreenshotTool::rectangle) {
        const Rect r = this->rect(points[0], points[1]);
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
      } else {
        addOval(cr, this->rect(points[0], points[1]));
      }
      setSource(cr, color);
      cairo_set_line_width(cr, lineWidth);
      cairo_stroke(cr);
      break;
    case ScreenshotTool::arrow:
      if (points.size() < 2) break;
      setSource(cr, color);
      drawArrow(cr, points[0], points[1], lineWidth);
      break;
    case ScreenshotTool::pen:
      if (points.size() < 2) break;
      addPolyline(cr, points);
      setSource(cr, color);
      cairo_set_line_width(cr, lineWidth);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke(cr);
      break;
    case ScreenshotTool::mosaic:
      if (points.size() < 2 || pixelated == nullptr) break;
      drawMosaic(cr, points, lineWidth, rect, *pixelated);
      break;
    case ScreenshotTool::text: {
      if (points.empty() || !text || text->empty()) break;
      const ScreenshotTextAttributes attributes = textAttributes(color, fontSize);
      ui::PangoLayoutPtr layout = ui::makeTextLayout(*text, attributes.font);
      cairo_set_source_rgba(cr, attributes.color.red, attributes.color.green, attributes.color.blue,
                            attributes.color.alpha);
      cairo_move_to(cr, points.front().x, points.front().y);
      pango_cairo_show_layout(cr, layout.get());
      break;
    }
  }
  cairo_new_path(cr);
  cairo_restore(cr);
}

}  // namespace vorn::app
