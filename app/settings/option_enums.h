// The settings' option enumerations with their JSON spellings and labels.
#pragma once

#include "settings/option_enum.h"

namespace vorn::app {

// Each enumerator's position must match its row in the traits table below. The declaration-order
// check fails compilation at the first rawValue or displayName use if the two disagree.
enum class PinyinSchemaOption { fullPinyin, xiaohe, ziranma, sogou, microsoft, zhinengAbc };
enum class ShiftToggleOption { commitRawAscii, commitCandidate, discardPreedit };
enum class ArrowKeysModeOption { candidateHighlight, preeditCaret };
enum class CandidateOrientationOption { horizontal, vertical };
enum class CandidateThemeOption { systemVibrancy, sogouBlue, inkDark, warmPaper };

template <>
struct OptionTraits<PinyinSchemaOption> {
  using E = PinyinSchemaOption;
  // The raw values are the stored JSON spellings, matched exactly by fromRaw. Renaming one makes
  // decoding of the old spelling fail.
  static constexpr std::array<OptionCase<E>, 6> cases{{
      {E::fullPinyin, "full_pinyin", "全拼"},
      {E::xiaohe, "xiaohe", "小鹤双拼"},
      {E::ziranma, "ziranma", "自然码双拼"},
      {E::sogou, "sogou", "搜狗双拼"},
      {E::microsoft, "microsoft", "微软双拼"},
      {E::zhinengAbc, "zhineng_abc", "智能ABC双拼"},
  }};
};

template <>
struct OptionTraits<ShiftToggleOption> {
  using E = ShiftToggleOption;
  // The array size must equal the enumerator count. A shorter list leaves a trailing default case
  // with value 0, which fails the order check.
  static constexpr std::array<OptionCase<E>, 3> cases{{
      {E::commitRawAscii, "commit_raw_ascii", "上屏已输入英文并切换"},
      {E::commitCandidate, "commit_candidate", "上屏首候选中文并切换"},
      {E::discardPreedit, "discard_preedit", "清空未上屏字母并切换"},
  }};
};

template <>
struct OptionTraits<ArrowKeysModeOption> {
  using E = ArrowKeysModeOption;
  // Row 0 is also what rawValue and displayName fall back to for an out-of-range value.
  static constexpr std::array<OptionCase<E>, 2> cases{{
      {E::candidateHighlight, "candidate_highlight", "移动候选高亮"},
      {E::preeditCaret, "preedit_caret", "在拼音串中按音节移动光标"},
  }};
};

template <>
struct OptionTraits<CandidateOrientationOption> {
  using E = CandidateOrientationOption;
  // Adding a case needs a new enumerator, a matching row and a larger array size.
  static constexpr std::array<OptionCase<E>, 2> cases{{
      {E::horizontal, "horizontal", "横排"},
      {E::vertical, "vertical", "竖排"},
  }};
};

template <>
struct OptionTraits<CandidateThemeOption> {
  using E = CandidateThemeOption;
  // Rows appear in enumerator order, starting at 0, as the order check requires.
  static constexpr std::array<OptionCase<E>, 4> cases{{
      {E::systemVibrancy, "system_vibrancy", "系统毛玻璃"},
      {E::sogouBlue, "sogou_blue", "经典蓝白"},
      {E::inkDark, "ink_dark", "深邃墨黑"},
      {E::warmPaper, "warm_paper", "暖白护眼"},
  }};
};

}  // namespace vorn::app
