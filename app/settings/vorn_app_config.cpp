// The settings record: every persisted setting of the input method and of the screenshot tool.
#include "settings/vorn_app_config.h"

#include <cmath>
#include <type_traits>

#include "settings/json_coding.h"

namespace vorn::app {

namespace {

// Visits the fields in declaration order with their JSON keys; the one list
// that decoding and encoding share.
template <class Config, class F>
bool forEachField(Config& c, F&& f) {
  // The && chain stops at the first field for which f returns false, and the whole call then
  // returns false. A field's place in this chain fixes its place in the encoded output, and a new
  // field must be added here as well as to fieldCount.
  return f("pinyin_schema", c.pinyin_schema) && f("fuzzy_flags", c.fuzzy_flags) && f("charset", c.charset) &&
         f("punctuation_mode", c.punctuation_mode) && f("smart_numeric_punct", c.smart_numeric_punct) &&
         f("page_size", c.page_size) && f("shift_toggle_action", c.shift_toggle_action) &&
         f("arrow_keys_mode", c.arrow_keys_mode) && f("auto_english_camelcase", c.auto_english_camelcase) &&
         f("enable_english_candidates", c.enable_english_candidates) && f("enable_v_mode", c.enable_v_mode) &&
         f("enable_macros", c.enable_macros) && f("enable_abbrev_pinyin", c.enable_abbrev_pinyin) &&
         f("enable_typo_correction", c.enable_typo_correction) && f("ascii_default_apps", c.ascii_default_apps) &&
         f("candidate_orientation", c.candidate_orientation) && f("candidate_theme", c.candidate_theme) &&
         f("candidate_font_size", c.candidate_font_size) && f("show_hud_badge", c.show_hud_badge) &&
         f("screenshot_enabled", c.screenshot_enabled) && f("screenshot_shortcut", c.screenshot_shortcut) &&
         f("screenshot_action", c.screenshot_action) &&
         f("screenshot_highlight_windows", c.screenshot_highlight_windows) &&
         f("screenshot_play_sound", c.screenshot_play_sound) && f("screenshot_ink_color", c.screenshot_ink_color) &&
         f("screenshot_ink_width", c.screenshot_ink_width);
}

// For a shortcut field this plain overload is an exact match and is chosen over the template, so
// nested objects go through fromJSON's strict checks. out is left untouched on failure.
bool decodeField(const nlohmann::json& j, ScreenshotShortcut& out) {
  auto s = ScreenshotShortcut::fromJSON(j);
  if (!s) return false;
  out = *s;
  return true;
}

template <class T>
bool decodeField(const nlohmann::json& j, T& out) {
  return json_coding::decode(j, out);
}

nlohmann::ordered_json encodeField(const ScreenshotShortcut& s) { return s.toJSON(); }

template <class T>
nlohmann::ordered_json encodeField(const T& v) {
  return json_coding::encode(v);
}

}  // namespace

// Builds a new list on each call, with eighteen entries whose positions the defaults test pins.
std::vector<std::string> VornAppConfig::defaultAsciiApps() {
  // As the desktop names its applications to the input method: the
  // desktop-file id where there is one, else the program's name. Terminals
  // first (the desktop's own, then the others), then code editors.
  return {
      "org.gnome.Terminal",  "gnome-terminal-server", "org.gnome.Console", "org.kde.konsole",
      "xfce4-terminal",      "com.gexperts.Tilix",    "terminator",        "dev.warp.Warp",
      "kitty",               "com.mitchellh.ghostty", "Alacritty",         "org.wezfurlong.wezterm",
      "debian-xterm",        "xterm",                 "code",              "codium",
      "jetbrains-idea",      "jetbrains-idea-ce",
  };
}

std::optional<VornAppConfig> VornAppConfig::fromJSON(const nlohmann::json& j) {
  // Anything other than an object is rejected before any field is read.
  if (!j.is_object()) return std::nullopt;
  VornAppConfig c;
  // Starts from a default record and overwrites only the fields whose keys are present. The first
  // failing field ends the walk, and the partly filled record is thrown away.
  const bool ok = forEachField(c, [&](const char* key, auto& field) {
    const auto it = j.find(key);
    // Absent and null both count as success here, so the field keeps its default.
    if (it == j.end() || it->is_null()) return true;
    return decodeField(*it, field);
  });
  if (!ok) return std::nullopt;
  return c;
}

std::optional<VornAppConfig> VornAppConfig::decode(std::string_view text) {
  // Empty text, bad syntax and bad UTF-8 all fail here, per the tests, before any field is looked
  // at.
  auto j = json_coding::parse(text);
  if (!j) return std::nullopt;
  return fromJSON(*j);
}

std::optional<nlohmann::ordered_json> VornAppConfig::toJSON() const {
  // ordered_json keeps the keys in forEachField's order rather than sorting them.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  const bool ok = forEachField(*this, [&](const char* key, const auto& field) {
    // A non-finite double cannot be written as a JSON number, so one such value fails the whole
    // encoding.
    if constexpr (std::is_floating_point_v<std::remove_cvref_t<decltype(field)>>) {
      if (!std::isfinite(field)) return false;
    }
    j[key] = encodeField(field);
    return true;
  });
  if (!ok) return std::nullopt;
  return j;
}

std::optional<std::string> VornAppConfig::encode() const {
  auto j = toJSON();
  if (!j) return std::nullopt;
  // Gives the compact text of toJSON, and is empty whenever toJSON is.
  return json_coding::dumpCompact(*j);
}

}  // namespace vorn::app
