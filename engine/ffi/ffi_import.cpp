// Importing a word list into the user lexicon: the parser is chosen by the
// file extension, the file is read and parsed before the lexicon's lock is
// taken, and the answer is the import result JSON.
#include <filesystem>
#include <new>
#include <span>

#include "base/file.h"
#include "base/text.h"
#include "base/utf8.h"
#include "dict/rime.h"
#include "dict/scel.h"
#include "dict/tsv.h"
#include "ffi_internal.h"

namespace vorn::ffi {

namespace {

enum class ListKind { Scel, Rime, Tsv };

// The file name split at its last ".": what comes before it and the
// extension after it (empty without a "."). A name whose only "." comes
// first (".yml") is all extension: a word list saved without a name is
// still read by its format.
struct NameParts {
  std::string stem;
  std::string extension;
};

NameParts name_parts(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

ListKind kind_of(const std::filesystem::path& path) {
  const std::string ext = text::ascii_lower(name_parts(path).extension);
  if (ext == "scel") return ListKind::Scel;
  if (ext == "yaml" || ext == "yml") return ListKind::Rime;
  return ListKind::Tsv;
}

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

// The title of a text word list: the file name without its extension, or
// `fallback` when that is empty or not UTF-8.
std::string title_of(const std::filesystem::path& path, std::string_view fallback) {
  std::string stem = name_parts(path).stem;
  if (stem.empty() || !utf8::is_valid(stem)) return std::string(fallback);
  return stem;
}

struct Parsed {
  std::string title;
  std::string category;
  std::vector<RawWordEntry> entries;
};

Result<Parsed, DictError> read_and_parse(const std::filesystem::path& path) {
  auto bytes = file::read_file(path);
  if (!bytes) return make_err(DictError::io(bytes.error().message()));
  std::string data = std::move(bytes).value();
  const ListKind kind = kind_of(path);
  if (kind == ListKind::Scel) {
    std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    auto lexicon = scel::parse_scel_bytes(span);
    if (!lexicon) return make_err(lexicon.error());
    ImportedLexicon parsed = std::move(lexicon).value();
    return Parsed{std::move(parsed.name), std::move(parsed.category), std::move(parsed.entries)};
  }
  if (!utf8::is_valid(data)) return make_err(DictError::invalid_utf8());
  if (kind == ListKind::Rime) return Parsed{title_of(path, "rime"), "rime", rime::parse_rime_yaml(data)};
  return Parsed{title_of(path, "tsv"), "tsv", tsv::parse_tsv_entries(data)};
}

}  // namespace

std::string import_file(VornEngineCore& core, std::string_view path_text, std::uint64_t timestamp_ms) {
  const std::filesystem::path path{std::u8string_view(reinterpret_cast<const char8_t*>(path_text.data()),
                                                      path_text.size())};
  try {
    auto parsed = read_and_parse(path);
    if (!parsed) return failure_json(parsed.error());
    Parsed list = std::move(parsed).value();
    std::vector<ImportRow> rows;
    rows.reserve(list.entries.size());
    for (RawWordEntry& e : list.entries) {
      rows.push_back(ImportRow{std::move(e.text), std::move(e.syllables), import_weight(e.freq)});
    }
    list.entries = {};
    const std::size_t merged = core.with_lexicon_write(
        [&](UserLexicon& lexicon) { return lexicon.import_entries(rows, timestamp_ms); });
    return success_json(list.category, merged, list.title);
  } catch (const std::bad_alloc&) {
    // A word list too large for memory is a failed import, not a lost call.
    return failure_json(DictError::io("out of memory"));
  }
}

}  // namespace vorn::ffi
