// Tests of the stored dictionary format.
#include "dict/format.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>

#include "base/hash.h"
#include "dict_test_util.h"

namespace vorn {
namespace {

// Gives all 19 fields distinct values 1000, 1001, … in the listed order, so an offset check can
// tell which field landed where: reserved is 1000, entry_count 1001, crc32 the eighth field at
// 1007 and string_pool_len the last at 1018.
VdictHeader sample_header() {
  VdictHeader h;
  std::uint32_t v = 1000;
  for (std::uint32_t* f : {&h.reserved, &h.entry_count, &h.bigram_count, &h.initials_count,
                           &h.phrase_index_count, &h.s2t_char_count, &h.s2t_phrase_count, &h.crc32,
                           &h.single_table_offset, &h.phrase_index_offset, &h.entries_offset, &h.initials_offset,
                           &h.bigrams_offset, &h.s2t_chars_offset, &h.s2t_phrases_offset, &h.syllable_pool_offset,
                           &h.syllable_pool_len, &h.string_pool_offset, &h.string_pool_len}) {
    *f = v++;
  }
  return h;
}

// The buffer is prefilled with 0xAB so that unwritten bytes stand out; the header is 96 bytes:
// 8-byte magic, version at 8, then 4-byte fields from 12 up to string_pool_len at 84, and a zeroed
// tail at 88..95.
TEST(VdictHeader, WritesMagicFieldsInOrderAndZeroTail) {
  const VdictHeader h = sample_header();
  std::array<std::uint8_t, 100> buf;
  buf.fill(0xAB);
  h.write_to(buf);
  EXPECT_EQ(0, std::memcmp(buf.data(), "VNDICT01", 8));
  EXPECT_EQ(format::load_u32(buf.data() + 8), 1u);      // version
  EXPECT_EQ(format::load_u32(buf.data() + 12), 1000u);  // reserved
  EXPECT_EQ(format::load_u32(buf.data() + 16), 1001u);  // entry_count
  EXPECT_EQ(format::load_u32(buf.data() + 40), 1007u);  // crc32
  EXPECT_EQ(format::load_u32(buf.data() + 84), 1018u);  // string_pool_len
  for (int i = 88; i < 96; ++i) EXPECT_EQ(buf[i], 0) << i;
  // Reading the written bytes back must give a header equal to the original, so every field
  // survives the round trip.
  EXPECT_EQ(buf[96], 0xAB);  // nothing written past the header
  EXPECT_EQ(VdictHeader::read_from(buf), h);
}

// 96 bytes is the smallest accepted buffer; one byte less, a changed last magic character or
// version 2 are each refused.
TEST(VdictHeader, ReadRefusesShortBufferWrongMagicOrVersion) {
  std::array<std::uint8_t, 96> buf{};
  VdictHeader{}.write_to(buf);
  ASSERT_TRUE(VdictHeader::read_from(buf));
  EXPECT_FALSE(VdictHeader::read_from(std::span(buf).first(95)));
  auto bad_magic = buf;
  bad_magic[7] = '2';
  EXPECT_FALSE(VdictHeader::read_from(bad_magic));
  auto bad_version = buf;
  format::store_u32(bad_version.data() + 8, 2);
  EXPECT_FALSE(VdictHeader::read_from(bad_version));
}

// write_to checks its buffer size by assertion rather than by returning an error, so a 95-byte
// buffer ends the process with that check's text.
TEST(VdictHeaderDeathTest, WriteToShortBufferAborts) {
  std::array<std::uint8_t, 95> buf{};
  EXPECT_DEATH(VdictHeader{}.write_to(buf), "out.len\\(\\) >= VDICT_HEADER_SIZE");
}

TEST(Format, RecordCodecsRoundTripAtTheirOffsets) {
  std::array<std::uint8_t, 16> buf{};
  const S2tPhraseRecord p{0x01020304, 0x0506, 0x0708090A, 0x0B0C};
  format::write_s2t_phrase(buf.data(), p);
  // The target offset sits unaligned at byte 6.
  EXPECT_EQ(buf[6], 0x0A);
  // Bytes 6..9 hold target_offset little-endian: low byte 0x0A at 6, high byte 0x07 at 9.
  EXPECT_EQ(buf[9], 0x07);
  const auto q = format::read_s2t_phrase(buf.data());
  EXPECT_EQ(q.source_offset, p.source_offset);
  EXPECT_EQ(q.source_len, p.source_len);
  EXPECT_EQ(q.target_offset, p.target_offset);
  EXPECT_EQ(q.target_len, p.target_len);

  // Refilling with 0xFF shows that write_entry itself zeroes the reserved bytes 14..15 instead of
  // leaving what was there.
  buf.fill(0xFF);
  format::write_entry(buf.data(), EntryRecord{7, 9, -300, 11, 3, 0});
  EXPECT_EQ(format::load_u16(buf.data() + 14), 0);  // reserved bytes zeroed
  const auto e = format::read_entry(buf.data());
  EXPECT_EQ(e.text_offset, 7u);
  EXPECT_EQ(e.text_len, 9);
  EXPECT_EQ(e.score, -300);
  EXPECT_EQ(e.syllable_index, 11u);
  EXPECT_EQ(e.syllable_count, 3);

  buf.fill(0xFF);
  // A bigram record is 12 bytes: two 4-byte hashes, the 2-byte weight at 8 and 2 reserved bytes at
  // 10, which must read back as zero.
  format::write_bigram(buf.data(), BigramRecord{0xDEADBEEF, 0x12345678, -16384});
  EXPECT_EQ(format::load_u16(buf.data() + 10), 0);
  const auto b = format::read_bigram(buf.data());
  EXPECT_EQ(b.prev_hash, 0xDEADBEEFu);
  EXPECT_EQ(b.curr_hash, 0x12345678u);
  EXPECT_EQ(b.weight, -16384);

  format::write_initials(buf.data(), InitialsRecord{0x8000000000000001ull, 5, -7});
  EXPECT_EQ(format::read_u64_at(buf, 0), 0x8000000000000001ull);
  // read_u64_at checks bounds: 9 + 8 = 17 exceeds the 16-byte buffer, so it gives no value.
  EXPECT_FALSE(format::read_u64_at(buf, 9));
  EXPECT_EQ(format::read_initials(buf.data()).score, -7);
}

// Each syllable id is fed to FNV-1a as two bytes, low first; 0x0102 becomes 02 01. With no ids the
// hash is the FNV offset basis.
TEST(Format, PhraseHashIsFnv1aOverLowThenHighByte) {
  const std::vector<SyllableId> syl = {0x0102, 418, 1};
  const std::array<std::uint8_t, 6> bytes = {0x02, 0x01, 418 & 0xFF, 418 >> 8, 0x01, 0x00};
  EXPECT_EQ(format::phrase_hash(syl), hash::fnv1a32(bytes));
  EXPECT_EQ(format::phrase_hash({}), 0x811C9DC5u);
  EXPECT_EQ(format::text_hash("a"), 0xE40C292Cu);  // published FNV-1a test vector
}

// Letters map a=1 … z=26 in 5-bit slots from bit 59 down: "zs" puts 26 at bit 59 and 19 at bit 54,
// and letter n starts at bit 64 − 5n, so 12 letters fit and a 13th is refused.
TEST(Format, InitialsKeyPacksFiveBitLettersFromTheTop) {
  EXPECT_EQ(format::initials_key("a"), std::uint64_t{1} << 59);
  EXPECT_EQ(format::initials_key("zs"), (std::uint64_t{26} << 59) | (std::uint64_t{19} << 54));
  // The eighth letter occupies bits 24..28, the twelfth bits 4..8.
  EXPECT_EQ(*format::initials_key("aaaaaaab") & (std::uint64_t{31} << 24), std::uint64_t{2} << 24);
  EXPECT_EQ(*format::initials_key("aaaaaaaaaaaz") & 0x1F0u, 26u << 4);
  // Empty, over-long, uppercase, digit, space and non-ASCII inputs all give no key.
  for (std::string_view bad : {"", "aaaaaaaaaaaaa", "Zs", "z1", "z s", "\xC3\xBC"}) {
    EXPECT_FALSE(format::initials_key(bad)) << bad;
  }
  // Entries: the first letter of each syllable, zh/ch/sh giving z/c/s, an
  // unknown id giving "a".
  EXPECT_EQ(format::initials_key_of(testing::ids("zhong shi")), format::initials_key("zs"));
  EXPECT_EQ(format::initials_key_of(std::vector<SyllableId>{0, 999}), format::initials_key("aa"));
}

// Traced from the expected offsets, the counts are 2 entries, 3 bigrams, 4 initials, 5
// phrase-index rows, 6 s2t chars, 7 s2t phrases, 8 syllables and 9 string-pool bytes; sections
// follow the 96-byte header in the order checked below, with a 4096-byte single table, and record
// sizes 16, 16, 16, 12, 8, 12 and 2 bytes per syllable.
TEST(Format, PlanLayoutPacksSectionsAndRefusesWhatExceeds32Bits) {
  const auto h = format::plan_layout({2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_TRUE(h);
  EXPECT_EQ(h->single_table_offset, 96u);
  EXPECT_EQ(h->phrase_index_offset, 4192u);
  EXPECT_EQ(h->entries_offset, 4192u + 16 * 5);
  EXPECT_EQ(h->initials_offset, h->entries_offset + 16 * 2);
  EXPECT_EQ(h->bigrams_offset, h->initials_offset + 16 * 4);
  EXPECT_EQ(h->s2t_chars_offset, h->bigrams_offset + 12 * 3);
  EXPECT_EQ(h->s2t_phrases_offset, h->s2t_chars_offset + 8 * 6);
  EXPECT_EQ(h->syllable_pool_offset, h->s2t_phrases_offset + 12 * 7);
  EXPECT_EQ(h->syllable_pool_len, 16u);
  EXPECT_EQ(h->string_pool_offset, h->syllable_pool_offset + 16);
  EXPECT_EQ(h->string_pool_len, 9u);
  EXPECT_TRUE(format::layout_is_consistent(*h));

  constexpr std::uint64_t k4G = std::uint64_t{1} << 32;
  // A string pool of exactly 4 GiB - 1 fits; 4 GiB does not (never wrapped).
  EXPECT_TRUE(format::plan_layout({.string_pool_len = k4G - 1}));
  EXPECT_FALSE(format::plan_layout({.string_pool_len = k4G}));
  // Sections whose sum pushes an offset past 32 bits.
  EXPECT_FALSE(format::plan_layout({.bigram_count = k4G / 12}));
  EXPECT_FALSE(format::plan_layout({.syllable_count = k4G / 2}));
  // Each section alone is 2^31 bytes; together with the 4192 header and table bytes they pass
  // 2^32.
  EXPECT_FALSE(format::plan_layout({.entry_count = k4G / 32, .initials_count = k4G / 32}));
  // The size of a count near the 64-bit limit must be refused, not wrapped by the multiplication
  // into a small value.
  EXPECT_FALSE(format::plan_layout({.s2t_phrase_count = std::numeric_limits<std::uint64_t>::max()}));
}

// layout_is_consistent recomputes every offset from the counts, so shifting any single offset,
// length or count by 4 must be caught.
TEST(Format, LayoutConsistencyCatchesEveryDisplacedOffset) {
  const VdictHeader good = *format::plan_layout({2, 3, 4, 5, 6, 7, 8, 9});
  for (std::uint32_t VdictHeader::*field :
       {&VdictHeader::single_table_offset, &VdictHeader::phrase_index_offset, &VdictHeader::entries_offset,
        &VdictHeader::initials_offset, &VdictHeader::bigrams_offset, &VdictHeader::s2t_chars_offset,
        &VdictHeader::s2t_phrases_offset, &VdictHeader::syllable_pool_offset, &VdictHeader::string_pool_offset,
        &VdictHeader::syllable_pool_len, &VdictHeader::entry_count, &VdictHeader::bigram_count}) {
    VdictHeader h = good;
    h.*field += 4;
    EXPECT_FALSE(format::layout_is_consistent(h));
  }
  // Both fields move by one, so the string pool still starts where the syllable pool ends; the odd
  // length alone must be refused, as 2-byte syllables cannot fill it.
  VdictHeader odd = good;
  odd.syllable_pool_len += 1;
  odd.string_pool_offset += 1;
  EXPECT_FALSE(format::layout_is_consistent(odd));
  // Counts whose sections overflow 32-bit offsets.
  VdictHeader huge = good;
  // 0xFFFFFFFF bigrams at 12 bytes each cannot fit 32-bit offsets, so the header is refused even
  // though the field itself fits.
  huge.bigram_count = 0xFFFFFFFFu;
  EXPECT_FALSE(format::layout_is_consistent(huge));
}

TEST(DictError, FixedTexts) {
  EXPECT_EQ(DictError::io("boom").message(), "I/O error: boom");
  EXPECT_EQ(DictError::invalid_magic().message(), "Invalid dictionary magic or version");
  EXPECT_EQ(DictError::checksum_mismatch().message(), "Dictionary CRC32 checksum mismatch");
  EXPECT_EQ(DictError::truncated().message(), "Truncated dictionary buffer");
  EXPECT_EQ(DictError::invalid_utf8().message(), "Invalid UTF-8 in dictionary");
  EXPECT_EQ(DictError::invalid_scel("file too small").message(), "Invalid .scel file: file too small");
}

}  // namespace
}  // namespace vorn
