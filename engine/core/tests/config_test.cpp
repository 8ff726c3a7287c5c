// Tests of the settings record: defaults, JSON reading and writing, and bad values.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "core/config.h"

namespace vorn {
namespace {

using Edit = std::function<void(EngineConfig&)>;

// Starts from a default record and applies the edit only when there is one. A case with no edit
// therefore expects the defaults unchanged, as for "{}" or for a text made only of unknown keys.
EngineConfig with(const Edit& edit) {
  EngineConfig c;
  if (edit) edit(c);
  return c;
}

// The defaults exactly as written: the keys in order and the 20-entry list.
constexpr const char* kDefaultJson =
    R"({"pinyin_schema":"full_pinyin","fuzzy_flags":0,"charset":"simplified","punctuation_mode":"chinese",)"
    R"("smart_numeric_punct":true,"page_size":7,"shift_toggle_action":"commit_raw_ascii",)"
    R"("arrow_keys_mode":"candidate_highlight","auto_english_camelcase":true,"enable_english_candidates":true,)"
    R"("enable_v_mode":true,"enable_macros":true,"enable_abbrev_pinyin":true,"enable_typo_correction":true,)"
    R"("ascii_default_apps":["com.apple.Terminal","com.googlecode.iterm2","org.alacritty","dev.warp.Warp-Stable",)"
    R"("net.kovidgoyal.kitty","com.mitchellh.ghostty","com.microsoft.VSCode","com.jetbrains.intellij",)"
    R"("WindowsTerminal.exe","wt.exe","cmd.exe","powershell.exe","pwsh.exe","conhost.exe","mintty.exe",)"
    R"("wezterm-gui.exe","alacritty.exe","Code.exe","devenv.exe","idea64.exe"]})";

// Pins every default, including the tuning fields that never appear in kDefaultJson. The
// serialized text is compared byte for byte, so changing a default, a key's spelling or the key
// order fails here.
TEST(EngineConfig, DefaultsAndTheirText) {
  EngineConfig c;
  EXPECT_EQ(c.pinyin_schema, PinyinSchema::FullPinyin);
  EXPECT_EQ(c.page_size, 7u);
  EXPECT_EQ(c.ascii_default_apps.size(), 20u);
  EXPECT_EQ(c.beam_width, 8u);
  EXPECT_EQ(c.beam_branching, 2u);
  EXPECT_EQ(c.max_final_paths, 24u);
  EXPECT_EQ(c.word_penalty, 880);
  EXPECT_EQ(c.syllable_bonus, 140);
  EXPECT_EQ(c.path_score_per_unit, 2200);
  EXPECT_EQ(c.path_score_base, 9000);
  EXPECT_EQ(c.bigram_bonus_cap, 1750);
  EXPECT_EQ(c.skip_bigram_cap, 420);
  EXPECT_EQ(c.tail_bigram_cap, 360);
  // The parentheses stop the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(c.sentence_rank_bonus, (std::array<std::int32_t, 3>{300, -120, -260}));
  EXPECT_EQ(c.serialize(), kDefaultJson);
}

// One reader case: the text, whether it must be accepted, and, when accepted, the edit that turns
// the defaults into the expected record.
struct ReadCase {
  const char* name;
  // The text is a std::string rather than a C string so that cases with embedded NUL bytes keep
  // their full length.
  std::string json;
  bool ok;
  Edit expect = nullptr;  // applied to the defaults: the record an accepted text must give
};

// Each text goes through deserialize. An accepted text must give exactly the default record with
// the case's edit applied, and a rejected one must carry a non-empty message.
TEST(EngineConfig, ReaderAcceptsAndRejects) {
  const std::vector<ReadCase> cases = {
      // Shapes.
      {"empty object", "{}", true},
      {"empty array", "[]", true},
      {"white space around", " \t\r\n{ }\n ", true},
      {"array form, fewer elements", R"(["sogou",7])", true,
       [](EngineConfig& c) { c.pinyin_schema = PinyinSchema::Sogou, c.fuzzy_flags = 7; }},
      {"array form, all 15",
       R"(["microsoft",3,"traditional","english",false,9,"discard_preedit","preedit_caret",)"
       R"(false,false,false,false,false,false,["x"]])",
       true,
       [](EngineConfig& c) {
         // In the positional array form the 15 values follow the key order of the written object:
         // schema, fuzzy flags, charset, punctuation, smart numeric punctuation, page size, shift
         // action, arrow keys, six booleans, then the list. A 16th element is rejected.
         c.pinyin_schema = PinyinSchema::Microsoft, c.fuzzy_flags = 3, c.charset = CharsetMode::Traditional;
         c.punctuation_mode = PunctuationMode::English, c.smart_numeric_punct = false, c.page_size = 9;
         c.shift_toggle_action = ShiftToggleAction::DiscardPreedit, c.arrow_keys_mode = ArrowKeysMode::PreeditCaret;
         // Chained assignment turns off all three booleans in one statement, mirroring the six
         // false values at positions 9 to 14.
         c.auto_english_camelcase = c.enable_english_candidates = c.enable_v_mode = false;
         c.enable_macros = c.enable_abbrev_pinyin = c.enable_typo_correction = false;
         c.ascii_default_apps = {"x"};
       }},
      {"array form, 16 elements", R"(["full_pinyin",0,"simplified","chinese",true,7,"commit_raw_ascii",)"
                                  R"("candidate_highlight",true,true,true,true,true,true,[],0])",
       false},
      {"array form, enum as object", R"([{"ziranma":null}])", true, [](EngineConfig& c) { c.pinyin_schema = PinyinSchema::Ziranma; }},
      {"array form, wrong type", R"([0])", false},
      {"top-level null", "null", false},
      {"top-level number", "7", false},
      {"top-level string", R"("{}")", false},
      {"empty text", "", false},
      {"only white space", "  \n", false},
      {"unclosed", "[", false},
      {"unclosed object", R"({"page_size":7)", false},
      {"trailing value", "{}{}", false},
      {"trailing text", "{} x", false},
      {"trailing bracket", "[]]", false},
      {"trailing NUL", std::string("{}\0", 3), false},
      {"NUL then text", std::string("{}\0x", 4), false},
      {"comment", "{/* no */}", false},
      {"trailing comma", R"({"page_size":7,})", false},
      // A leading byte-order mark (an editor's) is taken; anywhere else it is text.
      {"leading byte-order mark", "\xEF\xBB\xBF{\"page_size\":9}", true, [](EngineConfig& c) { c.page_size = 9; }},
      {"byte-order mark after white space", " \xEF\xBB\xBF{}", false},
      {"byte-order mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF{}", false},

      // Unknown keys are skipped whatever their value.
      {"unknown array of number and object", R"({"page_size":12,"candidate_theme":[1,{"a":"b"}]})", true,
       [](EngineConfig& c) { c.page_size = 12; }},
      {"unknown nested deeply", R"({"x":{"y":[[{"z":null}],{"w":{"d":1,"d":2}}],"v":-1.5e3},"page_size":9})", true,
       [](EngineConfig& c) { c.page_size = 9; }},
      {"unknown scalars and repeats", R"({"a":null,"b":"s","a":true,"c":18446744073709551616})", true},
      {"settings record of the application",
       R"({"candidate_orientation":"horizontal","screenshot_shortcut":{"keyCode":0,"carbonModifiers":6144},)"
       R"("page_size":5,"font_size":16.5})",
       true, [](EngineConfig& c) { c.page_size = 5; }},

      // Duplicate keys, even with equal values.
      {"duplicate, different values", R"({"charset":"traditional","charset":"simplified"})", false},
      {"duplicate, equal values", R"({"page_size":7,"page_size":7})", false},
      {"duplicate list", R"({"ascii_default_apps":[],"ascii_default_apps":[]})", false},
      {"duplicate after unknown", R"({"enable_v_mode":true,"z":[],"enable_v_mode":true})", false},

      // fuzzy_flags: an integer of 0..4294967295, stored masked.
      {"fuzzy 65535", R"({"fuzzy_flags":65535})", true, [](EngineConfig& c) { c.fuzzy_flags = 4095; }},
      {"fuzzy max", R"({"fuzzy_flags":4294967295})", true, [](EngineConfig& c) { c.fuzzy_flags = 0xfff; }},
      {"fuzzy 0x123", R"({"fuzzy_flags":291})", true, [](EngineConfig& c) { c.fuzzy_flags = 0x123; }},
      {"fuzzy minus zero", R"({"fuzzy_flags":-0})", true},
      {"fuzzy -1", R"({"fuzzy_flags":-1})", false},
      {"fuzzy 1.5", R"({"fuzzy_flags":1.5})", false},
      {"fuzzy 1.0", R"({"fuzzy_flags":1.0})", false},
      {"fuzzy 1e2", R"({"fuzzy_flags":1e2})", false},
      {"fuzzy 4294967296", R"({"fuzzy_flags":4294967296})", false},
      {"fuzzy beyond u64", R"({"fuzzy_flags":18446744073709551616})", false},
      {"fuzzy string", R"({"fuzzy_flags":"7"})", false},
      {"fuzzy null", R"({"fuzzy_flags":null})", false},

      // page_size: a non-negative integer, stored as given.
      {"page 0", R"({"page_size":0})", true, [](EngineConfig& c) { c.page_size = 0; }},
      {"page max", R"({"page_size":18446744073709551615})", true,
       [](EngineConfig& c) { c.page_size = 18446744073709551615u; }},
      {"page 7.0", R"({"page_size":7.0})", false},
      {"page 7e0", R"({"page_size":7e0})", false},
      {"page -1", R"({"page_size":-1})", false},
      {"page beyond u64", R"({"page_size":18446744073709551616})", false},
      {"page true", R"({"page_size":true})", false},

      // Enumerations: exact spellings, or {"spelling": null}.
      {"schema xiaohe", R"({"pinyin_schema":"xiaohe"})", true, [](EngineConfig& c) { c.pinyin_schema = PinyinSchema::Xiaohe; }},
      {"schema zhineng_abc", R"({"pinyin_schema":"zhineng_abc"})", true,
       [](EngineConfig& c) { c.pinyin_schema = PinyinSchema::ZhinengAbc; }},
      {"schema Xiaohe", R"({"pinyin_schema":"Xiaohe"})", false},
      {"schema with space", R"({"pinyin_schema":"xiaohe "})", false},
      {"schema empty", R"({"pinyin_schema":""})", false},
      {"schema number", R"({"pinyin_schema":1})", false},
      {"schema null", R"({"pinyin_schema":null})", false},
      {"schema object form", R"({"pinyin_schema":{"xiaohe":null}})", true,
       [](EngineConfig& c) { c.pinyin_schema = PinyinSchema::Xiaohe; }},
      {"charset object form", R"({"charset":{"traditional":null}})", true,
       [](EngineConfig& c) { c.charset = CharsetMode::Traditional; }},
      {"object form, wrong case", R"({"pinyin_schema":{"Xiaohe":null}})", false},
      {"object form, non-null value", R"({"pinyin_schema":{"xiaohe":1}})", false},
      {"object form, two variants", R"({"pinyin_schema":{"xiaohe":null,"sogou":null}})", false},
      {"object form, same variant twice", R"({"pinyin_schema":{"xiaohe":null,"xiaohe":null}})", false},
      {"object form, empty", R"({"pinyin_schema":{}})", false},
      {"enum in array", R"({"pinyin_schema":["xiaohe"]})", false},
      {"charset Traditional", R"({"charset":"Traditional"})", false},
      {"punctuation english", R"({"punctuation_mode":"english"})", true,
       [](EngineConfig& c) { c.punctuation_mode = PunctuationMode::English; }},
      {"shift commit_candidate", R"({"shift_toggle_action":"commit_candidate"})", true,
       [](EngineConfig& c) { c.shift_toggle_action = ShiftToggleAction::CommitCandidate; }},
      {"shift spelling of another enum", R"({"shift_toggle_action":"english"})", false},
      {"arrows preedit_caret", R"({"arrow_keys_mode":"preedit_caret"})", true,
       [](EngineConfig& c) { c.arrow_keys_mode = ArrowKeysMode::PreeditCaret; }},

      // Booleans take true or false only.
      {"bool false", R"({"enable_macros":false})", true, [](EngineConfig& c) { c.enable_macros = false; }},
      {"bool as string", R"({"enable_macros":"false"})", false},
      {"bool as number", R"({"enable_macros":0})", false},
      {"bool null", R"({"enable_macros":null})", false},

      // The list of applications: an array of strings, replacing the default.
      {"apps empty", R"({"ascii_default_apps":[]})", true, [](EngineConfig& c) { c.ascii_default_apps.clear(); }},
      {"apps two", R"({"ascii_default_apps":["a","b"]})", true,
       [](EngineConfig& c) { c.ascii_default_apps = {"a", "b"}; }},
      {"apps escapes", R"({"ascii_default_apps":["\u5fae\u4fe1","\ud83d\ude00","a\"b\\c"]})", true,
       [](EngineConfig& c) { c.ascii_default_apps = {"微信", "\U0001F600", "a\"b\\c"}; }},
      {"apps as string", R"({"ascii_default_apps":"com.apple.Terminal"})", false},
      {"apps number element", R"({"ascii_default_apps":["a",1]})", false},
      {"apps null element", R"({"ascii_default_apps":[null]})", false},
      {"apps nested array", R"({"ascii_default_apps":[["a"]]})", false},
      {"apps null", R"({"ascii_default_apps":null})", false},
      {"apps lone surrogate escape", R"({"ascii_default_apps":["\ud800"]})", false},

      // Invalid UTF-8 anywhere rejects the text.
      {"invalid byte in a list", "{\"ascii_default_apps\":[\"\xff\"]}", false},
      {"overlong in an unknown value", "{\"x\":\"\xc0\xaf\"}", false},
      {"encoded surrogate in a key", "{\"\xed\xa0\x80\":1}", false},
      {"truncated sequence", "{\"x\":\"\xe5\xbe\"}", false},
      {"invalid byte after the value", "{}\xff", false},
      {"raw control character in a string", "{\"x\":\"a\x01\"}", false},
  };
  // SCOPED_TRACE tags any failure with the case name, since the table holds many cases.
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto r = EngineConfig::deserialize(tc.json);
    // ASSERT rather than EXPECT, so that a mismatch stops the case before the record or the error
    // is read from the wrong branch. The message shows the reader's error, or "accepted" when a
    // text that should fail passed.
    ASSERT_EQ(r.ok(), tc.ok) << (r.ok() ? std::string("accepted") : r.error().message);
    if (r.ok()) {
      // A null expect yields the plain defaults, so cases such as unknown keys or "-0" for
      // fuzzy_flags must leave the record untouched.
      EXPECT_EQ(*r, with(tc.expect));
    } else {
      EXPECT_FALSE(r.error().message.empty());
    }
  }
}

// The messages quote the offending key or spelling in backticks. find checks only for that
// substring, so the wording around it may change freely.
TEST(EngineConfig, ErrorsNameTheirCause) {
  auto dup = EngineConfig::deserialize(R"({"charset":"simplified","charset":"simplified"})");
  ASSERT_FALSE(dup.ok());
  EXPECT_NE(dup.error().message.find("duplicate field `charset`"), std::string::npos);
  auto variant = EngineConfig::deserialize(R"({"pinyin_schema":"Xiaohe"})");
  ASSERT_FALSE(variant.ok());
  EXPECT_NE(variant.error().message.find("unknown variant `Xiaohe`"), std::string::npos);
}

// Tuning fields are unknown keys to the reader. Like any unknown key they are skipped without
// error, so the record stays equal to the defaults even though values were given.
TEST(EngineConfig, TuningFieldsAreNotReadFromJson) {
  auto r = EngineConfig::deserialize(R"({"beam_width":1,"word_penalty":5,"sentence_rank_bonus":[0,0,0]})");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, EngineConfig{});
}

// Text to record to text must be the identity for the defaults, and record to text to record must
// be the identity for every variant.
TEST(EngineConfig, RoundTrips) {
  // The defaults: text to record to the same text.
  auto d = EngineConfig::deserialize(kDefaultJson);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(*d, EngineConfig{});
  EXPECT_EQ(d->serialize(), kDefaultJson);

  // Every variant of every enumeration, and every field changed.
  for (std::uint8_t schema = 0; schema < 6; ++schema) {
    // Six schemas are cast from 0 to 5. Parity alternates the two-valued enumerations and
    // booleans, and schema % 3 covers all three shift actions, so every enumeration variant is
    // written and read at least once.
    EngineConfig c;
    c.pinyin_schema = static_cast<PinyinSchema>(schema);
    c.fuzzy_flags = 0xfff;
    c.charset = schema % 2 ? CharsetMode::Traditional : CharsetMode::Simplified;
    c.punctuation_mode = schema % 2 ? PunctuationMode::Chinese : PunctuationMode::English;
    c.smart_numeric_punct = schema % 2 == 0;
    // Page sizes at the very top of the unsigned 64-bit range check that large integers survive
    // the round trip exactly.
    c.page_size = 18446744073709551615u - schema;
    c.shift_toggle_action = static_cast<ShiftToggleAction>(schema % 3);
    c.arrow_keys_mode = schema % 2 ? ArrowKeysMode::CandidateHighlight : ArrowKeysMode::PreeditCaret;
    c.auto_english_camelcase = c.enable_v_mode = c.enable_abbrev_pinyin = schema % 2 == 0;
    c.enable_english_candidates = c.enable_macros = c.enable_typo_correction = schema % 2 == 1;
    // The entries cover the empty string, quotes, backslashes, a Windows path, non-ASCII text, an
    // astral character, raw control bytes, DEL and U+2028/U+2029, so every escaping path in the
    // writer must read back to the same bytes.
    c.ascii_default_apps = {
        "",
        "say \"hi\"",
        R"(C:\Program Files\Tool\tool.exe)",
        "trailing\\",
        "微信 WeChat",
        "\U0001F600 emoji",
        "tab\tnew\nline\x01\x1f\x7f",
        "slash/and\\back",
        "\u2028\u2029",
    };
    SCOPED_TRACE(static_cast<int>(schema));
    std::string text = c.serialize();
    // The writer's form is compact: no space after colons and no newlines anywhere. None of the
    // entries contain ": " themselves, so this check only sees separators.
    EXPECT_EQ(text.find(": "), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    auto back = EngineConfig::deserialize(text);
    ASSERT_TRUE(back.ok()) << back.error().message << "\n" << text;
    EXPECT_EQ(*back, c);
    // Writing again after reading gives identical text, so the writer's output depends only on the
    // record's contents.
    EXPECT_EQ(back->serialize(), text);
  }
}

// Writing drops the tuning fields, so reading the text back restores their defaults: 8 for
// beam_width and {300, -120, -260} for sentence_rank_bonus.
TEST(EngineConfig, WriterKeepsTuningOutAndMendsBadText) {
  EngineConfig c;
  c.beam_width = 99;
  c.sentence_rank_bonus = {1, 2, 3};
  // Invalid UTF-8 in entries is mended when written, one U+FFFD per bad byte: "\xff\xfe" gives two
  // replacement characters and the truncated "\xe5" gives one.
  c.ascii_default_apps = {"ok", "bad\xff\xfe", "cut\xe5"};
  std::string text = c.serialize();
  EXPECT_TRUE(utf8::is_valid(text));
  EXPECT_EQ(text.find("beam_width"), std::string::npos);
  auto back = EngineConfig::deserialize(text);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->beam_width, 8u);
  EXPECT_EQ(back->sentence_rank_bonus, (std::array<std::int32_t, 3>{300, -120, -260}));
  EXPECT_EQ(back->ascii_default_apps, (std::vector<std::string>{"ok", "bad\uFFFD\uFFFD", "cut\uFFFD"}));
}

// Compares the writer against nlohmann's compact dump with non-ASCII left unescaped and invalid
// bytes replaced. Parsing the writer's own text supplies the key order, which ordered_json keeps.
// The list is then overwritten with the raw entries so that the library does its own replacement
// of broken bytes for the comparison.
TEST(EngineConfig, WriterWritesWhatTheJsonLibraryWrites) {
  // Every text escape, bytes at the ends of the ASCII range, non-ASCII and
  // broken text: the written text is the library's compact form of the same
  // document, byte for byte.
  const std::vector<std::vector<std::string>> lists = {
      {},
      {""},
      {"\"", "\\", "/", "\b\f\n\r\t", std::string("nul\0in", 6), "\x01\x1f\x20\x7e\x7f"},
      {"\x80", "\xc3\xa9t\xc3\xa9", "\xe4\xb8\xad\"\n", "\xff\xfe", "\xed\xa0\x80", "\xf4\x90\x80\x80", "cut\xe5"},
      default_ascii_default_apps(),
  };
  for (std::size_t n = 0; n < lists.size(); ++n) {
    SCOPED_TRACE(n);
    EngineConfig c;
    c.pinyin_schema = static_cast<PinyinSchema>(n % 6);
    c.fuzzy_flags = static_cast<std::uint32_t>(n * 977);
    // Case 3, the list of broken sequences, also carries the largest page size, so the number
    // formatting is compared at the top of the range.
    c.page_size = n == 3 ? 18446744073709551615u : n;
    c.enable_macros = n % 2 == 0;
    c.ascii_default_apps = lists[n];
    // Parsing the writer's output also requires that output to be valid JSON even when the entries
    // were not valid UTF-8.
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(c.serialize());
    j["ascii_default_apps"] = lists[n];
    EXPECT_EQ(c.serialize(), j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  }
}

TEST(EngineConfig, ClientListsReadAsWritten) {
  // The reader keeps a list as the default list while its entries follow
  // the defaults: every departure (at the start, in the middle, at the end,
  // by one entry more or less) must still give exactly the entries read.
  const std::vector<std::string> defaults = default_ascii_default_apps();
  // Copies the default list and replaces one entry, giving a list of the same length that differs
  // at a single index.
  auto changed = [&defaults](std::size_t at, const char* entry) {
    std::vector<std::string> v = defaults;
    v[at] = entry;
    return v;
  };
  std::vector<std::string> longer = defaults;
  longer.push_back("x");
  // The cases are the defaults, empty, the first entry alone, one entry fewer, one entry more, a
  // change at the start, middle and end, and index 10 replaced by its neighbour at 11, which
  // repeats an existing entry but still departs from the defaults.
  const std::vector<std::vector<std::string>> lists = {
      defaults,
      {},
      {defaults[0]},
      std::vector<std::string>(defaults.begin(), defaults.end() - 1),
      longer,
      changed(0, "x"),
      changed(7, "x"),
      changed(19, "x"),
      changed(10, defaults[11].c_str()),
  };
  for (std::size_t n = 0; n < lists.size(); ++n) {
    SCOPED_TRACE(n);
    for (const bool as_array : {false, true}) {
      nlohmann::ordered_json j;
      // The array form is built from the default document's values in key order, with the last
      // value replaced by the list under test.
      if (as_array) {
        // The 15 values in key order, the list last.
        const auto defaults_doc = nlohmann::ordered_json::parse(EngineConfig{}.serialize());
        j = nlohmann::ordered_json::array();
        for (const auto& member : defaults_doc.items()) j.push_back(member.value());
        j.back() = lists[n];
      } else {
        j = {{"ascii_default_apps", lists[n]}};
      }
      auto c = EngineConfig::deserialize(j.dump());
      ASSERT_TRUE(c.ok()) << c.error().message;
      EXPECT_EQ(c->ascii_default_apps, lists[n]);
      // The list counts as the default exactly when its entries equal the defaults, and the whole
      // record equals a default record only then.
      EXPECT_EQ(c->ascii_default_apps.is_default(), lists[n] == defaults);
      EXPECT_EQ(*c == EngineConfig{}, lists[n] == defaults);
    }
  }
}

// A copy shares the list's storage, as the equal addresses of entries() show. Changing one copy
// detaches it and leaves the other as it was.
TEST(EngineConfig, CopiesShareTheirClientListUntilOneChanges) {
  EngineConfig a;
  a.ascii_default_apps = {"a", "b"};
  EngineConfig b = a;
  EXPECT_EQ(&a.ascii_default_apps.entries(), &b.ascii_default_apps.entries());
  b.ascii_default_apps.push_back("c");
  EXPECT_EQ(a.ascii_default_apps, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(b.ascii_default_apps, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(a == b);
  b.ascii_default_apps = {"a", "b"};
  // Two lists built separately compare equal by their entries, not by shared storage.
  EXPECT_TRUE(a == b);  // equal entries in lists of their own

  // A list equal to the defaults, however it was made, is the default list.
  EngineConfig d;
  // Assigning entries equal to the defaults makes the list the default one. Clearing it then gives
  // an empty list that is no longer the default.
  d.ascii_default_apps = default_ascii_default_apps();
  EXPECT_TRUE(d.ascii_default_apps.is_default());
  d.ascii_default_apps.clear();
  EXPECT_TRUE(d.ascii_default_apps.empty());
  EXPECT_FALSE(d.ascii_default_apps.is_default());
  EXPECT_TRUE(EngineConfig{}.ascii_default_apps.is_default());
  EXPECT_EQ(EngineConfig{}.ascii_default_apps, default_ascii_default_apps());
}

TEST(EngineConfig, ClientMatching) {
  struct Case {
    const char* entry;
    const char* client;
    bool match;
  };
  // An entry with no separator matches the whole client identifier or the client's last path
  // component, after either "/" or "\", with only ASCII letters compared without case. An entry
  // containing a separator must match exactly. A client ending in a separator has an empty last
  // component, which only the empty entry matches.
  const Case cases[] = {
      {"com.apple.Terminal", "com.apple.Terminal", true},
      {"com.apple.Terminal", "com.apple.terminal", true},  // no separator: the whole identifier, any case
      {"com.apple.Terminal", "com.apple.Terminal2", false},
      {"com.apple.Terminal", "", false},
      {"cmd.exe", R"(C:\Windows\System32\CMD.EXE)", true},
      {"Code.exe", "/opt/vscode/code.exe", true},
      {"cmd.exe", R"(C:\Windows\cmd.exe.bak)", false},
      {"cmd.exe", R"(C:\cmd.exe\)", false},  // the last component is empty
      {"cmd.exe", "C:/tools\\cmd.exe", true},
      {"wt.exe", "xwt.exe", false},
      {"a/b", "a/b", true},                  // exact, separator and all
      {"A/B", "a/b", false},                 // case only counts on the last component
      {"\xc3\x89.exe", "\xc3\xa9.exe", false},  // only ASCII letters fold
      {"", "dir/", true},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(config::client_matches(tc.entry, tc.client), tc.match) << tc.entry << " / " << tc.client;
  }

  // The default list matches bundle identifiers directly and Windows clients by the executable
  // name at the end of the path. An empty client matches nothing, and once the list is cleared no
  // client matches.
  EngineConfig c;
  EXPECT_TRUE(c.is_ascii_default_app("com.googlecode.iterm2"));
  EXPECT_TRUE(c.is_ascii_default_app(R"(C:\Program Files\WindowsApps\WindowsTerminal.exe)"));
  EXPECT_TRUE(c.is_ascii_default_app("net.kovidgoyal.kitty"));
  EXPECT_FALSE(c.is_ascii_default_app("com.apple.Safari"));
  EXPECT_FALSE(c.is_ascii_default_app(""));
  c.ascii_default_apps.clear();
  EXPECT_FALSE(c.is_ascii_default_app("com.apple.Terminal"));
}

}  // namespace
}  // namespace vorn
