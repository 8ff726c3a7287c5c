// Candidate assembly and ranking, the second stage of a decode.
#include "core/ranking.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

#include "base/checked.h"
#include "base/hash.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/macros.h"
#include "core/v_mode.h"
#include "core/variant_placement.h"

namespace vorn {
namespace ranking {
namespace {

// ranks_before as a comparator the sorts can inline.
constexpr auto kByRank = [](const Candidate& a, const Candidate& b) { return ranks_before(a, b); };

// Score offsets for the builders below. A custom phrase of rank r scores 5000 - 20 * r, so rank 0
// gives 5000 and rank 3 gives 4940, with consumed set to the whole composition.
constexpr std::int32_t kCustomPhraseBase = 5000;
constexpr std::int32_t kCustomPhraseRankStep = 20;
constexpr std::int32_t kWordPerSyllable = 180;
constexpr std::int32_t kWholeInputCover = 400;
constexpr std::int32_t kIncompleteLongCover = -250;
// An initial-letter word scores its lexicon score plus 11400, and at most 8 are fetched.
constexpr std::int32_t kInitialLetterBase = 11400;
constexpr std::size_t kInitialLetterMax = 8;
// Abbreviations are tried only for inputs of 2 to 10 letters. At most 6 matches are expanded, each
// with up to 5 user and 10 system words.
constexpr std::size_t kAbbrevMinInput = 2;
constexpr std::size_t kAbbrevMaxInput = 10;
constexpr std::size_t kAbbrevKeptMatches = 6;
constexpr std::size_t kAbbrevUserMax = 5;
constexpr std::size_t kAbbrevSystemMax = 10;
constexpr std::int32_t kAbbrevPerEnd = 1100;
constexpr std::int32_t kAbbrevUserBonus = 1500;
constexpr std::int32_t kAbbrevPerFull = 350;
constexpr std::int32_t kAbbrevWholeInput = 2600;
constexpr std::int32_t kAbbrevPartial = -400;
// English scores: the typed text gets 15000 (plus its lexicon score on an exact hit), and a prefix
// completion gets its score plus 13000. At most 3 completions are fetched.
constexpr std::int32_t kEnglishTyped = 15000;
constexpr std::int32_t kEnglishPrefix = 13000;
constexpr std::size_t kEnglishPrefixMax = 3;

// A default candidate, its storage taken from the scratch when there is one:
// room for a reading of `syllables` when it is not 0.
Candidate blank(Scratch* scratch, std::size_t syllables) {
  // A reused candidate comes from the scratch pools, so its vectors keep their capacity. Without a
  // scratch, a fresh one is made.
  return scratch != nullptr ? scratch->take(syllables) : Candidate{};
}

// Sets what every candidate of the lists below carries but its text.
void mark(Candidate& c, CandidateKind kind, std::size_t consumed, std::int64_t score, bool typo) {
  c.kind = kind;
  c.consumed = consumed;
  // The sums reach here as int64, so the additions in each builder cannot overflow before this
  // narrowing to int32.
  c.score = saturating_cast<std::int32_t>(score);
  c.typo_corrected = typo ? 1 : 0;
  c.comment.assign(candidate::comment_for(kind, typo));
}

Candidate make(Scratch* scratch, std::size_t syllables, std::string_view text, CandidateKind kind,
               std::size_t consumed, std::int64_t score, bool typo = false) {
  Candidate c = blank(scratch, syllables);
  c.text.assign(text);
  mark(c, kind, consumed, score, typo);
  return c;
}

// True for a candidate from the user or a custom phrase covering all n bytes. place_sentences_with
// never puts a moved sentence ahead of such candidates.
bool is_whole_input_user(const Candidate& c, std::size_t n) {
  return c.consumed == n && (c.kind == CandidateKind::UserWord || c.kind == CandidateKind::CustomPhrase);
}

// One scalar of non-literal kind: the single character that finish makes sure appears on the first
// page.
bool is_single_chinese(const Candidate& c) {
  return !candidate::is_literal_kind(c.kind) && utf8::count_scalars(c.text) == 1;
}

// ASCII case-insensitive equality. add_english uses it to drop a completion that only differs from
// the typed text in case.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (text::ascii_lower(a[i]) != text::ascii_lower(b[i])) return false;
  }
  return true;
}

// dict.convert_s2t(text), remembered per thread for the dictionary that
// gave it: a key press converts again nearly every text the key before it
// converted. The dictionary is told by its header, whose fields and body
// checksum a file of other contents does not share, so an engine opened
// again over the same file keeps the memory. The memory starts afresh when
// it holds kMaxConverted texts or another dictionary asks; the texts it
// held are freed two per call, so that no key press frees them all
// (thousands of strings). The text answered stays until the next call.
const std::string& traditional_of(const SystemDict& dict, const std::string& text) {
  constexpr std::size_t kMaxConverted = 4096;
  constexpr int kFreedPerCall = 2;
  struct Converted {
    std::optional<VdictHeader> header;
    std::unordered_map<std::string, std::string> texts;
    std::unordered_map<std::string, std::string> retired;
  };
  thread_local Converted memory;
  // The memory restarts on its first use, when the dictionary header differs, or once 4096 texts
  // are held.
  if (!memory.header || !(*memory.header == dict.header()) || memory.texts.size() >= kMaxConverted) {
    // The old texts are moved aside to be freed two per call. If the previous batch is still
    // draining, the current texts are cleared at once instead.
    if (memory.retired.empty()) memory.retired.swap(memory.texts);
    memory.texts.clear();
    memory.header = dict.header();
  }
  for (int i = 0; i < kFreedPerCall && !memory.retired.empty(); ++i) memory.retired.erase(memory.retired.begin());
  // try_emplace converts a text only the first time it is seen. A repeat returns the stored
  // conversion.
  const auto [it, added] = memory.texts.try_emplace(text);
  if (added) it->second = dict.convert_s2t(text);
  return it->second;
}

void add_sentences(const AssemblyContext& ctx, std::vector<Candidate>& out) {
  const EngineConfig& cfg = ctx.request.config;
  const std::size_t n = ctx.request.composition.size();
  std::size_t made = 0;
  for (const BeamPath& path : ctx.paths) {
    // Only paths of two or more words become sentences.
    if (path.words.size() < 2) continue;
    // The count of sentences is capped by the number of configured bonuses, and the k-th sentence
    // gets bonus k.
    if (made == cfg.sentence_rank_bonus.size()) break;
    std::size_t syllables = 0;
    for (const WordEdge& w : path.words) syllables += w.syllable_count;
    Candidate c = blank(ctx.scratch, syllables);
    c.syllables.reserve(syllables);
    c.spans.reserve(syllables);
    bool typo = false;
    for (const WordEdge& w : path.words) {
      c.text += w.text;
      typo = typo || w.typo;
    }
    // Example: path score -300, base 1000, 100 per unit, n 6 and bonus 50 give -300 + 1000 + 600 +
    // 50 = 1350.
    const std::int64_t score = std::int64_t{path.score} + cfg.path_score_base +
                               std::int64_t{cfg.path_score_per_unit} * static_cast<std::int64_t>(n) +
                               cfg.sentence_rank_bonus[made];
    // A sentence always consumes the whole composition, and it is typo-marked if any of its words
    // is.
    mark(c, CandidateKind::Sentence, n, score, typo);
    // Readings and spans are concatenated in word order, into storage reserved for the total
    // syllable count.
    for (const WordEdge& w : path.words) {
      c.syllables.insert(c.syllables.end(), w.syllable_list().begin(), w.syllable_list().end());
      c.spans.insert(c.spans.end(), w.span_list().begin(), w.span_list().end());
    }
    out.push_back(std::move(c));
    ++made;
  }
}

void add_words(const AssemblyContext& ctx, std::vector<Candidate>& out) {
  const EngineConfig& cfg = ctx.request.config;
  const std::size_t n = ctx.request.composition.size();
  // A word that reaches the trailing apostrophes covers them too, as a
  // sentence over the same letters does.
  const std::size_t whole = decoder::reading_end(n, ctx.lattice.apostrophes);
  // A word ending where the reading ends is treated as ending at n, so trailing apostrophes count
  // as covered.
  auto end_of = [n, whole](const WordEdge* w) -> std::size_t { return w->end == whole ? n : w->end; };
  std::vector<const WordEdge*> own_first;
  // The scratch's vector is reused when there is one, keeping its capacity across decodes.
  std::vector<const WordEdge*>& first = ctx.scratch != nullptr ? ctx.scratch->first_words : own_first;
  first.clear();
  for (const WordEdge& w : ctx.words) {
    if (w.start == 0) first.push_back(&w);
  }
  // The words' places in the list break ties: the order of a stable sort,
  // without its buffer.
  std::sort(first.begin(), first.end(), [&](const WordEdge* a, const WordEdge* b) {
    const bool a_whole = end_of(a) == n;
    const bool b_whole = end_of(b) == n;
    if (a_whole != b_whole) return a_whole;
    if (a->syllable_count != b->syllable_count) return a->syllable_count > b->syllable_count;
    if (a->score != b->score) return a->score > b->score;
    return a < b;
  });
  // Only the first kMaxWordCandidates words after sorting become candidates.
  if (first.size() > kMaxWordCandidates) first.resize(kMaxWordCandidates);
  for (const WordEdge* w : first) {
    const std::size_t end = end_of(w);
    std::int64_t cover = 0;
    // The cover bonus goes only to whole-input words. With base 1000 and word_penalty 200, a
    // complete word gets 1000 - 200 + 400 = 1200, while an incomplete word of 3 or more syllables
    // gets 1000 - 200 - 250 = 550.
    if (end == n) {
      cover = std::int64_t{cfg.path_score_base} - cfg.word_penalty +
              (w->incomplete && w->syllable_count >= 3 ? kIncompleteLongCover : kWholeInputCover);
    }
    // Longer reach and more syllables both raise the score: 100 per unit over end 4, plus 180 per
    // syllable over 2 syllables, adds 760 to the word's own score.
    const std::int64_t score = std::int64_t{cfg.path_score_per_unit} * static_cast<std::int64_t>(end) + cover +
                               std::int64_t{kWordPerSyllable} * w->syllable_count + w->score;
    // User words keep their own kind. Otherwise one syllable makes a character and more make a
    // word.
    const CandidateKind kind = w->from_user                ? CandidateKind::UserWord
                               : w->syllable_count == 1 ? CandidateKind::SystemChar
                                                        : CandidateKind::SystemWord;
    Candidate c = make(ctx.scratch, w->syllable_count, w->text, kind, end, score, w->typo);
    c.syllables.assign(w->syllable_list().begin(), w->syllable_list().end());
    c.spans.assign(w->span_list().begin(), w->span_list().end());
    out.push_back(std::move(c));
  }
}

void add_initial_letter(const AssemblyContext& ctx, std::vector<Candidate>& out) {
  // Offered only for a single lower-case letter with abbreviated pinyin enabled.
  if (!ctx.request.config.enable_abbrev_pinyin || ctx.lattice.input_len != 1 || ctx.lowered.size() != 1 ||
      !text::is_ascii_lower(ctx.lowered[0])) {
    return;
  }
  for (const ScoredWord& w : ctx.request.lexicon.lookup_initials(ctx.lowered, ctx.request.now_ms, kInitialLetterMax)) {
    // The candidate consumes the one letter. Its comment is cleared so no kind label is shown, and
    // its span covers the single input byte.
    Candidate c = make(ctx.scratch, 1, w.word, CandidateKind::UserWord, 1, std::int64_t{w.score} + kInitialLetterBase);
    c.comment.clear();
    c.spans.push_back(ByteSpan{0, 1});
    out.push_back(std::move(c));
  }
}

void add_abbreviations(const AssemblyContext& ctx, std::vector<Candidate>& out) {
  const std::size_t len = ctx.lattice.input_len;
  if (!ctx.request.config.enable_abbrev_pinyin || len < kAbbrevMinInput || len > kAbbrevMaxInput) return;
  const std::size_t n = ctx.request.composition.size();
  // Without a shared scratch, a local one supplies the working lists for this call.
  Scratch own;
  Scratch& scratch = ctx.scratch != nullptr ? *ctx.scratch : own;
  const std::span<const AbbrevMatch> found = decoder::abbrev_matches_into(ctx.lattice, scratch.abbrev);
  // The matches in the order of a stable sort (ties by place), repeats of
  // the one before dropped, the first kAbbrevKeptMatches kept.
  std::vector<std::uint32_t>& order = scratch.abbrev_order;
  order.resize(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  // Matches reaching further come first, then those with more fixed syllables, then more letters,
  // with the original index breaking ties.
  std::sort(order.begin(), order.end(), [found](std::uint32_t i, std::uint32_t j) {
    const AbbrevMatch& a = found[i];
    const AbbrevMatch& b = found[j];
    if (a.end != b.end) return a.end > b.end;
    if (a.full.size() != b.full.size()) return a.full.size() > b.full.size();
    if (a.letters.size() != b.letters.size()) return a.letters.size() > b.letters.size();
    return i < j;
  });
  std::size_t kept = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    // Only a repeat of the last kept match is dropped. The list is then cut to the first 6.
    if (kept > 0 && found[order[k]] == found[order[kept - 1]]) continue;
    order[kept++] = order[k];
  }
  order.resize(std::min(kept, kAbbrevKeptMatches));

  std::vector<DictEntryRef>& entries = scratch.entries;
  for (const std::uint32_t index : order) {
    const AbbrevMatch& m = found[index];
    // Each byte reached adds 1100, so a match ending at 4 starts from 4400.
    const std::int64_t base = std::int64_t{kAbbrevPerEnd} * static_cast<std::int64_t>(m.end);
    // User words are looked up only for matches with no fixed syllables, and they get a 1500
    // bonus.
    if (m.full.empty()) {
      for (const ScoredWord& w : ctx.request.lexicon.lookup_initials(m.letters, ctx.request.now_ms, kAbbrevUserMax)) {
        out.push_back(make(ctx.scratch, 0, w.word, CandidateKind::Abbreviation, m.end,
                           std::int64_t{w.score} + base + kAbbrevUserBonus));
      }
    }
    // The system lookup refills the reused entries list with up to 10 words.
    ctx.request.dict.lookup_initials_into(m.letters, kAbbrevSystemMax, entries);
    for (const DictEntryRef& e : entries) {
      if (ctx.request.lexicon.is_suppressed(e.text)) continue;
      // Every fixed (position, syllable) pair must exist in the entry and agree with it. A match
      // with no fixed syllables accepts every entry.
      const bool agrees = std::all_of(m.full.begin(), m.full.end(), [&e](const auto& pair) {
        return pair.first < e.syllable_count && e.syllable_at(pair.first) == pair.second;
      });
      if (!agrees) continue;
      // Example: entry score 500, end 4 equal to n, one fixed syllable: 500 + 4400 + 350 + 2600 =
      // 7850. Ending short of n would use -400 instead of 2600.
      const std::int64_t score = std::int64_t{e.score} + base +
                                 std::int64_t{kAbbrevPerFull} * static_cast<std::int64_t>(m.full.size()) +
                                 (m.end == n ? kAbbrevWholeInput : kAbbrevPartial);
      Candidate c = make(ctx.scratch, e.syllable_count, e.text, CandidateKind::Abbreviation, m.end, score);
      // The entry's readings are copied, but no spans are set.
      for (std::size_t i = 0; i < e.syllable_count; ++i) c.syllables.push_back(e.syllable_at(i));
      out.push_back(std::move(c));
    }
  }
}

}  // namespace

std::size_t page_size_of(const EngineConfig& config) {
  return static_cast<std::size_t>(config::page_size_in_force(config.page_size));
}


namespace {

void collect_into(const AssemblyContext& ctx, std::vector<Candidate>& out) {
  const DecodeRequest& req = ctx.request;
  // The output is cleared first, so the scratch's collected list can be reused across decodes.
  out.clear();
  // Room for the sentences and the words from position 0 at once (the
  // words of later positions become no candidates).
  const auto first_words = static_cast<std::size_t>(
      std::count_if(ctx.words.begin(), ctx.words.end(), [](const WordEdge& w) { return w.start == 0; }));
  // The reserve covers sentences, first words and initial letters. Custom phrases, macros and
  // abbreviations may still grow the list.
  out.reserve(ctx.paths.size() + std::min(first_words, kMaxWordCandidates) + kInitialLetterMax);
  const std::size_t n = req.composition.size();
  // Custom phrases, macros, sentences, words, initial letters and abbreviations are appended in
  // that order. The ranking uses a candidate's position to break ties in score and consumed.
  for (const CustomPhrase& p : req.lexicon.lookup_custom_phrases(ctx.lowered)) {
    out.push_back(make(ctx.scratch, 0, p.text, CandidateKind::CustomPhrase, n,
                       std::int64_t{kCustomPhraseBase} - std::int64_t{kCustomPhraseRankStep} * p.rank));
  }
  if (req.config.enable_macros) {
    for (Candidate& c : macros::dynamic_macro_candidates(ctx.lowered, req.now_ms, req.utc_offset_minutes)) {
      out.push_back(std::move(c));
    }
  }
  add_sentences(ctx, out);
  add_words(ctx, out);
  add_initial_letter(ctx, out);
  add_abbreviations(ctx, out);
}

// rank_and_filter of `all` into `kept` (emptied first), with its working
// lists in `scratch`; the candidates left out go back to the scratch.
void rank_and_filter_into(std::vector<Candidate>& all, const SystemDict& dict, const UserLexicon& lexicon,
                          CharsetMode charset, Scratch& scratch, std::vector<Candidate>& kept) {
  // The order of a stable sort by rank, found on small keys (the position
  // breaking ties) rather than by moving the candidates themselves.
  using RankKey = Scratch::RankKey;
  std::vector<RankKey>& order = scratch.order;
  order.clear();
  order.reserve(all.size());
  // Sorting these small keys instead of the candidates keeps each index stable, and the index also
  // breaks ties.
  for (std::size_t i = 0; i < all.size(); ++i) order.push_back({all[i].score, all[i].consumed, i});
  std::sort(order.begin(), order.end(), [](const RankKey& a, const RankKey& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.consumed != b.consumed) return a.consumed > b.consumed;
    return a.index < b.index;
  });
  kept.clear();
  kept.reserve(std::min(all.size(), kMaxCandidates));
  std::vector<std::uint32_t>& kept_hashes = scratch.kept_hashes;
  kept_hashes.clear();
  std::vector<std::uint8_t>& taken = scratch.taken;
  taken.assign(all.size(), 0);
  for (const RankKey& key : order) {
    Candidate& c = all[key.index];
    // Candidates are kept in rank order until kMaxCandidates is reached. Suppressed texts are
    // skipped.
    if (kept.size() >= kMaxCandidates) break;
    if (lexicon.is_suppressed(c.text)) continue;
    // In Traditional mode, non-literal kinds are shown converted. source_text keeps the text
    // before conversion.
    if (charset == CharsetMode::Traditional && !candidate::is_literal_kind(c.kind)) {
      const std::string& converted = traditional_of(dict, c.text);
      if (converted != c.text) {
        // The user may have deleted the text as it was shown.
        if (lexicon.is_suppressed(converted)) continue;
        c.source_text.swap(c.text);
        c.text.assign(converted);
      }
    }
    // Duplicates are found after conversion, comparing the hash before the text. The first,
    // best-ranked copy wins, so two texts converting alike collapse into one.
    const std::uint32_t h = hash::fnv1a32(std::string_view(c.text));
    bool repeated = false;
    for (std::size_t i = 0; i < kept.size() && !repeated; ++i) repeated = kept_hashes[i] == h && kept[i].text == c.text;
    if (repeated) continue;
    kept_hashes.push_back(h);
    kept.push_back(std::move(c));
    taken[key.index] = 1;
  }
  // Every candidate not kept goes back to the scratch pools. all then holds only moved-from
  // entries and is cleared.
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (taken[i] == 0) scratch.give(std::move(all[i]));
  }
  all.clear();
}

// place_sentences, the sentences moved held in `moved` meanwhile.
void place_sentences_with(std::vector<Candidate>& list, std::size_t page_size, std::size_t n,
                          std::vector<Candidate>& moved) {
  // page_size must be at least 1. Sentences at index page_size - 1 or later are lifted out, and
  // the rest close up in order.
  const std::size_t last_slot = page_size - 1;
  moved.clear();
  // The others close up in place, in their order.
  std::size_t rest = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i >= last_slot && list[i].kind == CandidateKind::Sentence) {
      moved.push_back(std::move(list[i]));
    } else {
      if (rest != i) list[rest] = std::move(list[i]);
      ++rest;
    }
  }
  // With nothing moved, the list was never changed.
  if (moved.empty()) return;
  list.resize(rest);
  for (Candidate& s : moved) {
    // The insertion point passes whole-input user candidates and whole-input candidates scoring
    // above the sentence.
    std::size_t i = 0;
    while (i < list.size()) {
      const Candidate& c = list[i];
      const bool outranks = c.consumed >= n && c.score > s.score;
      if (!is_whole_input_user(c, n) && !outranks) break;
      ++i;
    }
    std::size_t at;
    // A point before the last page slot is used directly. Otherwise the sentence takes the place
    // of the last candidate in the first page_size - 1 places that is not whole-input user,
    // pushing it down.
    if (i < last_slot) {
      at = i;
    } else {
      const std::size_t m = std::min(list.size(), last_slot);
      std::optional<std::size_t> first_other;
      // Example: page 5 with no such candidate among the first 4. In that case the sentence goes
      // at min(5, size), the first place after the page.
      for (std::size_t k = m; k-- > 0;) {
        if (!is_whole_input_user(list[k], n)) {
          first_other = k;
          break;
        }
      }
      at = first_other ? *first_other : std::min(page_size, list.size());
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(s));
  }
  moved.clear();
}

}  // namespace

Candidate Scratch::take(std::size_t syllables) {
  // A candidate to be read takes one that was read (its lists have room),
  // one of that size when there is one; any other takes one that was not.
  // Taken so, the lists' room goes where it serves and is allocated only
  // where a decode needs more readings than any before it.
  std::vector<Candidate>& first = syllables != 0 ? read_ : unread_;
  std::vector<Candidate>& from = !first.empty() ? first : syllables != 0 ? unread_ : read_;
  if (from.empty()) return Candidate{};
  // If the last pooled candidate's reading capacity is too small, the nearest roomy one from the
  // back is swapped into its place.
  if (syllables != 0 && from.back().syllables.capacity() < syllables) {
    const auto roomy = std::find_if(from.rbegin(), from.rend(), [syllables](const Candidate& c) {
      return c.syllables.capacity() >= syllables;
    });
    if (roomy != from.rend()) std::swap(*roomy, from.back());
  }
  Candidate c = std::move(from.back());
  from.pop_back();
  // The fields the builders set are reset, but capacities are kept.
  c.text.clear();
  c.comment.clear();
  c.syllables.clear();
  c.spans.clear();
  c.consumed = 0;
  c.score = 0;
  c.typo_corrected = 0;
  c.kind = CandidateKind::Sentence;
  c.source_text.clear();
  return c;
}

void Scratch::give(Candidate&& c) {
  constexpr std::size_t kMaxSpare = 512;
  // Candidates return to the pool that matches their reading capacity. Each pool holds at most
  // 512, and any more are destroyed.
  std::vector<Candidate>& to = c.syllables.capacity() != 0 ? read_ : unread_;
  if (to.size() < kMaxSpare) to.push_back(std::move(c));
}

void Scratch::give_all(std::vector<Candidate>& list) {
  for (Candidate& c : list) give(std::move(c));
  list.clear();
  // The emptied list with the largest capacity is kept as the spare that take_list hands out.
  if (list.capacity() > spare_list_.capacity()) spare_list_.swap(list);
}

std::vector<Candidate> Scratch::take_list() {
  std::vector<Candidate> list;
  list.swap(spare_list_);
  // The spare holds only moved-from candidates here, so clearing it gives an empty list that keeps
  // its capacity.
  list.clear();
  return list;
}

std::vector<Candidate> collect(const AssemblyContext& ctx) {
  // collect, rank_and_filter and place_sentences are standalone forms of the steps, each using its
  // own buffers.
  std::vector<Candidate> out;
  collect_into(ctx, out);
  return out;
}

std::vector<Candidate> rank_and_filter(std::vector<Candidate> all, const SystemDict& dict,
                                       const UserLexicon& lexicon, CharsetMode charset) {
  Scratch scratch;
  std::vector<Candidate> kept;
  rank_and_filter_into(all, dict, lexicon, charset, scratch, kept);
  return kept;
}

void place_sentences(std::vector<Candidate>& list, std::size_t page_size, std::size_t n) {
  std::vector<Candidate> moved;
  place_sentences_with(list, page_size, n, moved);
}

void add_english(std::vector<Candidate>& list, std::string_view composition, std::string_view lowered, bool keypad,
                 const UserLexicon& lexicon, const EngineConfig& config, std::uint64_t now_ms) {
  const std::size_t n = composition.size();
  // English needs at least two letters, all ASCII alphabetic, and no keypad input.
  const bool english_ok = n != 1 && n != 0 && !keypad &&
                          std::all_of(composition.begin(), composition.end(), text::is_ascii_alpha);
  const bool has_upper =
      std::any_of(composition.begin(), composition.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  // no_clean is true when no Chinese candidate covers the whole input without typo correction.
  const bool no_clean = std::none_of(list.begin(), list.end(), [n](const Candidate& c) {
    return c.consumed >= n && c.typo_corrected == 0 && candidate::is_chinese_kind(c.kind);
  });
  const bool camel = config.auto_english_camelcase && has_upper;

  std::vector<Candidate> english;
  bool found = false;
  if (english_ok && config.enable_english_candidates) {
    const std::optional<ScoredWord> exact = lexicon.lookup_english_exact(lowered, now_ms);
    std::vector<ScoredWord> prefixes;
    // Prefix completions are sought only from 3 letters on.
    if (n >= 3) prefixes = lexicon.lookup_english_prefix(lowered, now_ms, kEnglishPrefixMax);
    found = exact.has_value() || !prefixes.empty();
    std::optional<std::int64_t> typed;
    // The typed text is offered only when the lexicon knows it, when it starts some word, or when
    // no clean Chinese reading exists. Without it, completions are not added either.
    if (exact) {
      typed = std::int64_t{exact->score} + kEnglishTyped;
    } else if (!prefixes.empty() || no_clean) {
      typed = kEnglishTyped;
    }
    if (typed) {
      if (!lexicon.is_suppressed(composition)) {
        english.push_back(make(nullptr, 0, composition, CandidateKind::English, n, *typed));
      }
      for (const ScoredWord& p : prefixes) {
        if (ascii_iequal(p.word, composition) || lexicon.is_suppressed(p.word)) continue;
        english.push_back(make(nullptr, 0, p.word, CandidateKind::English, n, std::int64_t{p.score} + kEnglishPrefix));
      }
    }
  }
  // A typed text the user deleted stays away in camel case too: a deletion
  // holds until the text is committed again, whichever rule would offer it.
  if (english.empty() && camel && !lexicon.is_suppressed(composition) &&
      std::none_of(list.begin(), list.end(), [&](const Candidate& c) { return c.text == composition; })) {
    english.push_back(make(nullptr, 0, composition, CandidateKind::English, n, kEnglishTyped));
  }
  if (english.empty()) return;

  // English goes first for camel case. It also goes first when no clean reading exists and either
  // the list is empty, the top candidate falls short of n, or the lexicon had a match. Otherwise
  // it goes second, behind the top candidate.
  const bool front = camel || (no_clean && (list.empty() || list.front().consumed < n || found));
  const std::size_t at = list.empty() || front ? 0 : 1;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(english.begin()),
              std::make_move_iterator(english.end()));
}

void finish(std::vector<Candidate>& list, std::size_t page_size) {
  if (list.size() > kMaxCandidates) list.resize(kMaxCandidates);
  if (list.size() <= page_size) return;
  const auto page_end = list.begin() + static_cast<std::ptrdiff_t>(page_size);
  // When the first page has no single character but a later one exists, that character moves into
  // the page's last slot. Example: page 5 with one at index 8 moves it to 4, and the old 4..7
  // shift to 5..8.
  if (std::any_of(list.begin(), page_end, is_single_chinese)) return;
  const auto single = std::find_if(page_end, list.end(), is_single_chinese);
  if (single == list.end()) return;
  std::rotate(list.begin() + static_cast<std::ptrdiff_t>(page_size - 1), single, single + 1);
}

void keep_unreadable_input(std::vector<Candidate>& list, std::string_view composition, PinyinSchema schema,
                           bool keypad) {
  // The raw composition is kept in front only when it is not keypad input, not valid pinyin, and
  // not already shown.
  if (keypad || lattice::is_pinyin_text(composition, schema) ||
      std::any_of(list.begin(), list.end(), [&](const Candidate& c) { return c.text == composition; })) {
    return;
  }
  list.insert(list.begin(), v_mode::passthrough(std::string(composition), composition.size()));
  // Inserting may exceed kMaxCandidates by one, so the last candidate is dropped.
  if (list.size() > kMaxCandidates) list.pop_back();
}

void demote_rejected(std::vector<Candidate>& list, std::span<const std::string> rejected) {
  if (rejected.empty() || list.empty()) return;
  auto is_rejected = [&](const Candidate& c) {
    return std::find(rejected.begin(), rejected.end(), c.text) != rejected.end();
  };
  auto welcome = std::find_if_not(list.begin(), list.end(), is_rejected);
  if (welcome == list.end()) return;
  // p is the score of the first candidate not rejected. Rejected candidates scoring at least p
  // drop to p - 1, except at the int32 minimum, where they stay at p.
  const std::int32_t p = welcome->score;
  const std::int32_t demoted = p == std::numeric_limits<std::int32_t>::min() ? p : p - 1;
  bool changed = false;
  for (Candidate& c : list) {
    // Skipping those already at the demoted score avoids a re-sort when nothing actually changes.
    if (c.score >= p && is_rejected(c) && c.score != demoted) {
      c.score = demoted;
      changed = true;
    }
  }
  if (changed) std::stable_sort(list.begin(), list.end(), kByRank);
}

std::vector<Candidate> assemble(const AssemblyContext& ctx) {
  const DecodeRequest& req = ctx.request;
  const std::size_t n = req.composition.size();
  const std::size_t page = page_size_of(req.config);
  Scratch own;
  Scratch& scratch = ctx.scratch != nullptr ? *ctx.scratch : own;
  // The steps run in this order: collect, rank and filter, place sentences, add English, finish
  // the page, keep unreadable input, demote rejected, and finally keep variants off the first
  // page. The list comes from the scratch's spare.
  collect_into(ctx, scratch.collected);
  std::vector<Candidate> list = scratch.take_list();
  rank_and_filter_into(scratch.collected, req.dict, req.lexicon, req.config.charset, scratch, list);
  place_sentences_with(list, page, n, scratch.moved);
  add_english(list, req.composition, ctx.lowered, req.keypad, req.lexicon, req.config, req.now_ms);
  finish(list, page);
  keep_unreadable_input(list, req.composition, req.config.pinyin_schema, req.keypad);
  demote_rejected(list, req.rejected);
  // Variant placement applies only in Simplified mode, using the request's standard character set
  // or the built-in one.
  if (req.config.charset == CharsetMode::Simplified) {
    keep_variants_off_first_page(list, page, req.standard != nullptr ? *req.standard : StandardChars::built_in(),
                                 req.lexicon, ctx.lowered);
  }
  return list;
}

}  // namespace ranking
}  // namespace vorn
