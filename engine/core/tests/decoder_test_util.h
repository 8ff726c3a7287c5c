// Helpers shared by the decoder and ranking tests: small dictionaries built
// with DictBuilder, and the decoder's front half run on a composition.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "core/decoder.h"
#include "core/ranking.h"
#include "dict/builder.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"
#include "pinyin/syllable.h"
#include "test_support/tiny_dict.h"

namespace vorn::testing {

// A fixed time handed to both EnumContext and BeamContext as the current moment, so that anything
// the decoder scores by time gives the same result on every run.
inline constexpr std::uint64_t kNow = 1'700'000'000'000ULL;

// Keeps only the first id that ids() yields, so "zhong guo" gives the id of zhong alone.
inline SyllableId id(std::string_view pinyin) { return ids(pinyin).at(0); }

inline RawWordEntry word(std::string text, std::string_view pinyin, double freq) {
  return RawWordEntry{std::move(text), ids(pinyin), freq};
}

// Both steps return results that may hold an error, and each error becomes a runtime_error with
// its message. A test therefore stops at once instead of decoding with a dictionary that failed to
// build or to load.
inline SystemDict load(DictBuilder b) {
  auto bytes = std::move(b).build_bytes();
  if (!bytes) throw std::runtime_error(bytes.error().message());
  auto d = SystemDict::from_bytes(std::move(bytes).value());
  if (!d) throw std::runtime_error(d.error().message());
  return std::move(d).value();
}

// The words most tests decode with; frequencies decide the order of
// homophones.
inline DictBuilder base_builder() {
  DictBuilder b;
  // Among these entries, 你好/你好吗, 中国/中国人 and 北京/北京大学 nest one phrase inside a longer one, and 西安
  // (xi an) spells the same letters as 先 (xian).
  b.entries = {
      word("你", "ni", 1000),       word("尼", "ni", 300),          word("泥", "ni", 200),
      word("好", "hao", 900),       word("号", "hao", 400),         word("你好", "ni hao", 800),
      word("你好吗", "ni hao ma", 100), word("吗", "ma", 500),     word("妈", "ma", 300),
      word("中", "zhong", 900),     word("种", "zhong", 300),       word("国", "guo", 800),
      word("过", "guo", 600),       word("中国", "zhong guo", 850), word("战国", "zhan guo", 100),
      word("人", "ren", 900),       word("中国人", "zhong guo ren", 500), word("人民", "ren min", 300),
      word("民", "min", 200),       word("北京", "bei jing", 400),  word("北京大学", "bei jing da xue", 300),
      word("西", "xi", 500),        word("安", "an", 400),          word("西安", "xi an", 450),
      word("先", "xian", 600),      word("发展", "fa zhan", 600),   word("发", "fa", 400),
      word("展", "zhan", 300),      word("台", "tai", 500),         word("臺", "tai", 50),
      word("我", "wo", 1000),       word("爱", "ai", 600),
  };
  // The conversion pairs. 台 maps to 臺, and 臺 is also a word of its own at frequency 50; 发展 is the
  // only phrase pair.
  b.s2t_chars = {{U'发', U'發'}, {U'台', U'臺'}, {U'国', U'國'}, {U'战', U'戰'},
                 {U'号', U'號'}, {U'吗', U'嗎'}, {U'妈', U'媽'}, {U'种', U'種'}, {U'过', U'過'}};
  b.s2t_phrases = {{"发展", "發展"}};
  return b;
}

// With the default empty list there are no bigrams, so only the tests that pass rows get pair
// scores.
inline SystemDict base_dict(std::vector<BigramRow> bigrams = {}) {
  DictBuilder b = base_builder();
  b.bigrams = std::move(bigrams);
  return load(std::move(b));
}

// The stored score of a system word.
inline std::int16_t entry_score(const SystemDict& dict, std::string_view text, std::string_view pinyin) {
  // Scans at most 64 entries for the exact reading and throws if the text is not found, so a
  // misspelt word fails the test instead of giving a default score.
  for (const DictEntryRef& e : dict.lookup_exact(ids(pinyin), 64)) {
    if (e.text == text) return e.score;
  }
  throw std::runtime_error("no entry " + std::string(text));
}

inline std::vector<std::string> texts(const std::vector<Candidate>& list) {
  std::vector<std::string> out;
  for (const Candidate& c : list) out.push_back(c.text);
  return out;
}

// A nullopt kind matches any kind. The pointer goes to the first match inside list and stays valid
// only while that vector is alive and unchanged.
inline const Candidate* find(const std::vector<Candidate>& list, std::string_view text,
                             std::optional<CandidateKind> kind = std::nullopt) {
  for (const Candidate& c : list) {
    if (c.text == text && (!kind || c.kind == *kind)) return &c;
  }
  return nullptr;
}

// Returns a signed -1 when the text is absent, so a test can compare that result with an expected
// position.
inline std::ptrdiff_t index_of(const std::vector<Candidate>& list, std::string_view text) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].text == text) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// A word edge placed by hand (for beam and assembly tests).
inline WordEdge make_word(std::string_view text, std::uint16_t start, std::uint16_t end, std::int32_t score,
                          std::uint8_t syllable_count = 1) {
  WordEdge w;
  w.text = text;
  w.hashes = decoder::word_hashes(text);
  // Taken from the hashes, so the character count always agrees with what word_hashes counted.
  w.char_count = w.hashes.char_count;
  w.start = start;
  w.end = end;
  w.score = score;
  w.syllable_count = syllable_count;
  return w;
}

// The decoder's front half on a composition: lattice, word enumeration and
// sentence search, kept alive together (words borrow from the scratch).
struct Front {
  // Members are initialised in declaration order, so lowered is built before the lattice reads it.
  // Typo correction is passed as an option flag only when the config enables it.
  Front(std::string_view composition, const SystemDict& dict, const UserLexicon& lexicon,
        const EngineConfig& config = EngineConfig{}, std::optional<std::string_view> context = std::nullopt)
      : lowered(text::ascii_lower(composition)),
        lattice(lattice::build_syllable_lattice_with_options(
            lowered, config.pinyin_schema, FuzzyFlags(config.fuzzy_flags),
            config.enable_typo_correction ? lattice::kOptionTypoCorrection : std::uint8_t{0})) {
    // The index must exist before enumeration, and the loop skips input positions where the index
    // holds no edges.
    index.build(lattice);
    const decoder::EnumContext ctx{index, dict, lexicon, config, kNow};
    for (std::size_t p = 0; p < index.input_len; ++p) {
      if (!index.at(p).empty()) decoder::enum_paths(ctx, p, scratch, words);
    }
    // Each beam search receives every word enumerated above, along with the optional preceding
    // text as context.
    const decoder::BeamContext beam{lattice.input_len, lattice.apostrophes, words, context,
                                    dict,              lexicon,             config, kNow};
    paths = decoder::beam_search(beam, beam_scratch);
  }

  // Returns pointers into words, which stay valid only while this Front lives and words is not
  // changed.
  std::vector<const WordEdge*> words_at(std::size_t start) const {
    std::vector<const WordEdge*> out;
    for (const WordEdge& w : words) {
      if (w.start == start) out.push_back(&w);
    }
    return out;
  }
  const WordEdge* find_word(std::string_view text, std::size_t start) const {
    for (const WordEdge& w : words) {
      if (w.text == text && w.start == start) return &w;
    }
    return nullptr;
  }

  std::string lowered;
  SyllableLattice lattice;
  decoder::EdgeIndex index;
  decoder::EnumScratch scratch;
  std::vector<WordEdge> words;
  decoder::BeamScratch beam_scratch;
  std::vector<BeamPath> paths;
};

// Concatenates the texts of the path's words with no separator, for example 中国 and 人 give 中国人.
inline std::string path_text(const BeamPath& p) {
  std::string s;
  for (const WordEdge& w : p.words) s += w.text;
  return s;
}

}  // namespace vorn::testing
