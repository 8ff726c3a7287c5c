// The reader of Sogou cell dictionaries (*.scel).
#include "dict/scel.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "base/little_endian.h"
#include "base/utf8.h"
#include "dict/tsv.h"
#include "pinyin/syllable.h"

namespace vorn::scel {

namespace {

constexpr double kDefaultFreq = 100.0;

std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t pos) { return le::load_u16(b.data() + pos); }

// Decodes `units` UTF-16LE code units from the start of `b` (which holds at
// least 2 x units bytes), replacing unpaired surrogates with U+FFFD.
std::string decode_units(std::span<const std::uint8_t> b, std::size_t units) {
  std::string out;
  out.reserve(units * 3);
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = u16_at(b, 2 * i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t low = u16_at(b, 2 * (i + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    utf8::append(out, u);  // a lone surrogate becomes U+FFFD
  }
  return out;
}

// Sequential little-endian reader; every read is checked against the end.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> b, std::size_t pos) : b_(b), pos_(pos) {}
  std::size_t remaining() const { return b_.size() - pos_; }
  std::size_t pos() const { return pos_; }
  // The u16 at `offset` bytes ahead; the caller has checked it is there.
  std::uint16_t peek_u16(std::size_t offset) const { return u16_at(b_, pos_ + offset); }
  bool u16(std::uint16_t& v) {
    if (remaining() < 2) return false;
    v = u16_at(b_, pos_);
    pos_ += 2;
    return true;
  }
  // The next `n` bytes, or nothing when they would pass the end.
  bool take(std::size_t n, std::span<const std::uint8_t>& out) {
    if (remaining() < n) return false;
    out = b_.subspan(pos_, n);
    pos_ += n;
    return true;
  }

 private:
  std::span<const std::uint8_t> b_;
  std::size_t pos_;
};

bool has_magic(std::span<const std::uint8_t> b) {
  return b[0] == 0x40 && b[1] == 0x15 && b[2] == 0x00 && b[3] == 0x00 && (b[4] == 0x44 || b[4] == 0x45) &&
         b[5] == 0x43 && b[6] == 0x53 && b[7] == 0x01;
}

// Pinyin table: index -> syllable. Stops at the first damaged record.
std::unordered_map<std::uint16_t, SyllableId> read_pinyin_table(Reader& r, std::uint16_t count_field) {
  const bool limited = count_field >= 1 && count_field <= kMaxPinyinCount;
  std::unordered_map<std::uint16_t, SyllableId> table;
  for (std::size_t read = 0; !(limited && read == count_field) && r.remaining() >= 4; ++read) {
    // A stop record is left unread: the word groups start where it stands.
    const std::uint16_t len = r.peek_u16(2);
    if (len == 0 || len % 2 != 0 || r.remaining() - 4 < len) break;
    const std::uint16_t index = r.peek_u16(0);
    std::span<const std::uint8_t> text;
    (void)r.take(4, text);
    (void)r.take(len, text);
    if (const auto id = syllable::lookup_syllable(decode_units(text, len / 2))) table[index] = *id;
  }
  return table;
}

void read_word_groups(Reader& r, const std::unordered_map<std::uint16_t, SyllableId>& table,
                      std::vector<RawWordEntry>& out) {
  while (r.remaining() >= 4) {
    std::uint16_t words = 0;
    std::uint16_t list_len = 0;
    std::span<const std::uint8_t> list;
    (void)r.u16(words);
    (void)r.u16(list_len);
    if (words == 0 || list_len == 0 || list_len % 2 != 0 || !r.take(list_len, list)) return;

    // The group's reading; empty when an index is unmapped or it is too long.
    std::vector<SyllableId> syllables;
    if (list_len / 2 <= tsv::kMaxSyllables) {
      for (std::size_t i = 0; i < list_len / 2u; ++i) {
        const auto it = table.find(u16_at(list, 2 * i));
        if (it == table.end()) {
          syllables.clear();
          break;
        }
        syllables.push_back(it->second);
      }
    }

    for (std::uint16_t w = 0; w < words; ++w) {
      std::uint16_t word_len = 0;
      std::uint16_t extra_len = 0;
      std::span<const std::uint8_t> word_bytes;
      std::span<const std::uint8_t> extra;
      if (!r.u16(word_len) || word_len % 2 != 0 || !r.take(word_len, word_bytes)) return;
      if (!r.u16(extra_len) || !r.take(extra_len, extra)) return;
      if (syllables.empty()) continue;
      std::string word = decode_units(word_bytes, word_len / 2);
      if (word.empty() || !tsv::is_storable_text(word)) continue;
      const double freq = extra_len >= 2 ? std::max(static_cast<double>(u16_at(extra, 0)), 1.0) : kDefaultFreq;
      out.push_back(RawWordEntry{std::move(word), syllables, freq});
    }
  }
}

}  // namespace

Result<std::string, DictError> decode_utf16le_exact(std::span<const std::uint8_t> bytes, std::size_t byte_len) {
  if (byte_len % 2 != 0) return make_err(DictError::invalid_scel("odd byte length in UTF-16LE string"));
  if (byte_len > bytes.size()) return make_err(DictError::truncated());
  return decode_units(bytes, byte_len / 2);
}

std::string decode_utf16le_zstring(std::span<const std::uint8_t> bytes) {
  const std::size_t limit = std::min(bytes.size() / 2, kNameUnits);
  std::size_t units = 0;
  while (units < limit && u16_at(bytes, 2 * units) != 0) ++units;
  return decode_units(bytes, units);
}

Result<ImportedLexicon, DictError> parse_scel_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kPinyinTableOffset) return make_err(DictError::invalid_scel("file too small"));
  if (!has_magic(bytes)) return make_err(DictError::invalid_scel("bad .scel magic header"));

  ImportedLexicon lexicon;
  lexicon.name = decode_utf16le_zstring(bytes.subspan(kTitleOffset, kNameBytes));
  lexicon.category = decode_utf16le_zstring(bytes.subspan(kCategoryOffset, kNameBytes));

  Reader r(bytes, kPinyinTableOffset);
  const auto table = read_pinyin_table(r, u16_at(bytes, kPinyinCountOffset));
  read_word_groups(r, table, lexicon.entries);
  return lexicon;
}

}  // namespace vorn::scel
