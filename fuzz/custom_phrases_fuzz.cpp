// Custom-phrase text: every phrase is storable, its code lower-cased.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dict/tsv.h"
#include "import_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto phrases = vorn::tsv::parse_custom_phrases(text);
  for (const auto& p : phrases) {
    // Every parsed phrase needs a non-empty code and a non-empty text, and both must pass
    // is_storable_text.
    vorn::fuzz::require(!p.code.empty() && vorn::tsv::is_storable_text(p.code));
    vorn::fuzz::require(!p.text.empty() && vorn::tsv::is_storable_text(p.text));
    // Only ASCII capitals are ruled out; other bytes in the code are left as they are.
    for (char c : p.code) vorn::fuzz::require(!(c >= 'A' && c <= 'Z'));
  }
  // A leading UTF-8 byte order mark must change nothing, so it is added only when the input does
  // not already start with one.
  if (!text.starts_with("\xEF\xBB\xBF"))
    vorn::fuzz::require(vorn::tsv::parse_custom_phrases("\xEF\xBB\xBF" + std::string(text)) == phrases);
  return 0;
}
