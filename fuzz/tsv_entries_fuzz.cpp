// Word-list text: every accepted row is well formed, and a leading byte
// order mark changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dict/tsv.h"
#include "import_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entries = vorn::tsv::parse_tsv_entries(text);
  vorn::fuzz::check_entries(entries);
  if (!text.starts_with("\xEF\xBB\xBF"))
    vorn::fuzz::require(vorn::tsv::parse_tsv_entries("\xEF\xBB\xBF" + std::string(text)) == entries);
  return 0;
}
