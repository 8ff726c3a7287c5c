// The desktop's appearance from the GTK theme: dark when the settings ask
// for the dark variant, when the theme's name names a dark variant, or when
// the theme's window background is dark; the accent is the theme's
// selection colour.
#pragma once

#include <optional>
#include <string>

#include "platform/appearance.h"

namespace vorn::app::platform {

// What the theme says, as plain values.
struct ThemeFacts {
  std::string themeName;                 // "Adwaita", "Adwaita-dark", "Adwaita:dark" (from GTK_THEME)
  bool preferDark = false;               // gtk-application-prefer-dark-theme
  std::optional<Color> windowBackground; // theme_bg_color
  std::optional<Color> selection;        // theme_selected_bg_color
};

Appearance appearanceFromTheme(const ThemeFacts& facts);

// The theme's facts now, from GTK's settings and the default style.
ThemeFacts currentThemeFacts();

class GtkSystemAppearance final : public SystemAppearance {
 public:
  // Read anew when the theme's name or dark preference changed since the
  // last call.
  Appearance current() const override;

 private:
  mutable std::optional<std::pair<std::string, bool>> key_;
  mutable Appearance cached_ = Appearance::light();
};

}  // namespace vorn::app::platform
