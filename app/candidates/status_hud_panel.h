// The status badge: a small floating label that shows a short text (a mode
// badge next to the caret, or a toast near the bottom of the main screen)
// and hides itself after a while. One window serves both; the newest text
// always stays for its full duration.
#pragma once

#include <memory>
#include <string>

#include "candidates/window_services.h"
#include "platform/floating_panel.h"
#include "platform/geometry.h"
#include "platform/main_loop.h"

namespace vorn::app {

class StatusHUDPanel : public std::enable_shared_from_this<StatusHUDPanel> {
 public:
  // The single instance, made with its panel on first use from the
  // installed platform. Main thread only.
  static const std::shared_ptr<StatusHUDPanel>& shared();
  // Forgets the single instance (tests); a pending hide of the old one then
  // does nothing.
  static void resetShared();

  // Shows `badge` next to `anchor` and hides it after `duration` seconds on
  // the main loop; a pending hide of an earlier show is cancelled first.
  void show(const std::string& badge, platform::Rect anchor, double duration);
  // Shows `text` near the bottom centre of the main screen (else the first
  // screen; with none, nothing). An empty text does nothing.
  void showToast(const std::string& text, double duration);
  // Cancels a pending hide and orders the panel out at once.
  void hide();

  const std::shared_ptr<platform::FloatingPanel>& panel() const { return panel_; }
  // The automatic hide of the last show, until the next show or hide().
  const std::shared_ptr<platform::WorkItem>& dismissWorkItem() const { return dismissWorkItem_; }

  // The panel as it is made: 48 x 32 at the origin, two levels above the
  // shielding level.
  static platform::PanelStyle panelStyle();

  explicit StatusHUDPanel(std::shared_ptr<platform::FloatingPanel> panel,
                          FloatingWindowServices services = FloatingWindowServices::installed())
      : panel_(std::move(panel)), services_(std::move(services)) {}

 private:
  std::shared_ptr<platform::FloatingPanel> panel_;
  FloatingWindowServices services_;
  std::shared_ptr<platform::WorkItem> dismissWorkItem_;
};

}  // namespace vorn::app
