#include "ui/symbols.h"

#include <array>
#include <utility>

namespace vorn::app::ui {
namespace {

// Indexed by the enumeration's value.
constexpr std::array<std::string_view, 14> kNames = {
    "chevron.left", "chevron.right", "cursorarrow", "rectangle", "circle", "arrow.up.right", "pencil.tip",
    "square.grid.3x3", "textformat", "arrow.uturn.backward", "square.and.arrow.down", "doc.on.doc", "xmark",
    "checkmark",
};

bool isChevron(Symbol symbol) { return symbol == Symbol::chevronLeft || symbol == Symbol::chevronRight; }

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

std::string_view symbolName(Symbol symbol) { return kNames[static_cast<std::size_t>(symbol)]; }

std::optional<Symbol> symbolNamed(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<Symbol>(i);
  }
  return std::nullopt;
}

Size symbolSize(Symbol symbol, const Font& font) {
  const double size = font.size > 0 ? font.size : 0;
  if (!isChevron(symbol)) return Size{size, size};
  return Size{size * 0.6, size * 1.05};
}

void drawSymbol(cairo_t* cr, Symbol symbol, const Rect& box, const Font& font, Color color) {
  if (!isChevron(symbol)) return;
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
