// Word lists for import into the user lexicon: the format of a file is
// chosen by its extension, and every format's reader has one signature.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "dict/entries.h"
#include "dict/dict_error.h"
#include "dict/lexicon_store.h"

namespace vorn::word_list_import {

// Reads one format: the file's bytes and its name without the extension
// (for a title) in, the list out.
using Reader = Result<ImportedLexicon, DictError> (*)(std::string_view bytes, std::string_view stem);

// The file name split at its last ".": what comes before it and the
// extension after it (empty without a "."). A name whose only "." comes
// first (".yml") is all extension: a word list saved without a name is
// still read by its format.
struct NameParts {
  std::string_view stem;
  std::string_view extension;
};
NameParts name_parts(std::string_view file_name);

// The reader of a file name's extension (ASCII case ignored): Sogou cell
// lists for "scel", RIME dictionaries for "yaml" and "yml", tab-separated
// text for anything else.
Reader reader_for(std::string_view file_name);

// Reads and parses the word list in a file.
Result<ImportedLexicon, DictError> read_word_list(const std::filesystem::path& path);

// A word-list frequency as an import weight: truncated toward zero, negative
// and NaN giving 0, values beyond the range 4294967295.
std::uint32_t import_weight(double freq);

// The list's words as import rows (the entries are moved out).
std::vector<ImportRow> import_rows(ImportedLexicon& list);

}  // namespace vorn::word_list_import
