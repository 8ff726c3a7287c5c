// Tests of the system dictionary: loading, checks, lookups, the guarded file.
#include "dict/system_dict.h"

#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <system_error>
#include <thread>

#include "base/hash.h"
#include "dict/builder.h"
#include "dict/dict_backing.h"
#include "dict_test_util.h"

namespace vorn {
namespace {

using testing::build;
using testing::fix_crc;
using testing::header_of;
using testing::ids;
using testing::load;
using testing::texts;
using testing::word;
using Strings = std::vector<std::string>;

const std::vector<SyllableId> kCollideA = {1, 409, 267, 178};
const std::vector<SyllableId> kCollideB = {1, 85, 157, 307};

DictBuilder sample_builder() {
  DictBuilder b;
  const char* zhong[] = {"中", "钟", "终", "种", "重", "众", "忠", "肿", "仲", "衷"};
  for (int i = 0; i < 10; ++i) b.entries.push_back(word(zhong[i], "zhong", 1000 - 90 * i));
  b.entries.push_back(word("中国", "zhong guo", 800));
  b.entries.push_back(word("种果", "zhong guo", 5));
  b.entries.push_back(word("知识", "zhi shi", 500));
  b.entries.push_back(word("战士", "zhan shi", 400));
  b.entries.push_back(word("在所", "zai suo", 100));
  b.entries.push_back(word("中石", "zhong shi", 3));
  b.entries.push_back(word("你好", "ni hao", 600));
  b.entries.push_back(word("国", "guo", 700));
  b.entries.push_back(RawWordEntry{"撞甲", kCollideA, 50});
  b.entries.push_back(RawWordEntry{"撞乙", kCollideB, 60});
  b.bigrams = {{"中国", "人", -300}, {"你好", "$", 120}, {"^", "中国", -50}};
  b.s2t_chars = {{U'后', U'後'}, {U'国', U'國'}, {U'发', U'發'}, {U'里', U'裏'}};
  b.s2t_phrases = {{"头发", "頭髮"},
                   {"一二", "甲乙"},
                   {"一二三四五六七八", "壹貳參肆伍陸柒捌"},
                   {"一二三四五六七八九", "错"},
                   {"后", "错"}};
  return b;
}

std::vector<std::uint8_t> sample_bytes() { return build(sample_builder()); }

class SampleDict : public ::testing::Test {
 protected:
  SystemDict dict = load(sample_bytes());
};

TEST_F(SampleDict, ExactLookupOfOneSyllable) {
  EXPECT_EQ(texts(dict.lookup_exact(ids("zhong"), 3)), (Strings{"中", "钟", "终"}));
  EXPECT_EQ(dict.lookup_single(ids("zhong")[0], 100).size(), 10u);
  for (SyllableId bad : {SyllableId{0}, SyllableId{512}, SyllableId{65535}}) {
    EXPECT_TRUE(dict.lookup_single(bad, 10).empty()) << bad;
  }
  EXPECT_TRUE(dict.lookup_exact({}, 10).empty());
  EXPECT_TRUE(dict.lookup_exact(ids("zhong"), 0).empty());
  // The caller's vector is cleared first.
  std::vector<DictEntryRef> out = dict.lookup_exact(ids("guo"), 5);
  dict.lookup_exact_into(ids("ni"), 5, out);
  EXPECT_TRUE(out.empty());
}

TEST_F(SampleDict, ExactLookupOfPhrases) {
  EXPECT_EQ(texts(dict.lookup_exact(ids("zhong guo"), 10)), (Strings{"中国", "种果"}));
  EXPECT_EQ(texts(dict.lookup_exact(ids("zhong guo"), 1)), (Strings{"中国"}));
  EXPECT_TRUE(dict.lookup_exact(ids("guo zhong"), 10).empty());
  EXPECT_TRUE(dict.lookup_exact(ids("zhong guo ren"), 10).empty());
  EXPECT_TRUE(dict.lookup_exact(std::vector<SyllableId>(17, 1), 10).empty());
  const auto e = dict.lookup_exact(ids("ni hao"), 1).at(0);
  EXPECT_EQ(e.syllables(), ids("ni hao"));
  EXPECT_TRUE(e.matches_syllables(ids("ni hao")));
  EXPECT_FALSE(e.matches_syllables(ids("ni")));
  EXPECT_EQ(e.syllable_count, 2);
  EXPECT_EQ(e.score, dict.get_entry(e.entry_id)->score);
}

TEST_F(SampleDict, CollidingSequencesShareAGroupAndAreFilteredByComparison) {
  ASSERT_EQ(format::phrase_hash(kCollideA), format::phrase_hash(kCollideB));
  EXPECT_EQ(texts(dict.lookup_exact(kCollideA, 10)), (Strings{"撞甲"}));
  EXPECT_EQ(texts(dict.lookup_exact(kCollideB, 10)), (Strings{"撞乙"}));
  // One phrase-index record covers both.
  std::size_t groups = 0;
  for (std::uint32_t i = 0; i < dict.header().phrase_index_count; ++i) {
    const auto rec = format::read_phrase_index(sample_bytes().data() + dict.header().phrase_index_offset + 16 * i);
    if (rec.first_syllable == 1 && rec.syllable_count == 4) {
      ++groups;
      EXPECT_EQ(rec.entry_count, 2u);
    }
  }
  EXPECT_EQ(groups, 1u);
}

TEST_F(SampleDict, InitialsLookup) {
  // zh- and sh- syllables count as z and s; best score first.
  EXPECT_EQ(texts(dict.lookup_initials("zs", 10)), (Strings{"知识", "战士", "在所", "中石"}));
  EXPECT_EQ(texts(dict.lookup_initials("zs", 2)), (Strings{"知识", "战士"}));
  EXPECT_EQ(texts(dict.lookup_initials("zg", 10)), (Strings{"中国", "种果"}));
  for (std::string_view bad : {"", "z", "Zs", "z1", "zsa", "nh ", "aaaaaaaaaaaaa"}) {
    EXPECT_TRUE(dict.lookup_initials(bad, 10).empty()) << bad;
  }
  EXPECT_TRUE(dict.lookup_initials("zs", 0).empty());
}

TEST_F(SampleDict, BigramBonus) {
  EXPECT_EQ(dict.bigram_bonus("中国", "人"), -300);
  EXPECT_EQ(dict.bigram_bonus("你好", "$"), 120);
  EXPECT_EQ(dict.bigram_bonus("^", "中国"), -50);
  EXPECT_EQ(dict.bigram_bonus("人", "中国"), 0);
  EXPECT_EQ(dict.bigram_bonus("", "人"), 0);
  EXPECT_EQ(dict.bigram_bonus("中国", ""), 0);
  EXPECT_EQ(dict.bigram_bonus_hashed(format::text_hash("中国"), format::text_hash("人")), -300);
  EXPECT_EQ(dict.bigram_bonus_hashed(0, format::text_hash("人")), 0);
  EXPECT_TRUE(dict.has_bigrams_from(format::text_hash("中国")));
  EXPECT_TRUE(dict.has_bigrams_from(format::text_hash("^")));
  EXPECT_FALSE(dict.has_bigrams_from(format::text_hash("人")));
  EXPECT_FALSE(dict.has_bigrams_from(0));
}

// Many pairs, most absent: the absent ones must read 0 and every stored one
// its weight.
TEST(BigramLookup, ManyPairsPresentAndAbsent) {
  DictBuilder b;
  std::vector<std::string> words;
  for (int i = 0; i < 300; ++i) words.push_back("w" + std::to_string(i));
  for (int i = 0; i < 300; ++i)
    for (int j = i % 7; j < 300; j += 7) b.bigrams.push_back(BigramRow{words[i], words[j], double(100 + (i + j) % 50)});
  auto bytes = std::move(b).build_bytes();
  ASSERT_TRUE(bytes.ok());
  auto dict = SystemDict::from_bytes(std::move(bytes).value());
  ASSERT_TRUE(dict.ok());
  for (int i = 0; i < 300; ++i) {
    EXPECT_TRUE(dict->has_bigrams_from(format::text_hash(words[i])));
    for (int j = 0; j < 300; ++j) {
      const int expected = (j % 7 == i % 7) ? 100 + (i + j) % 50 : 0;
      ASSERT_EQ(dict->bigram_bonus(words[i], words[j]), expected) << i << " " << j;
    }
  }
}

TEST_F(SampleDict, ConvertS2t) {
  EXPECT_EQ(dict.convert_s2t(""), "");
  EXPECT_EQ(dict.convert_s2t("头发"), "頭髮");
  // Longest phrase of up to eight characters; the nine-character record is
  // never reached and the rest goes through the character table.
  EXPECT_EQ(dict.convert_s2t("一二三四五六七八九"), "壹貳參肆伍陸柒捌九");
  EXPECT_EQ(dict.convert_s2t("一二三"), "甲乙三");
  // A one-character phrase record is never consulted.
  EXPECT_EQ(dict.convert_s2t("后来的国"), "後来的國");
  EXPECT_EQ(dict.convert_s2t("abc 里"), "abc 裏");
  // Invalid bytes pass through one at a time.
  EXPECT_EQ(dict.convert_s2t(std::string("\xFF后\xE4\xB8", 6)), std::string("\xFF後\xE4\xB8", 6));
}

TEST(SystemDictLoad, ManyBigramsAreFoundAcrossBuckets) {
  std::mt19937 rng(7);
  DictBuilder b;
  std::map<std::pair<std::string, std::string>, int> expected;
  for (int i = 0; i < 5000; ++i) {
    std::string prev = "p" + std::to_string(rng() % 2000);
    std::string curr = "c" + std::to_string(rng() % 50);
    const int w = static_cast<int>(rng() % 2000) + 1;
    if (expected.emplace(std::pair{prev, curr}, w).second) b.bigrams.push_back({prev, curr, double(w)});
  }
  const SystemDict d = load(build(std::move(b)));
  EXPECT_EQ(d.bigram_count(), expected.size());
  for (const auto& [pair, w] : expected) ASSERT_EQ(d.bigram_bonus(pair.first, pair.second), w);
  EXPECT_EQ(d.bigram_bonus("p1", "c999"), 0);
  EXPECT_EQ(d.bigram_bonus("q1", "c1"), 0);
}

// Threads that ask a fresh dictionary for pairs at once (the first lookups
// race to set up the memory of where each hash's pairs start) all read
// every weight.
TEST(BigramLookup, FirstLookupsOnSeveralThreadsAtOnce) {
  DictBuilder b;
  std::vector<std::string> words;
  for (int i = 0; i < 200; ++i) words.push_back("w" + std::to_string(i));
  for (int i = 0; i < 200; ++i)
    for (int j = i % 5; j < 200; j += 5) b.bigrams.push_back(BigramRow{words[i], words[j], double(1 + (i * j) % 90)});
  const auto bytes = build(std::move(b));
  for (int round = 0; round < 3; ++round) {
    auto dict = SystemDict::from_bytes(bytes);
    ASSERT_TRUE(dict);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (int k = 0; k < 200; ++k) {
          const int i = (k * 7 + t * 50) % 200;
          for (int j = 0; j < 200; j += 3) {
            const int expected = (j % 5 == i % 5) ? 1 + (i * j) % 90 : 0;
            if (dict->bigram_bonus(words[i], words[j]) != expected) wrong.fetch_add(1);
          }
        }
      });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
  }
}

// A large table answers every pair from the first lookup on, through a
// file mapping as from memory.
TEST(SystemDictLoad, ALargeTableAnswersEveryPairFromTheFirstLookup) {
  std::mt19937 rng(11);
  DictBuilder b;
  std::map<std::pair<std::string, std::string>, int> expected;
  while (expected.size() < 400000) {
    std::string prev = "p" + std::to_string(rng() % 60000);
    std::string curr = "c" + std::to_string(rng() % 400);
    const int w = static_cast<int>(rng() % 2000) + 1;
    if (expected.emplace(std::pair{prev, curr}, w).second) b.bigrams.push_back({prev, curr, double(w)});
  }
  const auto bytes = build(std::move(b));
  const auto path = std::filesystem::path(::testing::TempDir()) / "system_dict_large.vdict";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  for (int round = 0; round < 2; ++round) {
    auto d = round == 0 ? SystemDict::open(path) : SystemDict::from_bytes(bytes);
    ASSERT_TRUE(d);
    for (const auto& [pair, w] : expected) {
      ASSERT_EQ(d->bigram_bonus(pair.first, pair.second), w) << pair.first << " " << pair.second;
      ASSERT_TRUE(d->has_bigrams_from(format::text_hash(pair.first)));
    }
    for (int i = 0; i < 2000; ++i) {
      const std::string prev = "p" + std::to_string(rng() % 60000);
      const std::string curr = "c" + std::to_string(400 + rng() % 400);  // never stored
      ASSERT_EQ(d->bigram_bonus(prev, curr), 0);
      ASSERT_FALSE(d->has_bigrams_from(format::text_hash("q" + std::to_string(i))));
    }
  }
  std::filesystem::remove(path);
}

// A dictionary of `count` pairs whose records are then written over with
// `records` (as many), checksum made good again: hashes of any value.
std::vector<std::uint8_t> with_pair_records(const std::vector<BigramRecord>& records) {
  DictBuilder b;
  for (std::size_t i = 0; i < records.size(); ++i)
    b.bigrams.push_back({"p" + std::to_string(i), "c", 1.0 + static_cast<double>(i % 100)});
  auto bytes = build(std::move(b));
  const VdictHeader h = header_of(bytes);
  EXPECT_EQ(h.bigram_count, records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    format::write_bigram(bytes.data() + h.bigrams_offset + i * kBigramRecordSize, records[i]);
  fix_crc(bytes);
  return bytes;
}

// Hashes at the ends of their range and at the edges of the ranges whose
// starts are remembered, a previous word with thousands of pairs (found by
// guessing from the next hash's value), and many with a few.
TEST(BigramLookup, PairsOfAnyHashes) {
  std::mt19937 rng(5);
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::int16_t> pairs;
  auto add = [&](std::uint32_t prev, std::uint32_t curr) {
    pairs.emplace(std::pair{prev, curr}, static_cast<std::int16_t>(1 + pairs.size() % 3000));
  };
  const std::uint32_t edges[] = {1, 2, 0xFFFF, 0x10000, 0x1FFFF, 0x7FFFFFFF, 0x80000000, 0xFFFEFFFF, 0xFFFF0000, 0xFFFFFFFF};
  for (std::uint32_t prev : edges)
    for (std::uint32_t curr : edges) add(prev, curr);
  for (int i = 0; i < 5000; ++i) add(0x12345678, static_cast<std::uint32_t>(rng() | 1));
  for (int i = 0; i < 300; ++i) add(0x12345679, static_cast<std::uint32_t>(i + 1));  // bunched
  while (pairs.size() < 30000) add(static_cast<std::uint32_t>(rng() | 1), static_cast<std::uint32_t>(rng() | 1));
  std::vector<BigramRecord> records;
  for (const auto& [key, w] : pairs) records.push_back({key.first, key.second, w});
  const SystemDict d = load(with_pair_records(records));
  for (const auto& [key, w] : pairs) {
    ASSERT_EQ(d.bigram_bonus_hashed(key.first, key.second), w) << key.first << " " << key.second;
    const PairRun run = d.pairs_from(key.first);
    ASSERT_FALSE(run.empty());
    ASSERT_EQ(d.pair_weight(run, key.second), w);
    if (!pairs.contains({key.first, key.second + 1})) {
      ASSERT_EQ(d.pair_weight(run, key.second + 1), 0);
    }
  }
  for (std::uint32_t h : {0x0u, 0x3u, 0xFFFEu, 0x1FFFEu, 0xFFFFFFFEu, 0x1234567Au}) {
    EXPECT_TRUE(d.pairs_from(h).empty()) << h;
    EXPECT_FALSE(d.has_bigrams_from(h)) << h;
  }
  EXPECT_EQ(d.bigram_bonus_hashed(0x12345678, 0), 0);
  EXPECT_EQ(d.pair_weight(d.pairs_from(0x12345678), 2), 0);
}

// Records out of order (a file this program did not write): every answer is
// 0 or a stored weight, and no lookup reads outside the table.
TEST(BigramLookup, RecordsOutOfOrderAreReadSafely) {
  std::mt19937 rng(9);
  std::vector<BigramRecord> records;
  for (int i = 0; i < 20000; ++i)
    records.push_back({static_cast<std::uint32_t>(rng() % 50 + 1) << 26 | static_cast<std::uint32_t>(rng() % 7),
                       static_cast<std::uint32_t>(rng()), static_cast<std::int16_t>(1000 + i % 500)});
  std::sort(records.begin(), records.end(), [](const BigramRecord& a, const BigramRecord& b) {
    return std::pair{a.prev_hash, a.curr_hash} < std::pair{b.prev_hash, b.curr_hash};
  });
  // Runs reversed and blocks swapped.
  std::reverse(records.begin() + 100, records.begin() + 5000);
  std::swap_ranges(records.begin() + 6000, records.begin() + 8000, records.begin() + 12000);
  const SystemDict d = load(with_pair_records(records));
  for (int i = 0; i < 40000; ++i) {
    const BigramRecord& r = records[rng() % records.size()];
    const std::uint32_t curr = i % 2 == 0 ? r.curr_hash : static_cast<std::uint32_t>(rng());
    const std::int16_t w = d.bigram_bonus_hashed(r.prev_hash, curr);
    ASSERT_TRUE(w == 0 || (w >= 1000 && w < 1500)) << w;
    const PairRun run = d.pairs_from(r.prev_hash);
    ASSERT_LE(run.from, run.to);
    ASSERT_LE(run.to, d.bigram_count());
  }
}

// --- Loading checks --------------------------------------------------------

DictError::Kind load_error(std::vector<std::uint8_t> bytes) {
  auto r = SystemDict::from_bytes(std::move(bytes));
  EXPECT_FALSE(r.ok());
  return r.ok() ? DictError::Kind::Io : r.error().kind();
}

TEST(SystemDictLoad, MagicVersionAndLength) {
  const auto good = sample_bytes();
  EXPECT_EQ(load_error({}), DictError::Kind::InvalidMagic);
  EXPECT_EQ(load_error(std::vector<std::uint8_t>(good.begin(), good.begin() + 95)), DictError::Kind::InvalidMagic);
  auto magic = good;
  magic[0] = 'X';
  EXPECT_EQ(load_error(magic), DictError::Kind::InvalidMagic);
  auto version = good;
  testing::put_u32(version, 8, 2);
  EXPECT_EQ(load_error(version), DictError::Kind::InvalidMagic);
  // Cut short: the string pool ends past the buffer, reported before the checksum.
  EXPECT_EQ(load_error(std::vector<std::uint8_t>(good.begin(), good.end() - 1)), DictError::Kind::Truncated);
  auto header_only = std::vector<std::uint8_t>(good.begin(), good.begin() + 96);
  EXPECT_EQ(load_error(header_only), DictError::Kind::Truncated);
  auto before_header = good;
  auto h = header_of(before_header);
  h.string_pool_offset = 10;
  h.string_pool_len = 20;
  h.write_to(before_header);
  EXPECT_EQ(load_error(before_header), DictError::Kind::Truncated);
}

TEST(SystemDictLoad, ChecksumCoversTheBodyButNotTheHeader) {
  const auto good = sample_bytes();
  for (std::size_t pos : {std::size_t{96}, std::size_t{4200}, good.size() - 1}) {
    auto flipped = good;
    flipped[pos] ^= 0x40;
    EXPECT_EQ(load_error(flipped), DictError::Kind::ChecksumMismatch) << pos;
  }
  // Bytes 12..16 and 88..96 are not checked and not covered.
  auto reserved = good;
  for (int i = 12; i < 16; ++i) reserved[i] = 0xEE;
  for (int i = 88; i < 96; ++i) reserved[i] = 0xEE;
  EXPECT_TRUE(SystemDict::from_bytes(reserved).ok());
  // Bytes after the string pool are not part of the dictionary.
  auto trailing = good;
  trailing.push_back(0x55);
  EXPECT_TRUE(SystemDict::from_bytes(trailing).ok());
}

TEST(SystemDictLoad, HeaderThatDisagreesWithItsSectionsIsRefusedEvenWithAGoodChecksum) {
  const auto good = sample_bytes();
  const VdictHeader h = header_of(good);
  std::vector<std::pair<const char*, VdictHeader>> cases;
  auto with = [&](const char* name, auto change) {
    VdictHeader c = h;
    change(c);
    cases.emplace_back(name, c);
  };
  with("bigrams past the pool end", [](VdictHeader& c) { c.bigram_count += 1000; });
  with("more entries", [](VdictHeader& c) { c.entry_count += 1; });
  with("fewer entries", [](VdictHeader& c) { c.entry_count -= 1; });
  with("huge entry count", [](VdictHeader& c) { c.entry_count = 0xFFFFFFFF; });
  with("huge initials count", [](VdictHeader& c) { c.initials_count = 0x10000000; });
  with("single table moved", [](VdictHeader& c) { c.single_table_offset = 100; });
  with("phrase index moved", [](VdictHeader& c) { c.phrase_index_offset += 16; });
  with("entries moved", [](VdictHeader& c) { c.entries_offset += 16; });
  with("initials moved", [](VdictHeader& c) { c.initials_offset -= 16; });
  with("bigrams moved", [](VdictHeader& c) { c.bigrams_offset += 12; });
  with("chars moved", [](VdictHeader& c) { c.s2t_chars_offset += 8; });
  with("phrases moved", [](VdictHeader& c) { c.s2t_phrases_offset += 12; });
  with("syllable pool moved", [](VdictHeader& c) { c.syllable_pool_offset += 2; });
  with("odd syllable pool", [](VdictHeader& c) {
    c.syllable_pool_len -= 1;
    c.string_pool_offset -= 1;
    c.string_pool_len += 1;
  });
  with("string pool moved", [](VdictHeader& c) {
    c.string_pool_offset += 2;
    c.string_pool_len -= 2;
  });
  for (const auto& [name, c] : cases) {
    auto bytes = good;
    testing::rewrite_header(bytes, c);
    EXPECT_EQ(load_error(bytes), DictError::Kind::Truncated) << name;
  }
}

// --- Bad records behind a consistent header ---------------------------------

class CorruptRecords : public ::testing::Test {
 protected:
  std::vector<std::uint8_t> bytes = sample_bytes();
  VdictHeader h = header_of(bytes);

  std::uint32_t entry_id_of(std::string_view text) {
    const SystemDict d = load(bytes);
    for (std::uint32_t i = 0; i < d.entry_count(); ++i) {
      const auto e = d.get_entry(i);
      if (e && e->text == text) return i;
    }
    throw std::runtime_error("no entry");
  }
  std::size_t entry_pos(std::string_view text) { return h.entries_offset + 16 * entry_id_of(text); }
  SystemDict reload() {
    fix_crc(bytes);
    return load(bytes);
  }
};

TEST_F(CorruptRecords, EntryTextOutsideThePoolIsAbsent) {
  const std::uint32_t id = entry_id_of("钟");
  const std::size_t pos = h.entries_offset + 16 * id;
  struct Case {
    std::uint32_t offset;
    std::uint16_t len;
  };
  for (const Case c : {Case{h.string_pool_len, 1}, Case{h.string_pool_len - 1, 2}, Case{0xFFFFFFFF, 0xFFFF},
                       Case{0xFFFFFFFF, 1}}) {
    testing::put_u32(bytes, pos, c.offset);
    format::store_u16(bytes.data() + pos + 4, c.len);
    const SystemDict d = reload();
    EXPECT_FALSE(d.get_entry(id));
    EXPECT_EQ(texts(d.lookup_single(ids("zhong")[0], 3)), (Strings{"中", "终"}));
  }
}

TEST_F(CorruptRecords, SyllableRunOutsideThePoolOrOutOfRangeIsAbsent) {
  const std::size_t pos = entry_pos("中国");
  const std::uint32_t units = h.syllable_pool_len / 2;
  for (const auto& [index, count] : std::vector<std::pair<std::uint32_t, std::uint8_t>>{
           {units - 1, 2}, {units, 1}, {0xFFFFFFFF, 2}, {0, 0}, {0, 17}}) {
    testing::put_u32(bytes, pos + 8, index);
    bytes[pos + 12] = count;
    const SystemDict d = reload();
    EXPECT_EQ(texts(d.lookup_exact(ids("zhong guo"), 10)), (Strings{"种果"})) << index << " " << int(count);
  }
}

TEST_F(CorruptRecords, TextThatIsNotUtf8IsAbsent) {
  // Find the text's bytes in the pool and break them.
  const std::string text = "你好";
  const std::vector<std::uint8_t> needle(text.begin(), text.end());
  auto it = std::search(bytes.begin() + h.string_pool_offset, bytes.end(), needle.begin(), needle.end());
  ASSERT_NE(it, bytes.end());
  it[1] = 0x41;  // a lead byte followed by ASCII
  const SystemDict d = reload();
  EXPECT_TRUE(d.lookup_exact(ids("ni hao"), 10).empty());
  EXPECT_TRUE(d.lookup_initials("nh", 10).empty());
}

TEST_F(CorruptRecords, RunsReachingPastTheEntriesAreCut) {
  // A single-syllable slot and a phrase-index record that claim billions of
  // entries; a huge maximum must not reserve or walk beyond the entries.
  const SyllableId zhong = ids("zhong")[0];
  const std::size_t slot = h.single_table_offset + 8 * zhong;
  const std::uint32_t first = format::load_u32(bytes.data() + slot);
  testing::put_u32(bytes, slot + 4, 0xFFFFFFFF);
  for (std::uint32_t i = 0; i < h.phrase_index_count; ++i) testing::put_u32(bytes, h.phrase_index_offset + 16 * i + 12, 0xFFFFFFFF);
  const SystemDict d = reload();
  const auto all = d.lookup_single(zhong, std::numeric_limits<std::size_t>::max());
  EXPECT_EQ(all.size(), d.entry_count() - first);
  EXPECT_EQ(texts(d.lookup_exact(ids("ni hao"), std::numeric_limits<std::size_t>::max())), (Strings{"你好"}));

  auto b2 = sample_bytes();
  testing::put_u32(b2, slot, 0xFFFFFFF0);  // first entry beyond the entries
  fix_crc(b2);
  EXPECT_TRUE(load(b2).lookup_single(zhong, 10).empty());
}

TEST_F(CorruptRecords, InitialsRecordWithABadEntryIdIsSkipped) {
  const std::uint32_t target = entry_id_of("中国");
  bool found = false;
  for (std::uint32_t i = 0; i < h.initials_count; ++i) {
    const std::size_t pos = h.initials_offset + 16 * i;
    if (format::read_initials(bytes.data() + pos).entry_id == target) {
      testing::put_u32(bytes, pos + 8, 0xFFFFFFFF);
      found = true;
    }
  }
  ASSERT_TRUE(found);
  const SystemDict d = reload();
  EXPECT_EQ(texts(d.lookup_initials("zg", 10)), (Strings{"种果"}));
  EXPECT_EQ(texts(d.lookup_initials("zg", 1)), (Strings{"种果"}));
}

TEST_F(CorruptRecords, ConversionSlicesOutsideThePoolAreNoMatch) {
  // Records in source order: 一二, 一二三四五六七八, 一二三四五六七八九, 后, 头发.
  const std::size_t rec0 = h.s2t_phrases_offset;
  testing::put_u32(bytes, rec0 + 6, h.string_pool_len);  // 一二's target
  const std::size_t rec4 = h.s2t_phrases_offset + 4 * 12;
  testing::put_u32(bytes, rec4, 0xFFFFFFFF);  // 头发's source
  // A character target that is a surrogate is no target.
  testing::put_u32(bytes, h.s2t_chars_offset + 4, 0xD800);
  const SystemDict d = reload();
  EXPECT_EQ(d.convert_s2t("一二"), "一二");
  EXPECT_EQ(d.convert_s2t("头发"), "头发");
  EXPECT_EQ(d.convert_s2t("一二三四五六七八"), "壹貳參肆伍陸柒捌");
  // The first character record is 发 (U+53D1), now unusable.
  EXPECT_EQ(d.convert_s2t("发后"), "发後");
}

// --- Backing --------------------------------------------------------------

TEST(DictBacking, MapsAFileAndKeepsItsViewsAcrossMoves) {
  const auto path = std::filesystem::path(::testing::TempDir()) / "system_dict_test.vdict";
  const auto bytes = sample_bytes();
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  auto backing = DictBacking::map_file(path);
  ASSERT_TRUE(backing);
  EXPECT_TRUE(backing->is_mapped());
  EXPECT_EQ(backing->bytes().size(), bytes.size());
  auto opened = SystemDict::from_backing(std::move(backing).value());
  ASSERT_TRUE(opened);
  SystemDict moved = std::move(opened).value();
  const auto words = moved.lookup_exact(ids("zhong guo"), 10);
  SystemDict again = std::move(moved);
  EXPECT_EQ(texts(words), (Strings{"中国", "种果"}));
  EXPECT_EQ(texts(again.lookup_initials("zs", 1)), (Strings{"知识"}));
  EXPECT_EQ(again.convert_s2t("头发"), "頭髮");

  auto missing = SystemDict::open(path.string() + ".missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), DictError::Kind::Io);
  EXPECT_TRUE(missing.error().message().starts_with("I/O error: "));

  { std::ofstream empty(path, std::ios::binary | std::ios::trunc); }
  auto empty = SystemDict::open(path);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind(), DictError::Kind::InvalidMagic);
  auto dir = SystemDict::open(path.parent_path());
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error().kind(), DictError::Kind::Io);
  std::filesystem::remove(path);
}

// A dictionary file someone has open for writing gets no lease: a copy of
// it that only this process can reach (unnamed, so no other program can
// open it) is mapped instead, and later writes to the file do not reach it.
TEST(DictBacking, WithoutALeaseAPrivateCopyIsMapped) {
  const auto path = std::filesystem::path(::testing::TempDir()) / "system_dict_busy.vdict";
  const auto bytes = sample_bytes();
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const int writer = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  auto backing = DictBacking::open(path);
  ASSERT_TRUE(backing);
  EXPECT_TRUE(backing->is_mapped());
  struct stat file {}, copy {};
  ASSERT_EQ(::stat(path.c_str(), &file), 0);
  ASSERT_EQ(::fstat(backing->descriptor(), &copy), 0);
  EXPECT_NE(copy.st_ino, file.st_ino);
  EXPECT_EQ(copy.st_nlink, 0u);  // no name anywhere
  EXPECT_EQ(copy.st_mode & 0777, 0600u);
  EXPECT_EQ((::fcntl(backing->descriptor(), F_GETFL) & O_ACCMODE), O_RDONLY);
  ASSERT_EQ(::ftruncate(writer, 0), 0);
  ::close(writer);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), backing->bytes().begin(), backing->bytes().end()));
  auto dict = SystemDict::from_backing(std::move(backing).value());
  ASSERT_TRUE(dict);
  EXPECT_EQ(texts(dict->lookup_exact(ids("zhong guo"), 10)), (Strings{"中国", "种果"}));
  // With nobody writing, the file itself is mapped.
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  auto mapped = DictBacking::open(path);
  ASSERT_TRUE(mapped);
  EXPECT_TRUE(mapped->is_mapped());
  ASSERT_EQ(::stat(path.c_str(), &file), 0);
  ASSERT_EQ(::fstat(mapped->descriptor(), &copy), 0);
  EXPECT_EQ(copy.st_ino, file.st_ino);
  std::filesystem::remove(path);
}

// An installed dictionary: another user owns it and this process may not
// write it, so no lease can be had. Its owner copies another dictionary
// over it in place (cut to nothing, then written, as cp does), then cuts it
// to nothing again: the reader, running as another user, keeps every byte it checked
// and never reads a page that is gone (which would raise SIGBUS). Needs
// root, to own the file as one user and read it as another.
TEST(DictBacking, ADictionaryOfAnotherUserWrittenOverInPlaceChangesNothingForTheReader) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own the file as one user and read it as another";
  char tmpl[] = "/tmp/vorn_not_owner_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir(tmpl);
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  const auto path = dir / "system.vdict";
  const auto bytes = sample_bytes();
  const auto write_dict = [&](const std::vector<std::uint8_t>& b) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);  // in place, as cp writes
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size()));
    ::close(fd);
  };
  write_dict(bytes);
  DictBuilder other;
  other.entries = {testing::word("拟好", "ni hao", 900.0)};
  const auto other_bytes = testing::build(std::move(other));

  int to_child[2], to_parent[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(to_parent), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The reader: "nobody", who neither owns the file nor may write it.
    char step = 0;
    int code = 0;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
      ::_exit(10);
    if (::access(path.c_str(), W_OK) == 0) ::_exit(11);
    {
      auto backing = DictBacking::open(path);
      if (!backing) ::_exit(12);
      if (!backing->is_mapped()) code = 13;  // read into memory: sound, but not the mapped copy
      const std::span<const std::uint8_t> all = backing->bytes();  // the bytes stay put across the move
      auto dict = SystemDict::from_backing(std::move(backing).value());
      if (!dict) ::_exit(14);
      if (::write(to_parent[1], "o", 1) != 1 || ::read(to_child[0], &step, 1) != 1) ::_exit(15);
      // The file held other bytes, and now none: every page of the
      // dictionary is read again, and the words are the ones checked.
      if (!std::equal(bytes.begin(), bytes.end(), all.begin(), all.end())) ::_exit(16);
      if (texts(dict->lookup_exact(ids("zhong guo"), 10)) != Strings{"中国", "种果"}) ::_exit(17);
    }
    ::_exit(code);
  }
  char step = 0;
  ASSERT_EQ(::read(to_parent[0], &step, 1), 1);
  write_dict(other_bytes);
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  ASSERT_EQ(::write(to_child[1], "w", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "the reader died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  std::filesystem::remove_all(dir);
}

// The largest resident set since `reset_peak_rss` (kB), nullopt where the
// kernel does not offer it.
std::optional<long> peak_rss_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return std::nullopt;
}
bool reset_peak_rss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// A file longer than its header says is refused from the header alone: a
// real dictionary followed by a gigabyte of (sparse) bytes, and a gigabyte
// of zeros, are neither read nor mapped in. The same bytes as a buffer keep
// the buffer rule: bytes past the string pool are not looked at.
TEST(DictBacking, AFileWhoseLengthDisagreesWithItsHeaderIsRefusedUnread) {
  const auto path = std::filesystem::path(::testing::TempDir()) / "system_dict_oversized.vdict";
  const auto bytes = sample_bytes();
  constexpr off_t kGiB = off_t{1} << 30;
  struct Case {
    const char* name;
    bool with_dictionary;
    off_t length;
    DictError::Kind kind;
  };
  const Case cases[] = {
      {"a dictionary and one more byte", true, static_cast<off_t>(bytes.size()) + 1, DictError::Kind::Truncated},
      {"a dictionary and a gigabyte", true, kGiB, DictError::Kind::Truncated},
      {"a gigabyte of zeros", false, kGiB, DictError::Kind::InvalidMagic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      if (c.with_dictionary)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_EQ(::truncate(path.c_str(), c.length), 0);
    const bool peak_known = reset_peak_rss() && peak_rss_kb();
    const long before = peak_known ? *peak_rss_kb() : 0;
    auto mapped = DictBacking::map_file(path);
    ASSERT_FALSE(mapped);
    EXPECT_EQ(mapped.error().kind(), c.kind);
    auto opened = SystemDict::open(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), c.kind);
    if (peak_known) {
      EXPECT_LT(*peak_rss_kb() - before, 64 * 1024) << "the file was read or mapped in";
    }
  }
  auto trailing = bytes;
  trailing.push_back(0);
  EXPECT_TRUE(SystemDict::from_bytes(trailing));
  std::filesystem::remove(path);
}

// --- Checksum in chunks ------------------------------------------------------

std::vector<std::uint8_t> random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// The sample dictionary with its string pool grown by `extra` bytes of
// noise (the pool is the last section, so nothing else moves), checksum
// fixed: a valid dictionary of any size.
std::vector<std::uint8_t> grown_dictionary(std::size_t extra) {
  auto bytes = sample_bytes();
  const auto noise = random_bytes(extra, 11);
  bytes.insert(bytes.end(), noise.begin(), noise.end());
  VdictHeader h = header_of(bytes);
  h.string_pool_len += static_cast<std::uint32_t>(extra);
  testing::rewrite_header(bytes, h);
  return bytes;
}

// Chunks combined in order give the CRC of the whole at every length
// around the chunk boundaries (which fall on multiples of the chunk size in
// memory, so the first chunk is shorter unless the bytes start on one), with
// any number of helpers, and with more chunks than are kept (the chunks
// then grow).
TEST(DictChecksum, ChunksCombineToTheWholeCrcAroundTheirBoundaries) {
  constexpr std::size_t kChunk = 4096;
  const auto data = random_bytes(72 * kChunk, 5);
  const std::size_t aligned = (kChunk - reinterpret_cast<std::uintptr_t>(data.data()) % kChunk) % kChunk;
  for (std::size_t start : {aligned, aligned + 1, aligned + 96, aligned + kChunk - 1}) {
    const std::size_t first = kChunk - (start - aligned);  // bytes to the first boundary
    std::vector<std::size_t> lengths = {0, 1, first - 1, first, first + 1, 66 * kChunk + 1};
    for (std::size_t k : {1u, 2u, 6u, 63u}) {
      for (std::size_t n : {first + k * kChunk - 1, first + k * kChunk, first + k * kChunk + 1}) lengths.push_back(n);
    }
    for (std::size_t helpers : {0u, 1u, 3u, 7u}) {
      for (std::size_t n : lengths) {
        const std::span<const std::uint8_t> piece(data.data() + start, n);
        EXPECT_EQ(chunked_crc(piece, kChunk, helpers), hash::crc32(piece))
            << n << " bytes from " << start - aligned << " past a boundary, " << helpers << " helpers";
      }
    }
  }
}

// The first byte, a middle byte and the last byte of every chunk, flipped,
// change the chunked checksum; and a dictionary large enough to be checked
// in chunks is refused with any one of them flipped.
TEST(DictChecksum, AFlippedByteInAnyChunkIsRefused) {
  constexpr std::size_t kChunk = std::size_t{2} << 20;
  auto bytes = grown_dictionary(9 * kChunk + 12345);
  ASSERT_TRUE(SystemDict::from_bytes(bytes));
  const std::uint32_t good = header_of(bytes).crc32;
  const std::span<const std::uint8_t> body(bytes.data() + VDICT_HEADER_SIZE, bytes.size() - VDICT_HEADER_SIZE);
  ASSERT_EQ(chunked_crc(body, kChunk, 3), good);
  const std::size_t lead = (kChunk - reinterpret_cast<std::uintptr_t>(body.data()) % kChunk) % kChunk;
  std::vector<std::size_t> starts = {0};
  for (std::size_t at = lead == 0 ? kChunk : lead; at < body.size(); at += kChunk) starts.push_back(at);
  ASSERT_GE(starts.size(), 10u);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t last = (i + 1 < starts.size() ? starts[i + 1] : body.size()) - 1;
    for (std::size_t at : {starts[i], (starts[i] + last) / 2, last}) {
      SCOPED_TRACE(at);
      bytes[VDICT_HEADER_SIZE + at] ^= 0x40;
      EXPECT_NE(chunked_crc(body, kChunk, 3), good);
      auto loaded = SystemDict::from_bytes(bytes);
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error().kind(), DictError::Kind::ChecksumMismatch);
      bytes[VDICT_HEADER_SIZE + at] ^= 0x40;
    }
  }
}

// Where no thread can be started, this thread computes every chunk. The
// child process has room for no further thread stack: its address space is
// capped just above what it uses, and new threads ask for a 64 MiB stack
// (none of that size is kept from threads that ended). The sanitizers'
// own reservations leave no cap to set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORN_ADDRESS_SPACE_CAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORN_ADDRESS_SPACE_CAP 0
#endif
#endif
#ifndef VORN_ADDRESS_SPACE_CAP
#define VORN_ADDRESS_SPACE_CAP 1
#endif

TEST(DictChecksum, WithoutThreadsThisThreadComputesEveryChunk) {
  if (!VORN_ADDRESS_SPACE_CAP) GTEST_SKIP() << "no address-space cap under a sanitizer";
  const auto data = random_bytes(40 * 4096 + 17, 9);
  const std::uint32_t whole = hash::crc32(data);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    pthread_attr_t attr;
    if (::pthread_attr_init(&attr) != 0 || ::pthread_attr_setstacksize(&attr, std::size_t{64} << 20) != 0 ||
        ::pthread_setattr_default_np(&attr) != 0)
      ::_exit(10);
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    if (!(statm >> pages)) ::_exit(11);
    const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (16u << 20);
    const struct rlimit limit {cap, cap};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(12);
    try {
      std::thread([] {}).join();
      ::_exit(13);  // a thread started after all: nothing to learn here
    } catch (const std::system_error&) {
    }
    ::_exit(chunked_crc(data, 4096, 3) == whole ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 13) GTEST_SKIP() << "a thread could still be started";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Small bodies are checked on this thread alone; larger ones never start
// more helpers than the machine has processors to spare or the cap.
TEST(DictChecksum, HelpersOnlyForLargeBodies) {
  EXPECT_EQ(crc_helpers_for(0), 0u);
  EXPECT_EQ(crc_helpers_for((std::size_t{8} << 20) - 1), 0u);
  const std::size_t cpus = std::max(1u, std::thread::hardware_concurrency());
  for (std::size_t mib : {9u, 40u, 4096u}) {
    const std::size_t helpers = crc_helpers_for(mib << 20);
    EXPECT_LE(helpers, 3u);
    EXPECT_LE(helpers, cpus - 1);
    EXPECT_LE(helpers, mib / 4 - 1);
  }
}

}  // namespace
}  // namespace vorn
