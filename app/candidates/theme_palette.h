// The candidate window's eight colours for each theme.
#pragma once

#include "platform/appearance.h"
#include "platform/color.h"
#include "settings/option_enums.h"

namespace vorn::app {

struct ThemePalette {
  platform::Color background;
  platform::Color border;
  platform::Color primaryText;
  platform::Color secondaryText;
  platform::Color indexText;
  platform::Color highlightFill;
  platform::Color highlightText;
  platform::Color badgeBackground;

  // The palette of `theme`. The system theme takes its colours from the
  // desktop's appearance; the others are fixed.
  static ThemePalette forTheme(CandidateThemeOption theme, const platform::Appearance& appearance);

  friend bool operator==(const ThemePalette&, const ThemePalette&) = default;
};

}  // namespace vorn::app
