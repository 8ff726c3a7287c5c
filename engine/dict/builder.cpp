// The dictionary builder: word lists, pairs and conversion tables into one file.
#include "dict/builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "base/checked.h"
#include "base/hash.h"
#include "base/utf8.h"
#include "dict/format.h"

namespace vorn {

namespace builder {

std::int16_t score_of(double freq, double scale) {
  double x = freq / scale;
  x = std::fmin(std::fmax(x, 1e-8), 1.0);  // NaN lands on 1e-8
  const long score = round_to_int<long>(std::log(x) * 256.0);
  return static_cast<std::int16_t>(std::clamp<long>(score, -30000, 0));
}

std::optional<std::int16_t> bigram_weight(double weight) {
  if (!std::isfinite(weight)) return std::nullopt;
  const long w = round_to_int<long>(weight);
  return static_cast<std::int16_t>(std::clamp<long>(w, -16384, 32767));
}

}  // namespace builder

namespace {

using Key = std::pair<std::string, std::vector<SyllableId>>;
using Merged = std::map<Key, double>;

// Frequencies below 1 (and non-finite ones, which are no reading at all)
// count as 1.
double floor_freq(double f) { return std::isfinite(f) ? std::fmax(f, 1.0) : 1.0; }

bool acceptable_row(const RawWordEntry& e) {
  return !e.text.empty() && e.text.size() <= kMaxTextBytes && !e.syllables.empty() &&
         e.syllables.size() <= kMaxEntrySyllables && utf8::is_valid(e.text);
}

double largest(const Merged& m) {
  double best = 1.0;
  for (const auto& [key, f] : m) best = std::fmax(best, f);
  return best;
}

struct CompiledItem {
  std::string text;
  std::vector<SyllableId> syllables;
  std::uint32_t phrase_hash = 0;
  std::int16_t score = 0;
};

// Entry order; the last comparison (the whole syllable sequence) separates
// two readings that share first syllable, length and phrase hash, so no two
// items ever compare equal.
bool item_less(const CompiledItem& a, const CompiledItem& b) {
  const bool a_single = a.syllables.size() == 1;
  const bool b_single = b.syllables.size() == 1;
  if (a_single != b_single) return a_single;
  if (a.syllables[0] != b.syllables[0]) return a.syllables[0] < b.syllables[0];
  if (!a_single) {
    if (a.syllables.size() != b.syllables.size()) return a.syllables.size() < b.syllables.size();
    if (a.phrase_hash != b.phrase_hash) return a.phrase_hash < b.phrase_hash;
  }
  if (a.score != b.score) return a.score > b.score;
  if (a.text != b.text) return std::string_view(a.text) < std::string_view(b.text);
  return a.syllables < b.syllables;
}

Merged merge_main(std::vector<RawWordEntry>& rows, BuildReport& report) {
  Merged merged;
  for (auto& row : rows) {
    if (!acceptable_row(row)) {
      ++report.entries_dropped;
      continue;
    }
    const double f = floor_freq(row.freq);
    auto [it, inserted] = merged.try_emplace(Key{std::move(row.text), std::move(row.syllables)}, f);
    if (!inserted) it->second = std::fmax(it->second, f);
  }
  return merged;
}

// Short words take their corpus frequency, shared among their readings in
// proportion to the list's own frequencies; the rest is scaled so that the
// list's most frequent word sits at 8 % of the corpus maximum.
void rescale(Merged& merged, const std::map<std::string, double>& corpus) {
  // Sums in key order (readings of one text are adjacent), so the result
  // does not depend on the order of the input rows.
  std::unordered_map<std::string_view, double> total;
  for (const auto& [key, f] : merged) total[key.first] += f;
  const double max_merged = largest(merged);
  double max_corpus = 1.0;
  for (const auto& [text, f] : corpus) max_corpus = std::fmax(max_corpus, f);
  for (auto& [key, f] : merged) {
    double next;
    const auto c = key.second.size() < 3 ? corpus.find(key.first) : corpus.end();
    if (c != corpus.end()) {
      const double t = total[key.first];
      next = t > 0 ? c->second * (f / t) : c->second;
    } else {
      next = (max_corpus / max_merged) * 0.08 * f;
    }
    f = floor_freq(next);
  }
}

void blend_extra(Merged& merged, std::vector<RawWordEntry>& rows, bool rescaled, BuildReport& report) {
  double max_extra = 1.0;
  for (const auto& row : rows) max_extra = std::fmax(max_extra, floor_freq(row.freq));
  const double factor = rescaled ? (largest(merged) / max_extra) * 0.02 : 1.0;
  // Only the main list's readings drop a one-syllable secondary row, so the
  // result does not depend on the order of the secondary rows.
  Merged added;
  for (auto& row : rows) {
    if (!acceptable_row(row)) {
      ++report.extra_dropped;
      continue;
    }
    Key key{std::move(row.text), std::move(row.syllables)};
    if (rescaled && key.second.size() == 1 && merged.count(key) != 0) {
      ++report.extra_dropped;
      continue;
    }
    const double f = floor_freq(factor * floor_freq(row.freq));
    auto [it, inserted] = added.try_emplace(std::move(key), f);
    if (!inserted) it->second = std::fmax(it->second, f);
  }
  for (auto& [key, f] : added) {
    auto [it, inserted] = merged.try_emplace(key, f);
    if (!inserted) it->second = std::fmax(it->second, f);
  }
}

struct BigramItem {
  std::uint64_t key;  // previous hash << 32 | current hash
  std::int16_t weight;
};

// A pair given several times keeps its lowest negative weight when it has
// one, else its highest weight; this is independent of the row order.
std::vector<BigramItem> compile_bigrams(std::vector<BigramRow>& rows, BuildReport& report) {
  std::vector<BigramItem> items;
  items.reserve(rows.size());
  for (const auto& row : rows) {
    const auto w = builder::bigram_weight(row.weight);
    if (row.prev.empty() || row.curr.empty() || !w || *w == 0) {
      ++report.bigrams_dropped;
      continue;
    }
    const std::uint64_t key =
        (std::uint64_t{format::text_hash(row.prev)} << 32) | format::text_hash(row.curr);
    items.push_back({key, *w});
  }
  std::sort(items.begin(), items.end(), [](const BigramItem& a, const BigramItem& b) { return a.key < b.key; });
  std::vector<BigramItem> out;
  out.reserve(items.size());
  for (const auto& item : items) {
    if (!out.empty() && out.back().key == item.key) {
      ++report.bigrams_merged;
      std::int16_t& old = out.back().weight;
      if (item.weight < 0 ? item.weight < old : (old > 0 && item.weight > old)) old = item.weight;
      continue;
    }
    out.push_back(item);
  }
  return out;
}

// Interns texts into the string pool; offsets kept in 64 bits until the
// layout is known to fit.
class StringPool {
 public:
  std::uint64_t intern(std::string_view text) {
    auto [it, inserted] = offsets_.try_emplace(text, bytes_.size());
    if (inserted) bytes_.append(text);
    return it->second;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::unordered_map<std::string_view, std::uint64_t> offsets_;  // views into the builder's texts
};

// The main list merged, rescaled by the corpus frequencies when there are
// any, and the secondary list blended in. Consumes the word lists.
Merged merge_and_rescale(std::vector<RawWordEntry>& main_rows, std::vector<RawWordEntry>& extra_rows,
                         const std::map<std::string, double>& word_freqs, BuildReport& report) {
  Merged merged = merge_main(main_rows, report);
  main_rows.clear();
  std::map<std::string, double> corpus;
  for (const auto& [text, f] : word_freqs) {
    if (std::isfinite(f)) corpus.emplace(text, f);
  }
  const bool rescaled = !corpus.empty();
  if (rescaled) rescale(merged, corpus);
  blend_extra(merged, extra_rows, rescaled, report);
  extra_rows.clear();
  return merged;
}

// Every entry scored against the largest frequency, in entry order.
std::vector<CompiledItem> score_and_order(Merged& merged) {
  const double scale = std::fmax(100.0, largest(merged));
  std::vector<CompiledItem> items;
  items.reserve(merged.size());
  for (auto& [key, f] : merged) {
    CompiledItem item;
    item.text = key.first;
    item.syllables = key.second;
    item.phrase_hash = format::phrase_hash(item.syllables);
    item.score = builder::score_of(f, scale);
    items.push_back(std::move(item));
  }
  merged.clear();
  std::stable_sort(items.begin(), items.end(), item_less);
  return items;
}

// The single-syllable table over the leading one-syllable entries; sets
// `end` to the first entry past them.
std::vector<SingleSlot> single_syllable_table(const std::vector<CompiledItem>& items, std::size_t& end) {
  std::vector<SingleSlot> slots(kSingleSlotCount);
  std::size_t i = 0;
  while (i < items.size() && items[i].syllables.size() == 1) {
    const SyllableId id = items[i].syllables[0];
    std::size_t j = i;
    while (j < items.size() && items[j].syllables.size() == 1 && items[j].syllables[0] == id) ++j;
    if (id < kSingleSlotCount) slots[id] = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j - i)};
    i = j;
  }
  end = i;
  return slots;
}

// One phrase-index record per run of entries from `begin` on that share
// their first syllable, syllable count and phrase hash.
std::vector<PhraseIndexRecord> phrase_index_of(const std::vector<CompiledItem>& items, std::size_t begin) {
  std::vector<PhraseIndexRecord> phrase_index;
  std::size_t i = begin;
  while (i < items.size()) {
    const CompiledItem& head = items[i];
    std::size_t j = i;
    while (j < items.size() && items[j].syllables.size() == head.syllables.size() &&
           items[j].syllables[0] == head.syllables[0] && items[j].phrase_hash == head.phrase_hash) {
      ++j;
    }
    phrase_index.push_back({head.syllables[0], static_cast<std::uint8_t>(head.syllables.size()), head.phrase_hash,
                            static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j - i)});
    i = j;
  }
  return phrase_index;
}

// The initials index: the best kMaxInitialsPerKey entries of each key.
std::vector<InitialsRecord> initials_index_of(const std::vector<CompiledItem>& items) {
  std::vector<InitialsRecord> all;
  for (std::size_t id = 0; id < items.size(); ++id) {
    const auto& syl = items[id].syllables;
    if (syl.size() < kMinIndexedSyllables || syl.size() > kMaxIndexedSyllables) continue;
    if (const auto key = format::initials_key_of(syl)) {
      all.push_back({*key, static_cast<std::uint32_t>(id), items[id].score});
    }
  }
  std::sort(all.begin(), all.end(), [](const InitialsRecord& a, const InitialsRecord& b) {
    return std::tie(a.key, b.score, a.entry_id) < std::tie(b.key, a.score, b.entry_id);
  });
  std::vector<InitialsRecord> initials;
  std::size_t run = 0;
  for (std::size_t k = 0; k < all.size(); ++k) {
    run = (k > 0 && all[k].key == all[k - 1].key) ? run + 1 : 0;
    if (run < kMaxInitialsPerKey) initials.push_back(all[k]);
  }
  return initials;
}

// Drops the phrase conversions with an empty or over-long side (the map is
// already in source order).
void drop_bad_conversions(std::map<std::string, std::string>& s2t_phrases, BuildReport& report) {
  for (auto it = s2t_phrases.begin(); it != s2t_phrases.end();) {
    const bool bad = it->first.empty() || it->second.empty() || it->first.size() > kMaxTextBytes ||
                     it->second.size() > kMaxTextBytes;
    if (bad) {
      ++report.s2t_phrases_dropped;
      it = s2t_phrases.erase(it);
    } else {
      ++it;
    }
  }
}

// The string and syllable pools, with where each entry's text and syllables
// and each phrase conversion's texts went.
struct Pools {
  StringPool strings;
  std::vector<SyllableId> syllables;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> entry_refs;   // text offset, syllable index
  std::vector<std::pair<std::uint64_t, std::uint64_t>> phrase_refs;  // source, target offsets
};

Pools build_pools(const std::vector<CompiledItem>& items, const std::map<std::string, std::string>& s2t_phrases) {
  Pools pools;
  pools.entry_refs.reserve(items.size());
  for (const auto& item : items) {
    const std::uint64_t text_offset = pools.strings.intern(item.text);
    pools.entry_refs.emplace_back(text_offset, pools.syllables.size());
    pools.syllables.insert(pools.syllables.end(), item.syllables.begin(), item.syllables.end());
  }
  pools.phrase_refs.reserve(s2t_phrases.size());
  for (const auto& [source, target] : s2t_phrases) {
    const std::uint64_t s = pools.strings.intern(source);
    const std::uint64_t t = pools.strings.intern(target);
    pools.phrase_refs.emplace_back(s, t);
  }
  return pools;
}

// Everything the file holds, ready to be written.
struct Sections {
  std::vector<CompiledItem> items;
  std::vector<SingleSlot> slots;
  std::vector<PhraseIndexRecord> phrase_index;
  std::vector<InitialsRecord> initials;
  std::vector<BigramItem> bigrams;
  const std::map<char32_t, char32_t>& s2t_chars;
  const std::map<std::string, std::string>& s2t_phrases;
  Pools pools;
};

// Lays the sections out, writes them and the header with its checksum.
Result<std::vector<std::uint8_t>, DictError> write_sections(const Sections& s) {
  const VdictSectionSizes sizes{s.items.size(),          s.bigrams.size(),     s.initials.size(),
                                s.phrase_index.size(),   s.s2t_chars.size(), s.s2t_phrases.size(),
                                s.pools.syllables.size(), s.pools.strings.bytes().size()};
  auto header = format::plan_layout(sizes);
  if (!header) {
    return make_err(DictError::io("dictionary too large for the format (a count, offset or pool exceeds 32 bits)"));
  }
  const std::uint64_t total = header->file_end();
  if (total > SIZE_MAX) return make_err(DictError::io("dictionary too large for this machine"));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(total), 0);
  std::uint8_t* base = out.data();

  for (std::size_t id = 0; id < kSingleSlotCount; ++id) {
    format::write_single_slot(base + kSingleTableOffset + id * kSingleSlotSize, s.slots[id]);
  }
  for (std::size_t k = 0; k < s.phrase_index.size(); ++k) {
    format::write_phrase_index(base + header->phrase_index_offset + k * kPhraseIndexRecordSize, s.phrase_index[k]);
  }
  for (std::size_t k = 0; k < s.items.size(); ++k) {
    EntryRecord rec;
    rec.text_offset = static_cast<std::uint32_t>(s.pools.entry_refs[k].first);  // < string_pool_len, checked above
    rec.text_len = static_cast<std::uint16_t>(s.items[k].text.size());          // <= 65535, checked on merge
    rec.score = s.items[k].score;
    rec.syllable_index = static_cast<std::uint32_t>(s.pools.entry_refs[k].second);
    rec.syllable_count = static_cast<std::uint8_t>(s.items[k].syllables.size());
    format::write_entry(base + header->entries_offset + k * kEntryRecordSize, rec);
  }
  for (std::size_t k = 0; k < s.initials.size(); ++k) {
    format::write_initials(base + header->initials_offset + k * kInitialsRecordSize, s.initials[k]);
  }
  for (std::size_t k = 0; k < s.bigrams.size(); ++k) {
    const BigramRecord rec{static_cast<std::uint32_t>(s.bigrams[k].key >> 32),
                           static_cast<std::uint32_t>(s.bigrams[k].key), s.bigrams[k].weight};
    format::write_bigram(base + header->bigrams_offset + k * kBigramRecordSize, rec);
  }
  std::size_t k = 0;
  for (const auto& [source, target] : s.s2t_chars) {
    format::write_s2t_char(base + header->s2t_chars_offset + k++ * kS2tCharRecordSize,
                           {static_cast<std::uint32_t>(source), static_cast<std::uint32_t>(target)});
  }
  k = 0;
  for (const auto& [source, target] : s.s2t_phrases) {
    const S2tPhraseRecord rec{static_cast<std::uint32_t>(s.pools.phrase_refs[k].first),
                              static_cast<std::uint16_t>(source.size()),
                              static_cast<std::uint32_t>(s.pools.phrase_refs[k].second),
                              static_cast<std::uint16_t>(target.size())};
    format::write_s2t_phrase(base + header->s2t_phrases_offset + k++ * kS2tPhraseRecordSize, rec);
  }
  for (std::size_t i = 0; i < s.pools.syllables.size(); ++i) {
    format::store_u16(base + header->syllable_pool_offset + 2 * i, s.pools.syllables[i]);
  }
  std::copy(s.pools.strings.bytes().begin(), s.pools.strings.bytes().end(), base + header->string_pool_offset);

  header->crc32 = hash::crc32(std::span<const std::uint8_t>(out).subspan(VDICT_HEADER_SIZE));
  header->write_to(out);
  return out;
}

}  // namespace

Result<std::vector<std::uint8_t>, DictError> DictBuilder::build_bytes(BuildReport* report_out) && {
  BuildReport report;
  Merged merged = merge_and_rescale(entries, extra_entries, word_freqs, report);
  std::vector<CompiledItem> items = score_and_order(merged);
  std::size_t phrases_begin = 0;
  std::vector<SingleSlot> slots = single_syllable_table(items, phrases_begin);
  std::vector<PhraseIndexRecord> phrase_index = phrase_index_of(items, phrases_begin);
  std::vector<InitialsRecord> initials = initials_index_of(items);
  std::vector<BigramItem> bigram_items = compile_bigrams(bigrams, report);
  bigrams.clear();
  drop_bad_conversions(s2t_phrases, report);
  Pools pools = build_pools(items, s2t_phrases);

  const Sections sections{std::move(items),        std::move(slots), std::move(phrase_index), std::move(initials),
                          std::move(bigram_items), s2t_chars,        s2t_phrases,             std::move(pools)};
  auto out = write_sections(sections);
  if (!out) return out;

  report.entries = sections.items.size();
  report.initials = sections.initials.size();
  report.phrase_index = sections.phrase_index.size();
  report.bigrams = sections.bigrams.size();
  report.s2t_chars = s2t_chars.size();
  report.s2t_phrases = s2t_phrases.size();
  if (report_out != nullptr) *report_out = report;
  return out;
}

}  // namespace vorn
