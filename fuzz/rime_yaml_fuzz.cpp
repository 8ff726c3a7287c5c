// Rime dictionary text: every accepted row is well formed and not plain
// ASCII, and a leading byte order mark changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dict/rime.h"
#include "import_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entries = vorn::rime::parse_rime_yaml(text);
  vorn::fuzz::check_entries(entries);
  for (const auto& e : entries) {
    bool ascii = true;
    for (unsigned char c : e.text) ascii = ascii && c < 0x80;
    vorn::fuzz::require(!ascii);
  }
  if (!text.starts_with("\xEF\xBB\xBF"))
    vorn::fuzz::require(vorn::rime::parse_rime_yaml("\xEF\xBB\xBF" + std::string(text)) == entries);
  return 0;
}
