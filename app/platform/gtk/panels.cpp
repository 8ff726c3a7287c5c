// Floating panels on the X desktop as undecorated popup windows drawn with Cairo.
#include "platform/gtk/panels.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "platform/gtk/screens.h"

namespace vorn::app::platform {

namespace {

// Rounds to the nearest integer, with non-finite values becoming 0.
int pixels(double v) { return static_cast<int>(std::lround(std::isfinite(v) ? v : 0)); }
// Takes the ceiling with a minimum of 1: 10.2 becomes 11, and NaN or -3 becomes 1.
int extent(double v) { return std::max(1, static_cast<int>(std::ceil(std::isfinite(v) ? v : 1))); }

}  // namespace

// Panels are popups that never accept focus. With an RGBA visual and a compositor, they draw true
// transparency; otherwise they are cut to the content's shape by renderShaped. Handlers receive
// raw this and are disconnected in the destructor.
GtkFloatingPanel::GtkFloatingPanel(const PanelStyle& style, std::weak_ptr<GtkPanelFactory> factory)
    : style_(style), factory_(std::move(factory)), window_(gtk_window_new(GTK_WINDOW_POPUP)), frame_(style.contentRect) {
  g_object_ref_sink(window_);
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_POPUP_MENU);
  gtk_window_set_decorated(w, FALSE);
  gtk_window_set_accept_focus(w, FALSE);
  gtk_window_set_focus_on_map(w, FALSE);
  gtk_window_set_skip_taskbar_hint(w, TRUE);
  gtk_window_set_skip_pager_hint(w, TRUE);
  gtk_window_set_resizable(w, FALSE);
  gtk_widget_set_app_paintable(window_, TRUE);
  GdkScreen* screen = gtk_widget_get_screen(window_);
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  // This choice is made once; a compositor that starts or stops later does not change the panel's
  // drawing path.
  composited_ = rgba != nullptr && gdk_screen_is_composited(screen);
  if (composited_) gtk_widget_set_visual(window_, rgba);
  gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(window_, "draw", G_CALLBACK(&GtkFloatingPanel::onDraw), this);
  g_signal_connect(window_, "button-press-event", G_CALLBACK(&GtkFloatingPanel::onButtonPress), this);
  setFrame(frame_, false);
}

GtkFloatingPanel::~GtkFloatingPanel() {
  // Disconnecting first keeps destruction from invoking handlers on a half-destroyed panel.
  g_signal_handlers_disconnect_by_data(window_, this);
  if (image_) cairo_surface_destroy(image_);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
}

void GtkFloatingPanel::setContent(std::shared_ptr<PanelContent> content) {
  content_ = std::move(content);
  redisplay();
}

// Without compositing, the shape is recut from the new content before the redraw.
void GtkFloatingPanel::redisplay() {
  renderShaped();
  gtk_widget_queue_draw(window_);
}

void GtkFloatingPanel::setFrame(Rect frame, bool display) {
  frame_ = frame;
  const Rect x11 = currentDesktopGeometry().toX11(frame);
  const int w = extent(x11.width());
  const int h = extent(x11.height());
  // The size request is set as well as the resize, because renderShaped sizes its image from the
  // size request.
  gtk_widget_set_size_request(window_, w, h);
  gtk_window_resize(GTK_WINDOW(window_), w, h);
  gtk_window_move(GTK_WINDOW(window_), pixels(x11.minX()), pixels(x11.minY()));
  if (display) redisplay();
}

// The shape is rendered before the first show so the window never appears unshaped. Panels at
// higher levels are then raised above this one.
void GtkFloatingPanel::orderFrontRegardless() {
  if (!gtk_widget_get_visible(window_)) {
    if (!image_) renderShaped();
    gtk_widget_show(window_);
  }
  if (GdkWindow* gdk = gtk_widget_get_window(window_)) gdk_window_raise(gdk);
  if (auto factory = factory_.lock()) factory->restackAbove(*this);
}

void GtkFloatingPanel::orderOut() { gtk_widget_hide(window_); }

bool GtkFloatingPanel::isVisible() const { return gtk_widget_get_visible(window_) != FALSE; }

// Returns false when there is no content or the panel is hidden; otherwise it returns the
// content's own result.
bool GtkFloatingPanel::clickAt(Point p) {
  if (!content_ || !isVisible()) return false;
  // What the click does may release this panel or replace its content.
  const auto self = shared_from_this();
  const std::shared_ptr<PanelContent> content = content_;
  return content->click(p);
}

// Draws the content into an ARGB image the size of the window. The shape covers the pixels the
// content left non-transparent; if the content drew nothing, the whole rectangle is used so that
// the window does not vanish. Shaping needs a realized window.
void GtkFloatingPanel::renderShaped() {
  if (composited_) return;
  GtkRequisition size;
  gtk_widget_get_size_request(window_, &size.width, &size.height);
  if (image_) cairo_surface_destroy(image_);
  image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, size.width), std::max(1, size.height));
  cairo_t* icr = cairo_create(image_);
  if (content_) content_->draw(icr);
  cairo_destroy(icr);
  cairo_surface_flush(image_);
  // The X server takes a new shape only outside of drawing, so it is cut
  // here, whenever the content or the size changes.
  cairo_region_t* shape = gdk_cairo_region_create_from_surface(image_);
  if (cairo_region_is_empty(shape)) {
    cairo_region_destroy(shape);
    const cairo_rectangle_int_t all{0, 0, std::max(1, size.width), std::max(1, size.height)};
    shape = cairo_region_create_rectangle(&all);
  }
  if (!gtk_widget_get_realized(window_)) gtk_widget_realize(window_);
  gtk_widget_shape_combine_region(window_, shape);
  cairo_region_destroy(shape);
}

// With compositing, the window is cleared to transparent and the content drawn live. Without it,
// an opaque backdrop in the appearance's popover colour is painted and the cached image laid over
// it, so partly transparent pixels blend with the backdrop.
void GtkFloatingPanel::draw(cairo_t* cr) {
  if (composited_) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    if (content_) content_->draw(cr);
    return;
  }
  // No alpha channel: the image drawn with the shape lies over the
  // opaque backdrop.
  if (!image_) renderShaped();
  const auto factory = factory_.lock();
  const Color backdrop = (factory ? factory->appearance() : Appearance::light()).popoverMaterial();
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, backdrop.red, backdrop.green, backdrop.blue);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, image_, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

int GtkFloatingPanel::onDraw(GtkWidget*, cairo_t* cr, void* self) {
  static_cast<GtkFloatingPanel*>(self)->draw(cr);
  return TRUE;
}

int GtkFloatingPanel::onButtonPress(GtkWidget*, GdkEvent* event, void* self) {
  const GdkEventButton& b = event->button;
  // Only single primary presses click; every other button event, including double presses, is
  // swallowed.
  if (b.type != GDK_BUTTON_PRESS || b.button != GDK_BUTTON_PRIMARY) return TRUE;
  static_cast<GtkFloatingPanel*>(self)->clickAt(Point{b.x, b.y});
  return TRUE;
}

// The factory keeps only weak references and prunes expired ones each time a panel is made.
std::shared_ptr<FloatingPanel> GtkPanelFactory::makePanel(const PanelStyle& style) {
  auto panel = std::make_shared<GtkFloatingPanel>(style, weak_from_this());
  std::erase_if(panels_, [](const std::weak_ptr<GtkFloatingPanel>& p) { return p.expired(); });
  panels_.push_back(panel);
  return panel;
}

// Raises the visible panels with a higher levelAboveShielding, lowest level first, so the highest
// ends up on top: levels 3, 1 and 2 are raised in the order 1, 2, 3. Panels at the same level stay
// below the one just raised.
void GtkPanelFactory::restackAbove(const GtkFloatingPanel& panel) {
  std::vector<std::shared_ptr<GtkFloatingPanel>> higher;
  for (const auto& weak : panels_) {
    auto p = weak.lock();
    if (p && p.get() != &panel && p->isVisible() && p->style().levelAboveShielding > panel.style().levelAboveShielding) {
      higher.push_back(std::move(p));
    }
  }
  std::stable_sort(higher.begin(), higher.end(), [](const auto& a, const auto& b) {
    return a->style().levelAboveShielding < b->style().levelAboveShielding;
  });
  for (const auto& p : higher) {
    if (GdkWindow* gdk = gtk_widget_get_window(p->window())) gdk_window_raise(gdk);
  }
}

// Falls back to the light appearance when no appearance source is set.
Appearance GtkPanelFactory::appearance() const { return appearance_ ? appearance_->current() : Appearance::light(); }

}  // namespace vorn::app::platform
