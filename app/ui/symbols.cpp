#include "ui/symbols.h"

namespace vorn::app::ui {
namespace {

double strokeFor(const Font& font) {
  switch (font.weight) {
    case FontWeight::medium:
      return font.size * 0.12;
    case FontWeight::semibold:
      return font.size * 0.14;
    case FontWeight::bold:
      return font.size * 0.17;
    case FontWeight::regular:
      break;
  }
  return font.size * 0.1;
}

}  // namespace

Size symbolSize(Symbol, const Font& font) {
  const double size = font.size > 0 ? font.size : 0;
  return Size{size * 0.6, size * 1.05};
}

void drawSymbol(cairo_t* cr, Symbol symbol, const Rect& box, const Font& font, Color color) {
  const double line = strokeFor(font);
  // The chevron's arms span the box less half a line on every side.
  const double x0 = box.minX() + line / 2 + box.width() * 0.12;
  const double x1 = box.maxX() - line / 2 - box.width() * 0.12;
  const double y0 = box.minY() + line / 2 + box.height() * 0.1;
  const double y1 = box.maxY() - line / 2 - box.height() * 0.1;
  const double tipX = symbol == Symbol::chevronLeft ? x0 : x1;
  const double tailX = symbol == Symbol::chevronLeft ? x1 : x0;
  cairo_save(cr);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_set_line_width(cr, line);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, tailX, y0);
  cairo_line_to(cr, tipX, (y0 + y1) / 2);
  cairo_line_to(cr, tailX, y1);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace vorn::app::ui
