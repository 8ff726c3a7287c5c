// Tests of typo correction.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pinyin/typo.h"

namespace vorn {
namespace {

SyllableId id_of(std::string_view text) {
  auto id = syllable::lookup_exact(text);
  EXPECT_TRUE(id.has_value()) << text;
  return id.value_or(0);
}

// "han 520 an 620" style rendering, for readable failures.
std::string render(const std::vector<TypoCandidate>& list) {
  std::string out;
  for (const auto& c : list) {
    if (!out.empty()) out += ' ';
    out += std::string(syllable::text_of(c.syllable)) + ' ' + std::to_string(c.cost);
  }
  return out;
}

struct TypoCase {
  std::string token;
  const char* expected;
};

TEST(TypoCandidates, KindsOfTypingErrorAndTheirCosts) {
  const TypoCase cases[] = {
      // Swap at 520; the anagram reading of han (840) loses to it. Removing h
      // leaves an, and h neighbours the n after it (620).
      {"ahn", "han 520 an 620"},
      {"in", "ni 680"},                        // swap in a 2-letter token
      {"zhaung", "zhuang 520 zhang 820"},      // swap; extra a far from its neighbours
      {"nii", "ni 480 niu 600"},               // doubled letter; neighbour key inside
      {"zhanng", "zhang 480"},
      {"ann", "an 480 nan 520 ang 600"},
      {"haoz", "zhao 760 hao 820"},            // anagram, other first letter; extra last letter
      {"nip", "pin 840"},                      // ni is not offered: p is no neighbour of i
      {"qhao", "shao 740"},                    // neighbour of the first letter; hao not offered
      {"nih", "nin 600 niu 600"},
      {"jo", "mo 900 ji 900 yo 900"},          // 2 letters: neighbours only, ties by id
      {"hgna", "hang 640"},                    // anagram with the same first letter
      {"nahg", "nang 600 hang 760"},
      {"oah", "hao 840"},                      // anagram of 3 letters, other first letter
      {"zhng", "zhang 720 zheng 720 zhong 720"},  // no vowel: missing letter only
      {"shng", "shang 720 sheng 720"},
      {"nng", "nang 720 neng 720 ning 720 nong 720"},
      {"zhuanng", "zhuang 480"},               // 7 letters: swaps and extra letters only
      {"chuangg", "chuang 480"},
      // Corrections that are syllables only as respelled: jv/xv for ju/xu,
      // lue and nue for lve and nve.
      {"jvna", "juan 520 jun 820"},
      {"xvnn", "xun 480"},
      {"leu", "lve 520 lei 600"},
      {"neu", "nve 520 nei 600"},
      // The most any token yields: eight, ordered by id at equal cost.
      {"fi", "ei 900 bi 900 fo 900 fu 900 di 900 ti 900 ri 900 ci 900"},
  };
  for (const auto& c : cases) EXPECT_EQ(render(typo::typo_candidates(c.token)), c.expected) << c.token;
}

TEST(TypoCandidates, NothingForSyllablesAndUnsuitableTokens) {
  const std::string tokens[] = {
      "hao", "ni", "zhuang", "lue", "jv", "nve",  // syllables, some only after normalisation
      "", "a", "z",                                // too short
      "zhuangzi", "abcdefghij",                    // too long
      "ni3", "NIH", "Nih", "ni'h", "ni h", "n-h",  // bytes other than a..z
      std::string("ni\0h", 4), "\xc3\xa9\xc3\xa9", "\xff\xfe", "ni\xc3",
  };
  for (const auto& t : tokens) EXPECT_TRUE(typo::typo_candidates(t).empty()) << t;
}

TEST(TypoCandidates, ListInvariantsOverAllShortTokens) {
  const std::set<int> costs = {480, 520, 600, 620, 640, 680, 720, 740, 760, 820, 840, 900};
  const std::set<std::string_view> never = {"a", "e", "o", "m", "n", "ng", "hm", "hng"};
  std::string t;
  std::size_t nonempty = 0;
  for (int len = 2; len <= 3; ++len) {
    int total = len == 2 ? 26 * 26 : 26 * 26 * 26;
    for (int k = 0; k < total; ++k) {
      t.assign(static_cast<std::size_t>(len), 'a');
      for (int i = len - 1, v = k; i >= 0; --i, v /= 26) t[static_cast<std::size_t>(i)] = static_cast<char>('a' + v % 26);
      const auto list = typo::typo_candidates(t);
      if (syllable::lookup_syllable(t)) {
        EXPECT_TRUE(list.empty()) << t;
        continue;
      }
      ASSERT_LE(list.size(), 8u) << t;
      nonempty += list.empty() ? 0 : 1;
      std::set<SyllableId> seen;
      for (std::size_t i = 0; i < list.size(); ++i) {
        ASSERT_TRUE(syllable::is_valid_id(list[i].syllable)) << t;
        EXPECT_TRUE(seen.insert(list[i].syllable).second) << t;
        EXPECT_FALSE(never.count(syllable::text_of(list[i].syllable))) << t;
        EXPECT_TRUE(costs.count(list[i].cost)) << t << " " << list[i].cost;
        if (len == 2) {
          EXPECT_TRUE(list[i].cost == 680 || list[i].cost == 900) << t;
        }
        if (i > 0) {
          const auto& a = list[i - 1];
          const auto& b = list[i];
          EXPECT_TRUE(a.cost < b.cost || (a.cost == b.cost && a.syllable < b.syllable)) << t << ": " << render(list);
        }
      }
    }
  }
  EXPECT_GT(nonempty, 1000u);
}

// The remembered lists are the computed ones: asked for the first time, again
// at once, and again after more tokens than the memory holds (it empties
// itself and fills again); tokens of other lengths or bytes give nothing.
TEST(TypoCandidates, RememberedListsAreTheComputedOnes) {
  std::vector<std::string> tokens;
  for (int k = 0; k < 26 * 26 * 26; ++k) tokens.push_back({char('a' + k / 676), char('a' + k / 26 % 26), char('a' + k % 26)});
  for (std::string_view t : {"zhuanng", "chuangg", "xvnn", "jvna", "shuagn", "zhnog"}) tokens.emplace_back(t);
  auto same = [](const std::string& t) {
    const std::span<const TypoCandidate> remembered = typo::remembered_typo_candidates(t);
    return std::vector<TypoCandidate>(remembered.begin(), remembered.end()) == typo::typo_candidates(t);
  };
  for (int round = 0; round < 2; ++round) {
    for (const std::string& t : tokens) {
      ASSERT_TRUE(same(t)) << t;
      ASSERT_TRUE(same(t)) << t << " again";
    }
  }
  for (std::string_view t : {"", "q", "zhuangzz", "a'b", "AB"})
    EXPECT_TRUE(typo::remembered_typo_candidates(t).empty()) << t;
}

TEST(TypoCandidates, ArbitraryBytesAreSafe) {
  std::string t;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      t.assign({static_cast<char>(a), static_cast<char>(b)});
      const auto list = typo::typo_candidates(t);
      if (a < 'a' || a > 'z' || b < 'a' || b > 'z') {
        EXPECT_TRUE(list.empty()) << a << " " << b;
      }
      for (std::size_t len = 3; len <= 8; ++len) {
        t.assign(len, static_cast<char>(a));
        t[len / 2] = static_cast<char>(b);
        for (const auto& c : typo::typo_candidates(t)) ASSERT_TRUE(syllable::is_valid_id(c.syllable));
      }
    }
  }
}

TEST(TypoPushCandidate, KeepsEachSyllableOnceAtItsLowestCost) {
  std::vector<TypoCandidate> list;
  for (SyllableId bad : {SyllableId{0}, SyllableId{419}, SyllableId{0xffff}}) typo::push_candidate(list, bad, 500);
  for (const char* excluded : {"a", "e", "o", "m", "n", "ng", "hm", "hng"}) typo::push_candidate(list, id_of(excluded), 500);
  EXPECT_TRUE(list.empty());

  const SyllableId ni = id_of("ni");
  const SyllableId niu = id_of("niu");
  const SyllableId ai = id_of("ai");
  typo::push_candidate(list, ni, 600);
  typo::push_candidate(list, ni, 700);
  EXPECT_EQ(list, (std::vector<TypoCandidate>{{ni, 600}}));
  typo::push_candidate(list, niu, 900);
  typo::push_candidate(list, ni, 480);
  typo::push_candidate(list, ai, 520);  // two-letter zero-initial syllables are allowed
  EXPECT_EQ(list, (std::vector<TypoCandidate>{{ni, 480}, {niu, 900}, {ai, 520}}));  // appended, not sorted
}

TEST(TypoCandidates, ConcurrentFirstUse) {
  // Each test runs in its own process under ctest, so this is the first use
  // of both indices there.
  std::vector<std::thread> threads;
  std::vector<std::string> results(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&results, t] { results[t] = render(typo::typo_candidates(t % 2 ? "zhng" : "hgna")); });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(results[t], t % 2 ? "zhang 720 zheng 720 zhong 720" : "hang 640");
}

}  // namespace
}  // namespace vorn
