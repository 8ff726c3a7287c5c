// The preferences window's content as GTK widgets.
#include "preferences/gtk/preferences_gtk_view.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/gtk/ibus_keys.h"
#include "preferences/shortcut_recorder.h"
#include "ui/hosting_view.h"

namespace vorn::app {

struct GtkPreferencesView::Key {};

struct GtkPreferencesView::Bound {
  GtkPreferencesView* view = nullptr;
  Control control;
  GtkWidget* widget = nullptr;             // the switch, combo, scale, entry, button, label, drawing area
  GtkWidget* label = nullptr;              // the control's own label beside it, if any
  std::vector<GtkWidget*> parts;           // segments of a segmented picker; "−" and "+" of a stepper
  std::shared_ptr<ui::HostingView> host;   // a preview's bar
};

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
  return "image-missing";
}

GtkWidget* label(const std::string& text, bool wrap) {
  GtkWidget* l = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(l), 0);
  if (wrap) {
    gtk_label_set_line_wrap(GTK_LABEL(l), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(l), PANGO_WRAP_WORD_CHAR);
  }
  return l;
}

void setLabelText(GtkWidget* l, const std::string& text) {
  if (l && text != gtk_label_get_text(GTK_LABEL(l))) gtk_label_set_text(GTK_LABEL(l), text.c_str());
}

void styleText(GtkWidget* l, const Control& c) {
  PangoAttrList* attrs = pango_attr_list_new();
  GtkStyleContext* style = gtk_widget_get_style_context(l);
  switch (c.textStyle) {
    case TextStyle::plain:
      break;
    case TextStyle::monospaced:
      pango_attr_list_insert(attrs, pango_attr_family_new("monospace"));
      break;
    case TextStyle::captionSecondary:
      pango_attr_list_insert(attrs, pango_attr_scale_new(PANGO_SCALE_SMALL));
      gtk_style_context_add_class(style, "dim-label");
      break;
    case TextStyle::secondary:
      gtk_style_context_add_class(style, "dim-label");
      break;
    case TextStyle::captionWarning:
      pango_attr_list_insert(attrs, pango_attr_scale_new(PANGO_SCALE_SMALL));
      pango_attr_list_insert(attrs, pango_attr_foreground_new(0xE000, 0x7000, 0x0000));
      break;
    case TextStyle::callout:
      pango_attr_list_insert(attrs, pango_attr_scale_new(0.95));
      break;
  }
  gtk_label_set_attributes(GTK_LABEL(l), attrs);
  pango_attr_list_unref(attrs);
}

// The kinds, options and nesting of a list of controls: what decides
// whether widgets can be updated in place.
void appendShape(std::string& out, const std::vector<Control>& list) {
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

void flatten(const std::vector<Control>& list, std::vector<const Control*>& out) {
  for (const Control& c : list) {
    out.push_back(&c);
    flatten(c.children, out);
  }
}

GtkWidget* labelled(GtkWidget* labelWidget, GtkWidget* control, bool controlAtEnd) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  if (labelWidget) gtk_box_pack_start(GTK_BOX(box), labelWidget, controlAtEnd, controlAtEnd, 0);
  if (controlAtEnd) {
    gtk_box_pack_end(GTK_BOX(box), control, FALSE, FALSE, 0);
  } else {
    gtk_box_pack_start(GTK_BOX(box), control, FALSE, FALSE, 0);
  }
  return box;
}

// A symbol drawn in its tint (a symbolic icon takes the colour of its text).
void tint(GtkWidget* image, SymbolTint tint) {
  const char* color = tint == SymbolTint::green ? "#2E9E44" : tint == SymbolTint::orange ? "#E07000" : nullptr;
  if (!color) return;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, ("image { color: " + std::string(color) + "; }").c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(image), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// A button whose title may end in an ellipsis when its row lacks the room.
void shortenable(GtkWidget* button, const std::string& title) {
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(button)); child && GTK_IS_LABEL(child)) {
    gtk_label_set_ellipsize(GTK_LABEL(child), PANGO_ELLIPSIZE_END);
    gtk_widget_set_tooltip_text(button, title.c_str());
    g_object_set_data(G_OBJECT(button), "vorn-shortenable", GINT_TO_POINTER(1));
  }
}

void previewSize(GtkWidget* area, ui::HostingView& host) {
  const platform::Size size = host.fittingSize();
  gtk_widget_set_size_request(area, static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)));
}

gboolean runRefresh(gpointer data) {
  if (auto view = static_cast<std::weak_ptr<GtkPreferencesView>*>(data)->lock()) view->refresh();
  return G_SOURCE_REMOVE;
}

}  // namespace

std::shared_ptr<GtkPreferencesView> GtkPreferencesView::make(std::shared_ptr<PreferencesRootView> root) {
  auto view = std::make_shared<GtkPreferencesView>(Key{}, std::move(root));
  g_object_set_data_full(G_OBJECT(view->paned_), "vorn-preferences-view",
                         new std::shared_ptr<GtkPreferencesView>(view),
                         [](gpointer p) { delete static_cast<std::shared_ptr<GtkPreferencesView>*>(p); });
  std::weak_ptr<GtkPreferencesView> weak = view;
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
  gtk_paned_pack1(GTK_PANED(paned_), sideScroll, FALSE, FALSE);
  gtk_paned_pack2(GTK_PANED(paned_), scroller_, TRUE, FALSE);
  gtk_paned_set_position(GTK_PANED(paned_), sidebarWidth);
}

GtkPreferencesView::~GtkPreferencesView() {
  if (idle_) g_source_remove(idle_);
}

GtkPreferencesView* GtkPreferencesView::of(GtkWidget* widget) {
  auto* held = widget ? static_cast<std::shared_ptr<GtkPreferencesView>*>(
                            g_object_get_data(G_OBJECT(widget), "vorn-preferences-view"))
                      : nullptr;
  return held ? held->get() : nullptr;
}

platform::Appearance GtkPreferencesView::appearance() const {
  return root_->services().platform.appearance->current();
}

GtkListBox* GtkPreferencesView::sidebar() const { return GTK_LIST_BOX(sidebar_); }

GtkListBoxRow* GtkPreferencesView::sidebarRow(PreferencesTab tab) const {
  return gtk_list_box_get_row_at_index(GTK_LIST_BOX(sidebar_), static_cast<int>(tab));
}

void GtkPreferencesView::buildSidebar() {
  for (PreferencesTab tab : allCases<PreferencesTab>()) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    g_object_set(box, "margin", 6, nullptr);
    gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_icon_name(iconName(tab), GTK_ICON_SIZE_MENU), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), label(std::string(rawValue(tab)), false), TRUE, TRUE, 0);
    gtk_list_box_insert(GTK_LIST_BOX(sidebar_), box, -1);
  }
  gtk_list_box_select_row(GTK_LIST_BOX(sidebar_), sidebarRow(root_->activeTab()));
  g_signal_connect(sidebar_, "row-selected", G_CALLBACK(&GtkPreferencesView::onRowSelected), this);
}

void GtkPreferencesView::onRowSelected(GtkListBox*, GtkListBoxRow* row, void* self) {
  auto& view = *static_cast<GtkPreferencesView*>(self);
  if (!row) return;
  const auto tabs = allCases<PreferencesTab>();
  const int index = gtk_list_box_row_get_index(row);
  if (index < 0 || static_cast<std::size_t>(index) >= tabs.size()) return;
  const auto keep = view.shared_from_this();
  if (tabs[index] == view.root_->activeTab()) return;
  view.root_->selectTab(tabs[index]);
  view.buildPage();
}

void GtkPreferencesView::buildPage() {
  if (page_) {
    // Nothing the old widgets say while they go reaches the controls.
    updating_ = true;
    gtk_container_remove(GTK_CONTAINER(scroller_), gtk_bin_get_child(GTK_BIN(scroller_)));
    updating_ = false;
  }
  bound_.clear();
  const std::vector<Control> list = root_->controls();
  shape_ = shapeOf(list);
  page_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, static_cast<int>(PreferencesRootView::detailSpacing));
  g_object_set(page_, "margin", static_cast<int>(PreferencesRootView::detailPadding), nullptr);
  gtk_widget_set_valign(page_, GTK_ALIGN_START);
  for (const Control& c : list) gtk_box_pack_start(GTK_BOX(page_), build(c), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(scroller_), page_);
  pendingScroll_ = 0;
  g_signal_connect_after(page_, "size-allocate", G_CALLBACK(&GtkPreferencesView::onPageAllocated), this);
  gtk_widget_show_all(scroller_);
}

// A new page has its height only once it is laid out: the position asked
// for is given to it then, as far as it reaches.
void GtkPreferencesView::onPageAllocated(GtkWidget*, void*, void* self) {
  auto& view = *static_cast<GtkPreferencesView*>(self);
  if (!view.pendingScroll_) return;
  const double wanted = *std::exchange(view.pendingScroll_, std::nullopt);
  GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(view.scroller_));
  const double last = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
  gtk_adjustment_set_value(adjustment, std::max(0.0, std::min(wanted, last)));
}

// Binds one control: its record in page order (before its children's),
// then the widgets of its kind.
GtkWidget* GtkPreferencesView::build(const Control& c) {
  auto owned = std::make_unique<Bound>();
  Bound& b = *owned;
  b.view = this;
  b.control = c;
  b.control.children.clear();
  bound_.push_back(std::move(owned));
  switch (c.kind) {
    case ControlKind::heading:
      return bindHeading(b, c);
    case ControlKind::groupBox:
      return bindGroupBox(b, c);
    case ControlKind::toggle:
      return bindToggle(b, c);
    case ControlKind::picker:
      return bindPicker(b, c);
    case ControlKind::stepper:
      return bindStepper(b, c);
    case ControlKind::slider:
      return bindSlider(b, c);
    case ControlKind::textField:
      return bindTextField(b, c);
    case ControlKind::button:
      return bindButton(b, c);
    case ControlKind::text:
      return bindText(b, c);
    case ControlKind::divider:
      return bindDivider(b, c);
    case ControlKind::grid:
      return bindGrid(b, c);
    case ControlKind::row:
      return bindRow(b, c);
    case ControlKind::spacer:
      return bindSpacer(b, c);
    case ControlKind::shortcutRecorder:
      return bindShortcutRecorder(b, c);
    case ControlKind::preview:
      return bindPreview(b, c);
  }
  return nullptr;
}

GtkWidget* GtkPreferencesView::bindHeading(Bound& b, const Control& c) {
  b.widget = label(c.label, true);
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  pango_attr_list_insert(attrs, pango_attr_scale_new(PANGO_SCALE_X_LARGE));
  gtk_label_set_attributes(GTK_LABEL(b.widget), attrs);
  pango_attr_list_unref(attrs);
  return b.widget;
}

GtkWidget* GtkPreferencesView::bindGroupBox(Bound& b, const Control& c) {
  GtkWidget* frame = gtk_frame_new(nullptr);
  b.label = label(c.label, false);
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  gtk_label_set_attributes(GTK_LABEL(b.label), attrs);
  pango_attr_list_unref(attrs);
  gtk_frame_set_label_widget(GTK_FRAME(frame), b.label);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, static_cast<int>(c.spacing > 0 ? c.spacing : 6));
  g_object_set(box, "margin", static_cast<int>(PreferencesRootView::groupBoxPadding) + 4, nullptr);
  for (const Control& child : c.children) gtk_box_pack_start(GTK_BOX(box), build(child), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(frame), box);
  b.widget = frame;
  return frame;
}

GtkWidget* GtkPreferencesView::bindToggle(Bound& b, const Control& c) {
  b.widget = gtk_switch_new();
  gtk_widget_set_valign(b.widget, GTK_ALIGN_CENTER);
  gtk_switch_set_active(GTK_SWITCH(b.widget), c.isOn);
  b.label = label(c.label, true);
  g_signal_connect(b.widget, "notify::active", G_CALLBACK(&GtkPreferencesView::onToggle), &b);
  if (inGrid_) {
    // In a grid's column the switch leads, its label beside it, so
    // that neither reads as the next column's.
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_pack_start(GTK_BOX(box), b.widget, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), b.label, TRUE, TRUE, 0);
    return box;
  }
  return labelled(b.label, b.widget, true);
}

GtkWidget* GtkPreferencesView::bindPicker(Bound& b, const Control& c) {
  if (!c.label.empty()) b.label = label(c.label, false);
  if (c.pickerStyle == PickerStyle::segmented) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(box), "linked");
    GSList* group = nullptr;
    for (const auto& o : c.options) {
      GtkWidget* seg = gtk_radio_button_new_with_label(group, o.displayName.c_str());
      group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(seg));
      gtk_toggle_button_set_mode(GTK_TOGGLE_BUTTON(seg), FALSE);
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(seg), o.rawValue == c.selected);
      g_signal_connect(seg, "toggled", G_CALLBACK(&GtkPreferencesView::onSegment), &b);
      gtk_box_pack_start(GTK_BOX(box), seg, FALSE, FALSE, 0);
      b.parts.push_back(seg);
    }
    b.widget = b.parts.empty() ? box : b.parts.front();
    return labelled(b.label, box, false);
  }
  b.widget = gtk_combo_box_text_new();
  for (const auto& o : c.options) {
    gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(b.widget), o.rawValue.c_str(), o.displayName.c_str());
  }
  gtk_combo_box_set_active_id(GTK_COMBO_BOX(b.widget), c.selected.c_str());
  g_signal_connect(b.widget, "changed", G_CALLBACK(&GtkPreferencesView::onCombo), &b);
  return labelled(b.label, b.widget, false);
}

GtkWidget* GtkPreferencesView::bindStepper(Bound& b, const Control& c) {
  b.label = label(c.label, false);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "linked");
  GtkWidget* minus = gtk_button_new_with_label("−");
  GtkWidget* plus = gtk_button_new_with_label("+");
  gtk_widget_set_sensitive(minus, c.canDecrement);
  gtk_widget_set_sensitive(plus, c.canIncrement);
  g_signal_connect(minus, "clicked", G_CALLBACK(&GtkPreferencesView::onDecrement), &b);
  g_signal_connect(plus, "clicked", G_CALLBACK(&GtkPreferencesView::onIncrement), &b);
  gtk_box_pack_start(GTK_BOX(box), minus, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), plus, FALSE, FALSE, 0);
  b.parts = {minus, plus};
  b.widget = plus;
  return labelled(b.label, box, false);
}

GtkWidget* GtkPreferencesView::bindSlider(Bound& b, const Control& c) {
  b.label = label(c.label, false);
  b.widget = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, c.minimum, c.maximum, c.step > 0 ? c.step : 1);
  gtk_scale_set_draw_value(GTK_SCALE(b.widget), FALSE);
  gtk_range_set_value(GTK_RANGE(b.widget), c.value);
  gtk_widget_set_hexpand(b.widget, TRUE);
  g_signal_connect(b.widget, "value-changed", G_CALLBACK(&GtkPreferencesView::onScale), &b);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_box_pack_start(GTK_BOX(box), b.label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), b.widget, TRUE, TRUE, 0);
  return box;
}

GtkWidget* GtkPreferencesView::bindTextField(Bound& b, const Control& c) {
  b.widget = gtk_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(b.widget), c.label.c_str());
  gtk_entry_set_text(GTK_ENTRY(b.widget), c.text.c_str());
  if (c.width > 0) {
    gtk_widget_set_size_request(b.widget, static_cast<int>(c.width), -1);
    gtk_entry_set_width_chars(GTK_ENTRY(b.widget), 1);
  } else {
    gtk_widget_set_hexpand(b.widget, TRUE);
  }
  g_signal_connect(b.widget, "changed", G_CALLBACK(&GtkPreferencesView::onEntry), &b);
  return b.widget;
}

GtkWidget* GtkPreferencesView::bindButton(Bound& b, const Control& c) {
  b.widget = gtk_button_new_with_label(c.label.c_str());
  gtk_widget_set_halign(b.widget, GTK_ALIGN_START);
  gtk_widget_set_sensitive(b.widget, c.enabled);
  if (c.role == ButtonRole::destructive) {
    gtk_style_context_add_class(gtk_widget_get_style_context(b.widget), "destructive-action");
  }
  g_signal_connect(b.widget, "clicked", G_CALLBACK(&GtkPreferencesView::onButton), &b);
  return b.widget;
}

GtkWidget* GtkPreferencesView::bindText(Bound& b, const Control& c) {
  b.widget = label(c.label, true);
  styleText(b.widget, c);
  if (c.width > 0) gtk_widget_set_size_request(b.widget, static_cast<int>(c.width), -1);
  if (c.symbol.empty()) return b.widget;
  const char* icon = c.symbolTint == SymbolTint::green    ? "emblem-ok-symbolic"
                     : c.symbolTint == SymbolTint::orange ? "dialog-warning-symbolic"
                                                          : "dialog-information-symbolic";
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
  tint(image, c.symbolTint);
  gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), b.widget, TRUE, TRUE, 0);
  return box;
}

GtkWidget* GtkPreferencesView::bindDivider(Bound& b, const Control&) {
  b.widget = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
  return b.widget;
}

GtkWidget* GtkPreferencesView::bindGrid(Bound& b, const Control& c) {
  // Flexible columns of equal width across the whole box, each cell
  // filling its column.
  b.widget = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(b.widget), 24);
  gtk_grid_set_column_homogeneous(GTK_GRID(b.widget), TRUE);
  gtk_grid_set_row_spacing(GTK_GRID(b.widget), static_cast<unsigned>(c.spacing > 0 ? c.spacing : 6));
  gtk_widget_set_hexpand(b.widget, TRUE);
  const int columns = c.columns > 0 ? c.columns : 1;
  const bool outer = std::exchange(inGrid_, true);
  for (std::size_t i = 0; i < c.children.size(); ++i) {
    GtkWidget* cell = build(c.children[i]);
    gtk_widget_set_hexpand(cell, TRUE);
    gtk_grid_attach(GTK_GRID(b.widget), cell, static_cast<int>(i % columns), static_cast<int>(i / columns), 1, 1);
  }
  inGrid_ = outer;
  return b.widget;
}

GtkWidget* GtkPreferencesView::bindRow(Bound& b, const Control& c) {
  // One line whatever the width: a row of buttons that lacks the room
  // shortens its longest title (the whole title in the tooltip) rather
  // than wrapping or widening the window.
  const bool buttons = std::all_of(c.children.begin(), c.children.end(),
                                   [](const Control& child) { return child.kind == ControlKind::button; });
  const auto longest =
      std::max_element(c.children.begin(), c.children.end(), [](const Control& x, const Control& y) {
        return g_utf8_strlen(x.label.c_str(), -1) < g_utf8_strlen(y.label.c_str(), -1);
      });
  b.widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, static_cast<int>(c.spacing > 0 ? c.spacing : 8));
  for (const Control& child : c.children) {
    GtkWidget* w = build(child);
    if (buttons && &child == &*longest) shortenable(w, child.label);
    const bool grows =
        (child.kind == ControlKind::textField && child.width <= 0) || child.kind == ControlKind::spacer;
    gtk_box_pack_start(GTK_BOX(b.widget), w, grows, grows, 0);
  }
  return b.widget;
}

GtkWidget* GtkPreferencesView::bindSpacer(Bound& b, const Control&) {
  b.widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(b.widget, TRUE);
  return b.widget;
}

GtkWidget* GtkPreferencesView::bindShortcutRecorder(Bound& b, const Control& c) {
  b.widget = gtk_drawing_area_new();
  gtk_widget_set_halign(b.widget, GTK_ALIGN_START);
  gtk_widget_set_can_focus(b.widget, TRUE);
  gtk_widget_add_events(b.widget, GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK | GDK_FOCUS_CHANGE_MASK);
  gtk_widget_set_size_request(b.widget, static_cast<int>(ShortcutRecorderNSView::intrinsicContentSize.width),
                              static_cast<int>(ShortcutRecorderNSView::intrinsicContentSize.height));
  if (c.recorder) {
    GtkWidget* area = b.widget;
    c.recorder->onNeedsDisplay = [area] { gtk_widget_queue_draw(area); };
  }
  g_signal_connect(b.widget, "draw", G_CALLBACK(&GtkPreferencesView::onDrawRecorder), &b);
  g_signal_connect(b.widget, "button-press-event", G_CALLBACK(&GtkPreferencesView::onRecorderClick), &b);
  g_signal_connect(b.widget, "key-press-event", G_CALLBACK(&GtkPreferencesView::onRecorderKey), &b);
  g_signal_connect(b.widget, "focus-out-event", G_CALLBACK(&GtkPreferencesView::onRecorderFocusOut), &b);
  return b.widget;
}

GtkWidget* GtkPreferencesView::bindPreview(Bound& b, const Control& c) {
  b.widget = gtk_drawing_area_new();
  gtk_widget_set_halign(b.widget, GTK_ALIGN_START);
  if (c.bar) b.host = std::make_shared<ui::HostingView>(c.bar->body(appearance()));
  if (b.host) previewSize(b.widget, *b.host);
  g_signal_connect(b.widget, "draw", G_CALLBACK(&GtkPreferencesView::onDrawPreview), &b);
  return b.widget;
}

void GtkPreferencesView::scheduleRefresh() {
  if (idle_) return;
  idle_ = g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* weak = static_cast<std::weak_ptr<GtkPreferencesView>*>(data);
        if (auto view = weak->lock()) view->idle_ = 0;
        return runRefresh(data);
      },
      new std::weak_ptr<GtkPreferencesView>(weak_from_this()),
      [](gpointer p) { delete static_cast<std::weak_ptr<GtkPreferencesView>*>(p); });
}

void GtkPreferencesView::refresh() {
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
  for (std::size_t i = 0; i < flat.size() && i < bound_.size(); ++i) update(*bound_[i], *flat[i]);
  updating_ = false;
}

void GtkPreferencesView::update(Bound& b, const Control& c) {
  b.control = c;
  b.control.children.clear();
  switch (c.kind) {
    case ControlKind::heading:
    case ControlKind::text:
      setLabelText(b.widget, c.label);
      break;
    case ControlKind::groupBox:
    case ControlKind::toggle:
    case ControlKind::stepper:
    case ControlKind::slider:
    case ControlKind::picker:
      setLabelText(b.label, c.label);
      break;
    default:
      break;
  }
  switch (c.kind) {
    case ControlKind::toggle:
      if (gtk_switch_get_active(GTK_SWITCH(b.widget)) != c.isOn) gtk_switch_set_active(GTK_SWITCH(b.widget), c.isOn);
      break;
    case ControlKind::picker:
      if (c.pickerStyle == PickerStyle::segmented) {
        for (std::size_t i = 0; i < b.parts.size() && i < c.options.size(); ++i) {
          gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b.parts[i]), c.options[i].rawValue == c.selected);
        }
      } else {
        const char* id = gtk_combo_box_get_active_id(GTK_COMBO_BOX(b.widget));
        if (!id || c.selected != id) gtk_combo_box_set_active_id(GTK_COMBO_BOX(b.widget), c.selected.c_str());
      }
      break;
    case ControlKind::stepper:
      gtk_widget_set_sensitive(b.parts[0], c.canDecrement);
      gtk_widget_set_sensitive(b.parts[1], c.canIncrement);
      break;
    case ControlKind::slider:
      if (gtk_range_get_value(GTK_RANGE(b.widget)) != c.value) gtk_range_set_value(GTK_RANGE(b.widget), c.value);
      break;
    case ControlKind::textField:
      if (c.text != gtk_entry_get_text(GTK_ENTRY(b.widget))) gtk_entry_set_text(GTK_ENTRY(b.widget), c.text.c_str());
      gtk_entry_set_placeholder_text(GTK_ENTRY(b.widget), c.label.c_str());
      break;
    case ControlKind::button:
      if (c.label != gtk_button_get_label(GTK_BUTTON(b.widget))) {
        // A new title comes with a new label widget.
        gtk_button_set_label(GTK_BUTTON(b.widget), c.label.c_str());
        if (g_object_get_data(G_OBJECT(b.widget), "vorn-shortenable")) shortenable(b.widget, c.label);
      }
      gtk_widget_set_sensitive(b.widget, c.enabled);
      break;
    case ControlKind::preview:
      if (c.bar) {
        if (b.host) {
          b.host->setRootView(c.bar->body(appearance()));
        } else {
          b.host = std::make_shared<ui::HostingView>(c.bar->body(appearance()));
        }
        previewSize(b.widget, *b.host);
        gtk_widget_queue_draw(b.widget);
      }
      break;
    default:
      break;
  }
}

// Calls a control's action for a widget the user changed, then reads the
// page again (its own state may have changed without the store's).
void GtkPreferencesView::run(Bound& b, void (*act)(GtkPreferencesView&, Bound&)) {
  if (updating_) return;
  const auto keep = shared_from_this();
  act(*this, b);
  scheduleRefresh();
}

void GtkPreferencesView::onToggle(GtkWidget*, void*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  b.view->run(b, [](GtkPreferencesView&, Bound& b) {
    if (b.control.setOn) b.control.setOn(gtk_switch_get_active(GTK_SWITCH(b.widget)) != FALSE);
  });
}

void GtkPreferencesView::onCombo(GtkWidget*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  b.view->run(b, [](GtkPreferencesView&, Bound& b) {
    const char* id = gtk_combo_box_get_active_id(GTK_COMBO_BOX(b.widget));
    if (id && b.control.select) b.control.select(id);
  });
}

void GtkPreferencesView::onSegment(GtkWidget* w, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) return;  // the one left
  for (std::size_t i = 0; i < b.parts.size() && i < b.control.options.size(); ++i) {
    if (b.parts[i] != w) continue;
    const std::string raw = b.control.options[i].rawValue;
    if (b.view->updating_) return;
    const auto keep = b.view->shared_from_this();
    if (b.control.select) b.control.select(raw);
    b.view->scheduleRefresh();
    return;
  }
}

void GtkPreferencesView::onDecrement(GtkWidget*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  b.view->run(b, [](GtkPreferencesView&, Bound& b) {
    if (b.control.decrement) b.control.decrement();
  });
}

void GtkPreferencesView::onIncrement(GtkWidget*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  b.view->run(b, [](GtkPreferencesView&, Bound& b) {
    if (b.control.increment) b.control.increment();
  });
}

void GtkPreferencesView::onScale(GtkWidget*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  b.view->run(b, [](GtkPreferencesView&, Bound& b) {
    if (b.control.setValue) b.control.setValue(gtk_range_get_value(GTK_RANGE(b.widget)));
  });
}

void GtkPreferencesView::onEntry(GtkWidget*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  b.view->run(b, [](GtkPreferencesView&, Bound& b) {
    if (b.control.setText) b.control.setText(gtk_entry_get_text(GTK_ENTRY(b.widget)));
  });
}

void GtkPreferencesView::onButton(GtkWidget*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  b.view->run(b, [](GtkPreferencesView&, Bound& b) {
    // The action may make the page read anew; it runs from its own copy.
    const auto action = b.control.action;
    if (action) action();
  });
}

int GtkPreferencesView::onDrawPreview(GtkWidget*, cairo_t* cr, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  if (b.host) b.host->draw(cr);
  return TRUE;
}

int GtkPreferencesView::onDrawRecorder(GtkWidget*, cairo_t* cr, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  if (b.control.recorder) b.control.recorder->draw(cr, platform::Appearance::light());
  return TRUE;
}

int GtkPreferencesView::onRecorderClick(GtkWidget* w, GdkEventButton* event, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY || !b.control.recorder) return FALSE;
  gtk_widget_grab_focus(w);
  const auto recorder = b.control.recorder;
  recorder->mouseDown();
  return TRUE;
}

int GtkPreferencesView::onRecorderKey(GtkWidget*, GdkEventKey* event, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  const auto recorder = b.control.recorder;
  if (!recorder) return FALSE;
  platform::IBusKeyInput key;
  key.keyval = event->keyval;
  key.keycode = event->hardware_keycode >= 8 ? event->hardware_keycode - 8u : 0u;
  key.state = event->state;
  guint plain = 0;
  if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()),
                                          event->hardware_keycode, GdkModifierType(0), 0, &plain, nullptr, nullptr,
                                          nullptr)) {
    key.unmodifiedKeyval = plain;
  }
  const auto platformEvent = platform::platformEventFromIBus(key, event->time / 1000.0);
  if (!platformEvent) return FALSE;
  const bool handled = recorder->keyDown(*platformEvent);
  if (handled) b.view->scheduleRefresh();
  return handled ? TRUE : FALSE;
}

int GtkPreferencesView::onRecorderFocusOut(GtkWidget*, GdkEventFocus*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  if (const auto recorder = b.control.recorder) recorder->resignFirstResponder();
  return FALSE;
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
  return GtkPreferencesView::make(std::move(root))->widget();
}

}  // namespace vorn::app
