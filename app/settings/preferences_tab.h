// The preferences window's tabs, in sidebar order. A tab's raw value is its
// sidebar title; fromRaw<PreferencesTab>(title) finds a tab by exactly that
// title, and allCases<PreferencesTab>() lists them in order (the option
// enumerations' operations, with the title as display name).
#pragma once

#include <string_view>

#include "settings/option_enum.h"

namespace vorn::app {

enum class PreferencesTab { general, pinyin, smart, lexicon, phrases, appearance, screenshot };

template <>
struct OptionTraits<PreferencesTab> {
  using E = PreferencesTab;
  static constexpr std::array<OptionCase<E>, 7> cases{{
      {E::general, "常规", "常规"},
      {E::pinyin, "拼音与双拼", "拼音与双拼"},
      {E::smart, "智能输入", "智能输入"},
      {E::lexicon, "词库与迁移", "词库与迁移"},
      {E::phrases, "自定义短语", "自定义短语"},
      {E::appearance, "外观与快捷键", "外观与快捷键"},
      {E::screenshot, "截图", "截图"},
  }};
};

// The sidebar row's symbol name.
std::string_view icon(PreferencesTab tab);
// The heading the tab's page shows at its top (only the general page's
// differs from its sidebar title).
std::string_view heading(PreferencesTab tab);
// The case's name in code ("general"), for tools.
std::string_view caseName(PreferencesTab tab);

}  // namespace vorn::app
