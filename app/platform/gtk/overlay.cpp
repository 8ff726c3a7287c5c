// Screenshot overlays on X11.
#include "platform/gtk/overlay.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gtk/ibus_keys.h"
#include "platform/gtk/screens.h"

namespace vorn::app::platform {

namespace {

// Maps each shape to a CSS cursor name for gdk_cursor_new_from_name; the return after the switch
// handles a value outside the listed enumerators by falling back to "default".
const char* cursorName(CursorShape shape) {
  switch (shape) {
    case CursorShape::arrow:
      return "default";
    case CursorShape::crosshair:
      return "crosshair";
    case CursorShape::resizeUpDown:
      return "ns-resize";
    case CursorShape::resizeLeftRight:
      return "ew-resize";
    case CursorShape::openHand:
      return "grab";
  }
  return "default";
}

// Clears GDK_RELEASE_MASK, the bit onKey sets to mark key releases, so that modifierFlagsFromIBus
// does not read it as a modifier; pointer handlers pass their state through the same path.
std::uint64_t modifierFlagsOf(guint state) { return modifierFlagsFromIBus(state & ~GDK_RELEASE_MASK); }

}  // namespace

class GtkOverlayTextField;

// The window is a popup whose GtkFixed holds the drawing area and any text entries. The area
// paints the background, then the content, then the visible children. Event handlers call
// shared_from_this, so every instance must be owned by a shared_ptr, as makeOverlayWindow does.
class GtkOverlayWindow final : public OverlayWindow, public std::enable_shared_from_this<GtkOverlayWindow> {
 public:
  // The window is ref-sunk so that the destructor's g_object_unref balances it; every handler
  // receives the raw this pointer and stays connected until gtk_widget_destroy in the destructor.
  GtkOverlayWindow(const OverlayWindowStyle& style, std::weak_ptr<GtkOverlayUi> ui) : style_(style), ui_(std::move(ui)) {
    window_ = gtk_window_new(GTK_WINDOW_POPUP);  // override-redirect: the window manager leaves it alone
    g_object_ref_sink(window_);
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
    gtk_window_set_title(GTK_WINDOW(window_), "vorn-screenshot");
    gtk_widget_set_can_focus(window_, TRUE);
    fixed_ = gtk_fixed_new();
    area_ = gtk_drawing_area_new();
    gtk_widget_set_can_focus(area_, TRUE);
    gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                     GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK |
                                     GDK_KEY_RELEASE_MASK);
    gtk_fixed_put(GTK_FIXED(fixed_), area_, 0, 0);
    gtk_container_add(GTK_CONTAINER(window_), fixed_);
    g_signal_connect(area_, "draw", G_CALLBACK(onDraw), this);
    g_signal_connect(area_, "button-press-event", G_CALLBACK(onButton), this);
    g_signal_connect(area_, "button-release-event", G_CALLBACK(onButton), this);
    g_signal_connect(area_, "motion-notify-event", G_CALLBACK(onMotion), this);
    g_signal_connect(area_, "enter-notify-event", G_CALLBACK(onCrossing), this);
    g_signal_connect(area_, "leave-notify-event", G_CALLBACK(onCrossing), this);
    // The toolbar's hover help: GTK asks whenever the pointer rests.
    gtk_widget_set_has_tooltip(area_, TRUE);
    g_signal_connect(area_, "query-tooltip", G_CALLBACK(onQueryTooltip), this);
    // Keys are connected on the window rather than the area, so they arrive here first even while
    // a text entry in the fixed has focus; onKey returns FALSE to let GTK pass them on to the
    // entry.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(onKey), this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(onKey), this);
    // Places and sizes the window from the style's frame without queuing a draw, since nothing is
    // shown yet.
    setFrame(style.frame, false);
  }

  // The content's redraw callback captures this, so it is detached first; the grab is released
  // before the widget is destroyed so that the seat is not left grabbed on a destroyed window.
  ~GtkOverlayWindow() override {
    if (content_) content_->onNeedsDisplay = nullptr;
    ungrab();
    gtk_widget_destroy(window_);
    g_object_unref(window_);
  }
  GtkOverlayWindow(const GtkOverlayWindow&) = delete;
  GtkOverlayWindow& operator=(const GtkOverlayWindow&) = delete;

  const OverlayWindowStyle& style() const override { return style_; }

  void setFrame(Rect frame, bool display) override {
    frame_ = frame;
    // The frame is converted to X11 coordinates and rounded; width and height are kept at least 1,
    // so a width of 0.4 rounds to 0 and becomes 1.
    const Rect x = currentDesktopGeometry().toX11(frame);
    const int w = std::max(1, static_cast<int>(std::lround(x.width())));
    const int h = std::max(1, static_cast<int>(std::lround(x.height())));
    gtk_window_move(GTK_WINDOW(window_), static_cast<int>(std::lround(x.minX())), static_cast<int>(std::lround(x.minY())));
    gtk_window_resize(GTK_WINDOW(window_), w, h);
    // The size request on the area makes it fill the whole window inside the fixed.
    gtk_widget_set_size_request(area_, w, h);
    if (display) gtk_widget_queue_draw(area_);
  }
  Rect frame() const override { return frame_; }

  void setContentView(OverlayViewKey view) override { contentView_ = view; }
  OverlayViewKey contentView() const override { return contentView_; }
  // Clears the old content's callback so that a replaced content can no longer redraw this window;
  // the new callback captures raw this and is cleared again in the destructor.
  void setContentDrawing(std::shared_ptr<OverlayContent> content) override {
    if (content_) content_->onNeedsDisplay = nullptr;
    content_ = std::move(content);
    if (content_) content_->onNeedsDisplay = [this] { gtk_widget_queue_draw(area_); };
    gtk_widget_queue_draw(area_);
  }
  // A queued redraw is enough, because onDraw paints the background with CAIRO_OPERATOR_SOURCE and
  // so replaces everything drawn before.
  void clearContentLayer() override { gtk_widget_queue_draw(area_); }

  std::shared_ptr<OverlayChildView> addChildView(std::shared_ptr<PanelContent> content) override;

  // show_all maps the window together with any entries in the fixed; the window is raised and then
  // takes the grab through makeKey.
  void makeKeyAndOrderFront() override {
    gtk_widget_show_all(window_);
    gdk_window_raise(gtk_widget_get_window(window_));
    makeKey();
  }
  // Hidden windows never take the keys. Realizing the window ensures a GdkWindow exists for the
  // grab. The other overlays drop their grabs first, so grabbed_, and therefore isKey, is true on
  // at most one window.
  void makeKey() override {
    if (!gtk_widget_get_visible(window_)) return;
    gtk_widget_realize(window_);
    for (const auto& other : ui()->windowsExcept(this)) other->ungrab();
    grab();
    gtk_widget_grab_focus(area_);
    applyCursor();
  }
  void clearFirstResponder() override;
  void orderOut() override {
    ungrab();
    gtk_widget_hide(window_);
  }
  // Once closed_ is set, windowFor no longer returns this window, although the object stays alive
  // for as long as someone holds it.
  void close() override {
    orderOut();
    closed_ = true;
  }
  // "Key" means holding the seat grab, not having GTK focus.
  bool isKey() const override { return grabbed_; }
  bool isVisible() const override { return gtk_widget_get_visible(window_) != FALSE; }

  // ---- for the UI object
  void applyCursor() {
    GdkWindow* w = gtk_widget_get_window(window_);
    if (!w) return;
    GdkCursor* c = gdk_cursor_new_from_name(gdk_window_get_display(w), cursorName(ui() ? ui()->cursor() : CursorShape::arrow));
    gdk_window_set_cursor(gtk_widget_get_window(area_) ? gtk_widget_get_window(area_) : w, c);
    if (c) g_object_unref(c);
  }
  // Grabs all seat capabilities with owner_events TRUE. It retries up to 20 times, 5 ms apart, so
  // it can block the main thread for about 100 ms; if every attempt fails, grabbed_ stays false.
  void grab() {
    GdkWindow* w = gtk_widget_get_window(window_);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
    if (!w || !seat) return;
    // The server may refuse while another client's grab ends; try a few times.
    for (int i = 0; i < 20; ++i) {
      if (gdk_seat_grab(seat, w, GDK_SEAT_CAPABILITY_ALL, TRUE, nullptr, nullptr, nullptr, nullptr) ==
          GDK_GRAB_SUCCESS) {
        grabbed_ = true;
        return;
      }
      g_usleep(5000);
    }
  }
  // Does nothing unless this window holds the grab, so orderOut, the destructor and other windows'
  // makeKey can all call it freely.
  void ungrab() {
    if (!grabbed_) return;
    grabbed_ = false;
    if (GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_))) gdk_seat_ungrab(seat);
  }
  GtkWidget* widget() const { return window_; }
  GtkWidget* area() const { return area_; }
  GtkWidget* fixed() const { return fixed_; }
  bool isClosed() const { return closed_; }
  double height() const { return frame_.height(); }
  void redisplay() { gtk_widget_queue_draw(area_); }
  void focusContent() { gtk_widget_grab_focus(area_); }
  // The field last focused through becomeFirstResponder; the reference is weak, so a freed field
  // yields null.
  std::shared_ptr<GtkOverlayTextField> activeField() const { return field_.lock(); }
  void setField(std::weak_ptr<GtkOverlayTextField> field) { field_ = std::move(field); }

  // Children are drawn in vector order, so later ones lie on top; childAt searches in reverse to
  // match.
  struct Child;
  std::vector<std::shared_ptr<Child>> children_;

 private:
  std::shared_ptr<GtkOverlayUi> ui() const { return ui_.lock(); }

  static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data);
  static gboolean onButton(GtkWidget*, GdkEventButton* e, gpointer data);
  static gboolean onMotion(GtkWidget*, GdkEventMotion* e, gpointer data);
  static gboolean onCrossing(GtkWidget*, GdkEventCrossing* e, gpointer data);
  static gboolean onKey(GtkWidget*, GdkEventKey* e, gpointer data);
  static gboolean onQueryTooltip(GtkWidget*, gint x, gint y, gboolean keyboard, GtkTooltip* tooltip, gpointer data);
  // The visible child under a point of the content (flipped), if any.
  std::shared_ptr<Child> childAt(Point p) const;
  // Holds this window alive while the content handles the event, and copies content_ so that a
  // content replaced during the call also stays alive.
  void deliver(const OverlayMouseEvent& e) {
    auto self = shared_from_this();  // the event may close this window
    if (auto content = content_) content->mouseEvent(e);
  }

  OverlayWindowStyle style_;
  std::weak_ptr<GtkOverlayUi> ui_;
  GtkWidget* window_;
  GtkWidget* fixed_;
  GtkWidget* area_;
  Rect frame_;
  // The key by which GtkOverlayUi::windowFor finds this window.
  OverlayViewKey contentView_ = nullptr;
  std::shared_ptr<OverlayContent> content_;
  std::weak_ptr<GtkOverlayTextField> field_;
  bool grabbed_ = false;
  bool closed_ = false;
  // Set when a left press reached the content; while it is set, motion is reported as leftDragged,
  // and the matching release is delivered.
  bool leftDown_ = false;
  // Set when a left press went to a child; until the left release, motion and that release are
  // swallowed.
  bool childPressed_ = false;
  // Click counter for multi-clicks, with the time and place of the last counted press.
  int clicks_ = 0;
  guint32 lastClickTime_ = 0;
  Point lastClickPoint_;

  friend class GtkOverlayUi;
};

// A view drawn over the content, with its frame in the window's unflipped coordinates (y growing
// upward); it starts hidden and holds only a weak reference to its window.
struct GtkOverlayWindow::Child final : OverlayChildView {
  Child(std::shared_ptr<PanelContent> content, std::weak_ptr<GtkOverlayWindow> window)
      : content_(std::move(content)), window_(std::move(window)) {}
  const std::shared_ptr<PanelContent>& content() const override { return content_; }
  void setFrame(Rect frame) override {
    frame_ = frame;
    redisplay();
  }
  Rect frame() const override { return frame_; }
  void setHidden(bool hidden) override {
    hidden_ = hidden;
    redisplay();
  }
  bool isHidden() const override { return hidden_; }
  // Erases this child from the window's list and redraws the window; resetting window_ afterwards
  // makes any later redisplay do nothing.
  void removeFromSuperview() override {
    if (auto w = window_.lock()) {
      auto& list = w->children_;
      list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; }), list.end());
      w->redisplay();
    }
    window_.reset();
  }
  // The frame in the window's flipped coordinates.
  Rect flippedFrame(double height) const {
    return Rect(frame_.minX(), height - frame_.maxY(), frame_.width(), frame_.height());
  }
  void redisplay() {
    if (auto w = window_.lock()) w->redisplay();
  }

  std::shared_ptr<PanelContent> content_;
  std::weak_ptr<GtkOverlayWindow> window_;
  Rect frame_;
  bool hidden_ = true;
};

std::shared_ptr<OverlayChildView> GtkOverlayWindow::addChildView(std::shared_ptr<PanelContent> content) {
  // weak_from_this only works because the window itself is owned by a shared_ptr.
  auto child = std::make_shared<Child>(std::move(content), weak_from_this());
  children_.push_back(child);
  return child;
}

// Searches from last to first, matching the drawing order in which later children lie on top;
// hidden children never match.
std::shared_ptr<GtkOverlayWindow::Child> GtkOverlayWindow::childAt(Point p) const {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if (!(*it)->hidden_ && (*it)->flippedFrame(height()).contains(p)) return *it;
  }
  return nullptr;
}

// The background uses SOURCE so that its alpha replaces rather than blends; an opaque style forces
// alpha 1. Content and children each draw inside save/restore so their state changes do not leak.
gboolean GtkOverlayWindow::onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* self = static_cast<GtkOverlayWindow*>(data);
  cairo_save(cr);
  const Color& bg = self->style_.backgroundColor;
  cairo_set_source_rgba(cr, bg.red, bg.green, bg.blue, self->style_.opaque ? 1 : bg.alpha);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  if (auto content = self->content_) {
    cairo_save(cr);
    content->draw(cr);
    cairo_restore(cr);
  }
  // The list is copied so that a child draw which adds or removes children cannot invalidate the
  // loop.
  const auto children = self->children_;
  for (const auto& child : children) {
    if (child->hidden_) continue;
    const Rect f = child->flippedFrame(self->height());
    cairo_save(cr);
    // Each child draws in its own local coordinates, translated to its flipped origin and clipped
    // to its frame.
    cairo_translate(cr, f.minX(), f.minY());
    cairo_rectangle(cr, 0, 0, f.width(), f.height());
    cairo_clip(cr);
    child->content_->draw(cr);
    cairo_restore(cr);
  }
  return TRUE;
}

// Tooltip requests from the keyboard are declined. The point is made local to the child: with the
// child's flipped origin at (100,10), a pointer at (130,25) becomes (30,15). The tip area maps the
// help area back into window coordinates, flooring the origin and taking the ceiling of the size.
gboolean GtkOverlayWindow::onQueryTooltip(GtkWidget*, gint x, gint y, gboolean keyboard, GtkTooltip* tooltip,
                                          gpointer data) {
  auto* self = static_cast<GtkOverlayWindow*>(data);
  if (keyboard) return FALSE;
  const Point p{static_cast<double>(x), static_cast<double>(y)};
  const auto child = self->childAt(p);
  if (!child) return FALSE;
  const Rect f = child->flippedFrame(self->height());
  const auto help = child->content_->helpAt(Point{p.x - f.minX(), p.y - f.minY()});
  if (!help || help->text.empty()) return FALSE;
  gtk_tooltip_set_text(tooltip, help->text.c_str());
  // Within this area the tip stays; leaving it asks again.
  const GdkRectangle area{static_cast<int>(std::floor(f.minX() + help->area.minX())),
                          static_cast<int>(std::floor(f.minY() + help->area.minY())),
                          static_cast<int>(std::ceil(help->area.width())), static_cast<int>(std::ceil(help->area.height()))};
  gtk_tooltip_set_tip_area(tooltip, &area);
  return TRUE;
}

gboolean GtkOverlayWindow::onButton(GtkWidget*, GdkEventButton* e, gpointer data) {
  // A shared reference keeps the window alive if the event closes it.
  auto self = static_cast<GtkOverlayWindow*>(data)->shared_from_this();
  const Point p{e->x, e->y};
  // GDK sends these extra events after the second or third plain press; ignoring them keeps each
  // press from being counted twice.
  if (e->type == GDK_2BUTTON_PRESS || e->type == GDK_3BUTTON_PRESS) return TRUE;  // counted on the plain press
  OverlayMouseEvent m;
  m.location = p;
  m.modifierFlags = modifierFlagsOf(e->state);
  if (e->type == GDK_BUTTON_PRESS) {
    if (e->button == 1) {
      // Only a left press reaches a child, and it is handled entirely there.
      if (auto child = self->childAt(p)) {
        // The child takes the press and its release; the content never hears of it.
        self->childPressed_ = true;
        const Rect f = child->flippedFrame(self->height());
        auto content = child->content_;
        content->click(Point{p.x - f.minX(), p.y - f.minY()});
        return TRUE;
      }
      self->leftDown_ = true;
      m.kind = OverlayMouseEvent::Kind::leftDown;
      // GDK reports double and triple presses as extra events; the count
      // comes from the presses' timing and place instead.
      constexpr guint32 kInterval = 400;
      const bool repeated = self->clicks_ > 0 && e->time - self->lastClickTime_ <= kInterval &&
                            std::abs(p.x - self->lastClickPoint_.x) < 5 && std::abs(p.y - self->lastClickPoint_.y) < 5;
      self->clicks_ = repeated ? self->clicks_ + 1 : 1;
      self->lastClickTime_ = e->time;
      self->lastClickPoint_ = p;
      m.clickCount = self->clicks_;
    } else if (e->button == 3) {
      if (self->childAt(p)) return TRUE;
      m.kind = OverlayMouseEvent::Kind::rightDown;
    } else {
      // Buttons other than left and right are ignored.
      return TRUE;
    }
  } else {  // release
    // Only left releases matter. The release that ends a child press is swallowed, and a release
    // with no press recorded by this window is dropped.
    if (e->button != 1) return TRUE;
    if (self->childPressed_) {
      self->childPressed_ = false;
      return TRUE;
    }
    if (!self->leftDown_) return TRUE;
    self->leftDown_ = false;
    m.kind = OverlayMouseEvent::Kind::leftUp;
  }
  self->deliver(m);
  return TRUE;
}

// Motion is swallowed while a child press is held; otherwise it is leftDragged while leftDown_ is
// set and moved the rest of the time.
gboolean GtkOverlayWindow::onMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
  auto self = static_cast<GtkOverlayWindow*>(data)->shared_from_this();
  if (self->childPressed_) return TRUE;
  OverlayMouseEvent m;
  m.location = Point{e->x, e->y};
  m.modifierFlags = modifierFlagsOf(e->state);
  m.kind = self->leftDown_ ? OverlayMouseEvent::Kind::leftDragged : OverlayMouseEvent::Kind::moved;
  self->deliver(m);
  return TRUE;
}

// Only normal and ungrab crossings reach the content, so the crossings caused by taking a grab in
// makeKey are ignored. Returning FALSE lets GTK's own handling run.
gboolean GtkOverlayWindow::onCrossing(GtkWidget*, GdkEventCrossing* e, gpointer data) {
  auto self = static_cast<GtkOverlayWindow*>(data)->shared_from_this();
  if (e->mode != GDK_CROSSING_NORMAL && e->mode != GDK_CROSSING_UNGRAB) return FALSE;
  OverlayMouseEvent m;
  m.location = Point{e->x, e->y};
  m.kind = e->type == GDK_ENTER_NOTIFY ? OverlayMouseEvent::Kind::entered : OverlayMouseEvent::Kind::exited;
  self->deliver(m);
  return FALSE;
}

// A GtkEntry laid into the window's fixed at the style frame; attach must follow construction, as
// showTextField does. Its handlers receive raw this and are disconnected in remove, which the
// destructor calls.
class GtkOverlayTextField final : public OverlayTextField, public std::enable_shared_from_this<GtkOverlayTextField> {
 public:
  GtkOverlayTextField(std::weak_ptr<GtkOverlayWindow> window, const TextFieldStyle& style, TextFieldCallbacks callbacks)
      : window_(std::move(window)), style_(style), callbacks_(std::move(callbacks)) {}
  ~GtkOverlayTextField() override { remove(); }

  // If the window is gone, nothing is created; entry_ then stays null, text() returns an empty
  // string and the other methods do nothing.
  void attach() {
    auto w = window_.lock();
    if (!w) return;
    entry_ = gtk_entry_new();
    g_object_ref_sink(entry_);
    gtk_entry_set_has_frame(GTK_ENTRY(entry_), FALSE);
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), style_.placeholder.c_str());
    gtk_widget_set_size_request(entry_, static_cast<int>(style_.frame.width()), static_cast<int>(style_.frame.height()));
    const Color& c = style_.textColor;
    // Colour channels are scaled from 0–1 to 0–255 and truncated, so a red of 0.5 becomes 127;
    // alpha stays a fraction. Semibold maps to weight 600 and everything else to 400.
    const std::string css = "entry { border: none; background: none; box-shadow: none; outline: none; padding: 0 2px;"
                            " min-height: 0; font-size: " + std::to_string(static_cast<int>(style_.fontSize)) + "px;" +
                            " font-weight: " + (style_.fontWeight == TextFieldFontWeight::semibold ? "600" : "400") +
                            "; color: rgba(" + std::to_string(static_cast<int>(c.red * 255)) + "," +
                            std::to_string(static_cast<int>(c.green * 255)) + "," +
                            std::to_string(static_cast<int>(c.blue * 255)) + "," + std::to_string(c.alpha) + "); }";
    GtkCssProvider* provider = gtk_css_provider_new();
    // CSS parse errors are ignored. The provider is unreferenced after it is added because the
    // style context keeps its own reference.
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(entry_), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    g_signal_connect(entry_, "activate", G_CALLBACK(onActivate), this);
    g_signal_connect(entry_, "focus-out-event", G_CALLBACK(onFocusOut), this);
    // The style frame is used unconverted as top-left GtkFixed coordinates, truncated to integers.
    gtk_fixed_put(GTK_FIXED(w->fixed()), entry_, static_cast<int>(style_.frame.minX()),
                  static_cast<int>(style_.frame.minY()));
    gtk_widget_show(entry_);
  }

  std::string text() const override { return entry_ ? gtk_entry_get_text(GTK_ENTRY(entry_)) : std::string(); }
  const TextFieldStyle& style() const override { return style_; }
  // Registers itself with the window so that onKey passes keys to the entry and
  // clearFirstResponder can end this field's editing.
  void becomeFirstResponder() override {
    if (!entry_) return;
    if (auto w = window_.lock()) w->setField(weak_from_this());
    gtk_widget_grab_focus(entry_);
    editing_ = true;
  }
  // Handlers are disconnected before the entry leaves its parent, so a focus-out during removal
  // cannot reach endEditing; editing then ends without calling didEndEditing.
  void remove() override {
    if (!entry_) return;
    g_signal_handlers_disconnect_by_data(entry_, this);
    if (GtkWidget* parent = gtk_widget_get_parent(entry_)) gtk_container_remove(GTK_CONTAINER(parent), entry_);
    g_object_unref(entry_);
    entry_ = nullptr;
    editing_ = false;
  }
  // The owner's say on a command; true when it handled it.
  bool command(TextFieldCommand c) {
    auto self = shared_from_this();
    return callbacks_.doCommand && callbacks_.doCommand(c);
  }
  bool hasKeys() const { return entry_ && editing_ && gtk_widget_has_focus(entry_); }
  // Ends editing as losing the keys does.
  void endEditing() {
    if (!editing_) return;
    editing_ = false;
    auto self = shared_from_this();
    if (callbacks_.didEndEditing) callbacks_.didEndEditing();
  }

 private:
  // Runs when Enter is pressed in the entry and forwards to the owner's action callback, if any.
  static void onActivate(GtkEntry*, gpointer data) {
    auto self = static_cast<GtkOverlayTextField*>(data)->shared_from_this();
    if (self->callbacks_.action) self->callbacks_.action();
  }
  static gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
    auto self = static_cast<GtkOverlayTextField*>(data)->shared_from_this();
    self->endEditing();
    return FALSE;
  }

  std::weak_ptr<GtkOverlayWindow> window_;
  TextFieldStyle style_;
  TextFieldCallbacks callbacks_;
  GtkWidget* entry_ = nullptr;
  bool editing_ = false;
};

// Editing ends before focus is cleared from the whole window; focus is not moved to the area.
void GtkOverlayWindow::clearFirstResponder() {
  if (auto field = field_.lock()) field->endEditing();
  gtk_window_set_focus(GTK_WINDOW(window_), nullptr);
}

gboolean GtkOverlayWindow::onKey(GtkWidget*, GdkEventKey* e, gpointer data) {
  auto self = static_cast<GtkOverlayWindow*>(data)->shared_from_this();
  if (auto field = self->activeField(); field && field->hasKeys()) {
    // Escape is first offered to the owner as a cancel; if the owner does not handle it, the entry
    // receives it.
    if (e->type == GDK_KEY_PRESS && e->keyval == GDK_KEY_Escape) {
      if (field->command(TextFieldCommand::cancel)) return TRUE;
    }
    return FALSE;  // the entry has it
  }
  IBusKeyInput key;
  key.keyval = e->keyval;
  // IBus key events use the keycode without X's offset of 8; codes below 8 become 0.
  key.keycode = e->hardware_keycode >= 8 ? e->hardware_keycode - 8u : 0u;
  // Releases are marked with GDK_RELEASE_MASK, which modifierFlagsOf later removes again.
  key.state = e->state | (e->type == GDK_KEY_RELEASE ? GDK_RELEASE_MASK : 0);
  guint plain = 0;
  // Translating with no modifiers yields the key's base keyval, such as the unshifted symbol of a
  // shifted key; if translation fails, unmodifiedKeyval keeps its default.
  if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gtk_widget_get_display(self->window_)),
                                          e->hardware_keycode, GdkModifierType(0), e->group, &plain, nullptr, nullptr,
                                          nullptr)) {
    key.unmodifiedKeyval = plain;
  }
  // GDK event times are in milliseconds; the event takes seconds.
  const auto event = platformEventFromIBus(key, e->time / 1000.0);
  // Keys that do not translate, and windows with no content, still return TRUE, so the window's
  // default key handling never sees them.
  if (!event || !self->content_) return TRUE;
  auto content = self->content_;
  content->keyEvent(*event);
  return TRUE;
}

// The UI keeps only weak references, and the caller owns the window; expired entries are pruned
// each time a window is made.
std::shared_ptr<OverlayWindow> GtkOverlayUi::makeOverlayWindow(const OverlayWindowStyle& style) {
  auto window = std::make_shared<GtkOverlayWindow>(style, weak_from_this());
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](const auto& w) { return w.expired(); }),
                 windows_.end());
  windows_.push_back(window);
  return window;
}

// Returns strong references, so callers can iterate while windows close; a null pointer returns
// every live window.
std::vector<std::shared_ptr<GtkOverlayWindow>> GtkOverlayUi::windowsExcept(const GtkOverlayWindow* except) const {
  std::vector<std::shared_ptr<GtkOverlayWindow>> out;
  for (const auto& weak : windows_) {
    if (auto w = weak.lock(); w && w.get() != except) out.push_back(w);
  }
  return out;
}

// A null view never matches; closed windows are skipped, and the first match wins.
std::shared_ptr<GtkOverlayWindow> GtkOverlayUi::windowFor(OverlayViewKey view) const {
  if (!view) return nullptr;
  for (const auto& weak : windows_) {
    if (auto w = weak.lock(); w && !w->isClosed() && w->contentView() == view) return w;
  }
  return nullptr;
}

void GtkOverlayUi::flushPendingDrawing() {
  // Sends the requests made so far (the unmapping of closed overlays)
  // without running the main loop: callers may be inside an event handler
  // of the window they closed.
  if (GdkDisplay* d = gdk_display_get_default()) gdk_display_flush(d);
}

// The shape is stored so that windows applying their cursor later, for example in makeKey, pick it
// up too.
void GtkOverlayUi::setCursor(CursorShape shape) {
  cursor_ = shape;
  for (const auto& w : windowsExcept(nullptr)) w->applyCursor();
}

// Blocks in a nested main loop until the menu closes. It returns the index into menu.items,
// separators included, or nullopt when the menu is dismissed, the view has no window, or the menu
// is empty.
std::optional<std::size_t> GtkOverlayUi::popUpMenu(OverlayViewKey view, const PopUpMenu& menu, Point location) {
  auto window = windowFor(view);
  if (!window || menu.items.empty()) return std::nullopt;
  auto self = shared_from_this();
  const bool hadKeys = window->isKey();
  window->ungrab();  // the menu takes its own grab
  GtkWidget* widget = gtk_menu_new();
  g_object_ref_sink(widget);
  // Lives on this stack frame; the activate handlers write into it only while the nested loop
  // runs.
  struct Run {
    GMainLoop* loop;
    std::optional<std::size_t> chosen;
  } run{g_main_loop_new(nullptr, FALSE), std::nullopt};
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    GtkWidget* item = menu.items[i].isSeparator ? gtk_separator_menu_item_new()
                                                : gtk_menu_item_new_with_label(menu.items[i].title.c_str());
    if (!menu.items[i].isSeparator) {
      // Example: for items [Copy, separator, Save], Save stores index 2.
      g_object_set_data(G_OBJECT(item), "vorn-index", GSIZE_TO_POINTER(i));
      g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* it, gpointer data) {
                         static_cast<Run*>(data)->chosen = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(it), "vorn-index"));
                       }),
                       &run);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(widget), item);
  }
  gtk_widget_show_all(widget);
  // "deactivate" comes before the chosen item's "activate": quit once idle.
  g_signal_connect(widget, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer data) {
                     g_idle_add(+[](gpointer loop) -> gboolean {
                       g_main_loop_quit(static_cast<GMainLoop*>(loop));
                       return G_SOURCE_REMOVE;
                     },
                                data);
                   }),
                   run.loop);
  // The location is used directly as top-left coordinates in the area's window, as a 1×1 anchor.
  const GdkRectangle at{static_cast<int>(location.x), static_cast<int>(location.y), 1, 1};  // the view is flipped
  gtk_menu_popup_at_rect(GTK_MENU(widget), gtk_widget_get_window(window->area()), &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
  // If the popup did not show, the loop is not run, since nothing would ever quit it.
  if (gtk_widget_get_visible(widget)) g_main_loop_run(run.loop);
  g_main_loop_unref(run.loop);
  gtk_widget_destroy(widget);
  g_object_unref(widget);
  // The grab is restored only if the window held it before, and only if the window is still open
  // and visible.
  if (hadKeys && !window->isClosed() && window->isVisible()) window->makeKey();
  return run.chosen;
}

// Returns false when no window shows the view. If a field is active, moving focus causes a
// focus-out that already ends editing, and the explicit endEditing call then does nothing;
// didEndEditing still runs once.
bool GtkOverlayUi::makeFirstResponder(OverlayViewKey view) {
  auto window = windowFor(view);
  if (!window) return false;
  if (auto field = window->activeField()) {
    window->focusContent();
    field->endEditing();
  } else {
    window->focusContent();
  }
  return true;
}

// The window may be null; the field is then returned without an entry, and its text is empty.
std::shared_ptr<OverlayTextField> GtkOverlayUi::showTextField(OverlayViewKey view, const TextFieldStyle& style,
                                                              TextFieldCallbacks callbacks) {
  auto window = windowFor(view);
  auto field = std::make_shared<GtkOverlayTextField>(window, style, std::move(callbacks));
  field->attach();
  return field;
}

}  // namespace vorn::app::platform
