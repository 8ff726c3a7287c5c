// The controls of a preferences page as plain data.
#include "preferences/controls.h"

#include <locale>
#include <sstream>

#include "preferences/shortcut_recorder.h"
#include "settings/option_enums.h"

namespace vorn::app {

namespace controls {

namespace {

// Sets only the kind and label; every other field keeps its default until a builder below fills
// it.
Control make(ControlKind kind, std::string label) {
  Control c;
  c.kind = kind;
  c.label = std::move(label);
  return c;
}

}  // namespace

Control heading(std::string text) { return make(ControlKind::heading, std::move(text)); }

Control groupBox(std::string label, std::vector<Control> children, double spacing) {
  Control c = make(ControlKind::groupBox, std::move(label));
  c.children = std::move(children);
  c.spacing = spacing;
  return c;
}

Control toggle(std::string label, Binding<bool> binding) {
  Control c = make(ControlKind::toggle, std::move(label));
  // The binding is read once here, so isOn is a snapshot taken when the control is built; only the
  // setter is kept.
  c.isOn = binding.get();
  c.setOn = std::move(binding.set);
  return c;
}

Control picker(std::string label, std::vector<PickerOption> options, std::string selected,
               std::function<void(std::string_view)> select, PickerStyle style) {
  Control c = make(ControlKind::picker, std::move(label));
  c.options = std::move(options);
  c.selected = std::move(selected);
  c.select = std::move(select);
  c.pickerStyle = style;
  return c;
}

Control stepper(std::string label, bool canDecrement, bool canIncrement, std::function<void()> decrement,
                std::function<void()> increment) {
  Control c = make(ControlKind::stepper, std::move(label));
  c.canDecrement = canDecrement;
  c.canIncrement = canIncrement;
  c.decrement = std::move(decrement);
  c.increment = std::move(increment);
  return c;
}

Control slider(std::string label, double value, double minimum, double maximum, double step,
               std::function<void(double)> setValue) {
  Control c = make(ControlKind::slider, std::move(label));
  c.value = value;
  c.minimum = minimum;
  c.maximum = maximum;
  c.step = step;
  c.setValue = std::move(setValue);
  return c;
}

Control textField(std::string placeholder, Binding<std::string> binding, double width) {
  Control c = make(ControlKind::textField, std::move(placeholder));
  // As with toggle, the text is read once when the control is built, and the label holds the
  // placeholder.
  c.text = binding.get();
  c.setText = std::move(binding.set);
  c.width = width;
  return c;
}

Control button(std::string title, std::function<void()> action, bool enabled, ButtonRole role) {
  Control c = make(ControlKind::button, std::move(title));
  c.action = std::move(action);
  c.enabled = enabled;
  c.role = role;
  return c;
}

Control text(std::string text, TextStyle style, double width) {
  Control c = make(ControlKind::text, std::move(text));
  c.textStyle = style;
  c.width = width;
  return c;
}

Control symbolText(std::string symbol, SymbolTint tint, std::string text, TextStyle style) {
  // Built as an ordinary text control, so its kind is text; oneLine shows the symbol in braces
  // before the label.
  Control c = controls::text(std::move(text), style);
  c.symbol = std::move(symbol);
  c.symbolTint = tint;
  return c;
}

Control shortcutRecorder(std::shared_ptr<ShortcutRecorderNSView> recorder) {
  Control c = make(ControlKind::shortcutRecorder, "");
  c.recorder = std::move(recorder);
  return c;
}

Control divider() { return make(ControlKind::divider, ""); }

Control grid(int columns, double rowSpacing, std::vector<Control> children) {
  Control c = make(ControlKind::grid, "");
  // A column count of zero or less becomes 1. Otherwise render's row loop, which advances by
  // `columns`, would never move forward.
  c.columns = columns > 0 ? columns : 1;
  c.spacing = rowSpacing;
  c.children = std::move(children);
  return c;
}

Control row(std::vector<Control> children) {
  Control c = make(ControlKind::row, "");
  c.children = std::move(children);
  return c;
}

Control spacer() { return make(ControlKind::spacer, ""); }

Control preview(CandidateBarView bar) {
  Control c = make(ControlKind::preview, "");
  // The bar is kept behind a shared const pointer, so copies of the control share one preview.
  c.bar = std::make_shared<const CandidateBarView>(std::move(bar));
  return c;
}

}  // namespace controls

namespace {

std::string number(double v) {
  std::ostringstream s;
  // The classic locale always gives a '.' decimal point, whatever the global locale is. Default
  // stream formatting prints 15 as "15" and 12.5 as "12.5".
  s.imbue(std::locale::classic());
  s << v;
  return s.str();
}

// A field's text on one line: tabs and line breaks spelled out.
std::string escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      // Backslashes are doubled so that a literal backslash followed by n stays distinct from an
      // escaped newline: "a\nb" becomes a\\nb.
      case '\\':
        out += "\\\\";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string displayOf(const Control& picker, std::string_view raw) {
  for (const auto& o : picker.options) {
    if (o.rawValue == raw) return o.displayName;
  }
  // Shown when the selected raw value matches no option.
  return "?";
}

std::string renderPreview(const CandidateBarView& bar) {
  std::string out = "preview ";
  out += displayName(bar.orientation);
  out += ", ";
  out += displayName(bar.theme);
  out += ", " + number(bar.fontSize) + " pt: " + bar.response.preeditText;
  // Candidate ids start at 0 but are shown from 1. The sample prints "  1.Vorn输入法  2.Vorn  3.拙
  // (page 1/2)".
  for (const auto& c : bar.response.candidates) out += "  " + std::to_string(c.id + 1) + "." + c.text;
  out += "  (page " + std::to_string(bar.response.pageIndex + 1) + "/" + std::to_string(bar.response.totalPages) + ")";
  return out;
}

// One control on one line (rows and grids draw their children inline).
std::string oneLine(const Control& c) {
  switch (c.kind) {
    case ControlKind::heading:
      return "## " + c.label;
    case ControlKind::groupBox:
      return "[" + c.label + "]";
    case ControlKind::toggle:
      return (c.isOn ? "[x] " : "[ ] ") + c.label;
    case ControlKind::picker: {
      // For example: label, the selected option's display name, then every option joined by " | "
      // in parentheses.
      std::string out = c.label + ": " + displayOf(c, c.selected) + " ▾ (";
      for (std::size_t i = 0; i < c.options.size(); ++i) {
        if (i > 0) out += " | ";
        out += c.options[i].displayName;
      }
      return out + ")";
    }
    case ControlKind::stepper:
      // Shows − and + when each step is allowed and · when it is not, for example "[·|+]" at the
      // minimum.
      return c.label + " [" + (c.canDecrement ? "−" : "·") + "|" + (c.canIncrement ? "+" : "·") + "]";
    case ControlKind::slider:
      // For example, "字体大小：15 pt [12 … 15 … 22]".
      return c.label + " [" + number(c.minimum) + " … " + number(c.value) + " … " + number(c.maximum) + "]";
    case ControlKind::textField:
      return "<" + c.label + ": \"" + escaped(c.text) + "\">";
    case ControlKind::button: {
      std::string out = "(" + c.label;
      if (!c.enabled) out += ", disabled";
      if (c.role == ButtonRole::destructive) out += ", destructive";
      return out + ")";
    }
    case ControlKind::text: {
      const std::string text = c.symbol.empty() ? c.label : "{" + c.symbol + "} " + c.label;
      switch (c.textStyle) {
        case TextStyle::plain:
        case TextStyle::callout:
          return text;
        case TextStyle::monospaced:
          return "`" + text + "`";
        case TextStyle::secondary:
        case TextStyle::captionSecondary:
          return "(dim) " + text;
        case TextStyle::captionWarning:
          return "(warn) " + text;
      }
      // Reached only for a style value outside the cases listed.
      return text;
    }
    case ControlKind::shortcutRecorder:
      // Without a recorder this shows empty brackets.
      return "⟨" + (c.recorder ? c.recorder->displayText() : std::string()) + "⟩";
    case ControlKind::divider:
      return "----";
    case ControlKind::spacer:
      return "";
    case ControlKind::row: {
      std::string out;
      for (const auto& child : c.children) {
        // Spacers are skipped, and two spaces separate the children that are drawn.
        if (child.kind == ControlKind::spacer) continue;
        if (!out.empty()) out += "  ";
        out += oneLine(child);
      }
      return out;
    }
    case ControlKind::grid:
      // Grids are laid out by render itself, so a grid nested inside a row draws as nothing.
      return "";
    case ControlKind::preview:
      return c.bar ? renderPreview(*c.bar) : "preview";
  }
  return "";
}

void render(const std::vector<Control>& list, const std::string& indent, std::string& out) {
  for (const auto& c : list) {
    if (c.kind == ControlKind::grid) {
      const auto columns = static_cast<std::size_t>(c.columns);
      // Lays the children out in lines of `columns`, joined by three spaces. With five children
      // and two columns this gives lines of 2, 2 and 1. Each child goes through oneLine, so a
      // group box inside a grid shows only its heading.
      for (std::size_t i = 0; i < c.children.size(); i += columns) {
        std::string line;
        for (std::size_t j = i; j < i + columns && j < c.children.size(); ++j) {
          if (j > i) line += "   ";
          line += oneLine(c.children[j]);
        }
        out += indent + line + "\n";
      }
      continue;
    }
    out += indent + oneLine(c) + "\n";
    // Only group boxes add nested lines, indented two more spaces. Row children appear inline
    // through oneLine.
    if (c.kind == ControlKind::groupBox) render(c.children, indent + "  ", out);
  }
}

void find(const std::vector<Control>& list, const Control* row, ControlKind kind,
          const std::function<bool(const std::string&)>& matches, std::vector<ControlMatch>& out) {
  for (const auto& c : list) {
    // A depth-first walk in document order: a parent is tested before its children. The pointers
    // refer into `list` and stay valid only while that vector is alive and unchanged.
    if (c.kind == kind && matches(c.label)) out.push_back({&c, row});
    // Children of any kind are searched. Each match records the nearest enclosing row, or null
    // when it has none.
    if (!c.children.empty()) find(c.children, c.kind == ControlKind::row ? &c : row, kind, matches, out);
  }
}

}  // namespace

std::string renderControls(const std::vector<Control>& list) {
  std::string out;
  // Top-level controls start with no indent.
  render(list, "", out);
  return out;
}

std::vector<ControlMatch> findControls(const std::vector<Control>& list, ControlKind kind,
                                       const std::function<bool(const std::string&)>& matches) {
  std::vector<ControlMatch> out;
  find(list, nullptr, kind, matches, out);
  return out;
}

std::vector<ControlMatch> findControls(const std::vector<Control>& list, ControlKind kind, std::string_view label) {
  // Matches only labels equal to `label` exactly.
  return findControls(list, kind, [label](const std::string& l) { return l == label; });
}

}  // namespace vorn::app
