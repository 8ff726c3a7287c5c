// The bounds the user lexicon reads its files within are the bounds it
// writes them within: an import that could pass the snapshot's bound is
// refused before it changes anything, a snapshot past it is never written,
// the log stops short of its own, and every file written opens again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dict/lexicon_log.h"
#include "dict/snapshot_codec.h"
#include "dict/snapshot_format.h"
#include "dict/user_lexicon.h"
#include "user_lexicon_test_util.h"

namespace vorn {
namespace {

using testing::state_of;
using testing::syl;
using testing::TempDir;

constexpr std::uint64_t kT0 = 1700000000000;

std::uint64_t size_of(const std::filesystem::path& p) {
  std::error_code ec;
  const auto s = std::filesystem::file_size(p, ec);
  return ec ? 0 : s;
}

// Distinct seven-character words, as in a large imported list.
std::string seven_chars(int i) {
  static const char* const kChars[] = {"天", "地", "人", "和", "风", "雨", "山", "水", "日", "月"};
  std::string out;
  for (int d = 0, n = i; d < 7; ++d, n /= 10) out += kChars[n % 10];
  return out;
}

std::vector<ImportRow> seven_char_rows(int first, int n) {
  std::vector<ImportRow> rows;
  for (int i = first; i < first + n; ++i) rows.push_back({seven_chars(i), syl("tian di ren he feng yu shan"), 3});
  return rows;
}

// Small bounds, so that a few dozen words reach them.
constexpr user_lexicon::FileLimits kSmall{8192, 4096};

Result<UserLexicon, DictError> open_small(const std::filesystem::path& dir) {
  return UserLexicon::open(dir, std::nullopt, kSmall);
}

TEST(UserLexiconBounds, ImportPastTheBoundIsRefusedWholeAndTheFilesStayReadable) {
  TempDir dir;
  UserSnapshot before;
  {
    auto lex = open_small(dir.path());
    ASSERT_TRUE(lex);
    ASSERT_EQ(lex->import_entries(seven_char_rows(0, 10), kT0).value(), 10u);
    before = state_of(*lex);
    const std::uint64_t snapshot_before = size_of(dir / "user_lexicon.vusr");
    ASSERT_GT(snapshot_before, 0u);

    // Far more than the bound holds: refused, with a message that says why,
    // and neither memory nor the snapshot changes.
    auto big = lex->import_entries(seven_char_rows(10, 200), kT0 + 1);
    ASSERT_FALSE(big);
    EXPECT_NE(big.error().message().find("nothing was imported"), std::string::npos) << big.error().message();
    EXPECT_NE(big.error().message().find("user_lexicon.vusr"), std::string::npos) << big.error().message();
    EXPECT_EQ(state_of(*lex), before);
    EXPECT_EQ(size_of(dir / "user_lexicon.vusr"), snapshot_before);
    EXPECT_FALSE(lex->memory_ahead_of_disk());
  }
  auto again = open_small(dir.path());
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(state_of(*again), before);
}

TEST(UserLexiconBounds, ImportsUpToTheBoundAllOpenAgain) {
  // Batch after batch until one is refused: every snapshot written lies
  // within the bound and opens again with everything accepted so far.
  TempDir dir;
  std::size_t accepted = 0;
  bool refused = false;
  for (int batch = 0; batch < 40 && !refused; ++batch) {
    auto lex = open_small(dir.path());
    ASSERT_TRUE(lex) << "batch " << batch << ": " << lex.error().message();
    EXPECT_EQ(lex->stats().words, accepted);
    auto r = lex->import_entries(seven_char_rows(batch * 5, 5), kT0);
    if (r) {
      accepted += *r;
    } else {
      refused = true;
    }
    EXPECT_LE(size_of(dir / "user_lexicon.vusr"), kSmall.import_snapshot_bytes());
  }
  EXPECT_TRUE(refused);
  EXPECT_GT(accepted, 0u);
  auto last = open_small(dir.path());
  ASSERT_TRUE(last) << last.error().message();
  EXPECT_EQ(last->stats().words, accepted);
}

TEST(UserLexiconBounds, LearningPastTheBoundNeverWritesAFileThatDoesNotOpen) {
  // Typing on after an import that filled its share: compaction refuses a
  // snapshot past the bound, the log stops short of its own bound, and
  // what was stored opens again.
  TempDir dir;
  {
    auto lex = open_small(dir.path());
    ASSERT_TRUE(lex);
    for (int batch = 0; batch < 40; ++batch) {
      if (!lex->import_entries(seven_char_rows(batch * 5, 5), kT0)) break;
    }
    for (int i = 0; i < 400; ++i) {
      lex->record_commit(seven_chars(1000 + i), syl("tian di ren he feng yu shan"), "", kT0 + 10 + i);
      if (i % 50 == 0) {
        auto st = lex->compact();
        if (!st) {
          EXPECT_NE(st.error().message().find("more than the engine reads back"), std::string::npos)
              << st.error().message();
        }
      }
      ASSERT_LE(size_of(dir / "user_lexicon.vusr"), kSmall.snapshot_bytes);
      ASSERT_LE(size_of(dir / "user_lexicon.wal"), kSmall.log_bytes);
    }
    (void)lex->shutdown_compact();
  }
  EXPECT_LE(size_of(dir / "user_lexicon.vusr"), kSmall.snapshot_bytes);
  EXPECT_LE(size_of(dir / "user_lexicon.wal"), kSmall.log_bytes);
  auto again = open_small(dir.path());
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_GT(again->stats().words, 0u);
}

TEST(UserLexiconBounds, TheLogWriterStopsShortOfItsBound) {
  TempDir dir;
  user_lexicon::LogWriter log(dir / "user_lexicon.wal");
  log.set_max_bytes(100);
  const std::string record(40, 'r');
  EXPECT_TRUE(log.append(record));
  EXPECT_TRUE(log.append(record));
  auto third = log.append(record);
  ASSERT_FALSE(third);
  EXPECT_NE(third.error().message().find("user_lexicon.wal"), std::string::npos);
  log.close(false);
  EXPECT_EQ(size_of(dir / "user_lexicon.wal"), 80u);
}

TEST(UserLexiconBounds, TheImportEstimateBoundsWhatTheSnapshotGrows) {
  // Texts that JSON escapes, a word imported twice, and a word already
  // learned: the snapshot grows by no more than the sum of the bounds.
  UserLexicon lex;
  lex.record_commit("已有", syl("yi you"), "", kT0);
  const auto before = user_lexicon::encode_snapshot(lex.to_snapshot(0));
  ASSERT_TRUE(before);
  const std::vector<ImportRow> rows = {{"\"引号\"", syl("yin hao"), 5},
                                       {"反\\斜", syl("fan xie"), 5},
                                       {std::string("控\x01制"), syl("kong zhi"), 100},
                                       {"已有", syl("yi you"), 100},
                                       {"重复", syl("chong fu"), 1},
                                       {"重复", syl("chong fu"), 1}};
  std::uint64_t bound = before->size();
  for (const auto& r : rows) bound += user_lexicon::word_json_bound(r.text, user_lexicon::syllables_to_key(r.syllables));
  ASSERT_EQ(lex.import_entries(rows, UINT64_MAX).value(), rows.size());
  const auto after = user_lexicon::encode_snapshot(lex.to_snapshot(UINT64_MAX));
  ASSERT_TRUE(after);
  EXPECT_LE(after->size(), bound);
}

TEST(UserLexiconBounds, TheRealBoundRefusesTwoPointFourMillionSevenCharacterWords) {
  // A list of 2,400,000 distinct seven-character words made a snapshot of
  // 275,500,085 bytes, past the 256 MiB read back: such a list is refused
  // now, while one of 1,900,000 still fits.
  const user_lexicon::FileLimits real;
  EXPECT_EQ(real.snapshot_bytes, std::uint64_t{256} << 20);
  EXPECT_LE(real.import_snapshot_bytes(), real.snapshot_bytes);
  const std::string key = user_lexicon::syllables_to_key(syl("tian di ren he feng yu shan"));
  const std::uint64_t per_word = user_lexicon::word_json_bound(seven_chars(1234567), key);
  EXPECT_GT(2'400'000 * per_word, real.import_snapshot_bytes());
  EXPECT_GE(2'400'000 * per_word, 275'500'085u);  // the bound is no less than what was written
  EXPECT_LT(1'900'000 * per_word, real.import_snapshot_bytes());
  // The log: a record is refused before it passes the bound, and a log
  // falls due for compaction long before.
  EXPECT_LT(user_lexicon::kCompactBytes, real.log_bytes);
}

}  // namespace
}  // namespace vorn
