// The canvas's painting, layer by layer, and the finished screenshot.
#include "screenshot/canvas_drawing.h"

#include <algorithm>
#include <numbers>

#include "platform/appearance.h"
#include "screenshot/canvas.h"
#include "screenshot/support.h"
#include "ui/draw.h"
#include "ui/image_surface.h"
#include "ui/pango_text.h"

namespace vorn::app {

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;
namespace chrome = screenshot_chrome;

namespace screenshot_chrome {

// The badge sits 6 points above the rectangle. If it would start within 4 points of the top, it
// moves 6 points inside instead; for example, a rectangle at minY 10 with a 20 point badge gives y
// = -16, so y becomes 16. It is then pushed left to stay 4 points from the right edge.
SizeBadgePlacement sizeBadgePlacement(const Rect& rect, const Rect& bounds, Size textSize) {
  const double width = textSize.width + 2 * kBadgeTextInsetX;
  const double height = textSize.height + 2 * kBadgeTextInsetY;
  double y = rect.minY() - height - 6;
  if (y < 4) y = rect.minY() + 6;
  double x = rect.minX();
  if (x + width > bounds.maxX() - 4) x = bounds.maxX() - width - 4;
  return {Rect(x, y, width, height), Point{x + kBadgeTextInsetX, y + kBadgeTextInsetY}};
}

}  // namespace screenshot_chrome

namespace {

void setSource(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

void addRect(cairo_t* cr, const Rect& r) { cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height()); }

// The capture over the canvas, replacing what is there.
void drawScreenImage(cairo_t* cr, const ScreenshotSizedImage& screen, const Rect& bounds) {
  cairo_save(cr);
  // SOURCE replaces what is already on the surface, including alpha, rather than blending the
  // capture over it.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  ui::drawImage(cr, screen.image, bounds, CAIRO_FILTER_GOOD);
  cairo_restore(cr);
}

bool usesMosaic(const ScreenshotAnnotation& a) { return a.tool == ScreenshotTool::mosaic; }

}  // namespace

void ScreenshotCrosshairView::draw(cairo_t* cr, const Rect& bounds) const {
  if (hidden_ || cr == nullptr) return;
  cairo_save(cr);
  // The same path is stroked twice, first a wide dark shadow and then a thin white line, so the
  // crosshair shows on both light and dark content.
  const auto lines = [&] {
    cairo_new_path(cr);
    cairo_move_to(cr, 0, point_.y);
    cairo_line_to(cr, bounds.maxX(), point_.y);
    cairo_move_to(cr, point_.x, 0);
    cairo_line_to(cr, point_.x, bounds.maxY());
  };
  lines();
  cairo_set_line_width(cr, chrome::kCrosshairShadowWidth);
  setSource(cr, Color::black(chrome::kCrosshairShadowAlpha));
  cairo_stroke(cr);
  lines();
  cairo_set_line_width(cr, chrome::kCrosshairLineWidth);
  setSource(cr, Color::white(chrome::kCrosshairLineAlpha));
  cairo_stroke(cr);
  cairo_restore(cr);
}

void ScreenshotCanvasView::draw(cairo_t* cr) {
  if (cr == nullptr || !screenImage_) return;
  // Without an explicit accent, the current appearance's accent is used.
  draw(cr, services_.appearance->current().accent);
}

void ScreenshotCanvasView::draw(cairo_t* cr, Color accent) {
  if (cr == nullptr || !screenImage_) return;
  const Rect b = bounds();
  cairo_save(cr);
  cairo_new_path(cr);
  // The capture, dimmed outside the live rectangle. (The same picture as
  // dimming everything and drawing the capture again inside the rectangle,
  // with one pass over the pixels fewer.)
  const std::optional<Rect> live = liveSelectionRect();
  drawScreenImage(cr, *screenImage_, b);
  // With the even-odd rule the two rectangles leave the live one as a hole, so only the area
  // outside it is dimmed. Without a live rectangle, the whole canvas is dimmed.
  addRect(cr, b);
  if (live) addRect(cr, *live);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  setSource(cr, Color::black(chrome::kDimmingAlpha));
  cairo_fill(cr);
  // The default winding rule is restored for the fills that follow.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

  // The window highlight is drawn only when nothing is selected or being dragged out.
  if (!live) {
    drawWindowHighlight(cr, accent);
  } else {
    // The marks, clipped to the live rectangle.
    cairo_save(cr);
    addRect(cr, *live);
    cairo_clip(cr);
    // The pixelated source is built only if some mark, committed or in progress, uses the mosaic
    // tool.
    const bool mosaic = std::any_of(document_.annotations().begin(), document_.annotations().end(), usesMosaic) ||
                        (currentAnnotation_ && usesMosaic(*currentAnnotation_));
    const ScreenshotSizedImage* pixelated = mosaic ? ensurePixelatedImage() : nullptr;
    for (const ScreenshotAnnotation& a : document_.annotations()) a.draw(cr, b, pixelated);
    if (currentAnnotation_) currentAnnotation_->draw(cr, b, pixelated);
    cairo_restore(cr);

    // Grips show only with a selection, so a rubber-band drag shows just the border.
    drawSelectionChrome(cr, *live, selection_.has_value(), accent);
    drawSizeBadge(cr, *live);
  }
  // The crosshair is painted last, above everything, until the canvas is released.
  if (crosshairView_.isInViewTree()) crosshairView_.draw(cr, b);
  cairo_restore(cr);
}

void ScreenshotCanvasView::drawWindowHighlight(cairo_t* cr, Color accent) const {
  if (!highlightWindows_ || !hoveredWindow_ || !screenImage_) return;
  const Rect& r = hoveredWindow_->rect;
  cairo_save(cr);
  addRect(cr, r);
  cairo_clip(cr);
  // The capture is painted again, clipped to the window, so the window shows undimmed.
  drawScreenImage(cr, *screenImage_, bounds());
  cairo_restore(cr);
  cairo_save(cr);
  // Insetting by half the line width keeps the stroke inside the window's rectangle.
  addRect(cr, r.insetBy(chrome::kWindowHighlightWidth / 2, chrome::kWindowHighlightWidth / 2));
  cairo_set_line_width(cr, chrome::kWindowHighlightWidth);
  setSource(cr, accent);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void ScreenshotCanvasView::drawSelectionChrome(cairo_t* cr, const Rect& rect, bool showHandles, Color accent) const {
  cairo_save(cr);
  addRect(cr, rect.insetBy(chrome::kBorderWidth / 2, chrome::kBorderWidth / 2));
  cairo_set_line_width(cr, chrome::kBorderWidth);
  setSource(cr, accent);
  cairo_stroke(cr);
  if (showHandles && selection_) {
    cairo_set_line_width(cr, chrome::kHandleLineWidth);
    for (const auto& [handle, square] : selection_->handleRects(ScreenshotSelection::handleSize)) {
      cairo_new_sub_path(cr);
      // Each grip is drawn as a white-filled circle in its square, outlined in the accent colour.
      cairo_arc(cr, square.midX(), square.midY(), square.width() / 2, 0, 2 * std::numbers::pi);
      setSource(cr, Color::white());
      cairo_fill_preserve(cr);
      setSource(cr, accent);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

void ScreenshotCanvasView::drawSizeBadge(cairo_t* cr, const Rect& rect) const {
  ui::PangoLayoutPtr layout =
      ui::makeTextLayout(sizeLabel(rect.size), ui::Font{chrome::kBadgeFontSize, ui::FontWeight::semibold});
  // Digits of one width, so the badge does not jitter while dragging.
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum 1"));
  pango_layout_set_attributes(layout.get(), attributes);
  // The layout keeps its own reference to the attribute list, so this one can be released right
  // away.
  pango_attr_list_unref(attributes);
  const auto placement = chrome::sizeBadgePlacement(rect, bounds(), ui::layoutSize(layout.get()));
  cairo_save(cr);
  cairo_new_path(cr);
  ui::roundedRectPath(cr, placement.plate, chrome::kBadgeCornerRadius);
  setSource(cr, Color::black(chrome::kBadgePlateAlpha));
  cairo_fill(cr);
  setSource(cr, Color::white());
  cairo_move_to(cr, placement.textOrigin.x, placement.textOrigin.y);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

const ScreenshotSizedImage* ScreenshotCanvasView::ensurePixelatedImage() {
  // Built once and reused on later paints and exports.
  if (cachedPixelatedImage_) return &*cachedPixelatedImage_;
  if (!captured_) return nullptr;
  cachedPixelatedImage_ =
      ScreenshotComposer::pixelatedImage(captured_->image, captured_->pointSize, chrome::kMosaicFactor);
  return cachedPixelatedImage_ ? &*cachedPixelatedImage_ : nullptr;
}

std::optional<platform::Image> ScreenshotCanvasView::renderedImage() {
  const std::optional<Rect> rect = selectionRect();
  if (!rect || !captured_) return std::nullopt;
  const auto& marks = document_.annotations();
  // Committed mosaic marks force the pixelated source to be built; otherwise an already cached one
  // is passed if it exists.
  const ScreenshotSizedImage* pixelated = std::any_of(marks.begin(), marks.end(), usesMosaic)
                                              ? ensurePixelatedImage()
                                              : (cachedPixelatedImage_ ? &*cachedPixelatedImage_ : nullptr);
  // Only committed marks are composed, at the capture's own scale, within the selection.
  return ScreenshotComposer::compose(captured_->image, bounds().size, *rect, marks, captured_->scale, pixelated);
}

}  // namespace vorn::app
