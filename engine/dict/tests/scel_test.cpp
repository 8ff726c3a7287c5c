// Tests of the .scel reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "base/text.h"
#include "dict/scel.h"
#include "pinyin/syllable.h"
#include "test_support/syllables.h"

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::ids;

void put_u16(Bytes& b, std::size_t pos, std::uint16_t v) { le::store_u16(b.data() + pos, v); }

void push_u16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

Bytes utf16(std::u16string_view s) {
  Bytes b;
  for (char16_t u : s) push_u16(b, u);
  return b;
}

// A cell dictionary laid out byte by byte: the 5444-byte header with its
// magic, title, category and pinyin count, then whatever the test appends.
struct ScelFile {
  Bytes b;

  explicit ScelFile(std::uint16_t pinyin_count, std::u16string_view title = u"测试", std::u16string_view category = u"城市",
                    std::uint8_t kind = 0x44)
      : b(scel::kPinyinTableOffset, 0) {
    const std::uint8_t magic[8] = {0x40, 0x15, 0x00, 0x00, kind, 0x43, 0x53, 0x01};
    std::copy(std::begin(magic), std::end(magic), b.begin());
    set_name(scel::kTitleOffset, title);
    set_name(scel::kCategoryOffset, category);
    put_u16(b, scel::kPinyinCountOffset, pinyin_count);
  }
  void set_name(std::size_t offset, std::u16string_view s) {
    for (std::size_t i = 0; i < s.size() && i < 260; ++i) put_u16(b, offset + 2 * i, s[i]);
  }
  ScelFile& u16(std::uint16_t v) {
    push_u16(b, v);
    return *this;
  }
  ScelFile& raw(const Bytes& bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // Pinyin record: index, byte length, UTF-16LE text.
  ScelFile& pinyin(std::uint16_t index, std::u16string_view text) {
    u16(index).u16(static_cast<std::uint16_t>(2 * text.size()));
    return raw(utf16(text));
  }
  // Group header: word count and the pinyin index list.
  ScelFile& group(std::uint16_t words, std::vector<std::uint16_t> indexes) {
    u16(words).u16(static_cast<std::uint16_t>(2 * indexes.size()));
    for (auto i : indexes) u16(i);
    return *this;
  }
  // Word record with an extra block that starts with the frequency.
  ScelFile& word(std::u16string_view text, std::optional<std::uint16_t> freq = std::nullopt, std::size_t pad = 8) {
    u16(static_cast<std::uint16_t>(2 * text.size())).raw(utf16(text));
    if (!freq) return u16(0);
    u16(static_cast<std::uint16_t>(2 + pad)).u16(*freq);
    return raw(Bytes(pad, 0xAB));
  }
  // The four syllables most tests use: 0 ni, 1 hao, 2 shi, 3 jie.
  ScelFile& standard_table() { return pinyin(0, u"ni").pinyin(1, u"hao").pinyin(2, u"shi").pinyin(3, u"jie"); }
};

Result<ImportedLexicon, DictError> parse(const Bytes& b) { return scel::parse_scel_bytes(b); }

std::vector<std::string> words_of(const Result<ImportedLexicon, DictError>& r) {
  std::vector<std::string> out;
  if (!r.ok()) return {"<error: " + r.error().message() + ">"};
  for (const auto& e : r->entries) out.push_back(e.text);
  return out;
}

TEST(Scel, MainPath) {
  ScelFile f(4, u"测试词库", u"城市信息");
  f.standard_table();
  f.group(3, {0, 1}).word(u"你好", 7).word(u"拟好").word(u"泥好", 0);
  f.group(1, {2, 3}).word(u"世界", 65535, 30);
  f.group(1, {3}).word(u"界", 12, 0);  // extra block of exactly 2 bytes
  const auto r = parse(f.b);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->name, "测试词库");
  EXPECT_EQ(r->category, "城市信息");
  ASSERT_EQ(r->entries.size(), 5u);
  EXPECT_EQ(r->entries[0], (RawWordEntry{"你好", ids("ni hao"), 7}));
  EXPECT_EQ(r->entries[1], (RawWordEntry{"拟好", ids("ni hao"), 100}));  // no extra block
  EXPECT_EQ(r->entries[2], (RawWordEntry{"泥好", ids("ni hao"), 1}));    // frequency 0
  EXPECT_EQ(r->entries[3], (RawWordEntry{"世界", ids("shi jie"), 65535}));
  EXPECT_EQ(r->entries[4], (RawWordEntry{"界", ids("jie"), 12}));

  // "ECS" magic reads the same.
  ScelFile e(4, u"测试", u"城市", 0x45);
  e.standard_table().group(1, {0, 1}).word(u"你好", 7);
  EXPECT_EQ(words_of(parse(e.b)), (std::vector<std::string>{"你好"}));
}

TEST(Scel, HeaderChecks) {
  const Bytes good = ScelFile(0).b;
  ASSERT_EQ(good.size(), 5444u);
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<std::string> error;  // nullopt: parses (empty)
  };
  auto with = [&](std::size_t pos, std::uint8_t v) {
    Bytes b = good;
    b[pos] = v;
    return b;
  };
  const Case cases[] = {
      {"empty", {}, "file too small"},
      {"5443 bytes, good magic", Bytes(good.begin(), good.end() - 1), "file too small"},
      {"5443 bytes, bad magic", Bytes(5443, 0), "file too small"},
      {"5444 bytes", good, std::nullopt},
      {"first byte", with(0, 0x41), "bad .scel magic header"},
      {"third byte", with(2, 0x01), "bad .scel magic header"},
      {"kind F", with(4, 0x46), "bad .scel magic header"},
      {"C", with(5, 0x44), "bad .scel magic header"},
      {"version 2", with(7, 0x02), "bad .scel magic header"},
      {"byte 8 is not checked", with(8, 0xFF), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = parse(c.bytes);
    if (!c.error) {
      ASSERT_TRUE(r.ok());
      EXPECT_TRUE(r->entries.empty());
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), DictError::invalid_scel(*c.error));
    EXPECT_EQ(r.error().message(), "Invalid .scel file: " + *c.error);
  }
}

TEST(Scel, TitleAndCategoryDecoding) {
  // A title filling all 260 units is not joined to the category after it.
  std::u16string full(260, u'题');
  ScelFile f(0, full, u"类");
  auto r = parse(f.b);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->name.size(), 260u * 3);
  EXPECT_EQ(r->category, "类");

  // Units after the first zero are ignored; a lone surrogate is U+FFFD.
  ScelFile g(0, u"ab", u"c");
  put_u16(g.b, scel::kTitleOffset + 6, u'x');
  put_u16(g.b, scel::kCategoryOffset + 2, 0xD800);
  r = parse(g.b);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->name, "ab");
  EXPECT_EQ(r->category, "c\xEF\xBF\xBD");
}

TEST(Scel, PinyinTableCountField) {
  // Two records, then one group. A count of 2 stops the table before the
  // group; without a usable count (0 or above 8192) the table keeps reading
  // and swallows the group's bytes as pinyin records.
  struct Case {
    std::uint16_t count;
    std::size_t entries;
  };
  for (const Case c : {Case{2, 1}, Case{0, 0}, Case{8193, 0}, Case{0xFFFF, 0}, Case{8192, 0}}) {
    SCOPED_TRACE(c.count);
    ScelFile f(c.count);
    f.pinyin(0, u"ni").pinyin(1, u"hao").group(1, {0, 1}).word(u"你好", 3);
    const auto r = parse(f.b);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->entries.size(), c.entries);
  }
  // A count of 1 leaves the second record unread: it is taken as a group
  // (1 word, 6-byte index list "hao") whose indexes are unmapped, and the
  // scan then runs into bytes that do not form a record.
  ScelFile one(1);
  one.pinyin(0, u"ni").pinyin(1, u"hao").group(1, {0}).word(u"你", 3);
  EXPECT_TRUE(parse(one.b)->entries.empty());
}

TEST(Scel, PinyinTableRecords) {
  // A later record with the same index replaces an earlier one.
  ScelFile dup(2);
  dup.pinyin(0, u"ni").pinyin(0, u"hao").group(1, {0}).word(u"好", 1);
  auto r = parse(dup.b);
  ASSERT_EQ(r->entries.size(), 1u);
  EXPECT_EQ(r->entries[0].syllables, ids("hao"));

  // Spellings are normalised; a pinyin that is no syllable leaves its index
  // unmapped but still counts as a record, and only its groups are dropped.
  ScelFile norm(3);
  norm.pinyin(0, u"LÜ").pinyin(1, u"xx").pinyin(2, u"se");
  norm.group(1, {0, 1}).word(u"绿叉", 1).group(1, {0, 2}).word(u"绿色", 2);
  r = parse(norm.b);
  ASSERT_EQ(r->entries.size(), 1u);
  EXPECT_EQ(r->entries[0], (RawWordEntry{"绿色", ids("lv se"), 2}));

  // Stop records end the table where they stand: the group scan starts at
  // them and ends at once on their zero or odd length, so the group after
  // them is not read.
  for (std::uint16_t len : {0, 3}) {
    ScelFile stop(5);
    stop.pinyin(0, u"ni").u16(1).u16(len).group(1, {0}).word(u"你", 1);
    r = parse(stop.b);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->entries.empty()) << len;
  }
  // A record passing the end of the file ends the table.
  ScelFile past(2);
  past.pinyin(0, u"ni").u16(1).u16(40).raw(utf16(u"hao"));
  r = parse(past.b);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->entries.empty());
}

TEST(Scel, WordGroupRules) {
  struct Case {
    const char* name;
    std::function<void(ScelFile&)> body;  // after the standard table
    std::vector<std::string> words;
  };
  const std::vector<std::uint16_t> sixteen(16, 0), seventeen(17, 0);
  const Case cases[] = {
      {"16 syllables", [&](ScelFile& f) { f.group(1, sixteen).word(u"你", 1); }, {"你"}},
      {"17 syllables dropped, next group read",
       [&](ScelFile& f) { f.group(1, seventeen).word(u"你", 1).group(1, {0}).word(u"泥", 1); }, {"泥"}},
      {"unmapped index drops the group's words",
       [](ScelFile& f) { f.group(2, {0, 9}).word(u"你好", 1).word(u"拟好", 1).group(1, {1}).word(u"好", 1); },
       {"好"}},
      {"empty word passed over", [](ScelFile& f) { f.group(2, {0}).word(u"", 1).word(u"你", 1); }, {"你"}},
      {"NUL in a word rejects it", [](ScelFile& f) { f.group(2, {0}).word(std::u16string(u"你\0好", 3), 1).word(u"泥", 1); },
       {"泥"}},
      {"control unit rejects it",
       [](ScelFile& f) { f.group(2, {0, 1}).word(u"你\u0007好", 1).word(u"你好", 1); }, {"你好"}},
      {"lone surrogate becomes U+FFFD",
       [](ScelFile& f) { f.group(1, {0}).word(std::u16string{u'你', char16_t(0xDC00)}, 1); }, {"你\xEF\xBF\xBD"}},
      {"surrogate pair", [](ScelFile& f) { f.group(1, {0}).word(u"\U00020000", 1); }, {"\xF0\xA0\x80\x80"}},
      {"zero word count ends the scan",
       [](ScelFile& f) { f.group(1, {0}).word(u"你", 1).group(0, {0}).group(1, {0}).word(u"泥", 1); }, {"你"}},
      {"zero index list ends the scan",
       [](ScelFile& f) { f.group(1, {0}).word(u"你", 1).group(1, {}).word(u"泥", 1); }, {"你"}},
      {"odd index list ends the scan",
       [](ScelFile& f) { f.group(1, {0}).word(u"你", 1).u16(1).u16(3).raw({0, 0, 0}).word(u"泥", 1); }, {"你"}},
      {"index list passing the end", [](ScelFile& f) { f.group(1, {0}).word(u"你", 1).u16(1).u16(200).u16(0); },
       {"你"}},
      {"odd word length ends the import",
       [](ScelFile& f) { f.group(3, {0}).word(u"你", 1).u16(3).raw({1, 2, 3}).u16(0).word(u"泥", 1); }, {"你"}},
      {"word passing the end", [](ScelFile& f) { f.group(2, {0}).word(u"你", 1).u16(40).raw(utf16(u"泥")); },
       {"你"}},
      {"missing extra length", [](ScelFile& f) { f.group(2, {0}).word(u"你", 1).u16(2).raw(utf16(u"泥")); },
       {"你"}},
      {"extra block passing the end",
       [](ScelFile& f) { f.group(2, {0}).word(u"你", 1).u16(2).raw(utf16(u"泥")).u16(10).u16(5); }, {"你"}},
      {"more words announced than present",
       [](ScelFile& f) { f.group(0xFFFF, {0}).word(u"你", 1).word(u"泥", 1); }, {"你", "泥"}},
      {"trailing bytes under 4 ignored", [](ScelFile& f) { f.group(1, {0}).word(u"你", 1).raw({1, 0, 2}); },
       {"你"}},
      {"one-byte extra block", [](ScelFile& f) { f.group(1, {0}).u16(2).raw(utf16(u"你")).u16(1).raw({9}); },
       {"你"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScelFile f(4);
    f.standard_table();
    c.body(f);
    EXPECT_EQ(words_of(parse(f.b)), c.words);
  }
}

TEST(Scel, ExtraBlockFrequencyRule) {
  ScelFile f(4);
  f.standard_table().group(3, {0}).u16(2).raw(utf16(u"你")).u16(1).raw({9});  // X = 1: default
  f.word(u"泥", 0).word(u"拟", 4242, 0);
  const auto r = parse(f.b);
  ASSERT_EQ(r->entries.size(), 3u);
  EXPECT_DOUBLE_EQ(r->entries[0].freq, 100);
  EXPECT_DOUBLE_EQ(r->entries[1].freq, 1);
  EXPECT_DOUBLE_EQ(r->entries[2].freq, 4242);
}

TEST(Scel, EveryTruncationKeepsAPrefixOfTheWords) {
  ScelFile f(4);
  f.standard_table();
  f.group(2, {0, 1}).word(u"你好", 7).word(u"拟好", 3, 0);
  f.group(1, {2, 3}).word(u"世界", 9, 12);
  f.group(2, {3}).word(u"界").word(u"借", 1);
  const auto full = parse(f.b);
  ASSERT_EQ(full->entries.size(), 5u);
  std::size_t last = 0;
  for (std::size_t n = scel::kPinyinTableOffset; n <= f.b.size(); ++n) {
    // A copy of exactly n bytes, so that a read past it is caught by ASan.
    const Bytes cut(f.b.begin(), f.b.begin() + static_cast<std::ptrdiff_t>(n));
    const auto r = parse(cut);
    ASSERT_TRUE(r.ok()) << n;
    ASSERT_LE(r->entries.size(), full->entries.size());
    ASSERT_GE(r->entries.size(), last) << n;
    for (std::size_t i = 0; i < r->entries.size(); ++i) ASSERT_EQ(r->entries[i], full->entries[i]) << n;
    last = r->entries.size();
  }
  EXPECT_EQ(last, full->entries.size());
}

TEST(Scel, DecodeUtf16Exact) {
  struct Case {
    Bytes bytes;
    std::size_t len;
    std::optional<std::string> text;  // nullopt: the odd-length error
  };
  const Case cases[] = {
      {{}, 0, ""},
      {utf16(u"中文"), 4, "中文"},
      {utf16(u"中文"), 2, "中"},  // only the given length
      {utf16(u"\U0002A6A5"), 4, "\xF0\xAA\x9A\xA5"},
      {utf16(u"\U0002A6A5"), 2, "\xEF\xBF\xBD"},                     // high surrogate cut off
      {{0x00, 0xDC, 0x41, 0x00}, 4, "\xEF\xBF\xBD" "A"},             // lone low surrogate
      {{0x00, 0xD8, 0x41, 0x00}, 4, "\xEF\xBF\xBD" "A"},             // high without low
      {{0x00, 0xD8, 0x00, 0xD8, 0x00, 0xDC}, 6, "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {{0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, 6, std::string("A\0B", 3)},  // zero units are kept
      {utf16(u"中文"), 3, std::nullopt},
      {{0x41}, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.len);
    const auto r = scel::decode_utf16le_exact(c.bytes, c.len);
    if (c.text) {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(*r, *c.text);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message(), "Invalid .scel file: odd byte length in UTF-16LE string");
    }
  }
  // A length beyond the bytes given is refused, not read.
  const Bytes two = utf16(u"中");
  const auto r = scel::decode_utf16le_exact(two, 4);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), DictError::truncated());
}

TEST(Scel, DecodeUtf16ZeroTerminated) {
  EXPECT_EQ(scel::decode_utf16le_zstring({}), "");
  EXPECT_EQ(scel::decode_utf16le_zstring(utf16(u"词库")), "词库");
  EXPECT_EQ(scel::decode_utf16le_zstring(utf16(std::u16string(u"词\0库", 3))), "词");
  Bytes odd = utf16(u"词");
  odd.push_back(0x41);  // a trailing odd byte is ignored
  EXPECT_EQ(scel::decode_utf16le_zstring(odd), "词");
  EXPECT_EQ(scel::decode_utf16le_zstring(utf16(std::u16string(300, u'a'))), std::string(260, 'a'));
  EXPECT_EQ(scel::decode_utf16le_zstring(utf16(u"a\xD800")), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vorn
