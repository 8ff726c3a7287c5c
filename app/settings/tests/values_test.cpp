// Tests of the settings' values: option enums, the screenshot shortcut, custom phrases.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <unordered_set>

#include "settings/custom_phrase_entry.h"
#include "settings/dictionary_stats.h"
#include "settings/option_enums.h"
#include "settings/screenshot_config.h"

namespace vorn::app {
namespace {

// Checks one enum's cases against the wanted table, pair by pair: the raw value and the id must
// both equal the first string, the label must equal the second, and fromRaw must map the raw
// string back to the same case. A table in the wrong order fails as surely as a wrong label.
template <class E>
void expectCases(const std::vector<std::pair<std::string_view, std::string_view>>& want) {
  const auto cases = allCases<E>();
  // This is an ASSERT so that a case list of the wrong length stops here, before the loop indexes
  // want out of range.
  ASSERT_EQ(cases.size(), want.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(rawValue(cases[i]), want[i].first);
    EXPECT_EQ(id(cases[i]), want[i].first);
    EXPECT_EQ(displayName(cases[i]), want[i].second);
    EXPECT_EQ(fromRaw<E>(want[i].first), cases[i]);
  }
}

// Pins each option enum's raw strings, labels and case order. The raw strings are what the
// settings record writes and reads back (see the encoded-record test), so renaming one changes
// stored settings and must show here.
TEST(OptionEnums, RawValuesLabelsAndOrder) {
  expectCases<PinyinSchemaOption>({{"full_pinyin", "全拼"},
                                   {"xiaohe", "小鹤双拼"},
                                   {"ziranma", "自然码双拼"},
                                   {"sogou", "搜狗双拼"},
                                   {"microsoft", "微软双拼"},
                                   {"zhineng_abc", "智能ABC双拼"}});
  expectCases<ShiftToggleOption>({{"commit_raw_ascii", "上屏已输入英文并切换"},
                                  {"commit_candidate", "上屏首候选中文并切换"},
                                  {"discard_preedit", "清空未上屏字母并切换"}});
  expectCases<ArrowKeysModeOption>(
      {{"candidate_highlight", "移动候选高亮"}, {"preedit_caret", "在拼音串中按音节移动光标"}});
  expectCases<CandidateOrientationOption>({{"horizontal", "横排"}, {"vertical", "竖排"}});
  expectCases<CandidateThemeOption>(
      {{"system_vibrancy", "系统毛玻璃"}, {"sogou_blue", "经典蓝白"}, {"ink_dark", "深邃墨黑"}, {"warm_paper", "暖白护眼"}});
  expectCases<ScreenshotAction>({{"copy_to_clipboard", "复制到剪贴板"}, {"save_to_file", "保存为 PNG 文件"}});
}

// fromRaw does no case folding, no trimming and no camelCase aliasing. Each near miss of a raw
// value below, and the empty string, gives an empty result.
TEST(OptionEnums, FromRawNeedsAnExactMatch) {
  EXPECT_EQ(fromRaw<PinyinSchemaOption>("zhineng_abc"), PinyinSchemaOption::zhinengAbc);
  for (const char* s : {"Full_pinyin", "full_pinyin ", "", "fullPinyin", "full"}) {
    EXPECT_FALSE(fromRaw<PinyinSchemaOption>(s)) << s;
  }
  // A prefix of a raw value is rejected too.
  EXPECT_FALSE(fromRaw<ScreenshotAction>("copy"));
}

// The stored key codes and masks keep the table's names and glyphs
// (modifierSymbols, keyName); on screen a shortcut is spelled as keys are
// written on this desktop.
TEST(ScreenshotShortcut, DisplayStringSpellsTheKeysAsThisDesktopDoes) {
  // Each case pairs a shortcut, given as key code and mask, with its symbol spelling and its
  // displayString. Read off the cases, 0x1000 is Ctrl, 0x800 Alt, 0x200 Shift and 0x100 Super, so
  // 0x1B00 has all four and 0x1800 is Ctrl+Alt.
  struct Case {
    ScreenshotShortcut s;
    std::string symbols;
    std::string shown;
  };
  // Modifiers always come out as ⌃⌥⇧⌘ and as Ctrl, Alt, Shift, Super, whatever order the bits are
  // given in. A key code without a name is spelled KeyN, so 105 gives Key105. A mask of 0 shows
  // the key alone. Named keys such as Esc, Enter and the arrows get glyphs in the symbol form but
  // words on screen.
  const Case cases[] = {
      {ScreenshotShortcut::defaultShortcut(), "⌃⌥A", "Ctrl+Alt+A"},
      {{7, 0x300}, "⇧⌘X", "Shift+Super+X"},
      {{20, 0x1B00}, "⌃⌥⇧⌘3", "Ctrl+Alt+Shift+Super+3"},
      {{105, 0x1800}, "⌃⌥Key105", "Ctrl+Alt+Key105"},
      {{52, 0}, "Key52", "Key52"},
      {{42, 0x100}, "⌘\\", "Super+\\"},
      {{49, 0x1000}, "⌃Space", "Ctrl+Space"},
      {{53, 0x900}, "⌥⌘⎋", "Alt+Super+Esc"},
      {{36, 0}, "↩", "Enter"},
      {{51, 0x1200}, "⌃⇧⌫", "Ctrl+Shift+Backspace"},
      {{117, 0x1800}, "⌃⌥⌦", "Ctrl+Alt+Delete"},
      {{121, 0x1800}, "⌃⌥⇟", "Ctrl+Alt+Page Down"},
      {{123, 0x1800}, "⌃⌥←", "Ctrl+Alt+Left"},
      {{122, 0}, "F1", "F1"},
      {{111, 0}, "F12", "F12"},
      {{126, 0x4000 | 0x800}, "⌥↑", "Alt+Up"},  // bits beyond the four are not shown
  };
  for (const auto& c : cases) {
    // The symbol form is modifierSymbols followed directly by keyName, with no separator. The key
    // code is streamed so that a failure names its case.
    EXPECT_EQ(c.s.modifierSymbols() + c.s.keyName(), c.symbols) << c.s.keyCode;
    EXPECT_EQ(c.s.displayString(), c.shown) << c.s.keyCode;
  }
  // modifierLabel takes a bare mask. A mask with none of the four bits, such as 0x4000, gives an
  // empty string.
  EXPECT_EQ(ScreenshotShortcut::modifierLabel(0x1800), "Ctrl+Alt");
  EXPECT_EQ(ScreenshotShortcut::modifierLabel(0x300), "Shift+Super");
  EXPECT_EQ(ScreenshotShortcut::modifierLabel(0x4000), "");
  // Pins the size of the key-name table, so any name added or removed must be matched here.
  EXPECT_EQ(ScreenshotShortcut::keyNames().size(), 73u);
  // modifierCount counts only the four known bits: 0x1B00 | 0x1 has those four plus bit 0, which
  // adds nothing, so the result is 4.
  EXPECT_EQ((ScreenshotShortcut{0, 0x1B00 | 0x1}).modifierCount(), 4);
  EXPECT_EQ((ScreenshotShortcut{0, 0x200}).modifierCount(), 1);
}

// fromJSON wants an object holding both keys as unsigned integers that fit in 32 bits. Key order
// and extra keys don't matter, and 4294967295 on both is still accepted.
TEST(ScreenshotShortcut, JsonNeedsBothUnsigned32BitKeys) {
  using nlohmann::json;
  EXPECT_EQ(ScreenshotShortcut::fromJSON(json::parse(R"({"keyCode":0,"carbonModifiers":6144})")),
            ScreenshotShortcut::defaultShortcut());
  EXPECT_EQ(ScreenshotShortcut::fromJSON(json::parse(R"({"carbonModifiers":4294967295,"keyCode":4294967295,"x":"y"})")),
            (ScreenshotShortcut{0xFFFFFFFF, 0xFFFFFFFF}));
  // Each input here has a missing key, a negative value, 2^32, a fractional or float-typed number
  // (even 6144.0), null, a string, or an array instead of an object.
  for (const char* bad : {R"({"keyCode":0})", R"({"carbonModifiers":6144})", R"({"keyCode":-1,"carbonModifiers":6144})",
                          R"({"keyCode":4294967296,"carbonModifiers":6144})", R"({"keyCode":0,"carbonModifiers":6144.5})",
                          R"({"keyCode":0,"carbonModifiers":6144.0})", R"({"keyCode":null,"carbonModifiers":6144})",
                          R"({"keyCode":"0","carbonModifiers":6144})", R"([0,6144])"}) {
    EXPECT_FALSE(ScreenshotShortcut::fromJSON(json::parse(bad))) << bad;
  }
  // toJSON writes keyCode before carbonModifiers. The default is key 0 with 6144, which is 0x1800.
  EXPECT_EQ(ScreenshotShortcut::defaultShortcut().toJSON().dump(), R"({"keyCode":0,"carbonModifiers":6144})");
  // Equal shortcuts hash alike, so the repeated {0, 0x1800} collapses and two remain.
  std::unordered_set<ScreenshotShortcut> set{{0, 0x1800}, {0, 0x1800}, {1, 0x1800}};
  EXPECT_EQ(set.size(), 2u);
}

// fromEvent records only keyDown events and refuses modifier key codes. It drops the caps lock,
// numeric pad and help flags, and refuses combinations with fewer than two counted modifiers. A
// recorded shortcut can still be reserved, and then it is not valid.
TEST(ScreenshotShortcut, KeyEventsBecomeShortcuts) {
  namespace flag = platform::modifier_flag;
  using platform::EventType;
  // Ctrl+Alt serves as a base of two modifiers for the cases that test something other than the
  // count.
  constexpr std::uint64_t ctrlOpt = flag::control | flag::option;
  struct Case {
    const char* what;
    EventType type;
    std::uint16_t keyCode;
    std::uint64_t flags;
    std::optional<ScreenshotShortcut> recorded;
    bool valid;
    const char* shown;
  };
  // The function flag does not count, so Ctrl+function is one modifier. Shift+Super+3 is recorded
  // but reserved, while adding Ctrl gives mask 0x1300, which is a different combination and is
  // free.
  const Case cases[] = {
      {"shift+A has one modifier", EventType::keyDown, 0, flag::shift, std::nullopt, false, ""},
      {"shift+command+3 is recorded but reserved", EventType::keyDown, 20, flag::shift | flag::command,
       ScreenshotShortcut{20, 0x300}, false, "Shift+Super+3"},
      {"control+shift+command+3 is free", EventType::keyDown, 20, flag::control | flag::shift | flag::command,
       ScreenshotShortcut{20, 0x1300}, true, "Ctrl+Shift+Super+3"},
      {"caps lock is ignored", EventType::keyDown, 0, ctrlOpt | flag::capsLock, ScreenshotShortcut{0, 0x1800}, true,
       "Ctrl+Alt+A"},
      {"numeric pad and help are ignored", EventType::keyDown, 0, ctrlOpt | flag::numericPad | flag::help,
       ScreenshotShortcut{0, 0x1800}, true, "Ctrl+Alt+A"},
      {"control+function is one modifier", EventType::keyDown, 0, flag::control | flag::function, std::nullopt, false,
       ""},
      {"right shift is a modifier key", EventType::keyDown, 60, ctrlOpt | flag::shift, std::nullopt, false, ""},
      {"function key code", EventType::keyDown, 63, ctrlOpt, std::nullopt, false, ""},
      {"right command key code", EventType::keyDown, 54, ctrlOpt, std::nullopt, false, ""},
      {"an unnamed key is kept", EventType::keyDown, 105, ctrlOpt, ScreenshotShortcut{105, 0x1800}, true,
       "Ctrl+Alt+Key105"},
      {"all four in fixed order", EventType::keyDown, 7, flag::command | flag::shift | flag::option | flag::control,
       ScreenshotShortcut{7, 0x1B00}, true, "Ctrl+Alt+Shift+Super+X"},
      {"a key release records nothing", EventType::keyUp, 0, ctrlOpt, std::nullopt, false, ""},
      {"a modifier change records nothing", EventType::flagsChanged, 0, ctrlOpt, std::nullopt, false, ""},
  };
  for (const auto& c : cases) {
    // Only type, keyCode and modifierFlags are set; the rest of the event keeps its default
    // values.
    platform::Event e;
    e.type = c.type;
    e.keyCode = c.keyCode;
    e.modifierFlags = c.flags;
    const auto got = ScreenshotShortcut::fromEvent(e);
    EXPECT_EQ(got, c.recorded) << c.what;
    // Validity and the display string are checked only where something was recorded.
    if (got) {
      EXPECT_EQ(got->isValid(), c.valid) << c.what;
      EXPECT_EQ(got->displayString(), c.shown) << c.what;
    }
  }
}

// reservedShortcuts gives six combinations in a fixed order. Each of them reports isReserved, and
// so fails isValid.
TEST(ScreenshotShortcut, ReservedValidAndStrong) {
  const auto reserved = ScreenshotShortcut::reservedShortcuts();
  ASSERT_EQ(reserved.size(), 6u);
  std::vector<std::string> shown;
  for (const auto& s : reserved) {
    EXPECT_TRUE(s.isReserved());
    EXPECT_FALSE(s.isValid());
    shown.push_back(s.modifierSymbols() + s.keyName());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"⇧⌘Q", "⌃⌘Q", "⌥⌘⎋", "⇧⌘3", "⇧⌘4", "⇧⌘5"}));

  struct Case {
    ScreenshotShortcut s;
    bool reserved, valid, strong;
  };
  // Per the cases, a shortcut is valid with at least two of the four bits and no reserved match.
  // hasStrongModifier holds for masks with Super or with Ctrl, but not for Shift alone or for bits
  // outside the four.
  const Case cases[] = {
      {ScreenshotShortcut::defaultShortcut(), false, true, true},
      {{0, 0x200}, false, false, false},          // shift alone
      {{0, 0x100}, false, false, true},           // one strong modifier is still one
      {{0, 0x300}, false, true, true},            // shift+command
      {{0, 0x1200}, false, true, true},           // control+shift
      {{12, 0x300 | 0x1}, false, true, true},     // an extra bit makes it another combination
      {{0, 0x4000 | 0x8000}, false, false, false},  // bits outside the four count for nothing
      {{20, 0x1300}, false, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.s.isReserved(), c.reserved) << c.s.keyCode << " " << c.s.carbonModifiers;
    EXPECT_EQ(c.s.isValid(), c.valid) << c.s.keyCode << " " << c.s.carbonModifiers;
    EXPECT_EQ(c.s.hasStrongModifier(), c.strong) << c.s.keyCode << " " << c.s.carbonModifiers;
  }
  // Key codes 54 and 63, used in the event test as right command and function, are modifier keys;
  // 53, shown as Esc above, and 64 are not.
  EXPECT_TRUE(ScreenshotShortcut::isModifierKeyCode(54));
  EXPECT_TRUE(ScreenshotShortcut::isModifierKeyCode(63));
  EXPECT_FALSE(ScreenshotShortcut::isModifierKeyCode(53));
  EXPECT_FALSE(ScreenshotShortcut::isModifierKeyCode(64));
}

TEST(ScreenshotShortcut, FallbackCandidatesKeepTheirOrder) {
  using V = std::vector<ScreenshotShortcut>;
  const ScreenshotShortcut ctrlOptA{0, 0x1800}, ctrlOptS{1, 0x1800}, ctrlOptX{7, 0x1800}, ctrlShiftA{0, 0x1200},
      shiftCmdX{7, 0x300}, shiftCmdA{0, 0x300};
  // fallbackCandidates returns a fixed list of six in a fixed order, minus the one passed in. From
  // the default it drops Ctrl+Alt+A and returns five; from Ctrl+Shift+A it drops that one; for key
  // 105 it returns all six.
  EXPECT_EQ(ScreenshotShortcut::fallbackCandidates(ScreenshotShortcut::defaultShortcut()),
            (V{ctrlOptS, ctrlOptX, ctrlShiftA, shiftCmdX, shiftCmdA}));
  EXPECT_EQ(ScreenshotShortcut::fallbackCandidates(ctrlShiftA), (V{ctrlOptA, ctrlOptS, ctrlOptX, shiftCmdX, shiftCmdA}));
  EXPECT_EQ(ScreenshotShortcut::fallbackCandidates({105, 0x1800}),
            (V{ctrlOptA, ctrlOptS, ctrlOptX, ctrlShiftA, shiftCmdX, shiftCmdA}));
  // Only an exact match is left out: the same key with an extra bit is another shortcut.
  EXPECT_EQ(ScreenshotShortcut::fallbackCandidates({0, 0x1800 | 0x1}).size(), 6u);
  // Every candidate returned for a default-constructed shortcut passes isValid.
  for (const auto& s : ScreenshotShortcut::fallbackCandidates({})) EXPECT_TRUE(s.isValid()) << s.displayString();
}

TEST(ScreenshotAction, CasesHashAndDecodeStrictly) {
  // ScreenshotAction's cases form a fixed two-element array. fromRaw takes only the exact raw
  // string, and equal actions hash alike, so the repeated saveToFile collapses.
  EXPECT_EQ(allCases<ScreenshotAction>(),
            (std::array{ScreenshotAction::copyToClipboard, ScreenshotAction::saveToFile}));
  EXPECT_EQ(fromRaw<ScreenshotAction>("save_to_file"), ScreenshotAction::saveToFile);
  for (const char* bad : {"Save_to_file", "save", "", "copyToClipboard"}) {
    EXPECT_FALSE(fromRaw<ScreenshotAction>(bad)) << bad;
  }
  std::unordered_set<ScreenshotAction> set{ScreenshotAction::saveToFile, ScreenshotAction::copyToClipboard,
                                           ScreenshotAction::saveToFile};
  EXPECT_EQ(set.size(), 2u);
}

TEST(DictionaryStats, DecodingIsStrict) {
  // decode ignores extra keys and keeps negative values and INT64_MAX as they are. Encoding the
  // result and decoding it again gives an equal value.
  const auto s = DictionaryStats::decode(
      R"({"systemEntries":1,"systemBigrams":2,"userWords":3,"userCommits":4,"userBigrams":5,)"
      R"("suppressedWords":-6,"customPhrases":9223372036854775807,"extra":"x"})");
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (DictionaryStats{1, 2, 3, 4, 5, -6, INT64_MAX}));
  EXPECT_EQ(DictionaryStats::decode(s->encode()), s);
  // Each of the seven keys is required: a missing customPhrases, a float-typed 1.0, a null or a
  // top-level array all fail.
  EXPECT_FALSE(DictionaryStats::decode(
      R"({"systemEntries":1,"systemBigrams":2,"userWords":3,"userCommits":4,"userBigrams":5,"suppressedWords":6})"));
  EXPECT_FALSE(DictionaryStats::decode(
      R"({"systemEntries":1.0,"systemBigrams":2,"userWords":3,"userCommits":4,"userBigrams":5,"suppressedWords":6,"customPhrases":7})"));
  EXPECT_FALSE(DictionaryStats::decode(
      R"({"systemEntries":null,"systemBigrams":2,"userWords":3,"userCommits":4,"userBigrams":5,"suppressedWords":6,"customPhrases":7})"));
  EXPECT_FALSE(DictionaryStats::decode("[]"));
  // A default-constructed value has all seven counts at zero.
  EXPECT_EQ(DictionaryStats(), (DictionaryStats{0, 0, 0, 0, 0, 0, 0}));
}

TEST(CustomPhraseEntry, EachEntryHasItsOwnIdentity) {
  // Two entries built from the same strings get different ids, so they compare unequal and hash
  // apart. A new entry starts at rank 1, and a copy keeps the id, staying equal until a field such
  // as rank changes.
  const CustomPhraseEntry a("yx", "me@example.com");
  const CustomPhraseEntry b("yx", "me@example.com");
  EXPECT_EQ(a.rank, 1);
  EXPECT_NE(a.id, b.id);
  EXPECT_NE(a, b);
  CustomPhraseEntry copy = a;
  EXPECT_EQ(copy, a);
  copy.rank = 2;
  EXPECT_NE(copy, a);
  std::unordered_set<CustomPhraseEntry> set{a, b, a};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace vorn::app
