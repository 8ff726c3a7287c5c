// Importing a word list into the user lexicon: the list is read and parsed
// (word_list_import.h) before the lexicon's lock is taken, and the answer is
// the import result JSON.
#include <filesystem>
#include <new>

#include "dict/word_list_import.h"
#include "ffi_internal.h"

namespace vorn::ffi {

namespace {

std::string failure_json(const DictError& error) {
  std::string out = "{\"error\":";
  append_json_string(out, error.message());
  out += ",\"ok\":false}";
  return out;
}

std::string success_json(std::string_view category, std::size_t count, std::string_view title) {
  std::string out = "{\"category\":";
  append_json_string(out, category);
  out += ",\"importedCount\":" + std::to_string(count) + ",\"ok\":true,\"title\":";
  append_json_string(out, title);
  out += '}';
  return out;
}

}  // namespace

std::string import_file(VornEngineCore& core, std::string_view path_text, std::uint64_t timestamp_ms) {
  const std::filesystem::path path{std::u8string_view(reinterpret_cast<const char8_t*>(path_text.data()),
                                                      path_text.size())};
  try {
    auto parsed = word_list_import::read_word_list(path);
    if (!parsed) return failure_json(parsed.error());
    ImportedLexicon list = std::move(parsed).value();
    const std::vector<ImportRow> rows = word_list_import::import_rows(list);
    const auto merged = core.with_lexicon_write(
        [&](UserLexicon& lexicon) { return lexicon.import_entries(rows, timestamp_ms); });
    if (!merged) return failure_json(merged.error());
    return success_json(list.category, *merged, list.name);
  } catch (const std::bad_alloc&) {
    // A word list too large for memory is a failed import, not a lost call.
    return failure_json(DictError::io("out of memory"));
  }
}

}  // namespace vorn::ffi
