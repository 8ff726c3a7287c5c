// Ranking learned words for lookups: how long a usage score holds, and the
// per-thread memory of ranked lists, which must answer exactly as ranking
// from nothing does, whatever was learned, deleted or timed in between.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dict/snapshot_format.h"
#include "dict/user_lexicon.h"
#include "user_lexicon_test_util.h"

namespace vorn {
namespace {

using testing::syl;
using testing::words_of;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::uint64_t kSecond = 1000;
constexpr std::uint64_t kMinute = 60 * kSecond;
constexpr std::uint64_t kHour = 60 * kMinute;
constexpr std::uint64_t kT0 = 1700000000000;

// ---- How long a score holds ----

// A clock walking forward in uneven steps keeps each score until its end
// and makes a new one only past it: every step must see the score made at
// that very time, and the ends must be far enough apart to spare work.
TEST(StableUsageScore, HoldsUntilItsEndAtEveryLaterTime) {
  struct Case {
    std::uint32_t count;
    std::uint64_t age_ms;  // at the walk's start
    std::uint32_t bonus;
    std::uint64_t step_ms;
    std::size_t most_scorings;  // of 2000 steps
  } cases[] = {
      {1, 27 * kHour, 0, 50, 20},                 // the learned vocabulary of a long-used lexicon
      {3, 0, 0, 50, 2000},                        // just committed: every term still moving
      {1, 10 * kMinute, 1800, 37, 2000},          // with the recency bonus
      {62, 2 * kHour, 250, 997, 2000},            // the count's table and the recency bonus
      {100, 90 * 24 * kHour, 0, 60 * kSecond, 5},  // old: the decay is all but over
      {0, 0, 0, 1, 2000},                          // clamped at nothing: the floor never binds
      {4294967295u, 0, 1800, 13, 2000},           // clamped at the top
  };
  for (const Case& c : cases) {
    const std::uint64_t last_ts = kT0;
    std::uint64_t now = kT0 + c.age_ms;
    user_lexicon::StableScore held = user_lexicon::stable_usage_score(c.count, last_ts, now, c.bonus);
    std::size_t scorings = 1;
    for (int step = 0; step < 2000; ++step, now += c.step_ms) {
      if (now > held.until_ms) {
        held = user_lexicon::stable_usage_score(c.count, last_ts, now, c.bonus);
        ++scorings;
      }
      ASSERT_EQ(held.score, user_lexicon::usage_score(c.count, last_ts, now, c.bonus))
          << c.count << " " << c.age_ms << " " << c.bonus << " at +" << now - kT0;
      ASSERT_GE(held.until_ms, now);
    }
    EXPECT_LE(scorings, c.most_scorings) << c.count << " " << c.age_ms << " " << c.bonus;
  }
}

// Every score over a grid of ages holds at its own end, at the end of the
// next millisecond's, and halfway.
TEST(StableUsageScore, EndsAreSafeOverAGrid) {
  std::size_t lasting = 0;
  std::size_t checked = 0;
  for (std::uint32_t count : {0u, 1u, 2u, 63u, 64u, 1000u}) {
    for (std::uint32_t bonus : {0u, 250u, 950u, 1800u}) {
      for (std::uint64_t age = 0; age < 400ull * 24 * kHour; age = age * 3 / 2 + 977) {
        const std::uint64_t now = kT0 + age;
        const auto s = user_lexicon::stable_usage_score(count, kT0, now, bonus);
        ASSERT_EQ(s.score, user_lexicon::usage_score(count, kT0, now, bonus));
        const std::uint64_t end = std::min<std::uint64_t>(s.until_ms, now + 1000ull * 24 * kHour);
        for (std::uint64_t t : {now + (end - now) / 2, end}) {
          ASSERT_EQ(user_lexicon::usage_score(count, kT0, t, bonus), s.score)
              << count << " " << age << " " << bonus << " until +" << t - now;
        }
        lasting += s.until_ms > now + kSecond;
        ++checked;
      }
    }
  }
  // Most scores hold for more than a second.
  EXPECT_GT(lasting, checked * 3 / 4);
  // A use later than now counts as no elapsed time.
  const auto future = user_lexicon::stable_usage_score(1, kT0 + kHour, kT0, 0);
  EXPECT_EQ(future.score, user_lexicon::usage_score(1, kT0, kT0, 0));
  EXPECT_GE(future.until_ms, kT0);
}

// ---- Lookups through the memory ----

// The same lookups on a thread of their own: its memory is empty, so it
// ranks from nothing.
struct Answers {
  std::vector<std::vector<ScoredWord>> exact;
  std::vector<std::vector<ScoredWord>> initials;
  bool operator==(const Answers&) const = default;
};

const std::vector<std::vector<SyllableId>>& paths() {
  static const std::vector<std::vector<SyllableId>> p = {
      syl("shi"), syl("yi"), syl("ni hao"), syl("shi jian"), syl("shi shi"), syl("zhong guo ren"),
      syl("yi ge ren de shi jian"),  // six syllables: found by its spelling
      syl("hao"), syl("zhong"), syl("chong"),
  };
  return p;
}

Answers ask(const UserLexicon& lex, std::uint64_t now) {
  Answers a;
  for (const auto& path : paths()) {
    for (std::size_t max : {std::size_t{1}, std::size_t{3}, SIZE_MAX}) a.exact.push_back(lex.lookup_exact(path, now, max));
  }
  for (const char* initials : {"s", "y", "nh", "sj", "ss", "zgr", "z", "c"}) a.initials.push_back(lex.lookup_initials(initials, now, 4));
  return a;
}

Answers ask_fresh(const UserLexicon& lex, std::uint64_t now) {
  Answers a;
  std::thread([&] { a = ask(lex, now); }).join();
  return a;
}

// Learning, deleting, importing and a clock that mostly walks on (and now
// and then jumps or goes back), with lookups between: the remembering
// thread answers exactly as a fresh one, ties and recency bonuses included.
TEST(UserLexiconRankMemory, AnswersAsRankingFromNothing) {
  // 重 has two readings: deleting it takes it out of both lists, and
  // committing one brings back both.
  const char* words[] = {"是", "事", "时", "一", "以", "你好", "时间", "实施", "事实", "中国人", "一个人的时间", "好", "重", "重", "中"};
  const std::size_t word_paths[] = {0, 0, 0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 8};
  std::mt19937 rng(20261212);
  UserLexicon lex;
  std::uint64_t now = kT0;
  std::size_t compared = 0;
  for (int op = 0; op < 400; ++op) {
    const std::size_t w = rng() % std::size(words);
    switch (rng() % 10) {
      case 0:
        lex.suppress_word(words[w]);
        break;
      case 1:
        lex.record_english_commit("hello", now);  // moves the commit clock only
        break;
      case 2: {
        const ImportRow row{words[w], paths()[word_paths[w]], static_cast<std::uint32_t>(rng() % 5)};
        (void)lex.import_entries(std::span<const ImportRow>(&row, 1), now);
        break;
      }
      default:
        lex.record_commit(words[w], paths()[word_paths[w]], "", now);
    }
    // Mostly typing speed, sometimes a pause, now and then a clock set back.
    const std::uint32_t r = rng() % 20;
    now = r == 0 ? now - std::min<std::uint64_t>(now - kT0, 5 * kMinute) : now + (r == 1 ? 3 * kHour : 40 + rng() % 200);
    for (int look = 0; look < 3; ++look, now += 50) {
      const Answers warm = ask(lex, now);
      if (op % 7 == 0 || look == 2) {
        ASSERT_EQ(warm, ask_fresh(lex, now)) << "operation " << op << " at +" << now - kT0;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 400u);
  EXPECT_THAT(ask(lex, now).exact, ::testing::Contains(::testing::Not(IsEmpty())));
}

// A snapshot may hold a word that is also deleted: committing it under one
// reading brings it back under the other too, although nothing changed
// there.
TEST(UserLexiconRankMemory, ATextCommittedAgainComesBackEverywhere) {
  UserSnapshot snapshot;
  snapshot.words = {{"重", "zhong", 1, kT0, 0}, {"中", "zhong", 1, kT0, 0}, {"重", "chong", 1, kT0, 0}};
  snapshot.suppressed = {"重"};
  UserLexicon lex;
  ASSERT_TRUE(lex.load_snapshot_bytes(*user_lexicon::encode_snapshot(snapshot)).ok());
  EXPECT_THAT(words_of(lex.lookup_exact(syl("zhong"), kT0 + kHour)), ElementsAre("中"));
  lex.record_commit("重", syl("chong"), "", kT0 + kHour);
  EXPECT_THAT(words_of(lex.lookup_exact(syl("zhong"), kT0 + kHour)), ElementsAre("中", "重"));
  EXPECT_EQ(ask(lex, kT0 + kHour), ask_fresh(lex, kT0 + kHour));
}

// More than the memory keeps: long lists asked for in turn push each other
// out, and more paths than it keeps make it forget the older half. Answers
// stay exact throughout.
TEST(UserLexiconRankMemory, StaysExactPastItsBounds) {
  UserLexicon lex;
  std::uint64_t ts = kT0;
  // 40 single syllables with 1,700 words each: more words than the memory
  // ranks at once.
  for (int i = 0; i < 1700; ++i) {
    const std::string word = "词" + std::to_string(i);
    for (SyllableId id = 1; id <= 40; ++id) lex.apply_commit_word(word, syllable::text_of(id), ts += 7);
  }
  // 10,000 two-syllable keys, one word each: more paths than it keeps.
  for (SyllableId a = 1; a <= 100; ++a) {
    for (SyllableId b = 1; b <= 100; ++b) {
      lex.apply_commit_word("对", user_lexicon::syllables_to_key(std::vector<SyllableId>{a, b}), ts++);
    }
  }
  const std::uint64_t now = ts + kHour;
  const auto answers = [&] {
    std::vector<std::vector<ScoredWord>> out;
    for (int round = 0; round < 2; ++round) {
      for (SyllableId id = 1; id <= 40; ++id) out.push_back(lex.lookup_exact(std::vector<SyllableId>{id}, now + round, 5));
    }
    for (SyllableId a = 1; a <= 100; ++a) {
      for (SyllableId b = 1; b <= 100; ++b) out.push_back(lex.lookup_exact(std::vector<SyllableId>{a, b}, now, 2));
    }
    out.push_back(lex.lookup_exact(std::vector<SyllableId>{1}, now, SIZE_MAX));
    return out;
  };
  const auto warm = answers();
  std::vector<std::vector<ScoredWord>> fresh;
  std::thread([&] { fresh = answers(); }).join();
  EXPECT_EQ(warm, fresh);
  EXPECT_EQ(warm.front().size(), 5u);
  EXPECT_EQ(warm.back().size(), 1700u);
  for (std::size_t k = 80; k + 1 < warm.size(); ++k) ASSERT_THAT(words_of(warm[k]), ElementsAre("对")) << k;
  // Both of the above forgot alike; a thread of its own for each list, which
  // forgets nothing, is the truth. The remembering thread, asked again after
  // forgetting and reusing its places, still agrees.
  for (SyllableId id = 1; id <= 40; ++id) {
    for (int round = 0; round < 2; ++round) {
      std::vector<ScoredWord> alone;
      std::thread([&] { alone = lex.lookup_exact(std::vector<SyllableId>{id}, now + round, 5); }).join();
      EXPECT_EQ(warm[static_cast<std::size_t>(round * 40 + id - 1)], alone) << id;
      EXPECT_EQ(lex.lookup_exact(std::vector<SyllableId>{id}, now + round, 5), alone) << id;
    }
  }
}

// Keys from a log are taken as they stand: only the key spelt exactly as the
// syllables are is theirs, whichever way it is found.
TEST(UserLexiconRankMemory, OnlyTheExactSpellingIsFound) {
  UserLexicon lex;
  for (const char* key : {"ni  hao", " ni hao", "ni hao ", "nihao", "ni\thao", "ni hao"})
    lex.apply_commit_word(std::string("词") + key, key, kT0);
  EXPECT_THAT(lex.lookup_exact(syl("ni hao"), kT0, 9), ElementsAre(ScoredWord{"词ni hao", 3200}));
  EXPECT_THAT(lex.lookup_exact(std::vector<SyllableId>{0, 1}, kT0, 9), IsEmpty());  // an id outside the inventory
  lex.apply_commit_word("外", std::string(" ") + std::string(syllable::text_of(1)), kT0);
  EXPECT_THAT(lex.lookup_exact(std::vector<SyllableId>{0, 1}, kT0, 9), ElementsAre(ScoredWord{"外", 3200}));
  // Paths are remembered by their ids: each spelling names one syllable.
  for (SyllableId id = 1; id <= kSyllableCount; ++id) ASSERT_EQ(syllable::lookup_exact(syllable::text_of(id)), id);
}

// A path asked for before its key is learned finds the key once it is, on
// this thread and on another; two lexicons on one thread keep apart.
TEST(UserLexiconRankMemory, FollowsNewKeysAndOtherLexicons) {
  UserLexicon a;
  UserLexicon b;
  a.record_commit("你好", syl("ni hao"), "", kT0);
  b.record_commit("拟好", syl("ni hao"), "", kT0);
  EXPECT_THAT(a.lookup_exact(syl("shi jian"), kT0), IsEmpty());
  a.record_commit("时间", syl("shi jian"), "", kT0);
  EXPECT_THAT(a.lookup_exact(syl("shi jian"), kT0), ElementsAre(ScoredWord{"时间", 3200}));
  EXPECT_EQ(ask(a, kT0), ask_fresh(a, kT0));
  for (int i = 0; i < 3; ++i) {
    EXPECT_THAT(words_of(a.lookup_exact(syl("ni hao"), kT0)), ElementsAre("你好"));
    EXPECT_THAT(words_of(b.lookup_exact(syl("ni hao"), kT0)), ElementsAre("拟好"));
  }
  // The words moved away are not found through what the thread remembers
  // of the lexicon they left.
  UserLexicon moved(std::move(a));
  EXPECT_THAT(words_of(moved.lookup_exact(syl("ni hao"), kT0)), ElementsAre("你好"));
  EXPECT_THAT(a.lookup_exact(syl("ni hao"), kT0), IsEmpty());  // NOLINT(bugprone-use-after-move)
}

// A lexicon destroyed takes its lists out of the thread's memory: lexicons
// made one after another (each where the last was), or destroyed on a thread whose memory ended before them or never began,
// each answer with their own words only.
TEST(UserLexiconRankMemory, LexiconsDestroyedInTurn) {
  const char* words[] = {"你好", "拟好", "泥好"};
  for (int round = 0; round < 6; ++round) {
    auto lex = std::make_unique<UserLexicon>();
    lex->record_commit(words[round % 3], syl("ni hao"), "", kT0);
    EXPECT_THAT(words_of(lex->lookup_exact(syl("ni hao"), kT0)), ElementsAre(words[round % 3]));
    EXPECT_EQ(ask(*lex, kT0), ask_fresh(*lex, kT0));
  }
  std::thread([] {
    // Made before the thread's memory, so destroyed after it.
    thread_local UserLexicon late;
    late.record_commit("你好", syl("ni hao"), "", kT0);
    EXPECT_THAT(words_of(late.lookup_exact(syl("ni hao"), kT0)), ElementsAre("你好"));
  }).join();
  auto elsewhere = std::make_unique<UserLexicon>();
  elsewhere->record_commit("你好", syl("ni hao"), "", kT0);
  EXPECT_THAT(words_of(elsewhere->lookup_exact(syl("ni hao"), kT0)), ElementsAre("你好"));
  std::thread([&elsewhere] { elsewhere.reset(); }).join();
  UserLexicon after;
  after.record_commit("泥好", syl("ni hao"), "", kT0);
  EXPECT_THAT(words_of(after.lookup_exact(syl("ni hao"), kT0)), ElementsAre("泥好"));
}

// A lexicon destroyed after changes that start the memories afresh (a
// suppressed word, an import, forgetting what was learned) still takes its
// lists out of the thread's memory, whichever of its states the memory
// last held. The memory is then empty: asked for a state no store has, it
// has nothing to start afresh from.
TEST(UserLexiconRankMemory, ALexiconDestroyedAfterAChangeLeavesNothing) {
  using Change = void (*)(UserLexicon&);
  const Change changes[] = {
      [](UserLexicon&) {},
      [](UserLexicon& lex) { lex.suppress_word("拟好"); },
      [](UserLexicon& lex) {
        const ImportRow row{"泥好", syl("ni hao"), 3};
        (void)lex.import_entries(std::span(&row, 1), kT0);
      },
      [](UserLexicon& lex) {
        lex.suppress_word("拟好");
        lex.suppress_word("你好");
      },
  };
  for (std::size_t n = 0; n < std::size(changes); ++n) {
    SCOPED_TRACE(n);
    for (const bool ask_after : {false, true}) {
      auto lex = std::make_unique<UserLexicon>();
      lex->record_commit("你好", syl("ni hao"), "", kT0);
      lex->record_commit("拟好", syl("ni hao"), "", kT0);
      EXPECT_THAT(lex->lookup_exact(syl("ni hao"), kT0), ::testing::SizeIs(2));
      changes[n](*lex);
      if (ask_after) {
        EXPECT_EQ(ask(*lex, kT0), ask_fresh(*lex, kT0));
      }
      lex.reset();
      const user_lexicon::RankMemory& memory = user_lexicon::RankMemory::of_thread(0, {});
      EXPECT_TRUE(memory.lists.empty());
      EXPECT_TRUE(memory.released.empty());
      EXPECT_EQ(memory.items, 0u);
    }
  }
}

// Readers share the lexicon (under the owner's read lock), each with a
// memory of its own: all rank alike while the clock goes on.
TEST(UserLexiconThreads, ReadersRankAtOnce) {
  UserLexicon lex;
  std::uint64_t ts = kT0;
  for (int i = 0; i < 200; ++i) {
    for (const auto& path : paths()) lex.record_commit("词" + std::to_string(i % 37), path, "", ts += 997);
  }
  std::vector<std::vector<Answers>> seen(4);
  std::vector<std::thread> readers;
  for (auto& mine : seen) {
    readers.emplace_back([&lex, &mine, ts] {
      for (std::uint64_t now = ts; now < ts + 200 * kSecond; now += 5 * kSecond) mine.push_back(ask(lex, now));
    });
  }
  for (auto& r : readers) r.join();
  for (const auto& other : seen) EXPECT_EQ(other, seen.front());
  EXPECT_EQ(seen.front().back(), ask_fresh(lex, ts + 195 * kSecond));
}

}  // namespace
}  // namespace vorn
