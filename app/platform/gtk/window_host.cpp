// Ordinary application windows on the X desktop.
#include "platform/gtk/window_host.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "platform/gtk/screens.h"

namespace vorn::app::platform {

namespace {

// Rounds a size to whole pixels of at least 1, with NaN or infinity taken as 1: 199.5 gives 200,
// and 0.4 rounds to 0 and is raised to 1.
int whole(double v) { return std::max(1, static_cast<int>(std::lround(std::isfinite(v) ? v : 1))); }

}  // namespace

GtkHostWindow::GtkHostWindow(std::shared_ptr<WindowContent> content, const GtkContentPresenter& presenter,
                             std::function<void()> onHidden)
    : content_(std::move(content)), window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)), onHidden_(std::move(onHidden)) {
  // Holds a reference of our own so that window_ stays valid until the destructor's unref.
  g_object_ref_sink(window_);
  // The delete handler returns TRUE, so the close button only hides the window and GTK does not
  // destroy it.
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkHostWindow::onDelete), this);
  if (onHidden_) g_signal_connect(window_, "hide", G_CALLBACK(&GtkHostWindow::onHide), this);
  // contentWidget_ stays null when there is no presenter, no content, or the presenter returns
  // null; the window then shows empty.
  if (presenter && content_) contentWidget_ = presenter(content_);
  if (contentWidget_) gtk_container_add(GTK_CONTAINER(window_), contentWidget_);
}

GtkHostWindow::~GtkHostWindow() {
  // Disconnects first so no signal raised while the window is destroyed reaches onDelete or onHide
  // with this half-destroyed object.
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
}

void GtkHostWindow::setTitle(std::string title) {
  title_ = std::move(title);
  gtk_window_set_title(GTK_WINDOW(window_), title_.c_str());
}

void GtkHostWindow::setStyleMask(std::uint32_t mask) {
  styleMask_ = mask;
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_set_decorated(w, (mask & window_style::titled) != 0);
  gtk_window_set_deletable(w, (mask & window_style::closable) != 0);
  gtk_window_set_resizable(w, (mask & window_style::resizable) != 0);
}

Rect GtkHostWindow::frame() const {
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
  // GTK's position and size are converted into global coordinates by the current desktop geometry.
  return currentDesktopGeometry().toGlobal(Rect(x, y, w, h));
}

void GtkHostWindow::setContentSize(Size size) {
  // The default size applies before the first showing, and the resize applies to a window already
  // shown.
  gtk_window_set_default_size(GTK_WINDOW(window_), whole(size.width), whole(size.height));
  gtk_window_resize(GTK_WINDOW(window_), whole(size.width), whole(size.height));
}

void GtkHostWindow::center() {
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Falls back to the first monitor when none is primary; with no monitor the window stays where
  // it is.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
  // With a work area at 0,0 of 1920×1080 and a 200×100 window, this moves it to 860,490.
  gtk_window_move(GTK_WINDOW(window_), area.x + (area.width - w) / 2, area.y + (area.height - h) / 2);
}

void GtkHostWindow::makeKeyAndOrderFront() {
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void GtkHostWindow::close() { gtk_widget_hide(window_); }

bool GtkHostWindow::isVisible() const { return gtk_widget_get_visible(window_) != FALSE; }

int GtkHostWindow::onDelete(GtkWidget*, void*, void* self) {
  static_cast<GtkHostWindow*>(self)->close();
  return TRUE;  // kept, only hidden
}

void GtkHostWindow::onHide(GtkWidget*, void* self) {
  // Not from inside GTK's hiding: the handler may end the process.
  std::function<void()> handler = static_cast<GtkHostWindow*>(self)->onHidden_;
  // The heap copy outlives this window and is deleted by the destroy notify after its single run.
  auto* block = new std::function<void()>(std::move(handler));
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      block, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::shared_ptr<Window> GtkWindowHost::makeWindow(std::shared_ptr<WindowContent> content) {
  // Each window copies the host's presenter and hidden handler as they are now, so a later
  // setWindowHiddenHandler does not reach windows already made.
  return std::make_shared<GtkHostWindow>(std::move(content), presenter_, windowHidden_);
}

}  // namespace vorn::app::platform
