// Sogou cell dictionaries. The first byte chooses the form of the input:
//   odd:  the rest is the whole file (header checks included);
//   even: the rest is u16 pinyin count, then (first byte / 2) bytes of
//         title, then the body after the 5444-byte header, which is
//         synthesised with a valid magic so that short inputs reach the
//         pinyin table and word groups.
// Each form is parsed from an exactly sized heap copy, so that any read
// past the end is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/utf8.h"
#include "dict/scel.h"
#include "import_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::uint8_t* rest = data + 1;
  std::size_t left = size - 1;
  std::vector<std::uint8_t> file;
  if (mode & 1) {
    file.assign(rest, rest + left);
  } else {
    file.assign(vorn::scel::kPinyinTableOffset, 0);
    const std::uint8_t magic[8] = {0x40, 0x15, 0x00, 0x00, static_cast<std::uint8_t>(mode & 2 ? 0x45 : 0x44),
                                   0x43, 0x53, 0x01};
    for (int i = 0; i < 8; ++i) file[i] = magic[i];
    for (std::size_t i = 0; i < 2 && left > 0; ++i, ++rest, --left) file[vorn::scel::kPinyinCountOffset + i] = *rest;
    for (std::size_t i = 0; i < mode / 2u && left > 0; ++i, ++rest, --left) file[vorn::scel::kTitleOffset + i] = *rest;
    file.insert(file.end(), rest, rest + left);
  }
  const auto r = vorn::scel::parse_scel_bytes(file);
  if (file.size() < vorn::scel::kPinyinTableOffset) vorn::fuzz::require(!r.ok());
  if (!r.ok()) {
    vorn::fuzz::require(r.error().kind() == vorn::DictError::Kind::InvalidScel);
    return 0;
  }
  vorn::fuzz::require(vorn::utf8::is_valid(r->name) && vorn::utf8::is_valid(r->category));
  vorn::fuzz::check_entries(r->entries);
  // Each word takes at least 4 bytes of the file.
  vorn::fuzz::require(r->entries.size() <= file.size() / 4);
  return 0;
}
