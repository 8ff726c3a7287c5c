// The layout kit's views: an immutable tree of text, symbols, spacers,
// stacks, padding, frames, backgrounds, stroke overlays and buttons.
//
// A view is a cheap handle to a shared node; modifiers (padding, frame,
// background, overlay) wrap it in a new node and leave it unchanged. Views
// use flipped coordinates: origin at the top left, y growing downwards.
//
//   auto bar = vstack(HAlign::leading, 4, {text("ni", font, colour), spacer()})
//                  .padding({8, 10, 8, 10})
//                  .background(RoundedRect{10}, Fill::color(bg));
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/geometry.h"

namespace vorn::app::ui {

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;

enum class FontWeight { regular, medium, semibold, bold };
enum class FontDesign { standard, monospaced, rounded };

// The system font at a size in points.
struct Font {
  double size = 13;
  FontWeight weight = FontWeight::regular;
  FontDesign design = FontDesign::standard;
  friend bool operator==(const Font&, const Font&) = default;
};

enum class HAlign { leading, center, trailing };
enum class VAlign { top, center, bottom };

struct EdgeInsets {
  double top = 0;
  double leading = 0;
  double bottom = 0;
  double trailing = 0;
  static constexpr EdgeInsets all(double v) { return {v, v, v, v}; }
  // `h` left and right, `v` top and bottom.
  static constexpr EdgeInsets symmetric(double h, double v) { return {v, h, v, h}; }
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// The symbol images the kit knows (as paths of our own, sized by a font):
// the candidate bar's chevrons and the screenshot toolbar's icons.
enum class Symbol {
  chevronLeft,
  chevronRight,
  cursorArrow,
  rectangle,
  circle,
  arrowUpRight,
  pencilTip,
  squareGrid3x3,
  textFormat,
  arrowUturnBackward,
  squareAndArrowDown,
  docOnDoc,
  xmark,
  checkmark,
};

// A rectangle with rounded corners of `cornerRadius`.
struct RoundedRect {
  double cornerRadius = 0;
};

// How a background is filled: a plain colour, or the platform's blur
// material, drawn here as a translucent fill of its tint.
struct Fill {
  Color color;
  bool material = false;
  static constexpr Fill solid(Color c) { return Fill{c, false}; }
  static constexpr Fill blurMaterial(Color tint) { return Fill{tint, true}; }
};

// A blurred copy of a background's shape cast behind it.
struct Shadow {
  Color color;
  double radius = 0;
  Point offset;
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

inline constexpr double infinity = std::numeric_limits<double>::infinity();

class View;

enum class Kind { text, symbol, spacer, hstack, vstack, padding, frame, background, overlay, button };

// One node of the tree. Fields not used by a kind keep their defaults.
struct Node {
  Kind kind = Kind::spacer;
  std::string identifier;  // free-form name for tests and tools

  // text, symbol
  std::string text;
  Symbol symbol = Symbol::chevronLeft;
  Font font;
  Color color = Color::black();
  double opacity = 1;

  // spacer
  double minLength = 0;

  // hstack, vstack
  double spacing = 0;
  HAlign hAlign = HAlign::center;  // vstack children; frame content
  VAlign vAlign = VAlign::center;  // hstack children

  // padding
  EdgeInsets insets;

  // frame
  double minWidth = 0;
  double maxWidth = 0;  // 0: the content's width; infinity: as wide as offered
  std::optional<double> height;  // none: the content's height


  // background, overlay
  RoundedRect shape;
  Fill fill;
  double lineWidth = 1;
  std::optional<Shadow> shadow;  // background

  // button
  std::function<void()> action;
  bool disabled = false;

  // any view: the hover help text (tooltip)
  std::string help;

  std::vector<View> children;
};

class View {
 public:
  explicit View(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

  const Node& node() const { return *node_; }
  Kind kind() const { return node_->kind; }
  const std::vector<View>& children() const { return node_->children; }

  // Space around the view.
  View padding(EdgeInsets insets) const;
  // At least `minWidth` wide; with `maxWidth` infinity as wide as the parent
  // offers. The content sits inside by `alignment` and is centred vertically.
  View frame(double minWidth, double maxWidth, HAlign alignment = HAlign::center) const;
  // Exactly `size`, the content centred in it.
  View frame(Size size) const;
  // A shape filled behind the view, the view's size.
  View background(RoundedRect shape, Fill fill) const;
  // The same, casting `shadow`.
  View background(RoundedRect shape, Fill fill, Shadow shadow) const;
  // The outline of a shape stroked over the view, inside its bounds.
  View overlay(RoundedRect shape, Color stroke, double lineWidth) const;
  // The same view with a tooltip.
  View help(std::string text) const;
  // The same view, named for tests and tools.
  View id(std::string identifier) const;

 private:
  std::shared_ptr<const Node> node_;
};

View text(std::string text, Font font, Color color, double opacity = 1);
View symbol(Symbol symbol, Font font, Color color, double opacity = 1);
// Flexible empty space along a horizontal stack.
View spacer(double minLength = 0);
View hstack(VAlign alignment, double spacing, std::vector<View> children);
View vstack(HAlign alignment, double spacing, std::vector<View> children);
// A plain button: its label and nothing else; a click runs `action` unless
// it is disabled.
View button(View label, std::function<void()> action, bool disabled = false);

}  // namespace vorn::app::ui
