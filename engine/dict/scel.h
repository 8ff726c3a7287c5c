// Sogou cell dictionaries (*.scel), a little-endian binary word list:
//
//   0x0000  u32 0x00001540
//   0x0004  "DCS\1" or "ECS\1"
//   0x0130  title, UTF-16LE, up to 260 units, zero-terminated when shorter
//   0x0338  category, same encoding
//   0x1540  u16 number of pinyin table records
//   0x1544  pinyin table, then word groups to the end of the file
//
// Pinyin record: u16 index, u16 byte length L, L bytes UTF-16LE pinyin.
// Word group: u16 word count N, u16 byte length P, P bytes of u16 pinyin
// indexes, then N words of: u16 byte length W, W bytes UTF-16LE word, u16
// byte length X, X bytes of extra data (its first u16 is the frequency).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"
#include "dict/entries.h"
#include "dict/dict_error.h"

namespace vorn::scel {

inline constexpr std::size_t kTitleOffset = 0x130;
inline constexpr std::size_t kCategoryOffset = 0x338;
inline constexpr std::size_t kNameBytes = 520;
inline constexpr std::size_t kNameUnits = 260;
inline constexpr std::size_t kPinyinCountOffset = 0x1540;
inline constexpr std::size_t kPinyinTableOffset = 0x1544;
inline constexpr std::size_t kMaxPinyinCount = 8192;

// Decodes the first `byte_len` bytes of `bytes` as UTF-16LE; unpaired
// surrogates become U+FFFD. An odd length is InvalidScel; a length beyond
// `bytes` is Truncated.
Result<std::string, DictError> decode_utf16le_exact(std::span<const std::uint8_t> bytes, std::size_t byte_len);

// Decodes UTF-16LE units up to the first zero unit or 260 units, whichever
// comes first (a trailing odd byte is ignored); unpaired surrogates become
// U+FFFD.
std::string decode_utf16le_zstring(std::span<const std::uint8_t> bytes);

// The whole file: name and category from the header, entries from the word
// groups. Only a file shorter than the header or a wrong magic is an error;
// damaged records end the scan and keep what was read before them.
Result<ImportedLexicon, DictError> parse_scel_bytes(std::span<const std::uint8_t> bytes);

}  // namespace vorn::scel
