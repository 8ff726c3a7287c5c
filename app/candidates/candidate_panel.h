// The candidate window: one floating panel next to the client's caret that
// shows the composition and the current page of candidates. It never takes
// focus; clicks come back through the two callbacks of the last update.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "bridge/response.h"
#include "candidates/window_services.h"
#include "platform/floating_panel.h"
#include "platform/geometry.h"
#include "settings/option_enums.h"
#include "settings/vorn_app_config.h"

namespace vorn::app {

namespace ui {
class HostingView;
}

// The three appearance settings the window reads on every update.
struct CandidateAppearanceSettings {
  CandidateOrientationOption orientation = CandidateOrientationOption::horizontal;
  CandidateThemeOption theme = CandidateThemeOption::systemVibrancy;
  double fontSize = 15;

  static CandidateAppearanceSettings from(const VornAppConfig& config) {
    return {config.candidate_orientation, config.candidate_theme, config.candidate_font_size};
  }
};

class PreferencesStore;

class VornCandidatePanel {
 public:
  // The single instance, made with its panel on first use from the
  // installed platform. Main thread only.
  static const std::shared_ptr<VornCandidatePanel>& shared();
  // Forgets the single instance (tests); the next shared() makes a new one.
  static void resetShared();

  // Where the appearance settings come from; read anew on every update.
  // Until one is set, the defaults are used.
  using SettingsSource = std::function<CandidateAppearanceSettings()>;
  static void setSettingsSource(SettingsSource source);
  // Reads them from the settings model's current record while it lives.
  static void readSettingsFrom(std::weak_ptr<const PreferencesStore> store);

  void update(const IMEngineResponse& response, platform::Rect caretRect,
              std::function<void(std::int64_t)> onSelectCandidate, std::function<void(bool)> onStepPage);
  void hide();
  bool isVisible() const { return panel_->isVisible(); }
  platform::Rect currentFrame() const { return panel_->frame(); }
  const std::optional<IMEngineResponse>& lastResponse() const { return lastResponse_; }
  const std::shared_ptr<platform::FloatingPanel>& panel() const { return panel_; }

  // Who filled the window last (an input controller), so that it can take
  // the window down when it goes while its candidates still show.
  void setOwner(const void* owner) { owner_ = owner; }
  // Forgets `owner` when it is the owner; whether it was.
  bool releaseOwner(const void* owner) {
    if (owner_ != owner) return false;
    owner_ = nullptr;
    return true;
  }

  // The usable area of the display that holds `point`: among the installed
  // screens, or among `screens`.
  static platform::Rect screenVisibleFrame(platform::Point point);
  static platform::Rect screenVisibleFrame(platform::Point point, const platform::ScreenList& screens);
  static platform::Rect computePanelFrame(platform::Size size, platform::Rect caretRect,
                                          platform::Rect visibleScreenFrame);

  // The panel as it is made: 320 x 48 at the origin, one level above the
  // shielding level.
  static platform::PanelStyle panelStyle();

  explicit VornCandidatePanel(std::shared_ptr<platform::FloatingPanel> panel,
                              FloatingWindowServices services = FloatingWindowServices::installed());

 private:
  std::shared_ptr<platform::FloatingPanel> panel_;
  FloatingWindowServices services_;
  std::shared_ptr<ui::HostingView> hostingView_;
  std::optional<IMEngineResponse> lastResponse_;
  const void* owner_ = nullptr;
};

}  // namespace vorn::app
