// The standard characters and the placement that keeps variants off the
// first page in simplified mode, over a made-up table and dictionary.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/decoder.h"
#include "core/standard_chars.h"
#include "core/variant_placement.h"
#include "decoder_test_util.h"

namespace vorn {
namespace {

using testing::ids;
using testing::index_of;
using testing::kNow;
using testing::word;

// 妳, 祂 and 恤 are outside the table; 麽 is standard as mo only.
StandardChars table() {
  const std::u32string chars = U"你泥尼拟逆腻好号毫豪浩他它她塔踏塌们什么幺吗身深神审";
  const std::vector<std::pair<char32_t, std::string>> limited = {{U'麽', "mo"}};
  return StandardChars::from_lists(std::span<const char32_t>(chars.data(), chars.size()), limited);
}

TEST(StandardChars, JudgesCharactersAndLimitedReadings) {
  const StandardChars s = table();
  struct Case {
    const char* text;
    const char* pinyin;  // "": no reading
    bool standard;
  };
  const Case cases[] = {
      {"你好", "ni hao", true},
      {"妳好", "ni hao", false},
      {"祂们", "ta men", false},
      {"什麽", "shen me", false},  // 麽 is not read me
      {"幺麽", "yao mo", true},
      {"什麽", "", true},       // readings unknown: 麽 is in the table
      {"什麽", "shen", true},   // readings that do not line up are unknown too
      {"妳", "", false},        // outside the table in any reading
      {"T恤", "ti xu", false},  // 恤 is outside whatever the readings
      {"T他", "ta", true},      // characters outside the Han blocks are not judged
      {"A你1", "", true},
      {"", "", true},
  };
  for (const Case& c : cases) {
    const std::vector<SyllableId> syl = *c.pinyin != '\0' ? ids(c.pinyin) : std::vector<SyllableId>{};
    EXPECT_EQ(s.is_standard(c.text, syl), c.standard) << c.text << " / " << c.pinyin;
  }
  const std::vector<std::pair<char32_t, std::string>> none;
  const StandardChars empty = StandardChars::from_lists({}, none);
  EXPECT_TRUE(empty.empty());
  EXPECT_TRUE(empty.is_standard("妳好", ids("ni hao")));  // an empty table judges nothing
}

TEST(StandardChars, BuiltInTableFromUnihan) {
  const StandardChars& s = StandardChars::built_in();
  if (s.empty()) GTEST_SKIP() << "built without Unihan (package unicode-data)";
  EXPECT_NE(s.source().find("kTGHZ2013"), std::string_view::npos);
  struct Case {
    const char* text;
    const char* pinyin;
    bool standard;
  };
  const Case cases[] = {
      {"你好", "ni hao", true},   {"妳好", "ni hao", false},  {"他们", "ta men", true},
      {"祂们", "ta men", false},  {"什么", "shen me", true},  {"什麽", "shen me", false},
      {"幺麽", "yao mo", true},   {"看着", "kan zhe", true},  {"看著", "kan zhe", false},
      {"著作", "zhu zuo", true},  {"干净", "gan jing", true}, {"乾净", "gan jing", false},
      {"乾坤", "qian kun", true}, {"喆", "zhe", true},        {"𬌗", "he", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.is_standard(c.text, ids(c.pinyin)), c.standard) << c.text << " / " << c.pinyin;
  }
}

// Homophones enough to fill more than a page of five; each variant ranks
// right under its standard twin.
SystemDict variant_dict() {
  DictBuilder b;
  b.entries = {
      word("你", "ni", 1000),       word("妳", "ni", 990),        word("泥", "ni", 300),
      word("尼", "ni", 290),        word("拟", "ni", 280),        word("逆", "ni", 270),
      word("腻", "ni", 260),        word("好", "hao", 900),       word("号", "hao", 400),
      word("毫", "hao", 300),       word("豪", "hao", 200),       word("浩", "hao", 100),
      word("你好", "ni hao", 800),  word("妳好", "ni hao", 790),  word("他", "ta", 1000),
      word("它", "ta", 900),        word("祂", "ta", 850),        word("她", "ta", 800),
      word("塔", "ta", 300),        word("踏", "ta", 200),        word("塌", "ta", 100),
      word("们", "men", 500),       word("他们", "ta men", 900),  word("祂们", "ta men", 890),
      word("它们", "ta men", 880),  word("什么", "shen me", 900), word("什麽", "shen me", 890),
      word("么", "me", 400),        word("吗", "ma", 500),        word("身", "shen", 500),
      word("深", "shen", 400),      word("神", "shen", 300),      word("审", "shen", 200),
  };
  return testing::load(std::move(b));
}

class VariantPages : public ::testing::Test {
 protected:
  std::vector<Candidate> decode(std::string_view composition, CharsetMode charset = CharsetMode::Simplified) {
    EngineConfig cfg;
    cfg.page_size = kPage;
    cfg.charset = charset;
    DecodeRequest request{composition, std::nullopt, dict_, lexicon_, cfg, kNow, false, 0};
    request.standard = &standard_;
    return decoder_.decode(request).candidates;
  }

  static constexpr int kPage = 5;
  SystemDict dict_ = variant_dict();
  StandardChars standard_ = table();
  UserLexicon lexicon_;
  LatticeDecoder decoder_;
};

TEST_F(VariantPages, VariantsLeaveTheFirstPageInSimplifiedMode) {
  struct Case {
    const char* composition;
    const char* variant;
    const char* twin;
  };
  const Case cases[] = {
      {"ni", "妳", "你"}, {"nihao", "妳好", "你好"}, {"ta", "祂", "他"},
      {"tamen", "祂们", "他们"}, {"shenme", "什麽", "什么"},
  };
  for (const Case& c : cases) {
    const std::vector<Candidate> simplified = decode(c.composition);
    ASSERT_GT(simplified.size(), std::size_t{kPage}) << c.composition;
    for (std::size_t i = 0; i < kPage; ++i) {
      EXPECT_TRUE(standard_.is_standard(simplified[i].text, simplified[i].syllables))
          << c.composition << ": " << simplified[i].text << " on the first page";
    }
    // Just off the page, the order among the others kept.
    EXPECT_EQ(index_of(simplified, c.variant), kPage) << c.composition;
    EXPECT_EQ(index_of(simplified, c.twin), 0) << c.composition;
    // Traditional mode keeps the variant where it ranks, on the first page.
    const std::vector<Candidate> traditional = decode(c.composition, CharsetMode::Traditional);
    const std::ptrdiff_t kept = index_of(traditional, c.variant);
    EXPECT_TRUE(kept >= 1 && kept < kPage) << c.composition << ": " << kept;
  }
}

TEST_F(VariantPages, ALearnedVariantComesBack) {
  EXPECT_EQ(index_of(decode("nihao"), "妳好"), kPage);
  lexicon_.record_commit("妳好", ids("ni hao"), "", kNow);
  const std::vector<Candidate> list = decode("nihao");
  const std::ptrdiff_t rank = index_of(list, "妳好");
  ASSERT_GE(rank, 0);
  EXPECT_LT(rank, kPage);
  // Learned under one reading only: the single character still leaves.
  EXPECT_EQ(index_of(decode("ni"), "妳"), kPage);
}

TEST_F(VariantPages, ACustomPhrasesVariantStays) {
  lexicon_.set_custom_phrases({CustomPhrase{"nihao", "妳好", 1}});
  const std::vector<Candidate> list = decode("nihao");
  const std::ptrdiff_t rank = index_of(list, "妳好");
  ASSERT_GE(rank, 0);
  EXPECT_LT(rank, kPage);
}

TEST(VariantPlacement, NeedsAStandardTwinOfTheSameReading) {
  const StandardChars standard = table();
  const UserLexicon lexicon;
  auto make = [](const char* text, const char* pinyin, CandidateKind kind = CandidateKind::SystemWord) {
    Candidate c;
    c.text = text;
    c.syllables = ids(pinyin);
    c.kind = kind;
    return c;
  };
  // 祂们 has no twin (它们 is read otherwise here); 妳好 has one further down.
  std::vector<Candidate> list = {make("祂们", "ta men"), make("妳好", "ni hao"), make("它", "ta"),
                                 make("她", "ta"),       make("泥", "ni"),      make("你好", "ni hao"),
                                 make("妳", "ni", CandidateKind::UserWord)};
  ranking::keep_variants_off_first_page(list, 3, standard, lexicon, "");
  EXPECT_EQ(testing::texts(list), (std::vector<std::string>{"祂们", "它", "她", "妳好", "泥", "你好", "妳"}));
}

}  // namespace
}  // namespace vorn
