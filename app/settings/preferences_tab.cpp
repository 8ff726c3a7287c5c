// The preferences window's tabs, in sidebar order.
#include "settings/preferences_tab.h"

#include <array>
#include <cstddef>

namespace vorn::app {

namespace {

// Per tab: the sidebar symbol name, the page heading and the case's name in code; details()
// indexes the array by the enumerator's value, so the rows must stay in the enum's order.
struct TabDetails {
  std::string_view icon;
  std::string_view heading;
  std::string_view caseName;
};

// In the order of the cases.
constexpr std::array<TabDetails, 7> kDetails{{
    {"gearshape", "常规设置", "general"},
    {"character.book.closed", "拼音与双拼", "pinyin"},
    {"sparkles", "智能输入", "smart"},
    {"tray.and.arrow.down", "词库与迁移", "lexicon"},
    {"text.badge.plus", "自定义短语", "phrases"},
    {"paintbrush", "外观与快捷键", "appearance"},
    {"camera.viewfinder", "截图", "screenshot"},
}};

// A value outside the seven cases, such as one cast from the integer 9, falls back to row 0, the
// general tab's details, instead of reading past the array.
const TabDetails& details(PreferencesTab tab) {
  const auto i = static_cast<std::size_t>(tab);
  return kDetails[i < kDetails.size() ? i : 0];
}

}  // namespace

std::string_view icon(PreferencesTab tab) { return details(tab).icon; }
std::string_view heading(PreferencesTab tab) { return details(tab).heading; }
std::string_view caseName(PreferencesTab tab) { return details(tab).caseName; }

}  // namespace vorn::app
