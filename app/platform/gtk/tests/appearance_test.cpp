// Tests of the desktop's appearance from the GTK theme.
#include "platform/gtk/appearance.h"

#include <gtest/gtest.h>

#include "xvfb_session.h"

namespace vorn::app::platform {
namespace {

// Every case is checked for both the dark flag and the matching preset label. The preference flag
// makes Adwaita dark despite its light background. "-dark", ":dark" and "-Dark" mark dark themes
// by name, but "Darkish" stays light. A dark background alone makes Breeze dark, and an empty name
// with no facts is light.
TEST(GtkAppearance, DarkFromThePreferenceTheNameOrADarkBackground) {
  struct Case {
    ThemeFacts facts;
    bool dark;
  };
  const Color lightBg = Color::rgb(0.96, 0.96, 0.96);
  const Color darkBg = Color::rgb(0.21, 0.21, 0.21);
  const Case cases[] = {
      {{"Adwaita", false, lightBg, std::nullopt}, false},
      {{"Adwaita", true, lightBg, std::nullopt}, true},
      {{"Adwaita-dark", false, std::nullopt, std::nullopt}, true},
      {{"Adwaita:dark", false, std::nullopt, std::nullopt}, true},
      {{"Arc-Dark", false, std::nullopt, std::nullopt}, true},
      {{"Darkish", false, lightBg, std::nullopt}, false},  // "dark" only as a suffix variant
      {{"Breeze", false, darkBg, std::nullopt}, true},
      {{"", false, std::nullopt, std::nullopt}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.facts.themeName);
    const Appearance a = appearanceFromTheme(c.facts);
    EXPECT_EQ(a.dark, c.dark);
    EXPECT_EQ(a.label, c.dark ? Appearance::darkMode().label : Appearance::light().label);
  }
}

TEST(GtkAppearance, TheSelectionColourIsTheAccentMadeOpaque) {
  // The selection colour has alpha 0.5; the accent keeps its RGB at alpha 1.
  ThemeFacts facts{"Adwaita", false, std::nullopt, Color::rgb(0.2, 0.4, 0.8, 0.5)};
  EXPECT_EQ(appearanceFromTheme(facts).accent, Color::rgb(0.2, 0.4, 0.8, 1));
  // A fully clear selection falls back to the light preset's accent.
  facts.selection = Color::clear();
  EXPECT_EQ(appearanceFromTheme(facts).accent, Appearance::light().accent);
}

// This test needs the virtual X server. The same appearance object reports each change to the
// process-wide GTK settings, so current() reads the theme on every call.
TEST(GtkAppearance, ReadsTheRunningThemeAndFollowsAChangeOfIt) {
  VORN_REQUIRE_XVFB();
  GtkSettings* settings = gtk_settings_get_default();
  ASSERT_NE(settings, nullptr);
  g_object_set(settings, "gtk-theme-name", "Adwaita", "gtk-application-prefer-dark-theme", FALSE, nullptr);
  const GtkSystemAppearance appearance;
  EXPECT_FALSE(appearance.current().dark);
  const ThemeFacts facts = currentThemeFacts();
  ASSERT_TRUE(facts.windowBackground);  // Adwaita defines theme_bg_color
  g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  EXPECT_TRUE(appearance.current().dark);
  // The preference is turned back off because these settings outlive the test.
  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
  EXPECT_FALSE(appearance.current().dark);
}

}  // namespace
}  // namespace vorn::app::platform
