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
  struct Bound {
    GtkPreferencesView* view = nullptr;
    Control control;
    GtkWidget* widget = nullptr;             // the switch, combo, scale, entry, button, label, drawing area
    GtkWidget* label = nullptr;              // the control's own label beside it, if any
    std::vector<GtkWidget*> parts;           // segments of a segmented picker; "−" and "+" of a stepper
    std::shared_ptr<ui::HostingView> host;   // a preview's bar
  };

 private:
  // One binder per control kind (control_binders.cpp): `build` makes the
  // widgets of `control` into `bound`, connects them, and returns the
  // widget the page holds; `update` (none for a kind whose widgets show
  // nothing that changes) sets them from the control when the page is read
  // again in the same shape.
  struct Binder {
    GtkWidget* (*build)(Bound& bound, const Control& control);
    void (*update)(Bound& bound, const Control& control);

    // The binder of `kind`; null for a kind it does not know.
    static const Binder* of(ControlKind kind);
    // A label as the page shows one: left-aligned, wrapping by words when
    // asked to.
    static GtkWidget* label(const std::string& text, bool wrap);

    struct Heading;
    struct GroupBox;
    struct Toggle;
    struct Picker;
    struct Stepper;
    struct Slider;
    struct TextField;
    struct Button;
    struct Text;
    struct Divider;
    struct Grid;
    struct Row;
    struct Spacer;
    struct ShortcutRecorder;
    struct Preview;
  };

  void buildSidebar();
  void buildPage();
  // Binds one control (a binder's build, the controls of a group, grid or
  // row among them).
  GtkWidget* build(const Control& control);
  void update(Bound& bound, const Control& control);
  void scheduleRefresh();
  // The appearance the candidate bar's preview is laid out in.
  platform::Appearance appearance() const;
  void run(Bound& bound, void (*act)(GtkPreferencesView&, Bound&));

  static void onRowSelected(GtkListBox* box, GtkListBoxRow* row, void* self);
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
