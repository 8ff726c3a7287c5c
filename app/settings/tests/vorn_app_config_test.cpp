// Tests of the settings record.
#include "settings/vorn_app_config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace vorn::app {
namespace {

// The record's defaults: full pinyin, seven per page, font size 15, and Ctrl+Alt+A copying to the
// clipboard. The app list has eighteen entries, checked at fixed positions, so reordering it shows
// here.
TEST(VornAppConfig, DefaultsAreThoseOfTheRecord) {
  const VornAppConfig c;
  EXPECT_EQ(c.pinyin_schema, PinyinSchemaOption::fullPinyin);
  EXPECT_EQ(c.page_size, 7);
  EXPECT_EQ(c.candidate_font_size, 15.0);
  EXPECT_EQ(c.screenshot_shortcut, (ScreenshotShortcut{0, 0x1800}));
  EXPECT_EQ(c.screenshot_action, ScreenshotAction::copyToClipboard);
  EXPECT_EQ(c.screenshot_ink_color, "FF3B30");
  ASSERT_EQ(c.ascii_default_apps.size(), 18u);
  EXPECT_EQ(c.ascii_default_apps.front(), "org.gnome.Terminal");
  EXPECT_EQ(c.ascii_default_apps[3], "org.kde.konsole");
  EXPECT_EQ(c.ascii_default_apps[14], "code");
  EXPECT_EQ(c.ascii_default_apps.back(), "jetbrains-idea-ce");
}

TEST(VornAppConfig, DecodingFailsAsAWholeOnAnyBadValue) {
  // decode gives no record at all if any present key has the wrong type or value; there is no
  // partial result. Integers must be JSON integers, fuzzy_flags must fit in 32 unsigned bits,
  // booleans must be true or false, and enums must match a raw value exactly. The top level must
  // be a complete object in valid UTF-8.
  const char* bad[] = {
      R"({"page_size":"9"})",
      R"({"page_size":7.0})",
      R"({"page_size":9223372036854775808})",
      R"({"candidate_theme":"dark"})",
      R"({"pinyin_schema":"Full_pinyin"})",
      R"({"fuzzy_flags":-1})",
      R"({"fuzzy_flags":4294967296})",
      R"({"fuzzy_flags":1.5})",
      R"({"show_hud_badge":1})",
      R"({"show_hud_badge":"true"})",
      R"({"charset":7})",
      R"({"candidate_font_size":"15"})",
      R"({"ascii_default_apps":["a",1]})",
      R"({"ascii_default_apps":"a"})",
      R"({"screenshot_shortcut":{"keyCode":0}})",
      R"({"screenshot_shortcut":{"keyCode":0,"carbonModifiers":6144.5}})",
      R"({"screenshot_shortcut":[0,6144]})",
      R"({"screenshot_action":"print"})",
      R"({"page_size":9,"screenshot_action":1})",  // a good key does not save the record
      R"([])",
      R"("config")",
      R"(null)",
      R"(7)",
      R"({"page_size":9)",
      "",
      "{\"charset\":\"\xFF\"}",  // not UTF-8
  };
  for (const char* text : bad) EXPECT_FALSE(VornAppConfig::decode(text)) << text;
}

TEST(VornAppConfig, DecodingKeepsDefaultsForAbsentAndNullKeys) {
  // Keys that are absent or null keep their defaults, and unknown keys are ignored whatever they
  // hold.
  EXPECT_EQ(VornAppConfig::decode("{}"), VornAppConfig());

  auto c = VornAppConfig::decode(R"({"page_size":9,"unknown":[1,{"x":null}],"candidate_theme":null})");
  ASSERT_TRUE(c);
  VornAppConfig want;
  want.page_size = 9;
  EXPECT_EQ(*c, want);

  // Values are not range-checked. A zero page size, a negative ink width, an unknown charset and
  // an empty app list are all kept, and an integral 15 is accepted for a double field.
  c = VornAppConfig::decode(
      R"({"candidate_font_size":15,"screenshot_ink_width":-2.5,"fuzzy_flags":4294967295,"page_size":0,)"
      R"("charset":"klingon","ascii_default_apps":[],"screenshot_shortcut":{"carbonModifiers":256,"keyCode":105,"x":1},)"
      R"("pinyin_schema":"zhineng_abc","screenshot_action":"save_to_file","candidate_theme":"ink_dark"})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->candidate_font_size, 15.0);
  EXPECT_EQ(c->screenshot_ink_width, -2.5);
  EXPECT_EQ(c->fuzzy_flags, 4294967295u);
  EXPECT_EQ(c->page_size, 0);
  EXPECT_EQ(c->charset, "klingon");
  EXPECT_TRUE(c->ascii_default_apps.empty());
  EXPECT_EQ(c->screenshot_shortcut, (ScreenshotShortcut{105, 256}));
  EXPECT_EQ(c->pinyin_schema, PinyinSchemaOption::zhinengAbc);
  EXPECT_EQ(c->screenshot_action, ScreenshotAction::saveToFile);
  EXPECT_EQ(c->candidate_theme, CandidateThemeOption::inkDark);

  // The last of duplicate keys counts; negative page sizes are kept.
  c = VornAppConfig::decode(R"({"page_size":3,"page_size":-4})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->page_size, -4);
}

// encode writes every field, defaults included, in declaration order with no whitespace. It
// escapes quotes inside strings and writes doubles with a fractional part, such as 15.0 and 4.0.
TEST(VornAppConfig, EncodesAllKeysCompactlyInFieldOrder) {
  VornAppConfig c;
  c.ascii_default_apps = {"a\"b"};
  const auto text = c.encode();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            R"({"pinyin_schema":"full_pinyin","fuzzy_flags":0,"charset":"simplified","punctuation_mode":"chinese",)"
            R"("smart_numeric_punct":true,"page_size":7,"shift_toggle_action":"commit_raw_ascii",)"
            R"("arrow_keys_mode":"candidate_highlight","auto_english_camelcase":true,"enable_english_candidates":true,)"
            R"("enable_v_mode":true,"enable_macros":true,"enable_abbrev_pinyin":true,"enable_typo_correction":true,)"
            R"("ascii_default_apps":["a\"b"],"candidate_orientation":"horizontal","candidate_theme":"system_vibrancy",)"
            R"("candidate_font_size":15.0,"show_hud_badge":true,"screenshot_enabled":true,)"
            R"("screenshot_shortcut":{"keyCode":0,"carbonModifiers":6144},"screenshot_action":"copy_to_clipboard",)"
            R"("screenshot_highlight_windows":true,"screenshot_play_sound":true,"screenshot_ink_color":"FF3B30",)"
            R"("screenshot_ink_width":4.0})");
  // toJSON must hold exactly fieldCount keys, so a field added to the list without updating
  // fieldCount fails here.
  EXPECT_EQ(c.toJSON()->size(), VornAppConfig::fieldCount);
}

TEST(VornAppConfig, RoundTripsDefaultsAndChangedRecords) {
  EXPECT_EQ(VornAppConfig::decode(*VornAppConfig().encode()), VornAppConfig());
  // Extremes survive a round trip: all 32 flag bits, the INT64_MIN page size, 0.1 and 1e300, a
  // non-ASCII charset, and all four modifier bits.
  VornAppConfig c;
  c.fuzzy_flags = 0xFFFFFFFF;
  c.page_size = std::numeric_limits<std::int64_t>::min();
  c.candidate_font_size = 0.1;
  c.screenshot_ink_width = 1e300;
  c.charset = "繁";
  c.candidate_orientation = CandidateOrientationOption::vertical;
  c.screenshot_shortcut = {126, 0x1B00};
  EXPECT_EQ(VornAppConfig::decode(*c.encode()), c);
}

TEST(VornAppConfig, NonFiniteNumbersCannotBeEncoded) {
  // NaN and infinity, of either sign and in either double field, make encode and toJSON return
  // nothing.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    VornAppConfig c;
    c.candidate_font_size = bad;
    EXPECT_FALSE(c.encode());
    c = VornAppConfig();
    c.screenshot_ink_width = -bad;
    EXPECT_FALSE(c.toJSON());
  }
}

// An invalid byte in memory does not stop encoding, but it comes back as U+FFFD (EF BF BD), so
// such a string does not survive a round trip unchanged.
TEST(VornAppConfig, InvalidUtf8InMemoryIsEncodedAsReplacementCharacters) {
  VornAppConfig c;
  c.screenshot_ink_color = "F\xFF";
  const auto text = c.encode();
  ASSERT_TRUE(text);
  const auto back = VornAppConfig::decode(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->screenshot_ink_color, "F\xEF\xBF\xBD");
}

// Equality compares every field, including list contents and the shortcut's mask. Doubles compare
// by value, so 15 equals 15.0.
TEST(VornAppConfig, EqualityIsFieldWise) {
  VornAppConfig a, b;
  EXPECT_EQ(a, b);
  b.ascii_default_apps.push_back("x");
  EXPECT_NE(a, b);
  b = a;
  b.screenshot_shortcut.carbonModifiers |= 0x1;
  EXPECT_NE(a, b);
  b = a;
  b.candidate_font_size = 15;  // numerically equal
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace vorn::app
