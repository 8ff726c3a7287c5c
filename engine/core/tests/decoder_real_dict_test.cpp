// First candidates on the real system dictionary (built by the system_dict
// target). Skipped when the dictionary has not been built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/utf8.h"
#include "core/decoder.h"
#include "core/ranking.h"
#include "core/standard_chars.h"
#include "test_support/syllables.h"

namespace vorn {
namespace {

constexpr std::uint64_t kNow = 1'700'000'000'000ULL;

std::filesystem::path dict_path() {
  if (const char* env = std::getenv("VORN_SYSTEM_DICT"); env != nullptr && *env != '\0') return env;
  return std::filesystem::path(VORN_BINARY_DIR) / "system.vdict";
}

class RealDict : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::filesystem::path path = dict_path();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    auto d = SystemDict::open(path);
    if (d) dict_ = std::make_unique<SystemDict>(std::move(d).value());
  }
  static void TearDownTestSuite() { dict_.reset(); }

  void SetUp() override {
    if (!dict_) {
      GTEST_SKIP() << "no system dictionary at " << dict_path()
                   << " (build the system_dict target or set VORN_SYSTEM_DICT)";
    }
  }

  std::vector<Candidate> decode(std::string_view composition, const EngineConfig& cfg = EngineConfig{},
                                std::optional<std::string_view> context = std::nullopt) {
    return decoder_.decode({composition, context, *dict_, lexicon_, cfg, kNow, false, 0}).candidates;
  }

  static std::unique_ptr<SystemDict> dict_;
  UserLexicon lexicon_;
  LatticeDecoder decoder_;
};

std::unique_ptr<SystemDict> RealDict::dict_;

std::ptrdiff_t rank_of(const std::vector<Candidate>& list, std::string_view text) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].text == text) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

TEST_F(RealDict, FirstCandidates) {
  struct Case {
    const char* composition;
    const char* expected;
    std::ptrdiff_t within;  // the expected text's index is below this
  };
  const Case cases[] = {
      {"woshizhongguoren", "我是中国人", 1},
      {"nihao", "你好", 1},
      {"jintiantianqihenhao", "今天天气很好", 1},
      {"zhongguo", "中国", 1},
      {"xian", "西安", 4},
      {"xi'an", "西安", 1},
      {"bjdx", "北京大学", 7},
      {"ruguoninhenn", "如果您很", 1},
      {"xiangguann", "相关", 1},
      {"tade", "他的", 1},  // the manuals' 它的 stays under it
      {"tamen", "他们", 1},
  };
  for (const Case& c : cases) {
    const std::vector<Candidate> list = decode(c.composition);
    const std::ptrdiff_t rank = rank_of(list, c.expected);
    EXPECT_GE(rank, 0) << c.composition;
    EXPECT_LT(rank, c.within) << c.composition << ": first is " << (list.empty() ? "" : list[0].text);
  }
  // One stray letter at the end of a long input: the readable part stays as
  // it reads, and the letters left over ("genn": gen, geng, neng ...) give
  // one more character, whichever the context ranks first.
  const std::vector<Candidate> stray = decode("xialienayigezhutidewentigenn");
  ASSERT_FALSE(stray.empty());
  EXPECT_TRUE(stray[0].text.starts_with("下列哪一个主题的问题")) << stray[0].text;
  EXPECT_EQ(utf8::count_scalars(stray[0].text), 11u) << stray[0].text;
}

TEST_F(RealDict, TraditionalCharactersKeepTheSimplifiedSource) {
  EngineConfig cfg;
  cfg.charset = CharsetMode::Traditional;
  const std::vector<Candidate> list = decode("zhongguoren", cfg);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0].text, "中國人");
  EXPECT_EQ(list[0].unconverted_text(), "中国人");
}

// Everyday inputs typed key by key: in simplified mode no first page shows a
// word written with a character outside the standard set (妳, 祂, the 麽 of
// 什麽).
TEST_F(RealDict, EverydayFirstPagesHoldStandardCharacters) {
  const StandardChars& standard = StandardChars::built_in();
  if (standard.empty()) GTEST_SKIP() << "built without Unihan (package unicode-data)";
  const EngineConfig cfg;
  const std::size_t page = ranking::page_size_of(cfg);
  const char* const inputs[] = {
      "nihao",    "tamen",     "nimenhao",  "nizaiganma", "shenme",   "tade",     "nimen",
      "nizai",    "nihaoma",   "weishenme", "ganshenme",  "tamende",  "tashishei", "nizaiganshenme",
      "kanzhe",   "ganjing",   "taxihuanni", "nimenhaoma", "zhegeshenme", "tazaijiama", "niyaoshenme",
  };
  for (const char* input : inputs) {
    const std::string typed(input);
    for (std::size_t n = 1; n <= typed.size(); ++n) {
      const std::string prefix = typed.substr(0, n);
      const std::vector<Candidate> list = decode(prefix, cfg);
      for (std::size_t i = 0; i < std::min(page, list.size()); ++i) {
        EXPECT_TRUE(standard.is_standard(list[i].text, list[i].syllables))
            << prefix << ": " << list[i].text << " at " << i;
      }
    }
  }
  const struct {
    const char* composition;
    const char* first;
  } firsts[] = {{"nihao", "你好"}, {"shenme", "什么"}, {"nizaiganma", "你在干嘛"}};
  for (const auto& f : firsts) {
    const std::vector<Candidate> list = decode(f.composition, cfg);
    ASSERT_FALSE(list.empty()) << f.composition;
    EXPECT_EQ(list[0].text, f.first) << f.composition;
  }
  // Traditional mode keeps the variant where it ranks.
  EngineConfig traditional;
  traditional.charset = CharsetMode::Traditional;
  const std::ptrdiff_t kept = rank_of(decode("nihao", traditional), "妳好");
  EXPECT_TRUE(kept >= 0 && kept < static_cast<std::ptrdiff_t>(page)) << kept;
}

TEST_F(RealDict, ATaughtVariantComesBackToTheFirstPage) {
  if (StandardChars::built_in().empty()) GTEST_SKIP() << "built without Unihan (package unicode-data)";
  const auto page = static_cast<std::ptrdiff_t>(ranking::page_size_of(EngineConfig{}));
  ASSERT_GE(rank_of(decode("nihao"), "妳好"), page);
  // Committed once: learning raises it as it raises any word.
  lexicon_.record_commit("妳好", testing::ids("ni hao"), "", kNow);
  std::ptrdiff_t rank = rank_of(decode("nihao"), "妳好");
  EXPECT_TRUE(rank >= 0 && rank < page) << rank;
  // Typed through a custom phrase (in a lexicon that has not learned it).
  UserLexicon fresh;
  fresh.set_custom_phrases({CustomPhrase{"shenme", "什麽", 1}});
  const std::vector<Candidate> list =
      decoder_.decode({"shenme", std::nullopt, *dict_, fresh, EngineConfig{}, kNow, false, 0}).candidates;
  rank = rank_of(list, "什麽");
  EXPECT_TRUE(rank >= 0 && rank < page) << rank;
}

TEST_F(RealDict, EveryPrefixOfASentenceDecodes) {
  const std::string input = "womenzaizhelixuexizhongwenbingqiejuedehenyouyisi";
  for (std::size_t n = 1; n <= input.size(); ++n) {
    const std::vector<Candidate> list = decode(input.substr(0, n));
    EXPECT_FALSE(list.empty()) << input.substr(0, n);
    EXPECT_LE(list.size(), 64u);
  }
}

}  // namespace
}  // namespace vorn
