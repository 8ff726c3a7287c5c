// The candidate window.
#include "candidates/candidate_panel.h"

#include "candidates/candidate_bar_view.h"
#include "candidates/panel_instance.h"
#include "candidates/panel_placement.h"
#include "platform/registry.h"
#include "platform/screen.h"
#include "settings/preferences_store.h"
#include "ui/hosting_view.h"

namespace vorn::app {
namespace {

// A function-local static, so the source exists on first use whatever the order of static
// initialisation. It is empty until set, and update then uses the defaults.
VornCandidatePanel::SettingsSource& settingsSource() {
  static VornCandidatePanel::SettingsSource source;
  return source;
}

}  // namespace

const std::shared_ptr<VornCandidatePanel>& VornCandidatePanel::shared() {
  return detail::sharedPanelInstance<VornCandidatePanel>();
}

void VornCandidatePanel::resetShared() { detail::panelInstanceSlot<VornCandidatePanel>().reset(); }

void VornCandidatePanel::setSettingsSource(SettingsSource source) { settingsSource() = std::move(source); }

// Holding the store weakly keeps the panel from keeping it alive. Once the store is gone, the
// defaults are used.
void VornCandidatePanel::readSettingsFrom(std::weak_ptr<const PreferencesStore> store) {
  setSettingsSource([store = std::move(store)] {
    const auto s = store.lock();
    // config.get() is read on each call, so a changed setting shows at the next update.
    return s ? CandidateAppearanceSettings::from(s->config.get()) : CandidateAppearanceSettings{};
  });
}

// The panel stays up when the app is not active and cannot be dragged by its background.
platform::PanelStyle VornCandidatePanel::panelStyle() {
  platform::PanelStyle s;
  s.contentRect = platform::Rect(0, 0, 320, 48);
  s.levelAboveShielding = 1;
  s.hidesOnDeactivate = false;
  s.movableByWindowBackground = false;
  return s;
}

VornCandidatePanel::VornCandidatePanel(std::shared_ptr<platform::FloatingPanel> panel,
                                       FloatingWindowServices services)
    : panel_(std::move(panel)), services_(std::move(services)) {}

void VornCandidatePanel::update(const IMEngineResponse& response, platform::Rect caretRect,
                                std::function<void(std::int64_t)> onSelectCandidate,
                                std::function<void(bool)> onStepPage) {
  lastResponse_ = response;
  // The settings are read anew on every update, falling back to the defaults when no source is
  // set.
  const CandidateAppearanceSettings settings = settingsSource() ? settingsSource()() : CandidateAppearanceSettings{};
  const CandidateBarView bar{response, settings.orientation, settings.theme, settings.fontSize,
                             std::move(onSelectCandidate), std::move(onStepPage)};
  const platform::Appearance appearance = services_.appearance->current();
  // The first update makes the hosting view and installs it in the panel. Later updates only swap
  // its root view and reuse it.
  if (hostingView_) {
    hostingView_->setRootView(bar.body(appearance));
  } else {
    hostingView_ = std::make_shared<ui::HostingView>(bar.body(appearance));
    panel_->setContent(hostingView_);
  }
  // The size comes from the laid-out content, so the frame follows the number and length of the
  // candidates.
  const platform::Size size = hostingView_->fittingSize();
  // The screen is chosen by the caret's lower-left corner.
  const platform::Rect visible =
      screenVisibleFrame(platform::Point{caretRect.minX(), caretRect.minY()}, *services_.screens);
  panel_->setFrame(computePanelFrame(size, caretRect, visible), true);
  panel_->orderFrontRegardless();
}

void VornCandidatePanel::hide() {
  // Clearing the last response means lastResponse() is empty whenever the window has been hidden.
  // The hosting view is kept for the next update.
  lastResponse_.reset();
  panel_->orderOut();
}

platform::Rect VornCandidatePanel::screenVisibleFrame(platform::Point point) {
  return screenVisibleFrame(point, platform::screenList());
}

// This overload takes the screen list from the caller, while the other one reads the installed
// screens.
platform::Rect VornCandidatePanel::screenVisibleFrame(platform::Point point, const platform::ScreenList& screens) {
  return visibleFrameNear(point, screens.screens(), screens.mainScreen());
}

platform::Rect VornCandidatePanel::computePanelFrame(platform::Size size, platform::Rect caretRect,
                                                     platform::Rect visibleScreenFrame) {
  return app::computePanelFrame(size, caretRect, visibleScreenFrame);
}

}  // namespace vorn::app
