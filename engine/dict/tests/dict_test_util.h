// Helpers shared by the dictionary tests.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "dict/builder.h"
#include "dict/format.h"
#include "dict/system_dict.h"
#include "pinyin/syllable.h"
#include "test_support/tiny_dict.h"

namespace vorn::testing {

// Resolves the space-separated pinyin through ids and moves the text in; freq is stored exactly as
// given, so tests control the ranking input directly.
inline RawWordEntry word(std::string text, std::string_view pinyin, double freq) {
  return RawWordEntry{std::move(text), ids(pinyin), freq};
}

// Consumes the builder, since build_bytes is called on an rvalue, and turns a failed build into a
// runtime_error carrying the DictError message, so a test fails loudly instead of checking a
// result; report is passed through unchanged.
inline std::vector<std::uint8_t> build(DictBuilder b, BuildReport* report = nullptr) {
  auto r = std::move(b).build_bytes(report);
  if (!r) throw std::runtime_error(r.error().message());
  return std::move(r).value();
}

// Mirrors build: a refused buffer throws with the DictError message, so callers get a loaded
// SystemDict or an exception.
inline SystemDict load(std::vector<std::uint8_t> bytes) {
  auto r = SystemDict::from_bytes(std::move(bytes));
  if (!r) throw std::runtime_error(r.error().message());
  return std::move(r).value();
}

// Dereferences the optional without a check, so the bytes must already start with a readable
// header.
inline VdictHeader header_of(std::span<const std::uint8_t> bytes) { return *VdictHeader::read_from(bytes); }

inline void put_u32(std::vector<std::uint8_t>& bytes, std::size_t pos, std::uint32_t v) {
  format::store_u32(bytes.data() + pos, v);
}

// Writes a header back and makes the checksum agree with the body again.
inline void rewrite_header(std::vector<std::uint8_t>& bytes, VdictHeader h) {
  // When body_checksum yields no value, h keeps the crc32 it already had and is written back
  // unchanged in that field.
  if (auto crc = format::body_checksum(bytes, h)) h.crc32 = *crc;
  h.write_to(bytes);
}
// Used after a test patches body bytes, so that only the patched field, not the checksum, makes
// the dictionary fail.
inline void fix_crc(std::vector<std::uint8_t>& bytes) { rewrite_header(bytes, header_of(bytes)); }

inline std::vector<std::string> texts(const std::vector<DictEntryRef>& refs) {
  std::vector<std::string> out;
  for (const auto& r : refs) out.emplace_back(r.text);
  return out;
}

}  // namespace vorn::testing
