// Laying a view tree out: its fitting size, the frame of every node, hit
// testing and clicks.
#pragma once

#include <optional>
#include <vector>

#include "ui/text_measurer.h"
#include "ui/view.h"

namespace vorn::app::ui {

// One laid-out node: its frame in the root's flipped coordinates.
struct LayoutBox {
  const Node* node = nullptr;
  Rect frame;
  std::vector<LayoutBox> children;
};

class Layout {
 public:
  // Lays `root` out at its fitting size, or at `width` when given and the
  // view can grow to it (a view never gets narrower than its content).
  // Texts are measured by `measurer`, else by the default one.
  static Layout compute(View root, std::optional<double> width = std::nullopt,
                        TextMeasurer* measurer = nullptr);

  const View& view() const { return view_; }
  Size size() const { return root_.frame.size; }
  const LayoutBox& root() const { return root_; }

  // The innermost button whose frame holds `p`, enabled or not.
  const LayoutBox* buttonAt(Point p) const;
  // Clicks at `p`: runs the button's action when there is an enabled one
  // there. Returns whether an action ran.
  bool click(Point p) const;
  // The innermost box holding `p` whose view has a help text, if any.
  const LayoutBox* helpAt(Point p) const;

  // Every box in drawing order (parents before children), and those whose
  // node has `identifier`.
  std::vector<const LayoutBox*> boxes() const;
  std::vector<const LayoutBox*> find(std::string_view identifier) const;

 private:
  Layout(View view, LayoutBox root) : view_(std::move(view)), root_(std::move(root)) {}
  View view_;
  LayoutBox root_;
};

// The size a view takes when nothing constrains it.
Size fittingSize(const View& view, TextMeasurer* measurer = nullptr);

}  // namespace vorn::app::ui
