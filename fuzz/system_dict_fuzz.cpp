// Loads arbitrary bytes as a system dictionary and, when they load, runs
// every lookup over them.
//
// The first input byte chooses a mode, the rest is the file:
//   bit 0: recompute the checksum before loading, so that mutated bodies
//          get past it and reach the structural checks and the lookups;
//   bit 1: also rewrite the header's offsets (and the string pool length)
//          to agree with its counts and the input length, so that hostile
//          records behind a consistent header reach the lookups.
//
// Seeds (fuzz/corpus/system_dict_fuzz/): a mode byte followed by a file that
// vorn-dict built, "small_*" from the lists in tools/vorn-dict/testdata
// (build --entries entries.tsv --extra extra.tsv --bigrams bigrams.tsv
// --s2t-chars s2t_chars.txt --s2t-phrases s2t_phrases.txt --s2t-identity
// s2t_identity.txt) and "empty" from no input at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "dict/format.h"
#include "dict/system_dict.h"

namespace {

using namespace vorn;

volatile std::uint64_t g_sink;

// Reads every byte a result borrows, so that a view past the buffer shows.
void touch(const DictEntryRef& e) {
  std::uint64_t s = e.entry_id + static_cast<std::uint16_t>(e.score) + e.reserved;
  for (char c : e.text) s += static_cast<unsigned char>(c);
  for (std::size_t i = 0; i < e.syllable_count; ++i) s += e.syllable_at(i);
  const auto syl = e.syllables();
  s += e.matches_syllables(syl) ? 1 : 0;
  g_sink = g_sink + s;
}

void touch_all(const std::vector<DictEntryRef>& v) {
  for (const auto& e : v) touch(e);
}

void make_layout_consistent(std::vector<std::uint8_t>& bytes) {
  auto h = VdictHeader::read_from(bytes);
  if (!h) return;
  VdictSectionSizes sizes{h->entry_count,    h->bigram_count,      h->initials_count,
                          h->phrase_index_count, h->s2t_char_count, h->s2t_phrase_count,
                          h->syllable_pool_len / 2, 0};
  auto planned = format::plan_layout(sizes);
  if (!planned || planned->string_pool_offset > bytes.size()) return;
  planned->string_pool_len = static_cast<std::uint32_t>(bytes.size() - planned->string_pool_offset);
  planned->reserved = h->reserved;
  *h = *planned;
  h->write_to(bytes);
}

void fix_checksum(std::vector<std::uint8_t>& bytes) {
  auto h = VdictHeader::read_from(bytes);
  if (!h) return;
  if (auto crc = format::body_checksum(bytes, *h)) {
    h->crc32 = *crc;
    h->write_to(bytes);
  }
}

void exercise(const SystemDict& d, const std::uint8_t* data, std::size_t size) {
  const VdictHeader& h = d.header();
  std::vector<DictEntryRef> out;

  // Entries, each looked up again by its syllables and its initials.
  const std::uint32_t n = h.entry_count;
  for (std::uint32_t i = 0; i < n && i < 256; ++i) {
    const auto e = d.get_entry(i);
    if (!e) continue;
    touch(*e);
    const auto syl = e->syllables();
    d.lookup_exact_into(syl, 8, out);
    touch_all(out);
    std::string letters;
    for (SyllableId s : syl) {
      const auto t = syllable::text_of(s);
      letters.push_back(t.empty() ? 'a' : t.front());
    }
    d.lookup_initials_into(letters, 8, out);
    touch_all(out);
  }
  for (std::uint32_t id : {n, n - 1, n + 1, 0xFFFFFFFFu}) {
    if (auto e = d.get_entry(id)) touch(*e);
  }

  // Every single-syllable slot, and an unbounded maximum.
  for (SyllableId s : {0, 1, 283, 418, 511, 512, 65535}) touch_all(d.lookup_single(static_cast<SyllableId>(s), 64));
  touch_all(d.lookup_single(static_cast<SyllableId>(size % 512), SIZE_MAX));

  // Syllable runs and letters taken from the input itself.
  std::vector<SyllableId> syl;
  std::string letters;
  for (std::size_t i = 0; i + 1 < size && i < 64; i += 2) {
    syl.push_back(static_cast<SyllableId>(le::load_u16(data + i) % 600));
    letters.push_back(static_cast<char>('a' + data[i] % 27));  // sometimes '{', not a letter
    d.lookup_exact_into(syl, SIZE_MAX, out);
    touch_all(out);
    d.lookup_initials_into(letters, SIZE_MAX, out);
    touch_all(out);
  }
  touch_all(d.lookup_initials("zs", 16));
  touch_all(d.lookup_exact(std::vector<SyllableId>(17, 1), 4));

  // Bigrams: the stored pairs (read through the public codecs) and strays.
  const std::uint8_t* base = data;  // the file bytes (after the mode byte) mirror the loaded ones
  const std::uint64_t bigram_end = std::uint64_t{h.bigrams_offset} + std::uint64_t{12} * h.bigram_count;
  for (std::uint32_t i = 0; i < h.bigram_count && i < 256 && bigram_end <= size; ++i) {
    const auto rec = format::read_bigram(base + h.bigrams_offset + 12 * std::size_t{i});
    g_sink = g_sink + static_cast<std::uint16_t>(d.bigram_bonus_hashed(rec.prev_hash, rec.curr_hash));
    g_sink = g_sink + static_cast<std::uint16_t>(d.bigram_bonus_hashed(rec.prev_hash, rec.curr_hash + 1));
  }
  for (std::uint32_t a : {0u, 1u, 0xFFFF0000u, 0xFFFFFFFFu}) {
    g_sink = g_sink + static_cast<std::uint16_t>(d.bigram_bonus_hashed(a, 0xFFFFFFFFu - a + 1));
  }
  g_sink = g_sink + static_cast<std::uint16_t>(d.bigram_bonus("中国", "人") + d.bigram_bonus("", "x"));

  // Conversion: a sentence, the input's own bytes, and each stored source.
  g_sink = g_sink + d.convert_s2t("头发后来在中国里发展一二三四五六七八九十").size();
  g_sink = g_sink + d.convert_s2t(std::string_view(reinterpret_cast<const char*>(data), size < 256 ? size : 256)).size();
  const std::uint64_t phrase_end = std::uint64_t{h.s2t_phrases_offset} + std::uint64_t{12} * h.s2t_phrase_count;
  const std::uint64_t pool_end = std::uint64_t{h.string_pool_offset} + h.string_pool_len;
  for (std::uint32_t i = 0; i < h.s2t_phrase_count && i < 64 && phrase_end <= size; ++i) {
    const auto rec = format::read_s2t_phrase(base + h.s2t_phrases_offset + 12 * std::size_t{i});
    const std::uint64_t start = std::uint64_t{h.string_pool_offset} + rec.source_offset;
    if (start + rec.source_len > pool_end || start + rec.source_len > size) continue;
    const std::string source(reinterpret_cast<const char*>(base + start), rec.source_len);
    g_sink = g_sink + d.convert_s2t(source + source).size();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  if (mode & 2) make_layout_consistent(bytes);
  if (mode & 3) fix_checksum(bytes);
  const std::vector<std::uint8_t> file = bytes;
  auto dict = SystemDict::from_bytes(std::move(bytes));
  if (!dict) return 0;
  exercise(*dict, file.data(), file.size());
  return 0;
}
