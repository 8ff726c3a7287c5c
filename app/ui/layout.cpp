// Laying a view tree out: its fitting size, the frame of every node, hit testing and clicks.
#include "ui/layout.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ui/symbols.h"

namespace vorn::app::ui {
namespace {

using Proposal = std::optional<double>;

// Sizes are computed against a proposed width (none: the ideal size). A
// flexible view (a spacer, a frame with infinite maximum width, or anything
// holding one) grows to the width it is offered; every other view keeps its
// ideal width. Heights are always the content's own.
class Layouter {
 public:
  // The measurer is held by reference, so it has to outlive this Layouter; both caches key on node
  // addresses and are only good for the one tree laid out by this instance.
  explicit Layouter(TextMeasurer& measurer) : measurer_(measurer) {}

  // Recursive on the node tree. Text and symbols ignore the proposal, so their ideal size is their
  // only size. Every single-content kind reads its first child, so such nodes need at least one
  // child.
  Size sizeFor(const Node& n, Proposal p) {
    switch (n.kind) {
      case Kind::text:
        return textSize(n);
      case Kind::symbol:
        return symbolSize(n.symbol, n.font);
      case Kind::spacer:
        // The proposal wins only when it exceeds the minimum: minLength 8 offered 30 gives 30
        // wide, offered nothing gives 8; a spacer is never taller than 0.
        return Size{p ? std::max(n.minLength, *p) : n.minLength, 0};
      case Kind::padding: {
        const EdgeInsets& e = n.insets;
        // The child is offered what the horizontal insets leave: a proposal of 100 with insets 10
        // and 6 offers 84, and the result adds the 16 back.
        const Proposal inner = p ? Proposal(*p - e.leading - e.trailing) : std::nullopt;
        const Size c = sizeFor(child(n), inner);
        return Size{c.width + e.leading + e.trailing, c.height + e.top + e.bottom};
      }
      case Kind::background:
      case Kind::overlay:
      // Only the first child decides the size; any further child does not change it.
      case Kind::button:
        return sizeFor(child(n), p);
      case Kind::frame:
        return frameSize(n, p);
      case Kind::hstack: {
        const std::vector<Size> sizes = hstackSizes(n, p);
        Size total{gaps(n), 0};
        for (const Size& s : sizes) {
          total.width += s.width;
          total.height = std::max(total.height, s.height);
        }
        return total;
      }
      case Kind::vstack: {
        // Each child is measured against the stack's width, so flexible children widen to it; the
        // height sums the children plus the gaps.
        const double width = vstackWidth(n, p);
        Size total{width, gaps(n)};
        for (const View& c : n.children) total.height += sizeFor(c.node(), width).height;
        return total;
      }
    }
    // Reached only for a kind value outside the enumeration, giving an empty size.
    return {};
  }

  // Builds a LayoutBox tree mirroring the nodes, each child placed in a frame derived from its
  // parent's; text, symbols and spacers are leaves.
  LayoutBox place(const Node& n, Rect frame) {
    LayoutBox box{&n, frame, {}};
    switch (n.kind) {
      case Kind::text:
      case Kind::symbol:
      case Kind::spacer:
        break;
      case Kind::padding: {
        const EdgeInsets& e = n.insets;
        // Widths and heights are clamped at zero so insets larger than the frame give an empty
        // child frame rather than a negative one.
        const Rect inner(frame.minX() + e.leading, frame.minY() + e.top,
                         std::max(0.0, frame.width() - e.leading - e.trailing),
                         std::max(0.0, frame.height() - e.top - e.bottom));
        box.children.push_back(place(child(n), inner));
        break;
      }
      case Kind::background:
      case Kind::overlay:
      case Kind::button:
        box.children.push_back(place(child(n), frame));
        break;
      case Kind::frame: {
        const Node& c = child(n);
        // The content is remeasured against the frame's width clamped to its limits, then centred
        // vertically: a 12.5-tall text in a 24-tall frame starts 5.75 down. Content larger than
        // the frame overflows it on both sides.
        const Size s = sizeFor(c, clampWidth(n, frame.width()));
        box.children.push_back(place(c, Rect(alignX(n.hAlign, frame, s.width),
                                             frame.minY() + (frame.height() - s.height) / 2, s.width, s.height)));
        break;
      }
      case Kind::hstack: {
        // Sizes are recomputed against the frame width so they match what sizeFor reported; top
        // alignment is the case where neither adjustment applies.
        const std::vector<Size> sizes = hstackSizes(n, frame.width());
        double x = frame.minX();
        for (std::size_t i = 0; i < sizes.size(); ++i) {
          const Size& s = sizes[i];
          double y = frame.minY();
          if (n.vAlign == VAlign::center) y += (frame.height() - s.height) / 2;
          if (n.vAlign == VAlign::bottom) y += frame.height() - s.height;
          box.children.push_back(place(n.children[i].node(), Rect(x, y, s.width, s.height)));
          x += s.width + n.spacing;
        }
        break;
      }
      case Kind::vstack: {
        double y = frame.minY();
        for (const View& c : n.children) {
          // Each child gets the frame's width as proposal, then is aligned horizontally inside it.
          const Size s = sizeFor(c.node(), frame.width());
          box.children.push_back(place(c.node(), Rect(alignX(n.hAlign, frame, s.width), y, s.width, s.height)));
          y += s.height + n.spacing;
        }
        break;
      }
    }
    return box;
  }

 private:
  static const Node& child(const Node& n) { return n.children.front().node(); }

  // n children leave n - 1 gaps: three children with spacing 2 give 4. The empty test keeps size()
  // - 1 from wrapping round.
  static double gaps(const Node& n) {
    return n.children.empty() ? 0 : n.spacing * static_cast<double>(n.children.size() - 1);
  }

  // Leading alignment is the fallthrough. Centred content wider than the frame starts left of
  // minX.
  static double alignX(HAlign a, const Rect& frame, double width) {
    switch (a) {
      case HAlign::center:
        return frame.minX() + (frame.width() - width) / 2;
      case HAlign::trailing:
        return frame.maxX() - width;
      case HAlign::leading:
        break;
    }
    return frame.minX();
  }

  // Text ignores proposals, so one measurement per node serves the many sizeFor calls a layout
  // makes.
  Size textSize(const Node& n) {
    auto it = textCache_.find(&n);
    if (it != textCache_.end()) return it->second;
    const Size s = measurer_.measure(n.text, n.font);
    textCache_.emplace(&n, s);
    return s;
  }

  // Memoised per node. A frame is flexible through an infinite maximum or its child; spacers
  // always are; text and symbols never; every other container is when any child is.
  bool flexible(const Node& n) {
    auto it = flexCache_.find(&n);
    if (it != flexCache_.end()) return it->second;
    bool result = false;
    switch (n.kind) {
      case Kind::text:
      case Kind::symbol:
        break;
      case Kind::spacer:
        result = true;
        break;
      case Kind::frame:
        result = std::isinf(n.maxWidth) || flexible(child(n));
        break;
      default:
        result = std::any_of(n.children.begin(), n.children.end(),
                             [this](const View& c) { return flexible(c.node()); });
    }
    flexCache_.emplace(&n, result);
    return result;
  }

  // The width a frame offers its content: the proposal inside the frame's
  // limits, or nothing when nothing was proposed.
  static Proposal clampWidth(const Node& n, Proposal p) {
    // Example: proposal 50 with minWidth 80 and maxWidth 120 gives 80; proposal 200 gives 120. A
    // maxWidth of zero or less sets no upper limit.
    if (!p) return std::nullopt;
    double w = std::max(*p, n.minWidth);
    if (n.maxWidth > 0) w = std::min(w, n.maxWidth);
    return w;
  }

  Size frameSize(const Node& n, Proposal p) {
    const Size c = sizeFor(child(n), clampWidth(n, p));
    // The content's width, raised to minWidth, grows to the proposal only with an infinite
    // maximum; the cap uses the larger of the two limits, so min 20 with max 10 caps at 20. A set
    // height, floored at 0, replaces the content's.
    double w = std::max(c.width, n.minWidth);
    if (p && std::isinf(n.maxWidth)) w = std::max(w, *p);
    if (n.maxWidth > 0) w = std::min(w, std::max(n.maxWidth, n.minWidth));
    return Size{w, n.height ? std::max(0.0, *n.height) : c.height};
  }

  // Children of a horizontal stack at their ideal sizes, the flexible ones
  // sharing equally whatever the proposal leaves over.
  std::vector<Size> hstackSizes(const Node& n, Proposal p) {
    // First pass: every child at its ideal size, summing widths and gaps into `used`.
    std::vector<Size> sizes;
    sizes.reserve(n.children.size());
    double used = gaps(n);
    std::size_t flexCount = 0;
    for (const View& c : n.children) {
      sizes.push_back(sizeFor(c.node(), std::nullopt));
      used += sizes.back().width;
      if (flexible(c.node())) ++flexCount;
    }
    // Extra room is shared only when the proposal exceeds the ideal total; a narrower one never
    // shrinks children. Example: proposal 100, gaps 4, ideals 20, 0 and 30 with one flexible
    // child: share 46.
    if (p && *p > used && flexCount > 0) {
      const double share = (*p - used) / static_cast<double>(flexCount);
      for (std::size_t i = 0; i < sizes.size(); ++i) {
        const Node& c = n.children[i].node();
        if (flexible(c)) sizes[i] = sizeFor(c, sizes[i].width + share);
      }
    }
    return sizes;
  }

  // A vertical stack is as wide as its widest child, or as the proposal
  // when a child can grow to it.
  double vstackWidth(const Node& n, Proposal p) {
    double width = 0;
    bool anyFlexible = false;
    for (const View& c : n.children) {
      width = std::max(width, sizeFor(c.node(), std::nullopt).width);
      anyFlexible = anyFlexible || flexible(c.node());
    }
    // A proposal narrower than the widest child leaves the widest child's width.
    if (p && anyFlexible) width = std::max(width, *p);
    return width;
  }

  TextMeasurer& measurer_;
  std::unordered_map<const Node*, Size> textCache_;
  std::unordered_map<const Node*, bool> flexCache_;
};

// Preorder depth-first: each box before its children, the order innermostAt relies on.
void collect(const LayoutBox& box, std::vector<const LayoutBox*>& out) {
  out.push_back(&box);
  for (const LayoutBox& c : box.children) collect(c, out);
}

}  // namespace

Layout Layout::compute(View root, std::optional<double> width, TextMeasurer* measurer) {
  // A fresh Layouter per call, so nothing is cached between calls.
  Layouter layouter(measurer != nullptr ? *measurer : defaultTextMeasurer());
  Size size = layouter.sizeFor(root.node(), std::nullopt);
  // The width is used only when wider than the ideal size: ideal 120 with width 80 stays 120.
  if (width && *width > size.width) size = layouter.sizeFor(root.node(), *width);
  // The root sits at the origin with the chosen size; every other frame derives from it.
  LayoutBox box = layouter.place(root.node(), Rect(Point{0, 0}, size));
  return Layout(std::move(root), std::move(box));
}

Size fittingSize(const View& view, TextMeasurer* measurer) {
  Layouter layouter(measurer != nullptr ? *measurer : defaultTextMeasurer());
  return layouter.sizeFor(view.node(), std::nullopt);
}

namespace {

// The innermost box of `layout` holding `p` whose node is `wanted`, if any.
template <class Wanted>
const LayoutBox* innermostAt(const Layout& layout, Point p, Wanted wanted) {
  // When sibling frames overlap, the later sibling wins, since it comes later in the list.
  const LayoutBox* found = nullptr;
  for (const LayoutBox* box : layout.boxes()) {
    // Boxes come parents first, so the last match is the innermost.
    if (wanted(*box->node) && box->frame.contains(p)) found = box;
  }
  return found;
}

}  // namespace

const LayoutBox* Layout::buttonAt(Point p) const {
  return innermostAt(*this, p, [](const Node& node) { return node.kind == Kind::button; });
}

const LayoutBox* Layout::helpAt(Point p) const {
  return innermostAt(*this, p, [](const Node& node) { return !node.help.empty(); });
}

// buttonAt returns disabled buttons too, so a disabled inner button blocks an enabled button
// around it.
bool Layout::click(Point p) const {
  const LayoutBox* box = buttonAt(p);
  if (box == nullptr || box->node->disabled || !box->node->action) return false;
  box->node->action();
  return true;
}

// The pointers point into this Layout's tree and last only as long as it.
std::vector<const LayoutBox*> Layout::boxes() const {
  std::vector<const LayoutBox*> out;
  collect(root_, out);
  return out;
}

// A linear scan over every box; matches come in drawing order and nothing found gives an empty
// vector.
std::vector<const LayoutBox*> Layout::find(std::string_view identifier) const {
  std::vector<const LayoutBox*> out;
  for (const LayoutBox* box : boxes()) {
    if (box->node->identifier == identifier) out.push_back(box);
  }
  return out;
}

}  // namespace vorn::app::ui
