// The desktop's appearance from the GTK theme.
#include "platform/gtk/appearance.h"

#include <gtk/gtk.h>

#include <cmath>
#include <string_view>

namespace vorn::app::platform {

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "Foo-dark", "Foo-Dark", "Foo:dark" name the dark variant of a theme.
bool namesDarkVariant(std::string_view name) {
  // Only the name's tail is lowercased and each suffix is already lowercase, so "Foo-DARK" matches
  // too; a name shorter than a suffix skips that suffix.
  for (std::string_view suffix : {std::string_view("-dark"), std::string_view(":dark")}) {
    if (name.size() < suffix.size()) continue;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    bool same = true;
    for (std::size_t i = 0; i < tail.size(); ++i) same = same && asciiLower(tail[i]) == suffix[i];
    if (same) return true;
  }
  return false;
}

// Relative luminance of an sRGB colour (linearised components).
double luminance(const Color& c) {
  // Each sRGB component is linearised first: a grey of 0.5 gives about 0.214 (light), while 0.45
  // gives about 0.171, below the 0.18 threshold (dark).
  auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.red) + 0.7152 * lin(c.green) + 0.0722 * lin(c.blue);
}

std::optional<Color> lookup(GtkStyleContext* context, const char* name) {
  GdkRGBA rgba;
  // A name the theme does not define gives no colour, so the caller falls back to the other
  // signals.
  if (!gtk_style_context_lookup_color(context, name, &rgba)) return std::nullopt;
  return Color::rgb(rgba.red, rgba.green, rgba.blue, rgba.alpha);
}

std::pair<std::string, bool> themeKey() {
  std::string name;
  gboolean preferDark = FALSE;
  // A non-empty GTK_THEME takes the place of the settings' theme name; the dark preference is
  // still read from the settings below.
  if (const char* forced = g_getenv("GTK_THEME"); forced && *forced) {
    name = forced;
  } else if (GtkSettings* settings = gtk_settings_get_default()) {
    gchar* themeName = nullptr;
    g_object_get(settings, "gtk-theme-name", &themeName, nullptr);
    if (themeName) name = themeName;
    g_free(themeName);
  }
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, nullptr);
  }
  return {name, preferDark != FALSE};
}

}  // namespace

Appearance appearanceFromTheme(const ThemeFacts& facts) {
  // A background darker than mid grey (luminance 0.18) is a dark theme.
  const bool dark = facts.preferDark || namesDarkVariant(facts.themeName) ||
                    (facts.windowBackground && luminance(*facts.windowBackground) < 0.18);
  Appearance a = dark ? Appearance::darkMode() : Appearance::light();
  // A fully transparent selection colour leaves the default accent; any other becomes the accent
  // made opaque.
  if (facts.selection && facts.selection->alpha > 0) {
    a.accent = *facts.selection;
    a.accent.alpha = 1;
  }
  return a;
}

ThemeFacts currentThemeFacts() {
  ThemeFacts facts;
  auto [name, preferDark] = themeKey();
  facts.themeName = std::move(name);
  facts.preferDark = preferDark;
  // Without a default screen both colours stay unset and only the name and the preference decide.
  if (gdk_screen_get_default()) {
    GtkStyleContext* context = gtk_style_context_new();
    GtkWidgetPath* path = gtk_widget_path_new();
    gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
    gtk_style_context_set_path(context, path);
    gtk_style_context_set_screen(context, gdk_screen_get_default());
    facts.windowBackground = lookup(context, "theme_bg_color");
    facts.selection = lookup(context, "theme_selected_bg_color");
    gtk_widget_path_unref(path);
    g_object_unref(context);
  }
  return facts;
}

Appearance GtkSystemAppearance::current() const {
  // The name and dark preference form the cache key: the first call always reads the theme, later
  // calls reuse the cached appearance until either part changes.
  const auto key = themeKey();
  if (!key_ || *key_ != key) {
    cached_ = appearanceFromTheme(currentThemeFacts());
    key_ = key;
  }
  return cached_;
}

}  // namespace vorn::app::platform
