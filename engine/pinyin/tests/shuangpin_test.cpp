// Tests of the double-pinyin layouts and key-pair decoding.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "pinyin/shuangpin.h"

namespace vorn {
namespace {

using S = PinyinSchema;

constexpr S kLayouts[] = {S::Xiaohe, S::Ziranma, S::Sogou, S::Microsoft, S::ZhinengAbc};
constexpr std::string_view kKeys = "abcdefghijklmnopqrstuvwxyz;";

std::vector<std::string> decode(S schema, std::string_view pair) {
  std::vector<std::string> out;
  for (SyllableId id : shuangpin::decode_shuangpin_pair(schema, pair[0], pair[1])) {
    out.emplace_back(syllable::text_of(id));
  }
  return out;
}

struct PairCase {
  S schema;
  const char* pair;
  std::vector<std::string> expected;
};

TEST(ShuangpinDecode, Examples) {
  const PairCase cases[] = {
      {S::Xiaohe, "xm", {"xian"}},
      {S::Xiaohe, "xl", {"xiang"}},  // xuang is no syllable
      {S::Xiaohe, "lv", {"lv"}},
      {S::Xiaohe, "jt", {"jue"}},  // ve -> ue after j; ue gives jue again, not repeated
      {S::Ziranma, "oi", {"ai"}},
      {S::Ziranma, "ol", {}},
      {S::ZhinengAbc, "ol", {"ai"}},
      {S::Xiaohe, "oi", {}},
      {S::Xiaohe, "aa", {"a"}},
      {S::Sogou, "ah", {"ang"}},
      {S::Sogou, "x;", {"xing"}},
      {S::Ziranma, "x;", {}},
      {S::Microsoft, "lv", {"lve"}},  // lui none, lue normalises to lve, lve repeated
      {S::Sogou, "ly", {"lv"}},
      {S::ZhinengAbc, "ad", {"zhua"}},  // zhia is no syllable
      {S::Xiaohe, "XM", {"xian"}},
      {S::Xiaohe, "Xm", {"xian"}},
      {S::Xiaohe, "x1", {}},
      {S::Xiaohe, "1m", {}},
      // Several finals on one key: syllables in the key's final order.
      {S::Xiaohe, "lo", {"lo", "luo"}},
      {S::Xiaohe, "hk", {"huai"}},
      {S::Xiaohe, "xk", {"xing"}},
      {S::Xiaohe, "gl", {"guang"}},
      {S::Xiaohe, "xy", {"xun"}},
      {S::Xiaohe, "yr", {"yuan"}},
      {S::Xiaohe, "yv", {"yu"}},  // v -> u after y; yui is no syllable
      {S::Xiaohe, "dv", {"dui"}},
      {S::Microsoft, "nv", {"nve"}},
      {S::Microsoft, "ny", {"nv"}},
      {S::Microsoft, "jv", {"jue"}},
      {S::Sogou, "ny", {"nv"}},
      {S::ZhinengAbc, "jm", {"jue"}},
      {S::ZhinengAbc, "lr", {"liu"}},
      {S::ZhinengAbc, "lv", {"lv", "lve"}},
      {S::ZhinengAbc, "gc", {"guai"}},
      {S::ZhinengAbc, "nc", {"nin"}},
      // Two-letter initials on their keys.
      {S::Xiaohe, "va", {"zha"}},
      {S::Xiaohe, "ia", {"cha"}},
      {S::Xiaohe, "ua", {"sha"}},
      {S::Ziranma, "vs", {"zhong"}},
      {S::ZhinengAbc, "aa", {"zha"}},  // a is the zh key here, not a zero-initial pair
      {S::ZhinengAbc, "ea", {"cha"}},
      {S::ZhinengAbc, "va", {"sha"}},
      {S::ZhinengAbc, "ia", {}},
      {S::ZhinengAbc, "ua", {}},
      // y and w are initials.
      {S::Xiaohe, "yi", {"yi"}},
      {S::Xiaohe, "wu", {"wu"}},
      {S::Sogou, "wa", {"wa"}},
      {S::Sogou, "ww", {}},  // w + ia / ua: no syllable is spelled wia or wua
      // No syllable at all.
      {S::Ziranma, "dd", {}},
      {S::Sogou, "dy", {}},
      // ";" is a second key only, and only in Sogou and Microsoft.
      {S::Microsoft, "x;", {"xing"}},
      {S::Xiaohe, "x;", {}},
      {S::ZhinengAbc, "x;", {}},
      {S::Sogou, ";x", {}},
      {S::Sogou, ";;", {}},
      // Full pinyin has no pairs.
      {S::FullPinyin, "xm", {}},
      {S::FullPinyin, "aa", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.schema, c.pair), c.expected)
        << shuangpin::schema_name(c.schema) << " \"" << c.pair << "\"";
  }
}

// The zero-initial pairs of each layout, and nothing else for a first key
// that names no initial.
TEST(ShuangpinDecode, ZeroInitialPairs) {
  const std::string ae = "aa:a ah:ang ai:ai an:an ao:ao ee:e eg:eng ei:ei en:en er:er ";
  const std::string o_full = "oa:a ob:ou oe:e of:en og:eng oh:ang oi:ai oj:an ok:ao oo:o or:er ou:ou oz:ei";
  const std::map<S, std::string> pairs = {
      {S::Xiaohe, ae + "oo:o ou:ou"},
      {S::Ziranma, ae + o_full},
      {S::Sogou, ae + o_full},
      {S::Microsoft, ae + o_full},
      {S::ZhinengAbc, "oa:a ob:ou oe:e of:en og:eng oh:ang oj:an ok:ao ol:ai oo:o oq:ei or:er"},
  };
  for (const auto& [schema, list] : pairs) {
    std::map<std::string, std::string> expected;
    for (std::string_view item : text::split_white_space(list)) {
      expected[std::string(item.substr(0, 2))] = std::string(item.substr(3));
    }
    for (char k1 : kKeys) {
      if (shuangpin::map_initial_key(schema, k1)) continue;
      for (char k2 : kKeys) {
        const std::string pair{k1, k2};
        auto it = expected.find(pair);
        const std::vector<std::string> want =
            it == expected.end() ? std::vector<std::string>{} : std::vector<std::string>{it->second};
        EXPECT_EQ(decode(schema, pair), want) << shuangpin::schema_name(schema) << " \"" << pair << "\"";
      }
    }
  }
}

// Initial keys per layout, written key by key.
TEST(ShuangpinInitials, KeyTables) {
  const char* common = "a: b:b c:c d:d e: f:f g:g h:h i:ch j:j k:k l:l m:m n:n o: p:p q:q r:r s:s t:t u:sh "
                       "v:zh w:w x:x y:y z:z";
  const char* abc = "a:zh b:b c:c d:d e:ch f:f g:g h:h i: j:j k:k l:l m:m n:n o: p:p q:q r:r s:s t:t u: "
                    "v:sh w:w x:x y:y z:z";
  auto check = [](S schema, const char* table) {
    for (std::string_view item : text::split_white_space(table)) {
      const char key = item[0];
      const std::string_view want = item.substr(2);
      for (char k : {key, static_cast<char>(key - 'a' + 'A')}) {
        const auto got = shuangpin::map_initial_key(schema, k);
        const auto letter = shuangpin::shuangpin_initial_letter(schema, k);
        if (want.empty()) {
          EXPECT_FALSE(got.has_value()) << static_cast<int>(schema) << " " << k;
          EXPECT_FALSE(letter.has_value());
        } else {
          EXPECT_EQ(got.value_or("-"), want) << static_cast<int>(schema) << " " << k;
          EXPECT_EQ(letter.value_or('-'), want[0]);
        }
      }
    }
  };
  for (S s : {S::Xiaohe, S::Ziranma, S::Sogou, S::Microsoft}) check(s, common);
  // Every schema value from 5 up reads the Zhineng ABC table.
  for (int v = 5; v < 256; ++v) check(static_cast<S>(v), abc);
  for (int k = 0; k < 256; ++k) {
    EXPECT_FALSE(shuangpin::map_initial_key(S::FullPinyin, static_cast<char>(k)).has_value());
    EXPECT_FALSE(shuangpin::shuangpin_initial_letter(S::FullPinyin, static_cast<char>(k)).has_value());
    if (text::is_ascii_alpha(static_cast<char>(k))) continue;
    for (S s : kLayouts) EXPECT_FALSE(shuangpin::map_initial_key(s, static_cast<char>(k)).has_value()) << k;
  }
}

// Each layout's final keys written the other way round: final -> the keys
// naming it. A syllable is typed as its initial's key followed by any key
// naming its remainder; decoding that pair must give the syllable back.
const std::map<S, const char*> kFinalKeysByFinal = {
    {S::Xiaohe,
     "a:a ai:d an:j ang:h ao:c e:e ei:w en:f eng:g i:i ia:x ian:m iang:l iao:n ie:p in:b ing:k iong:s iu:q "
     "o:o ong:s ou:z u:u ua:x uai:k uan:r uang:l ue:t ui:v un:y uo:o v:v van:r ve:t vn:y"},
    {S::Ziranma,
     "a:a ai:l an:j ang:h ao:k e:e ei:z en:f eng:g i:i ia:w ian:m iang:d iao:c ie:x in:n ing:y iong:s iu:q "
     "o:o ong:s ou:b u:u ua:w uai:y uan:r uang:d ue:t ui:v un:p uo:o v:v van:r ve:t vn:p"},
    {S::Sogou,
     "a:a ai:l an:j ang:h ao:k e:e ei:z en:f eng:g i:i ia:w ian:m iang:d iao:c ie:x in:n ing:; iong:s iu:q "
     "o:o ong:s ou:b u:u ua:w uai:y uan:r uang:d ue:t ui:v un:p uo:o v:vy van:r ve:t vn:p"},
    {S::Microsoft,
     "a:a ai:l an:j ang:h ao:k e:e ei:z en:f eng:g i:i ia:w ian:m iang:d iao:c ie:x in:n ing:; iong:s iu:q "
     "o:o ong:s ou:b u:u ua:w uai:y uan:r uang:d ue:tv ui:v un:p uo:o v:y van:r ve:tv vn:p"},
    {S::ZhinengAbc,
     "a:a ai:l an:j ang:h ao:k e:e ei:q en:f eng:g i:i ia:d ian:w iang:t iao:z ie:x in:c ing:y iong:s iu:r "
     "o:o ong:s ou:b u:u ua:d uai:c uan:p uang:t ue:mv ui:m un:n uo:o v:v van:p ve:mv vn:n"},
};

// The initial's spelling of a syllable ("" for zero-initial ones).
std::string_view initial_spelling(const SyllableInfo& s) {
  switch (s.initial) {
    case Initial::None:
      return {};
    case Initial::Zh:
    case Initial::Ch:
    case Initial::Sh:
      return s.text.substr(0, 2);
    default:
      return s.text.substr(0, 1);
  }
}

TEST(ShuangpinDecode, EverySyllableRoundTripsThroughItsKeys) {
  for (S schema : kLayouts) {
    std::map<std::string, std::string> keys_of_final;
    for (std::string_view item : text::split_white_space(kFinalKeysByFinal.at(schema))) {
      const auto colon = item.find(':');
      keys_of_final[std::string(item.substr(0, colon))] = std::string(item.substr(colon + 1));
    }
    std::map<std::string, char> key_of_initial;
    for (char k = 'a'; k <= 'z'; ++k) {
      if (auto init = shuangpin::map_initial_key(schema, k)) key_of_initial[std::string(*init)] = k;
    }
    for (const auto& s : syllable::all_syllables()) {
      if (s.initial == Initial::None) continue;  // zero-initial pairs are checked on their own
      const std::string initial(initial_spelling(s));
      const std::string rest(s.text.substr(initial.size()));
      ASSERT_TRUE(key_of_initial.count(initial)) << s.text;
      ASSERT_TRUE(keys_of_final.count(rest)) << s.text;
      for (char k2 : keys_of_final[rest]) {
        const std::string pair{key_of_initial[initial], k2};
        const auto ids = shuangpin::decode_shuangpin_pair(schema, pair[0], pair[1]);
        EXPECT_NE(std::find(ids.begin(), ids.end(), s.id), ids.end())
            << shuangpin::schema_name(schema) << " " << s.text << " as \"" << pair << "\"";
        for (SyllableId id : ids) {
          EXPECT_EQ(initial_spelling(syllable::tables().records[id]), initial)
              << shuangpin::schema_name(schema) << " \"" << pair << "\" gave " << syllable::text_of(id);
        }
      }
    }
  }
}

// Over every pair of keys: no duplicates, only inventory ids, and every
// syllable but the five nasal ones can be typed.
TEST(ShuangpinDecode, EveryPairOfEveryLayout) {
  for (S schema : kLayouts) {
    std::set<SyllableId> reached;
    for (char k1 : kKeys) {
      for (char k2 : kKeys) {
        const auto ids = shuangpin::decode_shuangpin_pair(schema, k1, k2);
        const std::set<SyllableId> unique(ids.begin(), ids.end());
        EXPECT_EQ(unique.size(), ids.size()) << k1 << k2;
        for (SyllableId id : ids) ASSERT_TRUE(syllable::is_valid_id(id));
        reached.insert(ids.begin(), ids.end());
        // Upper case decodes like lower case.
        const auto upper = [](char c) { return text::is_ascii_lower(c) ? static_cast<char>(c - 32) : c; };
        EXPECT_EQ(shuangpin::decode_shuangpin_pair(schema, upper(k1), upper(k2)), ids);
      }
    }
    for (const auto& s : syllable::all_syllables()) {
      const bool nasal = s.final == Final::Nasal;
      EXPECT_EQ(reached.count(s.id) == 0, nasal) << shuangpin::schema_name(schema) << " " << s.text;
    }
  }
}

TEST(ShuangpinDecode, AnyBytesAndSchemaValuesAreSafe) {
  for (int v : {0, 1, 2, 3, 4, 5, 6, 255}) {
    const S schema = static_cast<S>(v);
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) {
        const char k1 = static_cast<char>(a);
        const char k2 = static_cast<char>(b);
        const auto ids = shuangpin::decode_shuangpin_pair(schema, k1, k2);
        const bool k1_key = text::is_ascii_alpha(k1);
        const bool k2_key = text::is_ascii_alpha(k2) || (k2 == ';' && shuangpin::semicolon_is_key(schema));
        if (v == 0 || !k1_key || !k2_key) {
          EXPECT_TRUE(ids.empty()) << v << " " << a << " " << b;
        }
      }
    }
  }
  // Schema values above 5 decode like Zhineng ABC.
  for (char k1 : kKeys) {
    for (char k2 : kKeys) {
      EXPECT_EQ(shuangpin::decode_shuangpin_pair(static_cast<S>(9), k1, k2),
                shuangpin::decode_shuangpin_pair(S::ZhinengAbc, k1, k2));
    }
  }
}

TEST(ShuangpinSchema, Names) {
  const char* names[] = {"full_pinyin", "xiaohe", "ziranma", "sogou", "microsoft", "zhineng_abc"};
  for (int v = 0; v < 6; ++v) {
    EXPECT_EQ(shuangpin::schema_name(static_cast<S>(v)), names[v]);
    EXPECT_EQ(shuangpin::parse_schema(names[v]), static_cast<S>(v));
  }
  EXPECT_EQ(shuangpin::schema_name(static_cast<S>(6)), "");
  for (const char* bad : {"Xiaohe", "", "xiaohe ", "zhineng-abc", "6"}) {
    EXPECT_FALSE(shuangpin::parse_schema(bad).has_value()) << bad;
  }
}

TEST(ShuangpinDecode, ConcurrentFirstUse) {
  std::vector<std::thread> threads;
  std::vector<std::vector<SyllableId>> results(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&results, t] { results[t] = shuangpin::decode_shuangpin_pair(S::Xiaohe, 'x', 'm'); });
  }
  for (auto& th : threads) th.join();
  for (const auto& r : results) EXPECT_EQ(r, std::vector<SyllableId>{*syllable::lookup_exact("xian")});
}

}  // namespace
}  // namespace vorn
