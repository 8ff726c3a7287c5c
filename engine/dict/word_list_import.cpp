// Word-list import: the reader chosen by the file's extension.
#include "dict/word_list_import.h"

#include <array>
#include <span>
#include <string>

#include "base/checked.h"
#include "base/file.h"
#include "base/text.h"
#include "base/utf8.h"
#include "dict/rime.h"
#include "dict/scel.h"
#include "dict/tsv.h"

namespace vorn::word_list_import {

namespace {

// The title of a text word list: the file name without its extension, or
// `fallback` when that is empty or not UTF-8.
std::string title_of(std::string_view stem, std::string_view fallback) {
  if (stem.empty() || !utf8::is_valid(stem)) return std::string(fallback);
  return std::string(stem);
}

Result<ImportedLexicon, DictError> read_scel(std::string_view bytes, std::string_view) {
  return scel::parse_scel_bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<ImportedLexicon, DictError> read_rime(std::string_view bytes, std::string_view stem) {
  if (!utf8::is_valid(bytes)) return make_err(DictError::invalid_utf8());
  return ImportedLexicon{title_of(stem, "rime"), "rime", rime::parse_rime_yaml(bytes)};
}

Result<ImportedLexicon, DictError> read_tsv(std::string_view bytes, std::string_view stem) {
  if (!utf8::is_valid(bytes)) return make_err(DictError::invalid_utf8());
  return ImportedLexicon{title_of(stem, "tsv"), "tsv", tsv::parse_tsv_entries(bytes)};
}

struct Format {
  std::string_view extension;  // lower case
  Reader read;
};

// One row per extension; anything else is read as tab-separated text.
constexpr std::array kFormats = {
    Format{"scel", read_scel},
    Format{"yaml", read_rime},
    Format{"yml", read_rime},
};
constexpr Reader kDefaultReader = read_tsv;

}  // namespace

NameParts name_parts(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return {file_name, {}};
  return {file_name.substr(0, dot), file_name.substr(dot + 1)};
}

Reader reader_for(std::string_view file_name) {
  const std::string extension = text::ascii_lower(name_parts(file_name).extension);
  for (const Format& f : kFormats) {
    if (f.extension == extension) return f.read;
  }
  return kDefaultReader;
}

Result<ImportedLexicon, DictError> read_word_list(const std::filesystem::path& path) {
  auto bytes = file::read_file(path);
  if (!bytes) return make_err(DictError::io(bytes.error().message()));
  const std::string name = path.filename().string();
  return reader_for(name)(*bytes, name_parts(name).stem);
}

std::uint32_t import_weight(double freq) {
  // float_to_int would do for the range, but keep the rule explicit: the
  // weight is a count, so nothing below zero.
  if (!(freq > 0.0)) return 0;
  return float_to_int<std::uint32_t>(freq);
}

std::vector<ImportRow> import_rows(ImportedLexicon& list) {
  std::vector<ImportRow> rows;
  rows.reserve(list.entries.size());
  for (RawWordEntry& e : list.entries) {
    rows.push_back(ImportRow{std::move(e.text), std::move(e.syllables), import_weight(e.freq)});
  }
  list.entries = {};
  return rows;
}

}  // namespace vorn::word_list_import
