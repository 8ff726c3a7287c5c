// The system dictionary's stored format: header, sections, hashes, initials keys.
#include "dict/format.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorn {

// Aborts on a buffer shorter than VDICT_HEADER_SIZE. Otherwise it writes the magic, then the
// twenty 32-bit fields at bytes 8 to 87, then zeroes bytes 88 to 95, so that the output holds
// nothing left over in `out`.
void VdictHeader::write_to(std::span<std::uint8_t> out) const {
  if (out.size() < VDICT_HEADER_SIZE) {
    std::fputs("assertion failed: out.len() >= VDICT_HEADER_SIZE\n", stderr);
    std::abort();
  }
  std::memcpy(out.data(), VDICT_MAGIC.data(), VDICT_MAGIC.size());
  // This field order is the stored order, and read_from reads the fields back in exactly this
  // sequence; the two must change together.
  const std::array<std::uint32_t, 20> fields = {
      version,           reserved,           entry_count,          bigram_count,      initials_count,
      phrase_index_count, s2t_char_count,    s2t_phrase_count,     crc32,             single_table_offset,
      phrase_index_offset, entries_offset,   initials_offset,      bigrams_offset,    s2t_chars_offset,
      s2t_phrases_offset, syllable_pool_offset, syllable_pool_len, string_pool_offset, string_pool_len};
  for (std::size_t i = 0; i < fields.size(); ++i) format::store_u32(out.data() + 8 + 4 * i, fields[i]);
  std::memset(out.data() + 88, 0, 8);
}

// Gives nullopt for input that is too short, a wrong magic or a version other than VDICT_VERSION.
// Offsets and counts are taken as stored; layout_is_consistent is what checks them.
std::optional<VdictHeader> VdictHeader::read_from(std::span<const std::uint8_t> in) {
  if (in.size() < VDICT_HEADER_SIZE) return std::nullopt;
  if (std::memcmp(in.data(), VDICT_MAGIC.data(), VDICT_MAGIC.size()) != 0) return std::nullopt;
  const std::uint8_t* p = in.data() + 8;
  auto next = [&p] {
    const std::uint32_t v = format::load_u32(p);
    p += 4;
    return v;
  };
  VdictHeader h;
  h.version = next();
  if (h.version != VDICT_VERSION) return std::nullopt;
  h.reserved = next();
  h.entry_count = next();
  h.bigram_count = next();
  h.initials_count = next();
  h.phrase_index_count = next();
  h.s2t_char_count = next();
  h.s2t_phrase_count = next();
  h.crc32 = next();
  h.single_table_offset = next();
  h.phrase_index_offset = next();
  h.entries_offset = next();
  h.initials_offset = next();
  h.bigrams_offset = next();
  h.s2t_chars_offset = next();
  h.s2t_phrases_offset = next();
  h.syllable_pool_offset = next();
  h.syllable_pool_len = next();
  h.string_pool_offset = next();
  h.string_pool_len = next();
  return h;
}

namespace format {

// Testing pos > size first keeps size - pos from wrapping. For example, size 10 and pos 3 leave 7
// bytes, fewer than 8, so the result is nullopt.
std::optional<std::uint64_t> read_u64_at(std::span<const std::uint8_t> bytes, std::size_t pos) {
  if (pos > bytes.size() || bytes.size() - pos < 8) return std::nullopt;
  return load_u64(bytes.data() + pos);
}

SingleSlot read_single_slot(const std::uint8_t* p) { return {load_u32(p), load_u32(p + 4)}; }
void write_single_slot(std::uint8_t* p, const SingleSlot& r) {
  store_u32(p, r.first_entry);
  store_u32(p + 4, r.entry_count);
}

// 16-byte record: a 16-bit first syllable, an 8-bit count, byte 3 written as zero, then three
// 32-bit fields at 4, 8 and 12.
PhraseIndexRecord read_phrase_index(const std::uint8_t* p) {
  return {load_u16(p), p[2], load_u32(p + 4), load_u32(p + 8), load_u32(p + 12)};
}
void write_phrase_index(std::uint8_t* p, const PhraseIndexRecord& r) {
  store_u16(p, r.first_syllable);
  p[2] = r.syllable_count;
  p[3] = 0;
  store_u32(p + 4, r.phrase_hash);
  store_u32(p + 8, r.first_entry);
  store_u32(p + 12, r.entry_count);
}

// 16-byte record. The signed score is stored as its 16-bit pattern and read back through load_i16,
// so negative scores come back unchanged. Bytes 14 and 15 are written as zero.
EntryRecord read_entry(const std::uint8_t* p) {
  return {load_u32(p), load_u16(p + 4), load_i16(p + 6), load_u32(p + 8), p[12], p[13]};
}
void write_entry(std::uint8_t* p, const EntryRecord& r) {
  store_u32(p, r.text_offset);
  store_u16(p + 4, r.text_len);
  store_u16(p + 6, static_cast<std::uint16_t>(r.score));
  store_u32(p + 8, r.syllable_index);
  p[12] = r.syllable_count;
  p[13] = r.reserved;
  store_u16(p + 14, 0);
}

// 16-byte record: the 64-bit key, the 32-bit entry id, the score at byte 12 and two zero bytes.
InitialsRecord read_initials(const std::uint8_t* p) { return {load_u64(p), load_u32(p + 8), load_i16(p + 12)}; }
void write_initials(std::uint8_t* p, const InitialsRecord& r) {
  store_u64(p, r.key);
  store_u32(p + 8, r.entry_id);
  store_u16(p + 12, static_cast<std::uint16_t>(r.score));
  store_u16(p + 14, 0);
}

// 12-byte record: two 32-bit hashes and the signed weight, followed by two zero bytes.
BigramRecord read_bigram(const std::uint8_t* p) { return {load_u32(p), load_u32(p + 4), load_i16(p + 8)}; }
void write_bigram(std::uint8_t* p, const BigramRecord& r) {
  store_u32(p, r.prev_hash);
  store_u32(p + 4, r.curr_hash);
  store_u16(p + 8, static_cast<std::uint16_t>(r.weight));
  store_u16(p + 10, 0);
}

S2tCharRecord read_s2t_char(const std::uint8_t* p) { return {load_u32(p), load_u32(p + 4)}; }
void write_s2t_char(std::uint8_t* p, const S2tCharRecord& r) {
  store_u32(p, r.source);
  store_u32(p + 4, r.target);
}

// 12-byte record. The target offset starts at byte 6, so it is not 4-byte aligned.
S2tPhraseRecord read_s2t_phrase(const std::uint8_t* p) {
  return {load_u32(p), load_u16(p + 4), load_u32(p + 6), load_u16(p + 10)};
}
void write_s2t_phrase(std::uint8_t* p, const S2tPhraseRecord& r) {
  store_u32(p, r.source_offset);
  store_u16(p + 4, r.source_len);
  store_u32(p + 6, r.target_offset);
  store_u16(p + 10, r.target_len);
}

// Lays the sections out back to back from kPhraseIndexOffset, in this order: phrase index,
// entries, initials, bigrams, character pairs, phrase pairs, the syllable pool (2 bytes per
// syllable) and then the string pool. single_table_offset, phrase_index_offset, version and crc32
// keep VdictHeader's defaults.
std::optional<VdictHeader> plan_layout(const VdictSectionSizes& s) {
  constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
  // Every input is checked first, so no product or sum below can wrap 64 bits.
  for (std::uint64_t v : {s.entry_count, s.bigram_count, s.initials_count, s.phrase_index_count, s.s2t_char_count,
                          s.s2t_phrase_count, s.syllable_count, s.string_pool_len}) {
    if (v > kMax32) return std::nullopt;
  }
  const std::uint64_t entries = kPhraseIndexOffset + std::uint64_t{kPhraseIndexRecordSize} * s.phrase_index_count;
  const std::uint64_t initials = entries + std::uint64_t{kEntryRecordSize} * s.entry_count;
  const std::uint64_t bigrams = initials + std::uint64_t{kInitialsRecordSize} * s.initials_count;
  const std::uint64_t chars = bigrams + std::uint64_t{kBigramRecordSize} * s.bigram_count;
  const std::uint64_t phrases = chars + std::uint64_t{kS2tCharRecordSize} * s.s2t_char_count;
  const std::uint64_t syllables = phrases + std::uint64_t{kS2tPhraseRecordSize} * s.s2t_phrase_count;
  // With up to 2^32-1 syllables this can reach almost 2^33 bytes, which is why it is checked
  // against 32 bits along with the string pool's offset.
  const std::uint64_t syllable_len = 2 * s.syllable_count;
  const std::uint64_t strings = syllables + syllable_len;
  // The string pool's offset is the largest offset; the file may end past
  // 4 GiB only by the pool's own length, which is checked above.
  if (strings > kMax32 || syllable_len > kMax32) return std::nullopt;

  VdictHeader h;
  h.entry_count = static_cast<std::uint32_t>(s.entry_count);
  h.bigram_count = static_cast<std::uint32_t>(s.bigram_count);
  h.initials_count = static_cast<std::uint32_t>(s.initials_count);
  h.phrase_index_count = static_cast<std::uint32_t>(s.phrase_index_count);
  h.s2t_char_count = static_cast<std::uint32_t>(s.s2t_char_count);
  h.s2t_phrase_count = static_cast<std::uint32_t>(s.s2t_phrase_count);
  h.entries_offset = static_cast<std::uint32_t>(entries);
  h.initials_offset = static_cast<std::uint32_t>(initials);
  h.bigrams_offset = static_cast<std::uint32_t>(bigrams);
  h.s2t_chars_offset = static_cast<std::uint32_t>(chars);
  h.s2t_phrases_offset = static_cast<std::uint32_t>(phrases);
  h.syllable_pool_offset = static_cast<std::uint32_t>(syllables);
  h.syllable_pool_len = static_cast<std::uint32_t>(syllable_len);
  h.string_pool_offset = static_cast<std::uint32_t>(strings);
  h.string_pool_len = static_cast<std::uint32_t>(s.string_pool_len);
  return h;
}

// A valid header is one whose offsets equal those plan_layout derives from its own counts. An odd
// syllable pool length is refused, since the pool holds 2-byte ids; a length of 6, for example,
// gives 3 syllables. The counts and pool lengths feed the plan, so only the offsets are compared.
bool layout_is_consistent(const VdictHeader& h) {
  if (h.syllable_pool_len % 2 != 0) return false;
  const VdictSectionSizes sizes{h.entry_count,    h.bigram_count,       h.initials_count,
                                h.phrase_index_count, h.s2t_char_count, h.s2t_phrase_count,
                                h.syllable_pool_len / 2, h.string_pool_len};
  const auto expected = plan_layout(sizes);
  if (!expected) return false;
  return h.single_table_offset == expected->single_table_offset &&
         h.phrase_index_offset == expected->phrase_index_offset && h.entries_offset == expected->entries_offset &&
         h.initials_offset == expected->initials_offset && h.bigrams_offset == expected->bigrams_offset &&
         h.s2t_chars_offset == expected->s2t_chars_offset && h.s2t_phrases_offset == expected->s2t_phrases_offset &&
         h.syllable_pool_offset == expected->syllable_pool_offset &&
         h.string_pool_offset == expected->string_pool_offset;
}

// The CRC covers the bytes from the end of the header up to file_end. Bytes past file_end are
// ignored, and nullopt is returned when file_end lies before the header's end or beyond the bytes
// given.
std::optional<std::uint32_t> body_checksum(std::span<const std::uint8_t> file, const VdictHeader& h) {
  const std::uint64_t end = h.file_end();
  if (end < VDICT_HEADER_SIZE || end > file.size()) return std::nullopt;
  return hash::crc32(file.subspan(VDICT_HEADER_SIZE, static_cast<std::size_t>(end) - VDICT_HEADER_SIZE));
}

// 32-bit FNV-1a over each id, taken as its low byte and then id >> 8. An empty span hashes to
// kFnvOffset.
std::uint32_t phrase_hash(std::span<const SyllableId> syllables) {
  std::uint32_t h = hash::kFnvOffset;
  for (SyllableId id : syllables) {
    h = (h ^ (id & 0xFFu)) * hash::kFnvPrime;
    h = (h ^ (id >> 8)) * hash::kFnvPrime;
  }
  return h;
}

// Packs 5 bits per letter, a=1 to z=26, starting with the first letter at bits 59 to 63. For
// example, "ab" becomes 1<<59 | 2<<54. No letter codes to 0, so comparing keys as integers orders
// them like the strings: "a" sorts before "aa", and "aa" before "b". Any character outside a to z,
// an empty string or an over-long one gives nullopt.
std::optional<std::uint64_t> initials_key(std::string_view letters) {
  if (letters.empty() || letters.size() > kMaxInitialsLetters) return std::nullopt;
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const char c = letters[i];
    if (c < 'a' || c > 'z') return std::nullopt;
    key |= std::uint64_t(static_cast<unsigned char>(c) - 0x60u) << (59 - 5 * i);
  }
  return key;
}

// Takes the first byte of each syllable's text, using 'a' for an empty text. A first byte outside
// a to z makes the whole result nullopt, via initials_key.
std::optional<std::uint64_t> initials_key_of(std::span<const SyllableId> syllables) {
  if (syllables.empty() || syllables.size() > kMaxInitialsLetters) return std::nullopt;
  // The size check above keeps every write within this buffer.
  char letters[kMaxInitialsLetters];
  for (std::size_t i = 0; i < syllables.size(); ++i) {
    const std::string_view text = syllable::text_of(syllables[i]);
    letters[i] = text.empty() ? 'a' : text.front();
  }
  return initials_key({letters, syllables.size()});
}

}  // namespace format
}  // namespace vorn
