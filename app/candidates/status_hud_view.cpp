// The status badge's view: a short white text on the accent colour.
#include "candidates/status_hud_view.h"

namespace vorn::app {

ui::View StatusHUDView::body(const platform::Appearance& appearance) const {
  return ui::text(badge, ui::Font{14, ui::FontWeight::bold}, platform::Color::white())
      .padding(ui::EdgeInsets::symmetric(10, 5))
      .background(ui::RoundedRect{8}, ui::Fill::solid(appearance.accent.withOpacity(0.92)));
}

}  // namespace vorn::app
