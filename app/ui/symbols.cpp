// The symbol images, drawn as paths sized by a font.
#include "ui/symbols.h"

#include "ui/shapes.h"

#include <array>
#include <initializer_list>
#include <numbers>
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

namespace {

// Paths in the unit square of the symbol's box: (0, 0) its top left,
// (1, 1) its bottom right. The box is square for every toolbar icon.
class UnitPen {
 public:
  UnitPen(cairo_t* cr, const Rect& box) : cr_(cr), box_(box) {}
  void move(double x, double y) const { cairo_move_to(cr_, px(x), py(y)); }
  void line(double x, double y) const { cairo_line_to(cr_, px(x), py(y)); }
  void close() const { cairo_close_path(cr_); }
  // A polyline through (x, y) pairs.
  void poly(std::initializer_list<std::pair<double, double>> points) const {
    bool first = true;
    for (const auto& [x, y] : points) {
      if (first) {
        move(x, y);
      } else {
        line(x, y);
      }
      first = false;
    }
  }
  void circle(double cx, double cy, double r) const {
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, px(cx), py(cy), r * box_.width(), 0, 2 * std::numbers::pi);
  }
  // An arc of radius r about (cx, cy) from angle a0 to a1 (radians, y down:
  // positive angles turn clockwise on screen).
  void arc(double cx, double cy, double r, double a0, double a1) const {
    cairo_arc(cr_, px(cx), py(cy), r * box_.width(), a0, a1);
  }
  void roundedRect(double x0, double y0, double x1, double y1, double radius) const {
    roundedRectPath(cr_, Rect(px(x0), py(y0), (x1 - x0) * box_.width(), (y1 - y0) * box_.height()),
                    radius * box_.width());
  }
  void rect(double x0, double y0, double x1, double y1) const {
    cairo_rectangle(cr_, px(x0), py(y0), (x1 - x0) * box_.width(), (y1 - y0) * box_.height());
  }

 private:
  double px(double x) const { return box_.minX() + x * box_.width(); }
  double py(double y) const { return box_.minY() + y * box_.height(); }
  cairo_t* cr_;
  Rect box_;
};

// The chevrons: two arms meeting at the tip, spanning the box less half a
// line on every side.
void chevron(cairo_t* cr, Symbol symbol, const Rect& box, double line) {
  const double x0 = box.minX() + line / 2 + box.width() * 0.12;
  const double x1 = box.maxX() - line / 2 - box.width() * 0.12;
  const double y0 = box.minY() + line / 2 + box.height() * 0.1;
  const double y1 = box.maxY() - line / 2 - box.height() * 0.1;
  const double tipX = symbol == Symbol::chevronLeft ? x0 : x1;
  const double tailX = symbol == Symbol::chevronLeft ? x1 : x0;
  cairo_move_to(cr, tailX, y0);
  cairo_line_to(cr, tipX, (y0 + y1) / 2);
  cairo_line_to(cr, tailX, y1);
  cairo_stroke(cr);
}

// The toolbar icons, each a few strokes (and fills) in the unit square.
void toolbarIcon(cairo_t* cr, Symbol symbol, const UnitPen& pen) {
  switch (symbol) {
    case Symbol::cursorArrow:
      // The pointer: a slanted arrow head with its short tail.
      pen.poly({{0.26, 0.08}, {0.26, 0.80}, {0.43, 0.64}, {0.56, 0.92}, {0.68, 0.86}, {0.55, 0.59}, {0.77, 0.59}});
      pen.close();
      cairo_stroke(cr);
      return;
    case Symbol::rectangle:
      pen.roundedRect(0.08, 0.2, 0.92, 0.8, 0.06);
      cairo_stroke(cr);
      return;
    case Symbol::circle:
      pen.circle(0.5, 0.5, 0.41);
      cairo_stroke(cr);
      return;
    case Symbol::arrowUpRight:
      pen.poly({{0.18, 0.82}, {0.80, 0.20}});
      pen.poly({{0.36, 0.20}, {0.80, 0.20}, {0.80, 0.64}});
      cairo_stroke(cr);
      return;
    case Symbol::pencilTip: {
      // A pencil lying from the top right down to its point at the bottom
      // left: the body, the sharpened cone and the filled lead.
      pen.poly({{0.87, 0.30}, {0.70, 0.13}, {0.28, 0.55}, {0.13, 0.87}, {0.45, 0.72}});
      pen.close();
      pen.poly({{0.28, 0.55}, {0.45, 0.72}});
      cairo_stroke(cr);
      pen.poly({{0.13, 0.87}, {0.17, 0.75}, {0.25, 0.83}});
      pen.close();
      cairo_fill(cr);
      return;
    }
    case Symbol::squareGrid3x3:
      // Nine filled cells.
      for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
          const double x = 0.08 + column * 0.3;
          const double y = 0.08 + row * 0.3;
          pen.rect(x, y, x + 0.24, y + 0.24);
        }
      }
      cairo_fill(cr);
      return;
    case Symbol::textFormat:
      // "Aa": a capital A and a small a.
      pen.poly({{0.02, 0.84}, {0.29, 0.16}, {0.56, 0.84}});
      pen.poly({{0.12, 0.60}, {0.46, 0.60}});
      pen.circle(0.79, 0.67, 0.16);
      pen.poly({{0.95, 0.46}, {0.95, 0.84}});
      cairo_stroke(cr);
      return;
    case Symbol::arrowUturnBackward:
      // A line from the head at the top left running right, turning down
      // and back to the left.
      pen.poly({{0.14, 0.34}, {0.58, 0.34}});
      pen.arc(0.58, 0.57, 0.23, -std::numbers::pi / 2, std::numbers::pi / 2);
      pen.line(0.32, 0.80);
      pen.poly({{0.34, 0.14}, {0.14, 0.34}, {0.34, 0.54}});
      cairo_stroke(cr);
      return;
    case Symbol::squareAndArrowDown:
      // An open tray with an arrow going down into it.
      pen.poly({{0.30, 0.42}, {0.14, 0.42}, {0.14, 0.92}, {0.86, 0.92}, {0.86, 0.42}, {0.70, 0.42}});
      pen.poly({{0.50, 0.06}, {0.50, 0.66}});
      pen.poly({{0.32, 0.48}, {0.50, 0.66}, {0.68, 0.48}});
      cairo_stroke(cr);
      return;
    case Symbol::docOnDoc:
      // A page in front of another one, which shows above and to the right.
      pen.roundedRect(0.12, 0.30, 0.66, 0.94, 0.08);
      pen.poly({{0.32, 0.30}, {0.32, 0.06}, {0.88, 0.06}, {0.88, 0.72}, {0.66, 0.72}});
      cairo_stroke(cr);
      return;
    case Symbol::xmark:
      pen.poly({{0.2, 0.2}, {0.8, 0.8}});
      pen.poly({{0.8, 0.2}, {0.2, 0.8}});
      cairo_stroke(cr);
      return;
    case Symbol::checkmark:
      pen.poly({{0.14, 0.54}, {0.40, 0.80}, {0.88, 0.22}});
      cairo_stroke(cr);
      return;
    case Symbol::chevronLeft:
    case Symbol::chevronRight:
      return;
  }
}

}  // namespace

void drawSymbol(cairo_t* cr, Symbol symbol, const Rect& box, const Font& font, Color color) {
  const double line = strokeFor(font);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_set_line_width(cr, line);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (isChevron(symbol)) {
    chevron(cr, symbol, box, line);
  } else {
    toolbarIcon(cr, symbol, UnitPen(cr, box));
  }
  cairo_restore(cr);
}

}  // namespace vorn::app::ui
