// The reader of Sogou user-dictionary files.
#include "dict/sogou_udict.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "base/little_endian.h"
#include "dict/scel.h"

namespace vorn::sogou_udict {

namespace {

constexpr std::size_t kScanStart = 4;

bool is_cjk(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x20000 && c <= 0x2FA1F);
}

std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t pos) { return le::load_u16(b.data() + pos); }

bool is_high(std::uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(std::uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// run[p] = number of UTF-16 units from byte p on (stepping by 2) that form
// whole CJK characters, saturated at 65535 (longer than any u16 byte length
// needs). A string at p of n units is then strict UTF-16 made only of CJK
// ideographs exactly when run[p] >= n and its last unit is not a high
// surrogate cut from its pair.
std::vector<std::uint16_t> cjk_runs(std::span<const std::uint8_t> b) {
  std::vector<std::uint16_t> run(b.size() + 4, 0);
  const auto extend = [&](std::size_t p, std::size_t units) {
    const std::size_t total = units + run[p + 2 * units];
    run[p] = static_cast<std::uint16_t>(std::min<std::size_t>(total, std::numeric_limits<std::uint16_t>::max()));
  };
  for (std::size_t p = b.size(); p-- > 0;) {
    if (b.size() - p < 2) continue;
    const std::uint16_t u = u16_at(b, p);
    if (is_high(u)) {
      if (b.size() - p < 4) continue;
      const std::uint16_t low = u16_at(b, p + 2);
      if (is_low(low) && is_cjk(0x10000 + ((char32_t{u} - 0xD800) << 10) + (low - 0xDC00))) extend(p, 2);
    } else if (!is_low(u) && is_cjk(u)) {
      extend(p, 1);
    }
  }
  return run;
}

}  // namespace

Result<SogouUserDictWords, DictError> parse_sogou_userdict_words(std::span<const std::uint8_t> bytes,
                                                                 std::size_t min_chars, std::size_t max_chars) {
  if (bytes.size() < 8) return make_err(DictError::invalid_magic());
  const std::string_view magic(reinterpret_cast<const char*>(bytes.data()), 4);
  if (magic != "SGPU" && magic != "CELL") return make_err(DictError::invalid_magic());
  const std::size_t min = std::max<std::size_t>(min_chars, 1);
  const std::size_t max = std::max(max_chars, min);

  const auto run = cjk_runs(bytes);
  SogouUserDictWords result;
  std::unordered_set<std::string> seen;
  std::size_t pos = kScanStart;
  while (bytes.size() - pos >= 3) {
    const std::size_t len = u16_at(bytes, pos);
    const std::size_t start = pos + 2;
    const std::size_t units = len / 2;
    const bool accepted = len % 2 == 0 && units >= min && units <= max && bytes.size() - start >= len &&
                          run[start] >= units && !is_high(u16_at(bytes, start + len - 2));
    if (!accepted) {
      ++pos;
      continue;
    }
    auto word = scel::decode_utf16le_exact(bytes.subspan(start), len);
    if (!word) return make_err(std::move(word.error()));  // not reached: the length is even and in bounds
    ++result.accepted;
    if (seen.insert(*word).second) result.words.push_back(std::move(*word));
    pos = start + len;
    if (bytes.size() - pos < 2) break;
  }
  return result;
}

}  // namespace vorn::sogou_udict
