// The pinyin page (input scheme and the twelve fuzzy sounds, each one bit
// of fuzzy_flags) and the smart-input page (seven switches of the engine).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "preferences/preferences_page.h"
#include "vorn_engine.h"

namespace vorn::app {

struct FuzzyOption {
  std::string_view label;
  std::uint32_t bit;
};

// The fuzzy sounds in grid order (rows of three).
inline constexpr std::array<FuzzyOption, 12> kFuzzyOptions{{
    {"z = zh", VORN_FUZZY_Z_ZH},
    {"c = ch", VORN_FUZZY_C_CH},
    {"s = sh", VORN_FUZZY_S_SH},
    {"n = l", VORN_FUZZY_N_L},
    {"f = h", VORN_FUZZY_F_H},
    {"r = l", VORN_FUZZY_R_L},
    {"k = g", VORN_FUZZY_K_G},
    {"an = ang", VORN_FUZZY_AN_ANG},
    {"en = eng", VORN_FUZZY_EN_ENG},
    {"in = ing", VORN_FUZZY_IN_ING},
    {"ian = iang", VORN_FUZZY_IAN_IANG},
    {"uan = uang", VORN_FUZZY_UAN_UANG},
}};

class PinyinSettingsView final : public PreferencesPage {
 public:
  static constexpr int fuzzyColumns = 3;

  explicit PinyinSettingsView(std::shared_ptr<PreferencesStore> store) : PreferencesPage(std::move(store)) {}

  PreferencesTab tab() const override { return PreferencesTab::pinyin; }
  std::vector<Control> controls() override;

  PinyinSchemaOption pinyinSchema() const;
  void setPinyinSchema(PinyinSchemaOption schema);

  // Whether `bit` is set in fuzzy_flags; setting it changes that bit alone,
  // every other bit (also those above the twelve) keeps its value.
  bool isFuzzyOn(std::uint32_t bit) const;
  void setFuzzy(std::uint32_t bit, bool on);
  Binding<bool> fuzzyBinding(std::uint32_t bit);
};

struct SmartToggle {
  std::string_view label;
  bool VornAppConfig::*field;
};

// The smart-input switches, in page order.
inline constexpr std::array<SmartToggle, 7> kSmartToggles{{
    {"智能数字标点（数字后紧跟 . 或 : 保持半角，如 3.14、14:30）", &VornAppConfig::smart_numeric_punct},
    {"启用简拼 / 超级简拼（如 sgsrf -> 搜狗输入法）", &VornAppConfig::enable_abbrev_pinyin},
    {"智能拼写纠错（自动容错按键换位、误触与漏按，如 ygno -> 用）", &VornAppConfig::enable_typo_correction},
    {"启用 v 模式（v12*34 计算、v123.4 大写金额、vGitHub 英文直通）", &VornAppConfig::enable_v_mode},
    {"启用动态日期时间宏（rq 日期、sj 时间、xq 星期）", &VornAppConfig::enable_macros},
    {"驼峰英文自动保留原词候选", &VornAppConfig::auto_english_camelcase},
    {"英文候选与联想（输入的英文进入候选并记忆，如 windows、wind → windows）", &VornAppConfig::enable_english_candidates},
}};

class SmartInputSettingsView final : public PreferencesPage {
 public:
  explicit SmartInputSettingsView(std::shared_ptr<PreferencesStore> store) : PreferencesPage(std::move(store)) {}

  PreferencesTab tab() const override { return PreferencesTab::smart; }
  std::vector<Control> controls() override;

  bool isOn(bool VornAppConfig::*field) const { return (*store_->config).*field; }
  void setOn(bool VornAppConfig::*field, bool on) { configBinding(store_, field).set(on); }
};

}  // namespace vorn::app
