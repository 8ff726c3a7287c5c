// The input-source menu: seven items whose titles name what choosing them
// will do, built anew each time the platform asks for it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/menu.h"
#include "settings/option_enums.h"
#include "settings/screenshot_config.h"

namespace vorn::app {

// The action names of the items, in menu order.
namespace menu_action {
inline constexpr char toggleInputMode[] = "menuToggleInputMode";
inline constexpr char toggleCharset[] = "menuToggleCharset";
inline constexpr char togglePunctuation[] = "menuTogglePunctuation";
inline constexpr char toggleOrientation[] = "menuToggleOrientation";
inline constexpr char screenshot[] = "menuScreenshot";
inline constexpr char importLexicon[] = "menuImportLexicon";
inline constexpr char openPreferences[] = "menuOpenPreferences";
}  // namespace menu_action

// What the titles depend on.
struct InputMenuState {
  bool isChineseMode = true;
  bool isChinesePunct = true;
  bool isTraditional = false;
  CandidateOrientationOption orientation = CandidateOrientationOption::horizontal;
  bool screenshotEnabled = true;
  std::optional<ScreenshotShortcut> screenshotShortcut;  // the effective one
};

inline constexpr char kInputMenuTitle[] = "Vorn输入法";

// The menu for `state`, every item sent to `target`.
std::shared_ptr<platform::Menu> buildInputMenu(const InputMenuState& state,
                                               const std::weak_ptr<platform::ActionTarget>& target);

}  // namespace vorn::app
