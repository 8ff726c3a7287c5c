// The status badge.
#include "candidates/status_hud_panel.h"

#include "candidates/candidate_panel.h"
#include "candidates/panel_instance.h"
#include "candidates/panel_placement.h"
#include "candidates/status_hud_view.h"
#include "platform/main_loop.h"
#include "platform/screen.h"
#include "ui/hosting_view.h"

namespace vorn::app {

const std::shared_ptr<StatusHUDPanel>& StatusHUDPanel::shared() {
  return detail::sharedPanelInstance<StatusHUDPanel>();
}

void StatusHUDPanel::resetShared() { detail::panelInstanceSlot<StatusHUDPanel>().reset(); }

platform::PanelStyle StatusHUDPanel::panelStyle() {
  platform::PanelStyle s;
  s.contentRect = platform::Rect(0, 0, 48, 32);
  // Level 2 is one above the candidate window's 1, so the badge draws over it.
  s.levelAboveShielding = 2;
  return s;
}

void StatusHUDPanel::show(const std::string& badge, platform::Rect anchor, double duration) {
  // The pending dismissal is cancelled first, so the timer of an earlier show cannot take this
  // badge down early.
  if (dismissWorkItem_) dismissWorkItem_->cancel();
  // Unlike the candidate window, each show makes a fresh hosting view.
  auto content = std::make_shared<ui::HostingView>(StatusHUDView{badge}.body(services_.appearance->current()));
  panel_->setContent(content);
  const platform::Size size = content->fittingSize();
  const platform::Rect visible =
      VornCandidatePanel::screenVisibleFrame(platform::Point{anchor.minX(), anchor.minY()}, *services_.screens);
  panel_->setFrame(computeBadgeFrame(size, anchor, visible), true);
  panel_->orderFrontRegardless();
  // The timer holds only a weak pointer, so a pending dismissal does not keep the panel alive, and
  // it does nothing once the panel is gone. weak_from_this works because the instance is made with
  // make_shared.
  std::weak_ptr<StatusHUDPanel> weak = weak_from_this();
  dismissWorkItem_ = services_.mainLoop->after(duration, [weak] {
    if (auto self = weak.lock()) self->panel_->orderOut();
  });
}

void StatusHUDPanel::showToast(const std::string& text, double duration) {
  // Empty text shows no toast.
  if (text.empty()) return;
  const platform::ScreenList& list = *services_.screens;
  // The main screen is used, or else the first listed screen; with no screens nothing is shown.
  std::optional<platform::Screen> screen = list.mainScreen();
  if (!screen) {
    const std::vector<platform::Screen> all = list.screens();
    if (all.empty()) return;
    screen = all.front();
  }
  show(text, toastAnchor(*screen), duration);
}

void StatusHUDPanel::hide() {
  // Unlike show, hide also drops the cancelled work item.
  if (dismissWorkItem_) dismissWorkItem_->cancel();
  dismissWorkItem_.reset();
  panel_->orderOut();
}

}  // namespace vorn::app
