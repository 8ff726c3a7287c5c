// Hosts a view tree as a panel's content.
#include "ui/hosting_view.h"

#include "ui/draw.h"

namespace vorn::app::ui {

std::optional<platform::HoverHelp> hoverHelpAt(const Layout& layout, Point p) {
  const LayoutBox* box = layout.helpAt(p);
  if (box == nullptr) return std::nullopt;
  return platform::HoverHelp{box->node->help, box->frame};
}

void HostingView::setRootView(View root) {
  root_ = std::move(root);
  layout_.reset();
}

std::shared_ptr<const Layout> HostingView::layout() {
  if (!layout_) layout_ = std::make_shared<const Layout>(Layout::compute(root_));
  return layout_;
}

void HostingView::draw(cairo_t* cr) { ui::draw(*layout(), cr); }

bool HostingView::click(Point p) {
  // The action may replace the root view, which would free the tree whose
  // button is running: hold it until the click is over.
  const std::shared_ptr<const Layout> current = layout();
  return current->click(p);
}

}  // namespace vorn::app::ui
