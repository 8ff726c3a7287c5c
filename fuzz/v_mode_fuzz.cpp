// Fuzzes V mode with arbitrary text after the leading "v": it must never
// crash, always offer something, and keep every candidate well formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "core/v_mode.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  // The input as it is: empty unless it starts with v or V and has more.
  const auto direct = vorn::v_mode::evaluate_v_mode(raw);
  check(direct.empty() == (size < 2 || (raw[0] != 'v' && raw[0] != 'V')));

  const std::string composition = "v" + std::string(raw);
  const auto cands = vorn::v_mode::evaluate_v_mode(composition);
  if (size == 0) {
    check(cands.empty());
    return 0;
  }
  check(!cands.empty() && cands.size() <= 6);
  const bool valid = vorn::utf8::is_valid(raw);
  bool has_rest = false;
  for (const auto& c : cands) {
    check(c.kind == vorn::CandidateKind::VMode);
    check(c.consumed == composition.size());
    check(c.syllables.empty() && c.spans.empty() && c.typo_corrected == 0);
    check(!c.text.empty());
    if (valid) check(vorn::utf8::is_valid(c.text));
    has_rest = has_rest || c.text == raw;
    if (c.comment == "计算结果") {
      // A finite, locale-free number: sign, digits, at most one ".", never -0.
      check(c.text != "-0");
      check(c.text.find_first_not_of("-.0123456789") == std::string::npos);
      check(c.text.find('.') == c.text.rfind('.'));
    }
  }
  check(has_rest);
  return 0;
}
