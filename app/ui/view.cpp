// The layout kit's views.
#include "ui/view.h"

#include <utility>

namespace vorn::app::ui {
namespace {

// The node is frozen behind a pointer to const. Copies of a View share it, so a tree cannot change
// after it is built.
View make(Node node) { return View(std::make_shared<const Node>(std::move(node))); }

// The new node holds the view as its only child. Each modifier builds on this, so the view it
// wraps is left unchanged.
Node wrapper(Kind kind, const View& child) {
  Node n;
  n.kind = kind;
  n.children.push_back(child);
  return n;
}

View withBackground(const View& content, RoundedRect shape, Fill fill, std::optional<Shadow> shadow) {
  Node n = wrapper(Kind::background, content);
  n.shape = shape;
  n.fill = fill;
  n.shadow = shadow;
  return make(std::move(n));
}

}  // namespace

View View::padding(EdgeInsets insets) const {
  Node n = wrapper(Kind::padding, *this);
  n.insets = insets;
  return make(std::move(n));
}

// Height stays unset, so the content's own height is used.
View View::frame(double minWidth, double maxWidth, HAlign alignment) const {
  Node n = wrapper(Kind::frame, *this);
  n.minWidth = minWidth;
  n.maxWidth = maxWidth;
  n.hAlign = alignment;
  return make(std::move(n));
}

// Setting both the minimum and the maximum to the same width fixes the width exactly. hAlign keeps
// its centre default.
View View::frame(Size size) const {
  Node n = wrapper(Kind::frame, *this);
  n.minWidth = size.width;
  n.maxWidth = size.width;
  n.height = size.height;
  return make(std::move(n));
}

View View::background(RoundedRect shape, Fill fill) const { return withBackground(*this, shape, fill, std::nullopt); }

View View::background(RoundedRect shape, Fill fill, Shadow shadow) const {
  return withBackground(*this, shape, fill, shadow);
}

// The node is copied rather than wrapped, so the kind and children stay the same. The child Views
// are copied too and share their nodes.
View View::help(std::string text) const {
  Node n = *node_;
  n.help = std::move(text);
  return make(std::move(n));
}

// The stroke is kept in the same color field that text and symbols use.
View View::overlay(RoundedRect shape, Color stroke, double lineWidth) const {
  Node n = wrapper(Kind::overlay, *this);
  n.shape = shape;
  n.color = stroke;
  n.lineWidth = lineWidth;
  return make(std::move(n));
}

// Like help(), this copies the node instead of wrapping it, so the name lands on the view's own
// node and find() returns that node's frame.
View View::id(std::string identifier) const {
  Node n = *node_;
  n.identifier = std::move(identifier);
  return make(std::move(n));
}

View text(std::string text, Font font, Color color, double opacity) {
  Node n;
  n.kind = Kind::text;
  n.text = std::move(text);
  n.font = font;
  n.color = color;
  n.opacity = opacity;
  return make(std::move(n));
}

View symbol(Symbol symbol, Font font, Color color, double opacity) {
  Node n;
  n.kind = Kind::symbol;
  n.symbol = symbol;
  n.font = font;
  n.color = color;
  n.opacity = opacity;
  return make(std::move(n));
}

View spacer(double minLength) {
  Node n;
  n.kind = Kind::spacer;
  n.minLength = minLength;
  return make(std::move(n));
}

View hstack(VAlign alignment, double spacing, std::vector<View> children) {
  Node n;
  n.kind = Kind::hstack;
  n.vAlign = alignment;
  n.spacing = spacing;
  n.children = std::move(children);
  return make(std::move(n));
}

View vstack(HAlign alignment, double spacing, std::vector<View> children) {
  Node n;
  n.kind = Kind::vstack;
  n.hAlign = alignment;
  n.spacing = spacing;
  n.children = std::move(children);
  return make(std::move(n));
}

// The label becomes the only child. The disabled flag is stored on the node alongside the action,
// which is still kept.
View button(View label, std::function<void()> action, bool disabled) {
  Node n = wrapper(Kind::button, label);
  n.action = std::move(action);
  n.disabled = disabled;
  return make(std::move(n));
}

}  // namespace vorn::app::ui
