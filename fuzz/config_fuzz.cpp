// Feeds arbitrary bytes to the settings reader. An accepted text must write
// out as valid UTF-8 that reads back to the same record and the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "core/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto first = vorn::EngineConfig::deserialize(text);
  if (!first.ok()) return 0;
  std::string written = first->serialize();
  if (!vorn::utf8::is_valid(written)) std::abort();
  auto second = vorn::EngineConfig::deserialize(written);
  if (!second.ok() || !(*second == *first) || second->serialize() != written) std::abort();
  return 0;
}
