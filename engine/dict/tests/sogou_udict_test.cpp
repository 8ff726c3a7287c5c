// Tests of the Sogou user-dictionary reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "dict/sogou_udict.h"

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::string>;

// Appends v as two bytes, low byte first, the order the parser reads both length fields and UTF-16
// code units in.
void push_u16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A user-dictionary file byte by byte.
struct UdictFile {
  // The file built so far. It starts with the magic, so the first length field the parser reads
  // sits at offset 4.
  Bytes b;
  explicit UdictFile(std::string_view magic = "SGPU") : b(magic.begin(), magic.end()) {}
  UdictFile& u16(std::uint16_t v) {
    push_u16(b, v);
    return *this;
  }
  UdictFile& raw(const Bytes& bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // Writes raw code units with no length prefix, so a test can pair any length with any units. A
  // character above U+FFFF writes its two surrogate units.
  UdictFile& units(std::u16string_view s) {
    for (char16_t u : s) u16(u);
    return *this;
  }
  // A length-prefixed UTF-16LE string.
  UdictFile& str(std::u16string_view s) { return u16(static_cast<std::uint16_t>(2 * s.size())).units(s); }
};

// Fails the test if parsing returns an error. It then returns an empty result, so the caller's
// comparisons still run and report.
sogou_udict::SogouUserDictWords scan(const Bytes& b, std::size_t min_chars, std::size_t max_chars) {
  auto r = sogou_udict::parse_sogou_userdict_words(b, min_chars, max_chars);
  EXPECT_TRUE(r.ok());
  return r.ok() ? *r : sogou_udict::SogouUserDictWords{};
}

// An 8-byte file with either magic parses. Its zero length field is below 2*min, so it yields no
// words. Wrong or lowercase magic, 7 bytes, or an empty buffer fail with invalid_magic.
TEST(SogouUdict, Magic) {
  struct Case {
    Bytes bytes;
    bool ok;
  };
  const Case cases[] = {
      {Bytes{'S', 'G', 'P', 'U', 0, 0, 0, 0}, true},
      {Bytes{'C', 'E', 'L', 'L', 0, 0, 0, 0}, true},
      {Bytes{'S', 'G', 'P', 'X', 0, 0, 0, 0}, false},
      {Bytes{'s', 'g', 'p', 'u', 0, 0, 0, 0}, false},
      {Bytes{'S', 'G', 'P', 'U', 0, 0, 0}, false},  // 7 bytes
      {Bytes{}, false},
  };
  for (const auto& c : cases) {
    const auto r = sogou_udict::parse_sogou_userdict_words(c.bytes, 1, 8);
    EXPECT_EQ(r.ok(), c.ok) << std::string(c.bytes.begin(), c.bytes.end());
    if (!r.ok()) {
      EXPECT_EQ(r.error(), DictError::invalid_magic());
      EXPECT_EQ(r.error().message(), "Invalid dictionary magic or version");
    } else {
      EXPECT_TRUE(r->words.empty());
    }
  }
}

// The junk bytes read as odd, too short or too long lengths, and the scan steps over them one byte
// at a time. For example, FF 01 gives 0x01FF, which is odd. 你好 is accepted three times and 中国人
// once, so accepted is 4. words keeps each text once, in first-seen order.
TEST(SogouUdict, DistinctWordsAndCount) {
  UdictFile f;
  f.raw({0xFF, 0x01, 0x00});
  f.str(u"你好").raw({0x07, 0x00, 0x00, 0x00});
  f.str(u"中国人").str(u"你好");
  f.raw({0xAA, 0xBB, 0xCC});
  f.str(u"你好").raw({0, 0, 0, 0});
  const auto got = scan(f.b, 2, 8);
  EXPECT_EQ(got.words, (Words{"你好", "中国人"}));
  EXPECT_EQ(got.accepted, 4u);
}

// Min 0 is treated as 1, and a max below min is raised to min. So min 2 with max 1 accepts only
// two-character strings.
TEST(SogouUdict, StringRules) {
  struct Case {
    const char* name;
    std::function<void(UdictFile&)> body;
    std::size_t min, max;
    Words words;
  };
  const Case cases[] = {
      {"starts right after the magic", [](UdictFile& f) { f.str(u"词").raw({0, 0}); }, 1, 4, {"词"}},
      {"min 0 counts as 1", [](UdictFile& f) { f.str(u"词").raw({0, 0}); }, 0, 4, {"词"}},
      {"shorter than min", [](UdictFile& f) { f.str(u"词").raw({0, 0}); }, 2, 4, {}},
      {"longer than max", [](UdictFile& f) { f.str(u"一二三四五").raw({0, 0}); }, 1, 4, {}},
      {"max below min is min", [](UdictFile& f) { f.str(u"一二").str(u"一二三").raw({0, 0}); }, 2, 1, {"一二"}},
      {"all four ranges",
       [](UdictFile& f) { f.str(u"\u3400\u4DBF\u4E00\u9FFF\uF900\uFAFF\U00020000\U0002FA1F").raw({0, 0}); }, 1, 16,
       {"\u3400\u4DBF\u4E00\u9FFF\uF900\uFAFF\U00020000\U0002FA1F"}},
      {"outside the ranges", [](UdictFile& f) { f.str(u"词a").str(u"词\u3000").str(u"\U0002FA20").raw({0, 0}); }, 1,
       8, {}},
      {"lone surrogates", [](UdictFile& f) {
         // Length 4 covers 词 and a high surrogate whose low half lies outside the string. The next
         // string opens with a lone low surrogate. Both are rejected.
         f.u16(4).units(std::u16string{u'词', char16_t(0xD840)});
         f.u16(4).units(std::u16string{char16_t(0xDC00), u'词'});
         f.raw({0, 0});
       }, 1, 8, {}},
      {"length cutting a surrogate pair", [](UdictFile& f) { f.u16(4).units(u"词\U00020000").raw({0, 0}); }, 1, 8,
       {}},
      {"odd length", [](UdictFile& f) { f.u16(3).units(u"词词").raw({0, 0}); }, 1, 8, {}},
      {"length past the end", [](UdictFile& f) { f.u16(6).units(u"词词"); }, 1, 8, {}},
      {"string ending the file", [](UdictFile& f) { f.str(u"词语"); }, 1, 8, {"词语"}},
      {"odd offset found by the byte-wise scan", [](UdictFile& f) { f.raw({0x01}).str(u"词语").raw({0, 0}); }, 1, 8,
       {"词语"}},
      {"scan resumes right after a string", [](UdictFile& f) { f.str(u"词语").str(u"汉字").raw({0}); }, 1, 8,
       {"词语", "汉字"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UdictFile f;  // the first length field sits at offset 4
    c.body(f);
    EXPECT_EQ(scan(f.b, c.min, c.max).words, c.words);
  }
}

// The scan as written out plainly, decoding every candidate: the parser's
// precomputed runs must find exactly the same strings.
sogou_udict::SogouUserDictWords reference_scan(const Bytes& b, std::size_t min_chars, std::size_t max_chars) {
  sogou_udict::SogouUserDictWords out;
  // The accepted length window is [2*min, 2*max] bytes, after clamping min to at least 1 and max
  // to at least min.
  const std::size_t min = std::max<std::size_t>(min_chars, 1);
  const std::size_t max = std::max(max_chars, min);
  std::size_t pos = 4;
  // A candidate needs two length bytes plus at least one more. The break below keeps pos at or
  // below size, so the unsigned difference does not wrap.
  while (b.size() - pos >= 3) {
    const std::size_t len = b[pos] | (b[pos + 1] << 8);
    const std::size_t start = pos + 2;
    // The length counts bytes, not units, and must be even. The whole string must fit in the
    // buffer, though it may end exactly at the file's end.
    bool ok = len % 2 == 0 && len >= 2 * min && len <= 2 * max && start + len <= b.size();
    std::u32string chars;
    for (std::size_t i = 0; ok && i < len; i += 2) {
      const char32_t u = b[start + i] | (b[start + i + 1] << 8);
      char32_t c = u;
      // A high surrogate needs a low one inside the string. When i + 2 >= len, the length cuts the
      // pair in half.
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 2 >= len) {
          ok = false;
          break;
        }
        const char32_t low = b[start + i + 2] | (b[start + i + 3] << 8);
        if (low < 0xDC00 || low > 0xDFFF) {
          ok = false;
          break;
        }
        // For example, D840 DC00 gives 0x10000 + (0x40 << 10) + 0 = 0x20000.
        c = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        ok = false;
        break;
      }
      // Every character, whether one unit or a pair, must lie in one of the four ideograph ranges.
      // The first one outside them stops the loop through ok.
      ok = (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x2FA1F);
      chars.push_back(c);
    }
    // A rejected candidate moves the scan on by one byte, which is how strings at odd offsets are
    // found.
    if (!ok) {
      ++pos;
      continue;
    }
    // Duplicates count toward accepted but are added to words only once.
    ++out.accepted;
    std::string word = utf8::from_u32(chars);
    if (std::find(out.words.begin(), out.words.end(), word) == out.words.end()) out.words.push_back(word);
    // The scan resumes right after an accepted string, never inside it. Fewer than two bytes left
    // ends it.
    pos = start + len;
    if (b.size() - pos < 2) break;
  }
  return out;
}

TEST(SogouUdict, MatchesAPlainScanOnRandomFiles) {
  // Files made of units that often form strings: small even lengths, CJK,
  // surrogates of CJK and other planes, ASCII and zero.
  const std::uint16_t pool[] = {2,      4,      6,      8,      3,      0x4E00, 0x4E2D, 0x9FFF, 0x3400, 0xF900,
                                0xD840, 0xDC00, 0xDFFF, 0xD87E, 0xDE1F, 0xD83D, 0x0041, 0x0000, 0x3000, 0x0400};
  std::mt19937 rng(12345);
  std::size_t total = 0;
  // The fixed seed makes every round reproducible. The failing round number is printed with the
  // assertion.
  for (int round = 0; round < 3000; ++round) {
    Bytes b = {'C', 'E', 'L', 'L'};
    const std::size_t n = rng() % 40;
    for (std::size_t i = 0; i < n; ++i) push_u16(b, pool[rng() % std::size(pool)]);
    // The stray trailing byte and the zero inserted at offset 4 move units to odd offsets, so the
    // byte-wise scan is exercised there.
    if (rng() % 2) b.push_back(static_cast<std::uint8_t>(rng()));  // shift the unit alignment
    if (rng() % 3 == 0) b.insert(b.begin() + 4, 0x00);
    if (b.size() < 8) continue;
    // min runs from 0 to 2 and max from 0 to 4, so the clamping of min 0 and of max below min
    // happens often.
    const std::size_t min = rng() % 3;
    const std::size_t max = rng() % 5;
    const auto want = reference_scan(b, min, max);
    const auto got = scan(b, min, max);
    ASSERT_EQ(got.words, want.words) << round;
    ASSERT_EQ(got.accepted, want.accepted) << round;
    total += got.accepted;
  }
  EXPECT_GT(total, 500u);  // the comparison saw many accepted strings
}

TEST(SogouUdict, LongRuns) {
  // 200k units of 一 (bytes 00 4E). At even offsets the length field reads
  // 0x4E00 bytes (9984 units) of 一; at odd ones it reads 0x004E and the
  // units there are U+004E, not ideographs. Runs longer than 65535 units
  // must still be seen as long enough.
  UdictFile f;
  for (int i = 0; i < 200000; ++i) f.u16(0x4E00);
  const auto big = scan(f.b, 1, 0x7FFF);
  ASSERT_EQ(big.words.size(), 1u);
  // Each 一 is three UTF-8 bytes, and the one word is 9984 of them.
  EXPECT_EQ(big.words[0].size(), 9984u * 3);
  EXPECT_EQ(big.accepted, 20u);  // 20 x 19970 bytes fit in 400000
  // Every even-offset length field asks for 9984 characters, above max 9983. Odd offsets read
  // U+004E. So nothing is accepted.
  EXPECT_EQ(scan(f.b, 1, 9983).accepted, 0u);

  // A Latin letter every 9000 units leaves no window of 9984 ideographs.
  for (std::size_t i = 4 + 2 * 4500; i + 1 < f.b.size(); i += 2 * 9000) f.b[i] = 0x41, f.b[i + 1] = 0x00;
  EXPECT_EQ(scan(f.b, 1, 0x7FFF).accepted, 0u);
}

}  // namespace
}  // namespace vorn
