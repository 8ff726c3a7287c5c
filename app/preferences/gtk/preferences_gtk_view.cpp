// The preferences window's content as GTK widgets.
#include "preferences/gtk/preferences_gtk_view.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "ui/hosting_view.h"

namespace vorn::app {

// Shows a PreferencesRootView as a GTK paned widget, with a list of tabs on the left and a
// scrolled page of widgets on the right. make() builds the view, makes the paned widget own it,
// and subscribes to five store values so that any change schedules one refresh on an idle turn.
// build() records a Bound for each control in page order. refresh() reads the controls again and
// compares their shape string: an equal shape updates the records in place, pair by pair, against
// the flattened list; any other shape rebuilds the page and restores its scroll once it is laid
// out. While updating_ is set, run() drops widget signals, so nothing is written back.
struct GtkPreferencesView::Key {};

namespace {

// The sidebar's symbols as icons of the desktop's theme.
const char* iconName(PreferencesTab tab) {
  switch (tab) {
    case PreferencesTab::general:
      return "preferences-system-symbolic";
    case PreferencesTab::pinyin:
      return "accessories-dictionary-symbolic";
    case PreferencesTab::smart:
      return "starred-symbolic";
    case PreferencesTab::lexicon:
      return "document-save-symbolic";
    case PreferencesTab::phrases:
      return "list-add-symbolic";
    case PreferencesTab::appearance:
      return "applications-graphics-symbolic";
    case PreferencesTab::screenshot:
      return "camera-photo-symbolic";
  }
  // Reached only for a tab value that none of the cases above names.
  return "image-missing";
}

// The kinds, options and nesting of a list of controls: what decides
// whether widgets can be updated in place.
void appendShape(std::string& out, const std::vector<Control>& list) {
  // Labels and values are left out of the shape, so changing them updates widgets in place. Kinds,
  // picker options, grid columns, text style and nesting force a rebuild. Example: a grid of kind
  // k with 3 columns and one child of kind j gives "kc3(j;);".
  for (const Control& c : list) {
    out += std::to_string(static_cast<int>(c.kind));
    if (c.kind == ControlKind::picker) {
      out += c.pickerStyle == PickerStyle::segmented ? 's' : 'm';
      for (const auto& o : c.options) out += "\x1f" + o.rawValue + "\x1e" + o.displayName;
    }
    if (c.kind == ControlKind::grid) out += 'c' + std::to_string(c.columns);
    if (c.kind == ControlKind::text) out += 't' + std::to_string(static_cast<int>(c.textStyle)) + c.symbol;
    if (!c.children.empty()) {
      out += '(';
      appendShape(out, c.children);
      out += ')';
    }
    out += ';';
  }
}

std::string shapeOf(const std::vector<Control>& list) {
  std::string s;
  appendShape(s, list);
  return s;
}

// Pre-order, with each parent before its children, which is the same order in which build() pushes
// records. When shapes match, flat[i] therefore pairs with bound_[i].
void flatten(const std::vector<Control>& list, std::vector<const Control*>& out) {
  for (const Control& c : list) {
    out.push_back(&c);
    flatten(c.children, out);
  }
}

// The data is a heap weak_ptr: a view that is already gone is skipped. Removing the source makes
// it run once, and its destroy notify frees the pointer.
gboolean runRefresh(gpointer data) {
  if (auto view = static_cast<std::weak_ptr<GtkPreferencesView>*>(data)->lock()) view->refresh();
  return G_SOURCE_REMOVE;
}

}  // namespace

std::shared_ptr<GtkPreferencesView> GtkPreferencesView::make(std::shared_ptr<PreferencesRootView> root) {
  auto view = std::make_shared<GtkPreferencesView>(Key{}, std::move(root));
  // The paned widget holds a shared_ptr until it is finalized, so the widget owns the view; of()
  // reads the same key.
  g_object_set_data_full(G_OBJECT(view->paned_), "vorn-preferences-view",
                         new std::shared_ptr<GtkPreferencesView>(view),
                         [](gpointer p) { delete static_cast<std::shared_ptr<GtkPreferencesView>*>(p); });
  std::weak_ptr<GtkPreferencesView> weak = view;
  // Captures only a weak_ptr, so the subscriptions the view holds do not keep the view alive.
  const auto changed = [weak] {
    if (auto self = weak.lock()) self->scheduleRefresh();
  };
  const auto& store = view->root_->store();
  view->subscriptions_.push_back(store->config.subscribe(changed));
  view->subscriptions_.push_back(store->customPhrases.subscribe(changed));
  view->subscriptions_.push_back(store->stats.subscribe(changed));
  view->subscriptions_.push_back(store->statusMessage.subscribe(changed));
  view->subscriptions_.push_back(store->unreadableFiles.subscribe(changed));
  view->buildSidebar();
  view->buildPage();
  return view;
}

// Key is complete only in this file, so make_shared can call this public constructor while other
// files cannot.
GtkPreferencesView::GtkPreferencesView(const Key&, std::shared_ptr<PreferencesRootView> root) : root_(std::move(root)) {
  paned_ = gtk_paned_new(GTK_ORIENTATION_HORIZONTAL);
  sidebar_ = gtk_list_box_new();
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(sidebar_), GTK_SELECTION_BROWSE);
  gtk_style_context_add_class(gtk_widget_get_style_context(sidebar_), "navigation-sidebar");
  GtkWidget* sideScroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sideScroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_widget_set_size_request(sideScroll, static_cast<int>(PreferencesRootView::sidebarMinimumWidth), -1);
  gtk_container_add(GTK_CONTAINER(sideScroll), sidebar_);
  scroller_ = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
  // The sidebar neither resizes nor shrinks with the window; the page takes any extra width.
  gtk_paned_pack1(GTK_PANED(paned_), sideScroll, FALSE, FALSE);
  gtk_paned_pack2(GTK_PANED(paned_), scroller_, TRUE, FALSE);
  gtk_paned_set_position(GTK_PANED(paned_), sidebarWidth);
}

GtkPreferencesView::~GtkPreferencesView() {
  // Stops a refresh that is still pending; the source's destroy notify frees its weak_ptr.
  if (idle_) g_source_remove(idle_);
}

GtkPreferencesView* GtkPreferencesView::of(GtkWidget* widget) {
  auto* held = widget ? static_cast<std::shared_ptr<GtkPreferencesView>*>(
                            g_object_get_data(G_OBJECT(widget), "vorn-preferences-view"))
                      : nullptr;
  // Returns a raw pointer that does not extend the view's life. A null widget, or one not made by
  // make(), gives null.
  return held ? held->get() : nullptr;
}

platform::Appearance GtkPreferencesView::appearance() const {
  return root_->services().platform.appearance->current();
}

GtkListBox* GtkPreferencesView::sidebar() const { return GTK_LIST_BOX(sidebar_); }

GtkListBoxRow* GtkPreferencesView::sidebarRow(PreferencesTab tab) const {
  // Uses the tab's integer value as the row index, matching the order in which buildSidebar
  // inserts rows.
  return gtk_list_box_get_row_at_index(GTK_LIST_BOX(sidebar_), static_cast<int>(tab));
}

void GtkPreferencesView::buildSidebar() {
  for (PreferencesTab tab : allCases<PreferencesTab>()) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    g_object_set(box, "margin", 6, nullptr);
    gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_icon_name(iconName(tab), GTK_ICON_SIZE_MENU), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), Binder::label(std::string(rawValue(tab)), false), TRUE, TRUE, 0);
    gtk_list_box_insert(GTK_LIST_BOX(sidebar_), box, -1);
  }
  // The selection is made before the handler is connected, so this first select does not build a
  // page.
  gtk_list_box_select_row(GTK_LIST_BOX(sidebar_), sidebarRow(root_->activeTab()));
  g_signal_connect(sidebar_, "row-selected", G_CALLBACK(&GtkPreferencesView::onRowSelected), this);
}

void GtkPreferencesView::onRowSelected(GtkListBox*, GtkListBoxRow* row, void* self) {
  auto& view = *static_cast<GtkPreferencesView*>(self);
  // A null row means the selection was cleared. Choosing the tab that is already active rebuilds
  // nothing and keeps the page's scroll.
  if (!row) return;
  const auto tabs = allCases<PreferencesTab>();
  const int index = gtk_list_box_row_get_index(row);
  if (index < 0 || static_cast<std::size_t>(index) >= tabs.size()) return;
  // Keeps the view alive through whatever selectTab and buildPage set off.
  const auto keep = view.shared_from_this();
  if (tabs[index] == view.root_->activeTab()) return;
  view.root_->selectTab(tabs[index]);
  view.buildPage();
}

void GtkPreferencesView::buildPage() {
  if (page_) {
    // Nothing the old widgets say while they go reaches the controls.
    updating_ = true;
    // Removes the scroller's child rather than page_, since GTK may have wrapped the page in a
    // viewport.
    gtk_container_remove(GTK_CONTAINER(scroller_), gtk_bin_get_child(GTK_BIN(scroller_)));
    updating_ = false;
  }
  // Cleared only after the old widgets are gone, because their handlers refer to these records.
  bound_.clear();
  const std::vector<Control> list = root_->controls();
  shape_ = shapeOf(list);
  page_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, static_cast<int>(PreferencesRootView::detailSpacing));
  g_object_set(page_, "margin", static_cast<int>(PreferencesRootView::detailPadding), nullptr);
  gtk_widget_set_valign(page_, GTK_ALIGN_START);
  for (const Control& c : list) gtk_box_pack_start(GTK_BOX(page_), build(c), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(scroller_), page_);
  // This is 0, not empty: a newly chosen page scrolls to its top. refresh() overwrites it after a
  // rebuild.
  pendingScroll_ = 0;
  // Runs after the page's own allocation. It stays connected, but it acts only while a scroll is
  // pending.
  g_signal_connect_after(page_, "size-allocate", G_CALLBACK(&GtkPreferencesView::onPageAllocated), this);
  gtk_widget_show_all(scroller_);
}

// A new page has its height only once it is laid out: the position asked
// for is given to it then, as far as it reaches.
void GtkPreferencesView::onPageAllocated(GtkWidget*, void*, void* self) {
  auto& view = *static_cast<GtkPreferencesView*>(self);
  if (!view.pendingScroll_) return;
  // Cleared before use so later allocations leave the scroll alone. Example: wanted 900, upper
  // 1400 and page size 600 give a last value of 800 and set 800; a page shorter than its window
  // gives 0.
  const double wanted = *std::exchange(view.pendingScroll_, std::nullopt);
  GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(view.scroller_));
  const double last = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
  gtk_adjustment_set_value(adjustment, std::max(0.0, std::min(wanted, last)));
}

// Binds one control: its record in page order (before its children's),
// then the widgets of its kind.
GtkWidget* GtkPreferencesView::build(const Control& c) {
  // Held through a unique_ptr so the record's address stays fixed as bound_ grows.
  auto owned = std::make_unique<Bound>();
  Bound& b = *owned;
  b.view = this;
  b.control = c;
  // Children are dropped from the record because each nested control gets its own record when its
  // binder builds it.
  b.control.children.clear();
  bound_.push_back(std::move(owned));
  const Binder* binder = Binder::of(c.kind);
  return binder ? binder->build(b, c) : nullptr;
}

void GtkPreferencesView::scheduleRefresh() {
  // At most one idle refresh is pending, however many changes arrive before it runs.
  if (idle_) return;
  idle_ = g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* weak = static_cast<std::weak_ptr<GtkPreferencesView>*>(data);
        // Cleared before refreshing, so refresh() does not remove the running source and changes
        // made during it can schedule again.
        if (auto view = weak->lock()) view->idle_ = 0;
        return runRefresh(data);
      },
      new std::weak_ptr<GtkPreferencesView>(weak_from_this()),
      [](gpointer p) { delete static_cast<std::weak_ptr<GtkPreferencesView>*>(p); });
}

void GtkPreferencesView::refresh() {
  // A direct call takes the place of the pending idle read, so the page is not read twice.
  if (idle_) {
    g_source_remove(idle_);
    idle_ = 0;
  }
  const auto keep = shared_from_this();
  const std::vector<Control> list = root_->controls();
  if (shapeOf(list) != shape_) {
    // The same page in a new shape (a row added or removed) stays where
    // it was scrolled to.
    const double scroll = gtk_adjustment_get_value(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller_)));
    buildPage();
    pendingScroll_ = scroll;
    return;
  }
  std::vector<const Control*> flat;
  flatten(list, flat);
  updating_ = true;
  // An equal shape means the same count and order of controls. updating_ mutes the signals the
  // binders' setters raise.
  for (std::size_t i = 0; i < flat.size() && i < bound_.size(); ++i) update(*bound_[i], *flat[i]);
  updating_ = false;
}

void GtkPreferencesView::update(Bound& b, const Control& c) {
  b.control = c;
  b.control.children.clear();
  // A kind without an update only has its record refreshed.
  if (const Binder* binder = Binder::of(c.kind); binder && binder->update) binder->update(b, c);
}

// Calls a control's action for a widget the user changed, then reads the
// page again (its own state may have changed without the store's).
void GtkPreferencesView::run(Bound& b, void (*act)(GtkPreferencesView&, Bound&)) {
  // Signals raised while widgets are removed or updated from the store never call actions, so
  // nothing is saved back.
  if (updating_) return;
  const auto keep = shared_from_this();
  act(*this, b);
  scheduleRefresh();
}

std::vector<GtkWidget*> GtkPreferencesView::widgetsFor(ControlKind kind, std::string_view label) const {
  std::vector<GtkWidget*> found;
  for (const auto& b : bound_) {
    if (b->control.kind == kind && b->control.label == label) found.push_back(b->widget);
  }
  return found;
}

GtkWidget* presentPreferences(const std::shared_ptr<platform::WindowContent>& content) {
  auto root = std::dynamic_pointer_cast<PreferencesRootView>(content);
  if (!root) return nullptr;
  // The returned shared_ptr is released here, but the paned widget keeps its own copy of the view.
  return GtkPreferencesView::make(std::move(root))->widget();
}

}  // namespace vorn::app
