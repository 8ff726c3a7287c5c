// The candidate window's eight colours for each theme.
#include "candidates/theme_palette.h"

namespace vorn::app {

using platform::Color;

// The three fixed themes return from inside the switch. systemVibrancy, and any value with no
// case, falls through to the palette below. Colours are given by position: background, border,
// primaryText, secondaryText, indexText, highlightFill, highlightText, badgeBackground. Reordering
// the struct's fields would therefore reshuffle every palette.
ThemePalette ThemePalette::forTheme(CandidateThemeOption theme, const platform::Appearance& a) {
  switch (theme) {
    case CandidateThemeOption::sogouBlue: {
      // One blue serves as index text and highlight fill. At 35% opacity it is the border, and at
      // 12% it is the badge background.
      const Color blue = Color::rgb(0.16, 0.50, 0.95);
      return ThemePalette{Color::rgb(0.98, 0.99, 1.00), blue.withOpacity(0.35), Color::rgb(0.12, 0.15, 0.22),
                          Color::rgb(0.35, 0.45, 0.60), blue,
                          blue,                          Color::white(), blue.withOpacity(0.12)};
    }
    case CandidateThemeOption::inkDark:
      return ThemePalette{Color::rgb(0.11, 0.12, 0.15), Color::white(0.14),          Color::rgb(0.93, 0.95, 0.98),
                          Color::rgb(0.62, 0.66, 0.74), Color::rgb(0.45, 0.72, 1.00), Color::rgb(0.22, 0.48, 0.92),
                          Color::white(),               Color::white(0.10)};
    case CandidateThemeOption::warmPaper: {
      const Color taupe = Color::rgb(0.62, 0.53, 0.40);
      return ThemePalette{Color::rgb(0.98, 0.96, 0.91), taupe.withOpacity(0.28),      Color::rgb(0.22, 0.18, 0.14),
                          Color::rgb(0.48, 0.42, 0.34), Color::rgb(0.68, 0.38, 0.16), Color::rgb(0.76, 0.41, 0.18),
                          Color::white(),               taupe.withOpacity(0.14)};
    }
    case CandidateThemeOption::systemVibrancy:
      break;
  }
  // The system palette keeps a clear background. Index text reuses the secondary label colour, and
  // the highlight is the appearance's accent with white text.
  return ThemePalette{Color::clear(), a.label.withOpacity(0.14), a.label,         a.secondaryLabel,
                      a.secondaryLabel, a.accent,              Color::white(), a.label.withOpacity(0.08)};
}

}  // namespace vorn::app
