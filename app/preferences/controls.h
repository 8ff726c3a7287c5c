// The controls of a preferences page as plain data: an ordered tree that a
// window builds its widgets from, a tool prints as text, and tests read and
// operate. Each control carries its current state and the actions that
// change it; the actions hold the page and the store weakly and do nothing
// once those are gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "candidates/candidate_bar_view.h"
#include "preferences/binding.h"
#include "settings/option_enum.h"

namespace vorn::app {

class ShortcutRecorderNSView;

enum class ControlKind {
  heading,   // the page's title (title-2, bold)
  groupBox,  // a labelled box around `children`
  toggle,
  picker,
  stepper,
  slider,
  textField,
  button,
  text,
  divider,
  grid,     // `children` in rows of `columns`
  row,      // `children` side by side
  preview,  // a candidate bar drawn in the page
  shortcutRecorder,  // the field that records a hot key
  spacer,            // in a row: takes the room the others leave
};

enum class TextStyle { plain, monospaced, secondary, captionSecondary, captionWarning, callout };
// The colour of a text's symbol.
enum class SymbolTint { none, green, orange };
enum class ButtonRole { plain, destructive };
enum class PickerStyle { menu, segmented };

struct PickerOption {
  std::string rawValue;
  std::string displayName;
  friend bool operator==(const PickerOption&, const PickerOption&) = default;
};

struct Control {
  ControlKind kind = ControlKind::text;
  // The heading's or text's text, the group box's label, the toggle's,
  // picker's, stepper's or slider's label, the button's title, the text
  // field's placeholder.
  std::string label;
  std::vector<Control> children;  // group box, grid, row
  int columns = 1;                // grid
  double spacing = 0;             // between a group box's children, a grid's rows, a row's children

  // toggle
  bool isOn = false;
  std::function<void(bool)> setOn;

  // picker
  std::vector<PickerOption> options;
  std::string selected;  // raw value of the chosen option
  PickerStyle pickerStyle = PickerStyle::menu;
  std::function<void(std::string_view rawValue)> select;

  // stepper: its two halves
  bool canDecrement = false;
  bool canIncrement = false;
  std::function<void()> decrement;
  std::function<void()> increment;

  // slider
  double value = 0;
  double minimum = 0;
  double maximum = 0;
  double step = 0;
  std::function<void(double)> setValue;

  // text field (and a text's column width)
  std::string text;
  double width = 0;  // 0: as wide as offered (a text: its own width)
  std::function<void(std::string)> setText;

  // button
  bool enabled = true;
  ButtonRole role = ButtonRole::plain;
  std::function<void()> action;

  // text, and the system symbol before it (by name; empty: none)
  TextStyle textStyle = TextStyle::plain;
  std::string symbol;
  SymbolTint symbolTint = SymbolTint::none;

  // shortcut recorder: the live view, kept by its page
  std::shared_ptr<ShortcutRecorderNSView> recorder;

  // preview
  std::shared_ptr<const CandidateBarView> bar;
};

namespace controls {

Control heading(std::string text);
Control groupBox(std::string label, std::vector<Control> children, double spacing = 0);
Control toggle(std::string label, Binding<bool> binding);
Control picker(std::string label, std::vector<PickerOption> options, std::string selected,
               std::function<void(std::string_view)> select, PickerStyle style = PickerStyle::menu);
Control stepper(std::string label, bool canDecrement, bool canIncrement, std::function<void()> decrement,
                std::function<void()> increment);
Control slider(std::string label, double value, double minimum, double maximum, double step,
               std::function<void(double)> setValue);
Control textField(std::string placeholder, Binding<std::string> binding, double width = 0);
Control button(std::string title, std::function<void()> action, bool enabled = true,
               ButtonRole role = ButtonRole::plain);
Control text(std::string text, TextStyle style = TextStyle::plain, double width = 0);
Control symbolText(std::string symbol, SymbolTint tint, std::string text, TextStyle style = TextStyle::plain);
Control shortcutRecorder(std::shared_ptr<ShortcutRecorderNSView> recorder);
Control divider();
Control grid(int columns, double rowSpacing, std::vector<Control> children);
Control row(std::vector<Control> children);
Control spacer();
Control preview(CandidateBarView bar);

// A picker over every case of an option enumeration, in declaration order,
// labelled with the display names.
template <OptionEnum E>
Control optionPicker(std::string label, Binding<E> binding, PickerStyle style = PickerStyle::menu) {
  std::vector<PickerOption> options;
  for (E e : allCases<E>()) options.push_back({std::string(rawValue(e)), std::string(displayName(e))});
  auto set = binding.set;
  return picker(
      std::move(label), std::move(options), std::string(rawValue(binding.get())),
      [set](std::string_view raw) {
        if (auto e = fromRaw<E>(raw)) set(*e);
      },
      style);
}

}  // namespace controls

// The controls as text, one line per control: group boxes as "[label]"
// with their content indented by two spaces, rows on one line, grids one
// line per row; each control shows its state:
//
//   ## 常规设置                       heading
//   [x] label                        toggle on ("[ ]" off)
//   label: 横排 ▾ (横排 | 竖排)        picker: chosen option, then all
//   label [−|+]                      stepper ("·" for a half that is disabled)
//   label [12 … 15 … 22]             slider: minimum, value, maximum
//   <placeholder: "text">            text field (tab, line feed, carriage
//                                    return and backslash as \t \n \r \\)
//   (title)                          button; "(title, disabled)",
//                                    "(title, destructive)"
//   text  `mono`  (dim) text         texts by style; (warn) text in orange;
//   {symbol.name} text               a text after its symbol
//   ⟨⌃⌥A⟩                            shortcut recorder: the text it shows
//                                    (a spacer shows nothing)
//   ----                             divider
//   preview 横排, 系统毛玻璃, 15 pt: ...   preview
std::string renderControls(const std::vector<Control>& list);

// Where a control sits: the control and the row that holds it, if any.
struct ControlMatch {
  const Control* control = nullptr;
  const Control* row = nullptr;
};

// Every control of `kind` whose label is `label`, depth first in order.
std::vector<ControlMatch> findControls(const std::vector<Control>& list, ControlKind kind, std::string_view label);
// The same for every label that `matches`.
std::vector<ControlMatch> findControls(const std::vector<Control>& list, ControlKind kind,
                                       const std::function<bool(const std::string&)>& matches);

}  // namespace vorn::app
