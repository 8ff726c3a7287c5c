// The preferences window's content as GTK widgets: the sidebar of tabs and
// a scrolling page built from the active page's controls.
//
// Bound both ways: a widget the user changes calls its control's action;
// after any change of the store (by the window, the input-source menu or
// the screenshot tool) or of the page's own state, the page's controls are
// read again on the next idle turn of the main loop. When they still have
// the same shape (kinds, options and nesting) the widgets are updated in
// place, so a field keeps its focus and a slider its drag; otherwise the
// page is built anew.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appearance.h"
#include "platform/gtk/window_host.h"
#include "preferences/preferences_root_view.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkListBox GtkListBox;
typedef struct _GtkListBoxRow GtkListBoxRow;
typedef struct _cairo cairo_t;
typedef struct _GdkEventButton GdkEventButton;
typedef struct _GdkEventKey GdkEventKey;
typedef struct _GdkEventFocus GdkEventFocus;

namespace vorn::app {

namespace ui {
class HostingView;
}

class GtkPreferencesView final : public std::enable_shared_from_this<GtkPreferencesView> {
 public:
  static constexpr int sidebarWidth = 190;

  // The view and its widget; the widget owns the view.
  static std::shared_ptr<GtkPreferencesView> make(std::shared_ptr<PreferencesRootView> root);
  ~GtkPreferencesView();
  GtkPreferencesView(const GtkPreferencesView&) = delete;
  GtkPreferencesView& operator=(const GtkPreferencesView&) = delete;

  // The view a widget made by make() belongs to, else null.
  static GtkPreferencesView* of(GtkWidget* widget);

  GtkWidget* widget() const { return paned_; }
  const std::shared_ptr<PreferencesRootView>& rootView() const { return root_; }
  // The sidebar's list and its row of `tab`.
  GtkListBox* sidebar() const;
  GtkListBoxRow* sidebarRow(PreferencesTab tab) const;

  // The widgets the page shows for controls of `kind` labelled `label`
  // (a toggle's switch, a picker's combo box or first segment, a stepper's
  // "+" button, a slider's scale, a text field's entry, a button), in page
  // order.
  std::vector<GtkWidget*> widgetsFor(ControlKind kind, std::string_view label) const;
  // Reads the page's controls again now (rather than on the next idle turn).
  void refresh();

  struct Key;  // limits construction to make()
  GtkPreferencesView(const Key&, std::shared_ptr<PreferencesRootView> root);

  // One widget bound to one control of the page, in page order.
  struct Bound;

 private:
  void buildSidebar();
  void buildPage();
  GtkWidget* build(const Control& control);
  // One binder per control kind: makes the widgets of `control` into
  // `bound`, connects them, and returns the widget the page holds.
  GtkWidget* bindHeading(Bound& bound, const Control& control);
  GtkWidget* bindGroupBox(Bound& bound, const Control& control);
  GtkWidget* bindToggle(Bound& bound, const Control& control);
  GtkWidget* bindPicker(Bound& bound, const Control& control);
  GtkWidget* bindStepper(Bound& bound, const Control& control);
  GtkWidget* bindSlider(Bound& bound, const Control& control);
  GtkWidget* bindTextField(Bound& bound, const Control& control);
  GtkWidget* bindButton(Bound& bound, const Control& control);
  GtkWidget* bindText(Bound& bound, const Control& control);
  GtkWidget* bindDivider(Bound& bound, const Control& control);
  GtkWidget* bindGrid(Bound& bound, const Control& control);
  GtkWidget* bindRow(Bound& bound, const Control& control);
  GtkWidget* bindSpacer(Bound& bound, const Control& control);
  GtkWidget* bindShortcutRecorder(Bound& bound, const Control& control);
  GtkWidget* bindPreview(Bound& bound, const Control& control);
  void update(Bound& bound, const Control& control);
  void scheduleRefresh();
  // The appearance the candidate bar's preview is laid out in.
  platform::Appearance appearance() const;
  void run(Bound& bound, void (*act)(GtkPreferencesView&, Bound&));

  static void onRowSelected(GtkListBox* box, GtkListBoxRow* row, void* self);
  static void onToggle(GtkWidget* w, void* param, void* bound);
  static void onCombo(GtkWidget* w, void* bound);
  static void onSegment(GtkWidget* w, void* bound);
  static void onDecrement(GtkWidget* w, void* bound);
  static void onIncrement(GtkWidget* w, void* bound);
  static void onScale(GtkWidget* w, void* bound);
  static void onEntry(GtkWidget* w, void* bound);
  static void onButton(GtkWidget* w, void* bound);
  static int onDrawPreview(GtkWidget* w, cairo_t* cr, void* bound);
  static int onDrawRecorder(GtkWidget* w, cairo_t* cr, void* bound);
  static int onRecorderClick(GtkWidget* w, GdkEventButton* event, void* bound);
  static int onRecorderKey(GtkWidget* w, GdkEventKey* event, void* bound);
  static int onRecorderFocusOut(GtkWidget* w, GdkEventFocus* event, void* bound);
  static void onPageAllocated(GtkWidget* page, void* allocation, void* self);

  std::shared_ptr<PreferencesRootView> root_;
  GtkWidget* paned_ = nullptr;
  GtkWidget* sidebar_ = nullptr;
  GtkWidget* scroller_ = nullptr;
  GtkWidget* page_ = nullptr;
  std::vector<std::unique_ptr<Bound>> bound_;
  std::string shape_;
  // Where the page just built is to be scrolled once it is laid out.
  std::optional<double> pendingScroll_;
  bool updating_ = false;
  bool inGrid_ = false;  // while a grid's cells are built
  unsigned idle_ = 0;
  std::vector<platform::Subscription> subscriptions_;
};

// The window host's presenter for the preferences window's content.
GtkWidget* presentPreferences(const std::shared_ptr<platform::WindowContent>& content);

}  // namespace vorn::app
