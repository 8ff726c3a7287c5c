// Hosts a view tree as a panel's content: lays it out at its fitting size,
// draws it and routes clicks to its buttons. The root view can be replaced
// at any time, also from inside a click the view is handling.
#pragma once

#include <memory>

#include "platform/floating_panel.h"
#include "ui/layout.h"

namespace vorn::app::ui {

// The help text under `p` in `layout`, with the frame of the view it
// belongs to.
std::optional<platform::HoverHelp> hoverHelpAt(const Layout& layout, Point p);

class HostingView final : public platform::PanelContent {
 public:
  explicit HostingView(View root) : root_(std::move(root)) {}

  const View& rootView() const { return root_; }
  // Replaces the tree; it is laid out again when next asked.
  void setRootView(View root);

  // The current tree laid out (with the default text measurer).
  std::shared_ptr<const Layout> layout();

  Size fittingSize() override { return layout()->size(); }
  void draw(cairo_t* cr) override;
  bool click(Point p) override;

 private:
  View root_;
  std::shared_ptr<const Layout> layout_;
};

}  // namespace vorn::app::ui
