// The settings record: every persisted setting of the input method and of
// the screenshot tool. Its JSON form is config.json; the engine reads the
// first fifteen keys from the same text and ignores the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "settings/option_enums.h"
#include "settings/screenshot_config.h"

namespace vorn::app {

struct VornAppConfig {
  // The engine's settings.
  PinyinSchemaOption pinyin_schema = PinyinSchemaOption::fullPinyin;
  std::uint32_t fuzzy_flags = 0;
  std::string charset = "simplified";
  std::string punctuation_mode = "chinese";
  bool smart_numeric_punct = true;
  std::int64_t page_size = 7;
  ShiftToggleOption shift_toggle_action = ShiftToggleOption::commitRawAscii;
  ArrowKeysModeOption arrow_keys_mode = ArrowKeysModeOption::candidateHighlight;
  bool auto_english_camelcase = true;
  bool enable_english_candidates = true;
  bool enable_v_mode = true;
  bool enable_macros = true;
  bool enable_abbrev_pinyin = true;
  bool enable_typo_correction = true;
  std::vector<std::string> ascii_default_apps = defaultAsciiApps();
  // The front end's and the screenshot tool's.
  CandidateOrientationOption candidate_orientation = CandidateOrientationOption::horizontal;
  CandidateThemeOption candidate_theme = CandidateThemeOption::systemVibrancy;
  double candidate_font_size = 15.0;
  bool show_hud_badge = true;
  bool screenshot_enabled = true;
  ScreenshotShortcut screenshot_shortcut = ScreenshotShortcut::defaultShortcut();
  ScreenshotAction screenshot_action = ScreenshotAction::copyToClipboard;
  bool screenshot_highlight_windows = true;
  bool screenshot_play_sound = true;
  std::string screenshot_ink_color = "FF3B30";
  double screenshot_ink_width = 4.0;

  static constexpr std::size_t fieldCount = 26;

  // Client applications that start in English: the common terminals and
  // code editors of Linux desktops, named as the platform reports clients
  // (desktop-file id, else program name).
  static std::vector<std::string> defaultAsciiApps();

  // The tolerant reader. The value must be an object. Each of the 26 keys
  // that is absent or null keeps its default; any other value must have
  // the field's exact type (integers as integer tokens in range, option
  // strings among their spellings), or the whole record fails. Unknown
  // keys are ignored.
  static std::optional<VornAppConfig> fromJSON(const nlohmann::json& j);
  // fromJSON of the parsed text; nothing when the text is not JSON.
  static std::optional<VornAppConfig> decode(std::string_view text);

  // All 26 keys in field order; nothing when a floating-point field is not
  // finite (JSON has no such numbers).
  std::optional<nlohmann::ordered_json> toJSON() const;
  // The compact text of toJSON(): no spaces, no line breaks, no final newline.
  std::optional<std::string> encode() const;

  friend bool operator==(const VornAppConfig&, const VornAppConfig&) = default;
};

}  // namespace vorn::app
