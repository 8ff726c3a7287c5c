// Drawing a laid-out tree onto any cairo_t.
#include "ui/draw.h"

#include <algorithm>
#include <cmath>

#include "ui/pango_text.h"
#include "ui/shapes.h"
#include "ui/symbols.h"

namespace vorn::app::ui {
namespace {

void setColor(cairo_t* cr, Color c, double opacity = 1) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, std::clamp(c.alpha * opacity, 0.0, 1.0));
}

void drawText(cairo_t* cr, const LayoutBox& box) {
  const Node& n = *box.node;
  PangoLayoutPtr layout = makeTextLayout(n.text, n.font);
  cairo_save(cr);
  setColor(cr, n.color, n.opacity);
  // The text's logical box is centred in its frame: the frame is the
  // measured size unless a test measurer decided otherwise.
  const Size s = layoutSize(layout.get());
  cairo_move_to(cr, box.frame.minX() + (box.frame.width() - s.width) / 2,
                box.frame.minY() + (box.frame.height() - s.height) / 2);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

// A soft shadow without a blur filter: the shape, offset, filled in layers
// that grow from radius/2 inside to radius/2 outside its edge, each adding
// a little of the colour, so the density ramps over `radius` points.
void drawShadow(cairo_t* cr, const Rect& frame, double cornerRadius, const Shadow& s) {
  if (!(s.color.alpha > 0)) return;
  const Rect base = frame.offsetBy(s.offset.x, s.offset.y);
  const int layers = std::clamp(static_cast<int>(std::ceil(s.radius)), 1, 32);
  const double alpha = 1 - std::pow(1 - std::clamp(s.color.alpha, 0.0, 1.0), 1.0 / layers);
  cairo_save(cr);
  for (int i = 0; i < layers; ++i) {
    const double grow = layers == 1 ? 0 : s.radius * (0.5 - static_cast<double>(i) / (layers - 1));
    const Rect r = base.insetBy(-grow, -grow);
    if (r.isNull()) continue;
    roundedRectPath(cr, r, std::max(0.0, cornerRadius + grow));
    cairo_set_source_rgba(cr, s.color.red, s.color.green, s.color.blue, alpha);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void drawBox(cairo_t* cr, const LayoutBox& box) {
  const Node& n = *box.node;
  switch (n.kind) {
    case Kind::text:
      drawText(cr, box);
      return;
    case Kind::symbol:
      drawSymbol(cr, n.symbol, box.frame, n.font, n.color.withOpacity(n.opacity));
      return;
    case Kind::background:
      if (n.shadow) drawShadow(cr, box.frame, n.shape.cornerRadius, *n.shadow);
      if (n.fill.color.alpha > 0) {
        cairo_save(cr);
        roundedRectPath(cr, box.frame, n.shape.cornerRadius);
        setColor(cr, n.fill.color);
        cairo_fill(cr);
        cairo_restore(cr);
      }
      break;
    default:
      break;
  }
  for (const LayoutBox& c : box.children) drawBox(cr, c);
  if (n.kind == Kind::overlay && n.color.alpha > 0 && n.lineWidth > 0) {
    // Stroked inside the bounds, so a view the size of its window shows the
    // whole line.
    const double half = n.lineWidth / 2;
    const Rect inner = box.frame.insetBy(half, half);
    if (inner.isNull()) return;
    cairo_save(cr);
    roundedRectPath(cr, inner, std::max(0.0, n.shape.cornerRadius - half));
    setColor(cr, n.color);
    cairo_set_line_width(cr, n.lineWidth);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

}  // namespace

void draw(const Layout& layout, cairo_t* cr) { drawBox(cr, layout.root()); }

}  // namespace vorn::app::ui
