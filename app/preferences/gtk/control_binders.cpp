// The preferences page's binders, one per kind of control: each makes the
// widgets of its control and connects them, and sets them from the control
// when the page is read again in the same shape.
#include "preferences/gtk/preferences_gtk_view.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/gtk/ibus_keys.h"
#include "preferences/shortcut_recorder.h"
#include "ui/hosting_view.h"

namespace vorn::app {

namespace {

// A null widget is ignored, because controls built without a label widget pass one in; the text is
// set only when it differs.
void setLabelText(GtkWidget* l, const std::string& text) {
  if (l && text != gtk_label_get_text(GTK_LABEL(l))) gtk_label_set_text(GTK_LABEL(l), text.c_str());
}

// Each call makes a fresh attribute list and replaces the label's attributes with it; the
// dim-label class is added to the style context, not replaced.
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
      // The same orange as the symbol tint, written in Pango's 16-bit channels.
      pango_attr_list_insert(attrs, pango_attr_foreground_new(0xE000, 0x7000, 0x0000));
      break;
    case TextStyle::callout:
      pango_attr_list_insert(attrs, pango_attr_scale_new(0.95));
      break;
  }
  // The label takes its own reference to the list, so the one made here is released.
  gtk_label_set_attributes(GTK_LABEL(l), attrs);
  pango_attr_list_unref(attrs);
}

// With controlAtEnd the label expands and fills, so the control sits at the right edge; otherwise
// both are packed from the start, the control right after the label. A null label leaves the
// control alone in the box.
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
  // Only green and orange load CSS; a symbol without a tint keeps the theme's colour.
  const char* color = tint == SymbolTint::green ? "#2E9E44" : tint == SymbolTint::orange ? "#E07000" : nullptr;
  if (!color) return;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, ("image { color: " + std::string(color) + "; }").c_str(), -1, nullptr);
  // The provider is added to this image's style context only, at application priority so that it
  // wins over the theme.
  gtk_style_context_add_provider(gtk_widget_get_style_context(image), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context holds its own reference to the provider.
  g_object_unref(css);
}

// A button whose title may end in an ellipsis when its row lacks the room.
void shortenable(GtkWidget* button, const std::string& title) {
  // This only works when the button's child is a label, as it is for a button made with a label;
  // the data key marks the button so that a later title change can shorten the new label again.
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(button)); child && GTK_IS_LABEL(child)) {
    gtk_label_set_ellipsize(GTK_LABEL(child), PANGO_ELLIPSIZE_END);
    gtk_widget_set_tooltip_text(button, title.c_str());
    g_object_set_data(G_OBJECT(button), "vorn-shortenable", GINT_TO_POINTER(1));
  }
}

void previewSize(GtkWidget* area, ui::HostingView& host) {
  const platform::Size size = host.fittingSize();
  // Rounded up so the area is never smaller than the fitted size; a width of 120.3 requests 121.
  gtk_widget_set_size_request(area, static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)));
}

}  // namespace

// Labels are left-aligned; wrapping breaks at words and falls back to characters, so text without
// spaces, such as Chinese, still wraps.
GtkWidget* GtkPreferencesView::Binder::label(const std::string& text, bool wrap) {
  GtkWidget* l = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(l), 0);
  if (wrap) {
    gtk_label_set_line_wrap(GTK_LABEL(l), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(l), PANGO_WRAP_WORD_CHAR);
  }
  return l;
}

struct GtkPreferencesView::Binder::Heading {
  static GtkWidget* build(Bound& b, const Control& c);
  static void update(Bound& b, const Control& c);
};

// A heading wraps, and is drawn bold at extra-large scale.
GtkWidget* GtkPreferencesView::Binder::Heading::build(Bound& b, const Control& c) {
  b.widget = label(c.label, true);
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  pango_attr_list_insert(attrs, pango_attr_scale_new(PANGO_SCALE_X_LARGE));
  gtk_label_set_attributes(GTK_LABEL(b.widget), attrs);
  pango_attr_list_unref(attrs);
  return b.widget;
}

void GtkPreferencesView::Binder::Heading::update(Bound& b, const Control& c) {
  setLabelText(b.widget, c.label);
}

struct GtkPreferencesView::Binder::GroupBox {
  static GtkWidget* build(Bound& b, const Control& c);
  static void update(Bound& b, const Control& c);
};

// The frame's label is a bold label widget kept in b.label so that update can change its text; a
// spacing of 0 or less becomes 6.
GtkWidget* GtkPreferencesView::Binder::GroupBox::build(Bound& b, const Control& c) {
  GtkWidget* frame = gtk_frame_new(nullptr);
  b.label = label(c.label, false);
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  gtk_label_set_attributes(GTK_LABEL(b.label), attrs);
  pango_attr_list_unref(attrs);
  gtk_frame_set_label_widget(GTK_FRAME(frame), b.label);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, static_cast<int>(c.spacing > 0 ? c.spacing : 6));
  g_object_set(box, "margin", static_cast<int>(PreferencesRootView::groupBoxPadding) + 4, nullptr);
  // Children are built through the view in their order and packed at natural size, before the box
  // is placed in the frame.
  for (const Control& child : c.children) gtk_box_pack_start(GTK_BOX(box), b.view->build(child), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(frame), box);
  b.widget = frame;
  return frame;
}

void GtkPreferencesView::Binder::GroupBox::update(Bound& b, const Control& c) {
  // Only the label is set here.
  setLabelText(b.label, c.label);
}

struct GtkPreferencesView::Binder::Toggle {
  static GtkWidget* build(Bound& b, const Control& c);
  static void update(Bound& b, const Control& c);
  static void onToggle(GtkWidget* w, void* param, void* bound);
};

// The handler receives the Bound's address, so b must keep its address for as long as the switch
// lives.
GtkWidget* GtkPreferencesView::Binder::Toggle::build(Bound& b, const Control& c) {
  b.widget = gtk_switch_new();
  gtk_widget_set_valign(b.widget, GTK_ALIGN_CENTER);
  gtk_switch_set_active(GTK_SWITCH(b.widget), c.isOn);
  b.label = label(c.label, true);
  g_signal_connect(b.widget, "notify::active", G_CALLBACK(&onToggle), &b);
  // The view's inGrid_ is set by Grid::build while it builds its cells.
  if (b.view->inGrid_) {
    // In a grid's column the switch leads, its label beside it, so
    // that neither reads as the next column's.
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_pack_start(GTK_BOX(box), b.widget, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), b.label, TRUE, TRUE, 0);
    return box;
  }
  // Outside a grid the label fills the row and the switch sits at its right edge.
  return labelled(b.label, b.widget, true);
}

void GtkPreferencesView::Binder::Toggle::update(Bound& b, const Control& c) {
  setLabelText(b.label, c.label);
  // The switch is set only when it differs from the control's state.
  if (gtk_switch_get_active(GTK_SWITCH(b.widget)) != c.isOn) gtk_switch_set_active(GTK_SWITCH(b.widget), c.isOn);
}

void GtkPreferencesView::Binder::Toggle::onToggle(GtkWidget*, void*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  b.view->run(b, [](GtkPreferencesView&, Bound& b) {
    // The new state is read from the switch; a control without setOn does nothing.
    if (b.control.setOn) b.control.setOn(gtk_switch_get_active(GTK_SWITCH(b.widget)) != FALSE);
  });
}

struct GtkPreferencesView::Binder::Picker {
  static GtkWidget* build(Bound& b, const Control& c);
  static void update(Bound& b, const Control& c);
  static void onCombo(GtkWidget* w, void* bound);
  static void onSegment(GtkWidget* w, void* bound);
};

GtkWidget* GtkPreferencesView::Binder::Picker::build(Bound& b, const Control& c) {
  // An empty label leaves b.label null, and the picker stands alone in its box.
  if (!c.label.empty()) b.label = label(c.label, false);
  if (c.pickerStyle == PickerStyle::segmented) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(box), "linked");
    GSList* group = nullptr;
    for (const auto& o : c.options) {
      // Each radio button joins the group of the one before it; the first starts a new group from
      // null.
      GtkWidget* seg = gtk_radio_button_new_with_label(group, o.displayName.c_str());
      group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(seg));
      // With the indicator off, the radio buttons are drawn as buttons, which the linked class
      // joins into one segmented bar.
      gtk_toggle_button_set_mode(GTK_TOGGLE_BUTTON(seg), FALSE);
      // The handler is connected only after the initial state is set, so building never calls
      // select for this segment.
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(seg), o.rawValue == c.selected);
      g_signal_connect(seg, "toggled", G_CALLBACK(&onSegment), &b);
      gtk_box_pack_start(GTK_BOX(box), seg, FALSE, FALSE, 0);
      b.parts.push_back(seg);
    }
    // b.widget is the first segment, or the empty box when there are no options.
    b.widget = b.parts.empty() ? box : b.parts.front();
    return labelled(b.label, box, false);
  }
  b.widget = gtk_combo_box_text_new();
  for (const auto& o : c.options) {
    // Each row's id is the raw value, so the active id can be compared with and handed to select
    // directly.
    gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(b.widget), o.rawValue.c_str(), o.displayName.c_str());
  }
  gtk_combo_box_set_active_id(GTK_COMBO_BOX(b.widget), c.selected.c_str());
  // Connected after the initial selection, so building does not call select.
  g_signal_connect(b.widget, "changed", G_CALLBACK(&onCombo), &b);
  return labelled(b.label, b.widget, false);
}

void GtkPreferencesView::Binder::Picker::update(Bound& b, const Control& c) {
  setLabelText(b.label, c.label);
  if (c.pickerStyle == PickerStyle::segmented) {
    // Segments are matched to options by index, only up to the shorter of the two lists.
    for (std::size_t i = 0; i < b.parts.size() && i < c.options.size(); ++i) {
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b.parts[i]), c.options[i].rawValue == c.selected);
    }
  } else {
    const char* id = gtk_combo_box_get_active_id(GTK_COMBO_BOX(b.widget));
    // The active id is null when no row is active; then the selection is always set.
    if (!id || c.selected != id) gtk_combo_box_set_active_id(GTK_COMBO_BOX(b.widget), c.selected.c_str());
  }
}

void GtkPreferencesView::Binder::Picker::onCombo(GtkWidget*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  b.view->run(b, [](GtkPreferencesView&, Bound& b) {
    const char* id = gtk_combo_box_get_active_id(GTK_COMBO_BOX(b.widget));
    // A null id, with no row active, is not handed on.
    if (id && b.control.select) b.control.select(id);
  });
}

void GtkPreferencesView::Binder::Picker::onSegment(GtkWidget* w, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) return;  // the one left
  for (std::size_t i = 0; i < b.parts.size() && i < b.control.options.size(); ++i) {
    if (b.parts[i] != w) continue;
    // The raw value is copied before select runs, because select may make the page read anew.
    const std::string raw = b.control.options[i].rawValue;
    // Segments check updating_ themselves rather than going through run: nothing is selected while
    // it is set, and keep holds the view alive through select and the scheduled refresh.
    if (b.view->updating_) return;
    const auto keep = b.view->shared_from_this();
    if (b.control.select) b.control.select(raw);
    b.view->scheduleRefresh();
    return;
  }
}

struct GtkPreferencesView::Binder::Stepper {
  static GtkWidget* build(Bound& b, const Control& c);
  static void update(Bound& b, const Control& c);
  static void onDecrement(GtkWidget* w, void* bound);
  static void onIncrement(GtkWidget* w, void* bound);
};

// parts holds minus and then plus, an order that update relies on; b.widget points at plus.
GtkWidget* GtkPreferencesView::Binder::Stepper::build(Bound& b, const Control& c) {
  b.label = label(c.label, false);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "linked");
  GtkWidget* minus = gtk_button_new_with_label("−");
  GtkWidget* plus = gtk_button_new_with_label("+");
  gtk_widget_set_sensitive(minus, c.canDecrement);
  gtk_widget_set_sensitive(plus, c.canIncrement);
  g_signal_connect(minus, "clicked", G_CALLBACK(&onDecrement), &b);
  g_signal_connect(plus, "clicked", G_CALLBACK(&onIncrement), &b);
  gtk_box_pack_start(GTK_BOX(box), minus, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), plus, FALSE, FALSE, 0);
  b.parts = {minus, plus};
  b.widget = plus;
  return labelled(b.label, box, false);
}

void GtkPreferencesView::Binder::Stepper::update(Bound& b, const Control& c) {
  setLabelText(b.label, c.label);
  // The halves are enabled from canDecrement and canIncrement, so a half at its bound cannot be
  // clicked.
  gtk_widget_set_sensitive(b.parts[0], c.canDecrement);
  gtk_widget_set_sensitive(b.parts[1], c.canIncrement);
}

void GtkPreferencesView::Binder::Stepper::onDecrement(GtkWidget*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  b.view->run(b, [](GtkPreferencesView&, Bound& b) {
    // A control without decrement does nothing.
    if (b.control.decrement) b.control.decrement();
  });
}

void GtkPreferencesView::Binder::Stepper::onIncrement(GtkWidget*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  b.view->run(b, [](GtkPreferencesView&, Bound& b) {
    // A control without increment does nothing.
    if (b.control.increment) b.control.increment();
  });
}

struct GtkPreferencesView::Binder::Slider {
  static GtkWidget* build(Bound& b, const Control& c);
  static void update(Bound& b, const Control& c);
  static void onScale(GtkWidget* w, void* bound);
};

GtkWidget* GtkPreferencesView::Binder::Slider::build(Bound& b, const Control& c) {
  b.label = label(c.label, false);
  // A step of 0 or less becomes 1; the value is not drawn on the scale, because the label can
  // carry it.
  b.widget = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, c.minimum, c.maximum, c.step > 0 ? c.step : 1);
  gtk_scale_set_draw_value(GTK_SCALE(b.widget), FALSE);
  // The value is set before the handler is connected, so building does not call setValue.
  gtk_range_set_value(GTK_RANGE(b.widget), c.value);
  gtk_widget_set_hexpand(b.widget, TRUE);
  g_signal_connect(b.widget, "value-changed", G_CALLBACK(&onScale), &b);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_box_pack_start(GTK_BOX(box), b.label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), b.widget, TRUE, TRUE, 0);
  return box;
}

void GtkPreferencesView::Binder::Slider::update(Bound& b, const Control& c) {
  setLabelText(b.label, c.label);
  // The values are compared exactly, and the scale is set only when they differ.
  if (gtk_range_get_value(GTK_RANGE(b.widget)) != c.value) gtk_range_set_value(GTK_RANGE(b.widget), c.value);
}

void GtkPreferencesView::Binder::Slider::onScale(GtkWidget*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  b.view->run(b, [](GtkPreferencesView&, Bound& b) {
    // setValue receives the scale's value as GTK reports it.
    if (b.control.setValue) b.control.setValue(gtk_range_get_value(GTK_RANGE(b.widget)));
  });
}

struct GtkPreferencesView::Binder::TextField {
  static GtkWidget* build(Bound& b, const Control& c);
  static void update(Bound& b, const Control& c);
  static void onEntry(GtkWidget* w, void* bound);
};

GtkWidget* GtkPreferencesView::Binder::TextField::build(Bound& b, const Control& c) {
  b.widget = gtk_entry_new();
  // The control's label serves as the entry's placeholder.
  gtk_entry_set_placeholder_text(GTK_ENTRY(b.widget), c.label.c_str());
  gtk_entry_set_text(GTK_ENTRY(b.widget), c.text.c_str());
  if (c.width > 0) {
    gtk_widget_set_size_request(b.widget, static_cast<int>(c.width), -1);
    // With a fixed width, the width in characters is lowered to 1 so that the size request, not
    // the entry's default character width, sets its width; without one, the entry expands.
    gtk_entry_set_width_chars(GTK_ENTRY(b.widget), 1);
  } else {
    gtk_widget_set_hexpand(b.widget, TRUE);
  }
  // Connected after the initial text is set, so building does not call setText.
  g_signal_connect(b.widget, "changed", G_CALLBACK(&onEntry), &b);
  return b.widget;
}

void GtkPreferencesView::Binder::TextField::update(Bound& b, const Control& c) {
  // Comparing first leaves the entry alone while it already shows the control's text.
  if (c.text != gtk_entry_get_text(GTK_ENTRY(b.widget))) gtk_entry_set_text(GTK_ENTRY(b.widget), c.text.c_str());
  gtk_entry_set_placeholder_text(GTK_ENTRY(b.widget), c.label.c_str());
}

void GtkPreferencesView::Binder::TextField::onEntry(GtkWidget*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  b.view->run(b, [](GtkPreferencesView&, Bound& b) {
    // Each change hands the whole current text to setText.
    if (b.control.setText) b.control.setText(gtk_entry_get_text(GTK_ENTRY(b.widget)));
  });
}

struct GtkPreferencesView::Binder::Button {
  static GtkWidget* build(Bound& b, const Control& c);
  static void update(Bound& b, const Control& c);
  static void onButton(GtkWidget* w, void* bound);
};

GtkWidget* GtkPreferencesView::Binder::Button::build(Bound& b, const Control& c) {
  b.widget = gtk_button_new_with_label(c.label.c_str());
  // Start alignment keeps the button at its natural width instead of stretching it across the box.
  gtk_widget_set_halign(b.widget, GTK_ALIGN_START);
  gtk_widget_set_sensitive(b.widget, c.enabled);
  if (c.role == ButtonRole::destructive) {
    gtk_style_context_add_class(gtk_widget_get_style_context(b.widget), "destructive-action");
  }
  g_signal_connect(b.widget, "clicked", G_CALLBACK(&onButton), &b);
  return b.widget;
}

void GtkPreferencesView::Binder::Button::update(Bound& b, const Control& c) {
  if (c.label != gtk_button_get_label(GTK_BUTTON(b.widget))) {
    // A new title comes with a new label widget.
    gtk_button_set_label(GTK_BUTTON(b.widget), c.label.c_str());
    // Only buttons that were marked shortenable get the ellipsis and tooltip again.
    if (g_object_get_data(G_OBJECT(b.widget), "vorn-shortenable")) shortenable(b.widget, c.label);
  }
  // Enabled state is applied on every update, whether or not the title changed.
  gtk_widget_set_sensitive(b.widget, c.enabled);
}

void GtkPreferencesView::Binder::Button::onButton(GtkWidget*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  b.view->run(b, [](GtkPreferencesView&, Bound& b) {
    // The action may make the page read anew; it runs from its own copy.
    const auto action = b.control.action;
    if (action) action();
  });
}

struct GtkPreferencesView::Binder::Text {
  static GtkWidget* build(Bound& b, const Control& c);
  static void update(Bound& b, const Control& c);
};

// Texts wrap; a positive width fixes the column's width, as for the code column in a phrase row.
GtkWidget* GtkPreferencesView::Binder::Text::build(Bound& b, const Control& c) {
  b.widget = label(c.label, true);
  styleText(b.widget, c);
  if (c.width > 0) gtk_widget_set_size_request(b.widget, static_cast<int>(c.width), -1);
  if (c.symbol.empty()) return b.widget;
  // The symbol's name only decides whether an icon is shown; which icon is shown follows the tint,
  // with the information icon for no tint.
  const char* icon = c.symbolTint == SymbolTint::green    ? "emblem-ok-symbolic"
                     : c.symbolTint == SymbolTint::orange ? "dialog-warning-symbolic"
                                                          : "dialog-information-symbolic";
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
  tint(image, c.symbolTint);
  gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
  // The box is returned, but b.widget stays the label, so update changes the text in place.
  gtk_box_pack_start(GTK_BOX(box), b.widget, TRUE, TRUE, 0);
  return box;
}

void GtkPreferencesView::Binder::Text::update(Bound& b, const Control& c) {
  // Only the text is updated; the style and symbol set at build time stay.
  setLabelText(b.widget, c.label);
}

struct GtkPreferencesView::Binder::Divider {
  static GtkWidget* build(Bound& b, const Control& c);
};

GtkWidget* GtkPreferencesView::Binder::Divider::build(Bound& b, const Control&) {
  b.widget = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
  return b.widget;
}

struct GtkPreferencesView::Binder::Grid {
  static GtkWidget* build(Bound& b, const Control& c);
};

GtkWidget* GtkPreferencesView::Binder::Grid::build(Bound& b, const Control& c) {
  // Flexible columns of equal width across the whole box, each cell
  // filling its column.
  b.widget = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(b.widget), 24);
  gtk_grid_set_column_homogeneous(GTK_GRID(b.widget), TRUE);
  gtk_grid_set_row_spacing(GTK_GRID(b.widget), static_cast<unsigned>(c.spacing > 0 ? c.spacing : 6));
  gtk_widget_set_hexpand(b.widget, TRUE);
  // Fewer than 1 column becomes 1. Child i goes to column i % columns and row i / columns: five
  // children in two columns fill (0,0), (1,0), (0,1), (1,1), (0,2).
  const int columns = c.columns > 0 ? c.columns : 1;
  // The outer flag is saved and restored, so nested grids work and controls built after this grid
  // are not treated as in a grid.
  const bool outer = std::exchange(b.view->inGrid_, true);
  for (std::size_t i = 0; i < c.children.size(); ++i) {
    GtkWidget* cell = b.view->build(c.children[i]);
    // Every cell expands, so with homogeneous columns each cell fills an equal share of the width.
    gtk_widget_set_hexpand(cell, TRUE);
    gtk_grid_attach(GTK_GRID(b.widget), cell, static_cast<int>(i % columns), static_cast<int>(i / columns), 1, 1);
  }
  b.view->inGrid_ = outer;
  return b.widget;
}

struct GtkPreferencesView::Binder::Row {
  static GtkWidget* build(Bound& b, const Control& c);
};

GtkWidget* GtkPreferencesView::Binder::Row::build(Bound& b, const Control& c) {
  // One line whatever the width: a row of buttons that lacks the room
  // shortens its longest title (the whole title in the tooltip) rather
  // than wrapping or widening the window.
  const bool buttons = std::all_of(c.children.begin(), c.children.end(),
                                   [](const Control& child) { return child.kind == ControlKind::button; });
  const auto longest =
      std::max_element(c.children.begin(), c.children.end(), [](const Control& x, const Control& y) {
        // Lengths are counted in characters, not bytes; among equal lengths the first wins.
        return g_utf8_strlen(x.label.c_str(), -1) < g_utf8_strlen(y.label.c_str(), -1);
      });
  b.widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, static_cast<int>(c.spacing > 0 ? c.spacing : 8));
  for (const Control& child : c.children) {
    GtkWidget* w = b.view->build(child);
    // Only when every child is a button is the one with the longest title made shortenable.
    if (buttons && &child == &*longest) shortenable(w, child.label);
    // Text fields without a fixed width and spacers take the spare room; all other children keep
    // their natural size.
    const bool grows =
        (child.kind == ControlKind::textField && child.width <= 0) || child.kind == ControlKind::spacer;
    gtk_box_pack_start(GTK_BOX(b.widget), w, grows, grows, 0);
  }
  return b.widget;
}

struct GtkPreferencesView::Binder::Spacer {
  static GtkWidget* build(Bound& b, const Control& c);
};

GtkWidget* GtkPreferencesView::Binder::Spacer::build(Bound& b, const Control&) {
  b.widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(b.widget, TRUE);
  return b.widget;
}

struct GtkPreferencesView::Binder::ShortcutRecorder {
  static GtkWidget* build(Bound& b, const Control& c);
  static int onDrawRecorder(GtkWidget* w, cairo_t* cr, void* bound);
  static int onRecorderClick(GtkWidget* w, GdkEventButton* event, void* bound);
  static int onRecorderKey(GtkWidget* w, GdkEventKey* event, void* bound);
  static int onRecorderFocusOut(GtkWidget* w, GdkEventFocus* event, void* bound);
};

GtkWidget* GtkPreferencesView::Binder::ShortcutRecorder::build(Bound& b, const Control& c) {
  b.widget = gtk_drawing_area_new();
  gtk_widget_set_halign(b.widget, GTK_ALIGN_START);
  gtk_widget_set_can_focus(b.widget, TRUE);
  gtk_widget_add_events(b.widget, GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK | GDK_FOCUS_CHANGE_MASK);
  // The drawing area asks for the recorder's intrinsic size; it is focusable and receives clicks,
  // keys and focus changes.
  gtk_widget_set_size_request(b.widget, static_cast<int>(ShortcutRecorderNSView::intrinsicContentSize.width),
                              static_cast<int>(ShortcutRecorderNSView::intrinsicContentSize.height));
  if (c.recorder) {
    GtkWidget* area = b.widget;
    // The recorder asks for a redraw of this area through this callback.
    c.recorder->onNeedsDisplay = [area] { gtk_widget_queue_draw(area); };
  }
  g_signal_connect(b.widget, "draw", G_CALLBACK(&onDrawRecorder), &b);
  g_signal_connect(b.widget, "button-press-event", G_CALLBACK(&onRecorderClick), &b);
  g_signal_connect(b.widget, "key-press-event", G_CALLBACK(&onRecorderKey), &b);
  g_signal_connect(b.widget, "focus-out-event", G_CALLBACK(&onRecorderFocusOut), &b);
  return b.widget;
}

int GtkPreferencesView::Binder::ShortcutRecorder::onDrawRecorder(GtkWidget*, cairo_t* cr, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  // The recorder is always drawn with the light appearance; returning TRUE ends the draw signal
  // here.
  if (b.control.recorder) b.control.recorder->draw(cr, platform::Appearance::light());
  return TRUE;
}

int GtkPreferencesView::Binder::ShortcutRecorder::onRecorderClick(GtkWidget* w, GdkEventButton* event, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  // Only a single primary press is taken; a double press or another button returns FALSE, which
  // lets GTK handle it.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY || !b.control.recorder) return FALSE;
  // Focus is taken first so that the following key presses reach this area.
  gtk_widget_grab_focus(w);
  // The local copy keeps the recorder alive through mouseDown even if the control's reference is
  // dropped meanwhile.
  const auto recorder = b.control.recorder;
  recorder->mouseDown();
  return TRUE;
}

int GtkPreferencesView::Binder::ShortcutRecorder::onRecorderKey(GtkWidget*, GdkEventKey* event, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  const auto recorder = b.control.recorder;
  if (!recorder) return FALSE;
  platform::IBusKeyInput key;
  key.keyval = event->keyval;
  // GDK's hardware codes are the evdev codes plus 8, while IBus uses evdev codes: 38 becomes 30,
  // and anything below 8 becomes 0.
  key.keycode = event->hardware_keycode >= 8 ? event->hardware_keycode - 8u : 0u;
  key.state = event->state;
  guint plain = 0;
  // The key is translated again with no modifiers in group 0, giving its unmodified keyval; if
  // translation fails, the field keeps its default.
  if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()),
                                          event->hardware_keycode, GdkModifierType(0), 0, &plain, nullptr, nullptr,
                                          nullptr)) {
    key.unmodifiedKeyval = plain;
  }
  // GDK times are in milliseconds and are passed on in seconds.
  const auto platformEvent = platform::platformEventFromIBus(key, event->time / 1000.0);
  if (!platformEvent) return FALSE;
  const bool handled = recorder->keyDown(*platformEvent);
  // A key the recorder took schedules a refresh, and TRUE keeps GTK from handling it further;
  // other keys return FALSE.
  if (handled) b.view->scheduleRefresh();
  return handled ? TRUE : FALSE;
}

int GtkPreferencesView::Binder::ShortcutRecorder::onRecorderFocusOut(GtkWidget*, GdkEventFocus*, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  // Losing focus ends the recorder's first-responder state; FALSE lets GTK's default focus-out
  // handling run.
  if (const auto recorder = b.control.recorder) recorder->resignFirstResponder();
  return FALSE;
}

struct GtkPreferencesView::Binder::Preview {
  static GtkWidget* build(Bound& b, const Control& c);
  static void update(Bound& b, const Control& c);
  static int onDrawPreview(GtkWidget* w, cairo_t* cr, void* bound);
};

GtkWidget* GtkPreferencesView::Binder::Preview::build(Bound& b, const Control& c) {
  b.widget = gtk_drawing_area_new();
  gtk_widget_set_halign(b.widget, GTK_ALIGN_START);
  // A host is made only when the control has a bar; without one, nothing is sized or drawn.
  if (c.bar) b.host = std::make_shared<ui::HostingView>(c.bar->body(b.view->appearance()));
  if (b.host) previewSize(b.widget, *b.host);
  g_signal_connect(b.widget, "draw", G_CALLBACK(&onDrawPreview), &b);
  return b.widget;
}

void GtkPreferencesView::Binder::Preview::update(Bound& b, const Control& c) {
  if (c.bar) {
    if (b.host) {
      // An existing host gets the new root view; otherwise one is made now. Either way the area is
      // resized to fit and redrawn.
      b.host->setRootView(c.bar->body(b.view->appearance()));
    } else {
      b.host = std::make_shared<ui::HostingView>(c.bar->body(b.view->appearance()));
    }
    previewSize(b.widget, *b.host);
    gtk_widget_queue_draw(b.widget);
  }
}

int GtkPreferencesView::Binder::Preview::onDrawPreview(GtkWidget*, cairo_t* cr, void* bound) {
  auto& b = *static_cast<Bound*>(bound);
  // Drawing is left to the host; returning TRUE ends the draw signal here.
  if (b.host) b.host->draw(cr);
  return TRUE;
}

// There is one static binder per kind; kinds whose update is null (divider, grid, row, spacer,
// shortcut recorder) keep their widgets as built.
const GtkPreferencesView::Binder* GtkPreferencesView::Binder::of(ControlKind kind) {
  static constexpr Binder heading{&Heading::build, &Heading::update};
  static constexpr Binder groupBox{&GroupBox::build, &GroupBox::update};
  static constexpr Binder toggle{&Toggle::build, &Toggle::update};
  static constexpr Binder picker{&Picker::build, &Picker::update};
  static constexpr Binder stepper{&Stepper::build, &Stepper::update};
  static constexpr Binder slider{&Slider::build, &Slider::update};
  static constexpr Binder textField{&TextField::build, &TextField::update};
  static constexpr Binder button{&Button::build, &Button::update};
  static constexpr Binder textBinder{&Text::build, &Text::update};
  static constexpr Binder divider{&Divider::build, nullptr};
  static constexpr Binder gridBinder{&Grid::build, nullptr};
  static constexpr Binder rowBinder{&Row::build, nullptr};
  static constexpr Binder spacer{&Spacer::build, nullptr};
  static constexpr Binder shortcutRecorder{&ShortcutRecorder::build, nullptr};
  static constexpr Binder preview{&Preview::build, &Preview::update};
  switch (kind) {
    case ControlKind::heading:
      return &heading;
    case ControlKind::groupBox:
      return &groupBox;
    case ControlKind::toggle:
      return &toggle;
    case ControlKind::picker:
      return &picker;
    case ControlKind::stepper:
      return &stepper;
    case ControlKind::slider:
      return &slider;
    case ControlKind::textField:
      return &textField;
    case ControlKind::button:
      return &button;
    case ControlKind::text:
      return &textBinder;
    case ControlKind::divider:
      return &divider;
    case ControlKind::grid:
      return &gridBinder;
    case ControlKind::row:
      return &rowBinder;
    case ControlKind::spacer:
      return &spacer;
    case ControlKind::shortcutRecorder:
      return &shortcutRecorder;
    case ControlKind::preview:
      return &preview;
  }
  // Reached only for a value outside the listed kinds.
  return nullptr;
}

}  // namespace vorn::app
