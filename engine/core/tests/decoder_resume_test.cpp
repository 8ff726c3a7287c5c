// A decoder kept from key to key picks up the sentence search of its last
// decode where the input has not changed. Over random edit sequences (keys
// at the end and at a caret, apostrophes, new sentences, commits that learn
// words and pairs, deleted words, settings, the previous text, the clock,
// another dictionary), its answer is compared with a fresh decoder's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "decoder_test_util.h"

namespace vorn::testing {
namespace {

std::filesystem::path real_dict_path() {
  if (const char* env = std::getenv("VORN_SYSTEM_DICT"); env != nullptr && *env != '\0') return env;
  return std::filesystem::path(VORN_BINARY_DIR) / "system.vdict";
}

// Sentences as typed, the edits' source of letters.
constexpr std::string_view kSentences[] = {
    "zhongguorenminxianfazhan", "nihaomawoaibeijingdaxue", "xianzhongguoren",
    "woshizhongguoren",         "jintiantianqizhenhao",    "zhegewentixuyaozixiyanjiu",
    "womenmingtianshangwujiudianzaibangongshijianmian",    "xian'an'ni'hao",
};

// The world one decode reads, changed edit by edit.
struct World {
  std::vector<const SystemDict*> dicts;
  std::size_t dict = 0;
  UserLexicon lexicon;
  EngineConfig config;
  std::optional<std::string> context;
  std::uint64_t now = kNow;
  std::string composition;
  std::string_view sentence = kSentences[0];
  std::vector<std::string> log;  // the edits so far, for a failure's message

  DecodeRequest request() const {
    std::optional<std::string_view> ctx;
    if (context) ctx = *context;
    return DecodeRequest{composition, ctx, *dicts[dict], lexicon, config, now, false, 0};
  }
};

// One kind of edit: its name and what it does (with the decoder's last
// answer at hand for commits and deletions).
struct Edit {
  const char* name;
  int weight;
  std::function<void(World&, std::mt19937&, const DecodeResult&)> apply;
};

std::size_t pick(std::mt19937& rng, std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }

void type_next(World& w, std::mt19937& rng) {
  if (w.composition.size() >= w.sentence.size() || w.sentence.substr(0, w.composition.size()) != w.composition) {
    w.sentence = kSentences[pick(rng, std::size(kSentences))];
    w.composition.clear();
  }
  w.composition += w.sentence[w.composition.size()];
}

void commit_best(World& w, const DecodeResult& last, bool keep_context) {
  if (last.candidates.empty()) return;
  const Candidate& c = last.candidates.front();
  if (!c.syllables.empty()) {
    w.lexicon.record_commit(c.unconverted_text(), c.syllables, w.context ? *w.context : std::string(), w.now);
  }
  w.context = keep_context ? std::optional<std::string>(std::string(c.unconverted_text())) : std::nullopt;
  w.composition.clear();
}

// Learns pairs of neighbouring pieces of the best sentence (one or two
// characters each), and from the previous text to its first character: the
// weights of what the search goes on to read.
void learn_pairs(World& w, std::mt19937& rng, const DecodeResult& last) {
  if (last.candidates.empty()) return;
  const std::string_view text = last.candidates.front().unconverted_text();
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = utf8::scalar_end(text, i);
    chars.push_back(text.substr(i, end - i));
    i = end;
  }
  if (chars.empty()) return;
  if (w.context) w.lexicon.apply_commit_bigram(*w.context, chars[0], w.now);
  for (std::size_t n = 0; n < 3 && chars.size() >= 3; ++n) {
    const std::size_t i = pick(rng, chars.size() - 2);
    const std::string prev(chars[i]);
    const std::string next = std::string(chars[i + 1]) + (pick(rng, 2) == 0 ? std::string(chars[i + 2]) : "");
    w.lexicon.apply_commit_bigram(prev, next, w.now);
  }
}

const std::vector<Edit>& edits() {
  static const std::vector<Edit> table = {
      {"type", 40, [](World& w, std::mt19937& rng, const DecodeResult&) { type_next(w, rng); }},
      {"letter", 4,
       [](World& w, std::mt19937& rng, const DecodeResult&) {
         w.composition += static_cast<char>('a' + pick(rng, 26));
       }},
      {"apostrophe", 3, [](World& w, std::mt19937&, const DecodeResult&) { w.composition += '\''; }},
      {"backspace", 8,
       [](World& w, std::mt19937&, const DecodeResult&) {
         if (!w.composition.empty()) w.composition.pop_back();
       }},
      {"delete at caret", 3,
       [](World& w, std::mt19937& rng, const DecodeResult&) {
         if (!w.composition.empty()) w.composition.erase(pick(rng, w.composition.size()), 1);
       }},
      {"insert at caret", 3,
       [](World& w, std::mt19937& rng, const DecodeResult&) {
         w.composition.insert(pick(rng, w.composition.size() + 1), 1, static_cast<char>('a' + pick(rng, 26)));
       }},
      {"commit", 3, [](World& w, std::mt19937&, const DecodeResult& last) { commit_best(w, last, true); }},
      {"commit, no context", 1, [](World& w, std::mt19937&, const DecodeResult& last) { commit_best(w, last, false); }},
      {"lock context", 2,
       [](World& w, std::mt19937&, const DecodeResult& last) {
         if (!last.candidates.empty()) w.context = last.candidates.back().unconverted_text();
       }},
      {"delete word", 1,
       [](World& w, std::mt19937& rng, const DecodeResult& last) {
         if (!last.candidates.empty()) w.lexicon.suppress_word(last.candidates[pick(rng, last.candidates.size())].text);
       }},
      {"fuzzy", 1, [](World& w, std::mt19937&, const DecodeResult&) { w.config.fuzzy_flags ^= 4095u; }},
      {"schema", 1,
       [](World& w, std::mt19937& rng, const DecodeResult&) {
         w.config.pinyin_schema = static_cast<PinyinSchema>(pick(rng, 6));
       }},
      {"typos", 1,
       [](World& w, std::mt19937&, const DecodeResult&) {
         w.config.enable_typo_correction = !w.config.enable_typo_correction;
       }},
      {"traditional", 1,
       [](World& w, std::mt19937&, const DecodeResult&) {
         w.config.charset = w.config.charset == CharsetMode::Simplified ? CharsetMode::Traditional
                                                                        : CharsetMode::Simplified;
       }},
      {"page size", 1,
       [](World& w, std::mt19937&, const DecodeResult&) { w.config.page_size = w.config.page_size == 7 ? 5 : 7; }},
      {"beam", 1,
       [](World& w, std::mt19937&, const DecodeResult&) { w.config.beam_width = w.config.beam_width == 8 ? 3 : 8; }},
      {"pair cap", 1,
       [](World& w, std::mt19937&, const DecodeResult&) {
         w.config.bigram_bonus_cap = w.config.bigram_bonus_cap == 1750 ? 200 : 1750;
         w.config.skip_bigram_cap = w.config.skip_bigram_cap == 420 ? 0 : 420;
       }},
      {"learn a word", 3,
       [](World& w, std::mt19937& rng, const DecodeResult& last) {
         if (last.candidates.empty()) return;
         const Candidate& c = last.candidates[pick(rng, std::min<std::size_t>(last.candidates.size(), 8))];
         if (!c.syllables.empty()) w.lexicon.record_commit(c.unconverted_text(), c.syllables, "", w.now);
       }},
      {"learn pairs", 4, [](World& w, std::mt19937& rng, const DecodeResult& last) { learn_pairs(w, rng, last); }},
      {"key later", 10, [](World& w, std::mt19937&, const DecodeResult&) { w.now += 50; }},
      {"minutes later", 2,
       [](World& w, std::mt19937& rng, const DecodeResult&) { w.now += 60'000 * (1 + pick(rng, 120)); }},
      {"clock back", 1, [](World& w, std::mt19937&, const DecodeResult&) { w.now -= 30'000; }},
      {"dictionary", 1,
       [](World& w, std::mt19937&, const DecodeResult&) { w.dict = (w.dict + 1) % w.dicts.size(); }},
  };
  return table;
}

std::string describe(const DecodeResult& r) {
  std::string out;
  for (const Candidate& c : r.candidates) out += c.text + " " + std::to_string(c.score) + ", ";
  return out;
}

// `steps` random edits from `seed`, each followed by a decode with the kept
// decoder and one with a fresh decoder. The kept decoder gets each answer
// back once the next is made, as a session gives it, and now and then is
// given back to the pool and a decoder taken from it in its place, as when
// a session ends and another starts.
void check_edits(World& w, unsigned seed, int steps) {
  std::mt19937 rng(seed);
  std::vector<int> weights;
  for (const Edit& e : edits()) weights.push_back(e.weight);
  std::discrete_distribution<std::size_t> choose(weights.begin(), weights.end());
  constexpr int kSessionLength = 37;
  std::unique_ptr<LatticeDecoder> kept = LatticeDecoder::take();
  DecodeResult last;
  for (int i = 0; i < steps; ++i) {
    const Edit& edit = edits()[choose(rng)];
    edit.apply(w, rng, last);
    w.log.push_back(std::string(edit.name) + " -> " + w.composition);
    if (i % kSessionLength == kSessionLength - 1) {
      LatticeDecoder::give_back(std::move(kept));
      kept = LatticeDecoder::take();
      w.log.back() += " (another session's decoder)";
    }
    DecodeResult next = kept->decode(w.request());
    kept->recycle(std::move(last));
    last = std::move(next);
    LatticeDecoder fresh;
    const DecodeResult expected = fresh.decode(w.request());
    ASSERT_EQ(last.candidates, expected.candidates)
        << "seed " << seed << ", edit " << i << ": " << w.log.back() << "\n kept:  " << describe(last)
        << "\n fresh: " << describe(expected);
    ASSERT_EQ(last.spans, expected.spans) << "seed " << seed << ", edit " << i << ": " << w.log.back();
  }
}

// One change between two decodes of the same input: the kept decoder gives
// the fresh decoder's answer, which the change moved.
struct Change {
  const char* name;
  std::function<void(World&)> apply;
};

TEST(DecoderResume, ChangesBetweenKeysReachTheKeptStates) {
  const SystemDict dict = base_dict({{"我", "中国", 60}, {"中国", "人民", 50}, {"人民", "先", 40}});
  const SystemDict other = base_dict();
  const Change changes[] = {
      {"an hour later", [](World& w) { w.now += 3'600'000; }},
      {"a word learned", [](World& w) { w.lexicon.record_commit("钟过", ids("zhong guo"), "", w.now); }},
      {"a pair learned", [](World& w) { w.lexicon.apply_commit_bigram("中国", "人民", w.now); }},
      {"the pair cap", [](World& w) { w.config.bigram_bonus_cap = -500; }},
      {"the previous text", [](World& w) { w.context = "我"; }},
      {"another dictionary", [](World& w) { w.dict = 1; }},
  };
  for (const Change& change : changes) {
    World w;
    w.dicts = {&dict, &other};
    w.lexicon.record_commit("中国", ids("zhong guo"), "", w.now);
    w.lexicon.apply_commit_bigram("中国", "人民", w.now);
    w.lexicon.apply_commit_bigram("人民", "先", w.now);
    w.composition = "zhongguorenminxianfazhanzhongguo";
    LatticeDecoder kept;
    const DecodeResult before = kept.decode(w.request());
    change.apply(w);
    const DecodeResult after = kept.decode(w.request());
    const DecodeResult expected = LatticeDecoder().decode(w.request());
    EXPECT_EQ(after.candidates, expected.candidates) << change.name;
    EXPECT_NE(before.candidates, expected.candidates) << change.name << " changes nothing";
  }
}

// A change of settings between two decodes of the same input, the kept
// decoder's answer after it against a fresh decoder's. Some settings are
// read by the work the decoder keeps (the lattice, the words' scores, the
// sentence search), the others only after it (the character set, the
// ranking's path scores) or not at all by a decode; either way the kept
// decoder must answer as a fresh one. `moves`: the change moves the answer
// of some composition below, so that the kept decoder cannot pass by giving
// its old answer.
struct SettingsChange {
  const char* name;
  bool moves;
  void (*apply)(EngineConfig&);
};

TEST(DecoderResume, SettingsChangesBetweenDecodes) {
  const SystemDict dict = base_dict({{"中国", "人民", 50}, {"你好", "吗", 40}, {"西安", "人", 30}});
  const SettingsChange changes[] = {
      // Not read by the kept work.
      {"traditional", true, [](EngineConfig& c) { c.charset = CharsetMode::Traditional; }},
      {"page size", false, [](EngineConfig& c) { c.page_size = 5; }},
      {"English punctuation", false, [](EngineConfig& c) { c.punctuation_mode = PunctuationMode::English; }},
      {"English-mode apps", false, [](EngineConfig& c) { c.ascii_default_apps = AppList{"gimp", "org.gnome.Shell"}; }},
      {"no English candidates", false, [](EngineConfig& c) { c.enable_english_candidates = false; }},
      {"no abbreviations", false, [](EngineConfig& c) { c.enable_abbrev_pinyin = false; }},
      {"path score base", true, [](EngineConfig& c) { c.path_score_base += 500; }},
      {"sentence rank bonus", true, [](EngineConfig& c) { c.sentence_rank_bonus = {0, 0, 0}; }},
      // Read by the kept work.
      {"syllable bonus", true, [](EngineConfig& c) { c.syllable_bonus = 600; }},
      {"word penalty", true, [](EngineConfig& c) { c.word_penalty = 200; }},
      {"fuzzy sounds", true, [](EngineConfig& c) { c.fuzzy_flags ^= 4095u; }},
      {"typo correction", true, [](EngineConfig& c) { c.enable_typo_correction = false; }},
      {"wide beam", true, [](EngineConfig& c) {
         c.beam_width = 40;
         c.beam_branching = 8;
         c.max_final_paths = 80;
       }},
      {"pair caps", true, [](EngineConfig& c) {
         c.bigram_bonus_cap = 10;
         c.skip_bigram_cap = 0;
       }},
  };
  const std::string compositions[] = {
      "zhongguorenminxianfazhanzhongguo",
      "nihaomawoaibeijingdaxuexianren",
      "xian'an'renmin'nihaoma",
      "zhongguoren",
      "woaizhongguorenzhngguo",  // zhng: a typo
  };
  for (const SettingsChange& change : changes) {
    bool moved = false;
    for (const std::string& composition : compositions) {
      World w;
      w.dicts = {&dict};
      w.composition = composition;
      LatticeDecoder kept;
      const DecodeResult before = kept.decode(w.request());
      change.apply(w.config);
      const DecodeResult after = kept.decode(w.request());
      const DecodeResult expected = LatticeDecoder().decode(w.request());
      EXPECT_EQ(after.candidates, expected.candidates) << change.name << ", " << composition << "\n kept:  "
                                                       << describe(after) << "\n fresh: " << describe(expected);
      EXPECT_EQ(after.spans, expected.spans) << change.name << ", " << composition;
      moved = moved || before.candidates != expected.candidates;
    }
    if (change.moves) {
      EXPECT_TRUE(moved) << change.name << " changes nothing";
    }
  }
}

TEST(DecoderResume, RandomEditsOnSmallDictionaries) {
  const SystemDict plain = base_dict();
  const SystemDict paired = base_dict({{"中国", "人民", 50}, {"你好", "吗", 40}, {"西安", "人", 30}});
  for (unsigned seed = 1; seed <= 6; ++seed) {
    World w;
    w.dicts = {&paired, &plain};
    check_edits(w, seed, 600);
  }
}

TEST(DecoderResume, RandomEditsOnTheSystemDictionary) {
  const std::filesystem::path path = real_dict_path();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) GTEST_SKIP() << "no system dictionary at " << path;
  auto real = SystemDict::open(path);
  ASSERT_TRUE(real.ok());
  const SystemDict small = base_dict({{"中国", "人民", 50}});
  for (unsigned seed = 1; seed <= 3; ++seed) {
    World w;
    w.dicts = {&real.value(), &small};
    check_edits(w, seed, 700);
  }
}

}  // namespace
}  // namespace vorn::testing
