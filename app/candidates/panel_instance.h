// The single instances of the floating windows (candidate window, status
// badge): made with their panel from the installed platform on first use,
// forgotten on request (tests).
#pragma once

#include <memory>

#include "platform/floating_panel.h"
#include "platform/registry.h"

namespace vorn::app::detail {

template <class Window>
std::shared_ptr<Window>& panelInstanceSlot() {
  static std::shared_ptr<Window> instance;
  return instance;
}

template <class Window>
const std::shared_ptr<Window>& sharedPanelInstance() {
  std::shared_ptr<Window>& instance = panelInstanceSlot<Window>();
  if (!instance) instance = std::make_shared<Window>(platform::panelFactory().makePanel(Window::panelStyle()));
  return instance;
}

}  // namespace vorn::app::detail
