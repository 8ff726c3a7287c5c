// vorn-dict: builds a system dictionary from text lists and inspects one.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "base/number.h"
#include "base/text.h"
#include "dict/builder.h"
#include "dict/format.h"
#include "dict/system_dict.h"
#include "dict/tsv_tables.h"
#include "pinyin/syllable.h"
#include "word_list.h"

namespace {

using namespace vorn;

// Printed to standard output for help, and to standard error with exit code 2 when no command is
// given.
constexpr const char* kUsage = R"(Usage:
  vorn-dict build --entries FILE [--entries FILE ...] [--extra FILE ...]
                  [--word-freqs FILE] [--bigrams FILE ...]
                  [--s2t-chars FILE] [--s2t-phrases FILE] [--s2t-identity FILE]
                  -o OUT.vdict
  vorn-dict info FILE.vdict
  vorn-dict lookup FILE.vdict [--pinyin "zhong guo"] [--initials zg]
                  [--bigram PREV CURR] [--s2t TEXT] [--max N]
  vorn-dict syllables [--spell]
  vorn-dict --help

build   Builds a system dictionary and reports what it read and dropped.
        --entries       main word list: "word TAB pinyin [TAB freq]" or
                        "word pinyin [freq]"; syllables separated by spaces
                        (tab-separated lines) or apostrophes; freq default 50
        --extra         secondary word list (same format), blended in lower
        --word-freqs    "word TAB frequency": corpus frequencies that rescale
                        the main list (leave out to keep the lists' own)
        --bigrams       "prev TAB curr [TAB weight]", weight in 1/256 nat
                        ("^" = start of input, "$" = end of input)
        --s2t-chars     "simplified TAB traditional ..." per character
        --s2t-phrases   "simplified TAB traditional ..." per phrase
        --s2t-identity  one phrase per line (text before a tab) kept as
                        itself, protecting it from the character table
        -o, --output    the dictionary file to write
info    Prints the header, the section counts and the checksum state, and
        whether the file loads.
lookup  Queries a dictionary: words by pinyin (syllables separated by spaces
        or apostrophes), by initials (letters a-z), a bigram weight, or the
        simplified-to-traditional conversion of a text. --max limits the
        number of words listed (default 20).
syllables
        Prints the syllable inventory, one spelling per line in id order.
        --spell         instead reads pinyin tokens, one per line, from
                        standard input and prints each one's inventory
                        spelling as the engine reads it ("lu:e" -> "lve"),
                        or an empty line for no syllable; each answer is
                        flushed at once, so a script can ask line by line
)";

// Reports a bad command line on standard error and returns 2.
int usage_error(const std::string& message) {
  std::fprintf(stderr, "vorn-dict: %s\n(see vorn-dict --help)\n", message.c_str());
  return 2;
}

// Reads a whole file. On failure it prints the error itself, so callers only need to return 1.
std::optional<std::string> read_text(const std::string& path) {
  auto r = file::read_file(path);
  if (!r) {
    std::fprintf(stderr, "vorn-dict: cannot read %s: %s\n", path.c_str(), r.error().message().c_str());
    return std::nullopt;
  }
  return std::move(r).value();
}

// The skipped count is lines minus accepted rows. For example, 10 lines with 7 rows read prints 3
// skipped.
void report_lines(const char* what, const std::string& path, const tools::LineCounts& c) {
  std::printf("%-13s %s: %zu lines, %zu rows read, %zu lines skipped\n", what, path.c_str(), c.lines, c.accepted,
              c.lines - c.accepted);
}

// Counts the data lines of a text the way the table parsers see them.
std::size_t data_lines(std::string_view text) {
  // Lines are trimmed; blank lines and lines starting with '#' are not counted, so "  # note"
  // counts as no data line.
  std::size_t n = 0;
  for (std::string_view line : text::split(text, '\n')) {
    line = text::trim(line);
    if (!line.empty() && line.front() != '#') ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------

struct BuildArgs {
  // Options that may repeat collect every value. Single options keep only the last value given.
  std::vector<std::string> entries, extra, bigrams;
  std::optional<std::string> word_freqs, s2t_chars, s2t_phrases, s2t_identity, output;
};

// Reads every list named on the command line into a DictBuilder and reports what each yielded. It
// then builds the dictionary bytes, prints the build report and writes the file. A file that
// cannot be read stops the build with 1 before anything is written.
int run_build(const std::vector<std::string>& args) {
  BuildArgs a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& opt = args[i];
    // Every build option takes a value, so an option given last with nothing after it is an error.
    if (i + 1 >= args.size()) return usage_error("missing value after " + opt);
    const std::string& val = args[++i];
    if (opt == "--entries") a.entries.push_back(val);
    else if (opt == "--extra") a.extra.push_back(val);
    else if (opt == "--bigrams") a.bigrams.push_back(val);
    else if (opt == "--word-freqs") a.word_freqs = val;
    else if (opt == "--s2t-chars") a.s2t_chars = val;
    else if (opt == "--s2t-phrases") a.s2t_phrases = val;
    else if (opt == "--s2t-identity") a.s2t_identity = val;
    else if (opt == "-o" || opt == "--output") a.output = val;
    else return usage_error("unknown option " + opt);
  }
  // The output path is checked before any input file is read.
  if (!a.output) return usage_error("build needs -o OUT.vdict");

  DictBuilder b;
  for (const auto& path : a.entries) {
    const auto text = read_text(path);
    if (!text) return 1;
    tools::LineCounts c;
    auto rows = tools::read_word_list(*text, c);
    report_lines("entries", path, c);
    // The rows of all --entries files are appended in command-line order.
    b.entries.insert(b.entries.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  }
  for (const auto& path : a.extra) {
    const auto text = read_text(path);
    if (!text) return 1;
    tools::LineCounts c;
    auto rows = tools::read_word_list(*text, c);
    report_lines("extra", path, c);
    b.extra_entries.insert(b.extra_entries.end(), std::make_move_iterator(rows.begin()),
                           std::make_move_iterator(rows.end()));
  }
  if (a.word_freqs) {
    const auto text = read_text(*a.word_freqs);
    if (!text) return 1;
    tools::LineCounts c;
    // read_word_freqs fills the line counts that are reported next.
    b.word_freqs = tools::read_word_freqs(*text, c);
    report_lines("word-freqs", *a.word_freqs, c);
  }
  for (const auto& path : a.bigrams) {
    const auto text = read_text(path);
    if (!text) return 1;
    auto rows = tsv::parse_bigrams(*text);
    // parse_bigrams returns only rows, so the line total comes from data_lines.
    report_lines("bigrams", path, {data_lines(*text), rows.size()});
    b.bigrams.insert(b.bigrams.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  }
  if (a.s2t_chars) {
    const auto text = read_text(*a.s2t_chars);
    if (!text) return 1;
    const auto pairs = tsv::parse_s2t_chars(*text);
    std::size_t repeated = 0;
    // emplace keeps an existing mapping, so the first pair for a source is kept and each later one
    // is counted as repeated.
    for (const auto& [s, t] : pairs) repeated += b.s2t_chars.emplace(s, t).second ? 0 : 1;  // first one wins
    report_lines("s2t-chars", *a.s2t_chars, {data_lines(*text), pairs.size()});
    if (repeated) std::printf("              %zu repeated sources ignored (first kept)\n", repeated);
  }
  if (a.s2t_phrases) {
    const auto text = read_text(*a.s2t_phrases);
    if (!text) return 1;
    auto pairs = tsv::parse_s2t_phrases(*text);
    std::size_t repeated = 0;
    for (auto& [s, t] : pairs) repeated += b.s2t_phrases.emplace(std::move(s), std::move(t)).second ? 0 : 1;
    report_lines("s2t-phrases", *a.s2t_phrases, {data_lines(*text), pairs.size()});
    if (repeated) std::printf("              %zu repeated sources ignored (first kept)\n", repeated);
  }
  if (a.s2t_identity) {
    const auto text = read_text(*a.s2t_identity);
    if (!text) return 1;
    tools::LineCounts c;
    const auto phrases = tools::read_identity_phrases(*text, c);
    std::size_t replaced = 0;
    // insert_or_assign overwrites, so an identity phrase replaces any mapping for it from
    // --s2t-phrases. Identity is applied after the phrases, so it wins whatever the argument
    // order.
    for (const auto& p : phrases) replaced += b.s2t_phrases.insert_or_assign(p, p).second ? 0 : 1;
    report_lines("s2t-identity", *a.s2t_identity, c);
    if (replaced) std::printf("              %zu phrase mappings replaced by identity\n", replaced);
  }

  BuildReport report;
  // The builder is moved into build_bytes, which fills the report passed to it.
  auto bytes = std::move(b).build_bytes(&report);
  if (!bytes) {
    std::fprintf(stderr, "vorn-dict: build failed: %s\n", bytes.error().message().c_str());
    return 1;
  }
  std::printf("dropped: %zu main rows, %zu secondary rows, %zu bigram rows (%zu merged into earlier pairs), "
              "%zu phrase conversions\n",
              report.entries_dropped, report.extra_dropped, report.bigrams_dropped, report.bigrams_merged,
              report.s2t_phrases_dropped);
  std::printf("wrote: %zu entries, %zu phrase groups, %zu initials records, %zu bigrams, %zu character and "
              "%zu phrase conversions\n",
              report.entries, report.phrase_index, report.initials, report.bigrams, report.s2t_chars,
              report.s2t_phrases);
  const auto& out = bytes.value();
  const std::string_view data(reinterpret_cast<const char*>(out.data()), out.size());
  // The file is written through write_atomic; a failure ends the build with exit code 1.
  if (const auto written = file::write_atomic(*a.output, data, true); !written) {
    std::fprintf(stderr, "vorn-dict: cannot write %s: %s\n", a.output->c_str(), written.error().message().c_str());
    return 1;
  }
  std::printf("%s: %zu bytes\n", a.output->c_str(), out.size());
  return 0;
}

// ---------------------------------------------------------------------------

int run_info(const std::vector<std::string>& args) {
  // info accepts exactly one path.
  if (args.size() != 1) return usage_error("info takes one file");
  const auto raw = read_text(args[0]);
  if (!raw) return 1;
  // Views the read text as bytes without copying it.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(raw->data()), raw->size());
  std::printf("file:            %s (%zu bytes)\n", args[0].c_str(), bytes.size());
  // A header that cannot be read is reported as an invalid magic, and info exits with 1.
  const auto h = VdictHeader::read_from(bytes);
  if (!h) {
    std::printf("header:          not a dictionary (%s)\n", DictError::invalid_magic().message().c_str());
    return 1;
  }
  std::printf("version:         %u\n", h->version);
  std::printf("entries:         %u\n", h->entry_count);
  std::printf("phrase groups:   %u\n", h->phrase_index_count);
  std::printf("initials:        %u\n", h->initials_count);
  std::printf("bigrams:         %u\n", h->bigram_count);
  std::printf("s2t chars:       %u\n", h->s2t_char_count);
  std::printf("s2t phrases:     %u\n", h->s2t_phrase_count);
  std::printf("syllable pool:   %u bytes at %u\n", h->syllable_pool_len, h->syllable_pool_offset);
  std::printf("string pool:     %u bytes at %u\n", h->string_pool_len, h->string_pool_offset);
  std::printf("offsets:         single %u, phrases %u, entries %u, initials %u, bigrams %u, chars %u, "
              "phrase conversions %u\n",
              h->single_table_offset, h->phrase_index_offset, h->entries_offset, h->initials_offset,
              h->bigrams_offset, h->s2t_chars_offset, h->s2t_phrases_offset);
  // The layout check and the checksum are reported only; neither stops the report.
  std::printf("layout:          %s\n", format::layout_is_consistent(*h) ? "consistent" : "INCONSISTENT");
  const auto crc = format::body_checksum(bytes, *h);
  // body_checksum gives no value when the file is shorter than the header claims.
  if (!crc) {
    std::printf("checksum:        %08x stored; the file is shorter than the header says\n", h->crc32);
  } else {
    std::printf("checksum:        %08x stored, %08x computed: %s\n", h->crc32, *crc,
                *crc == h->crc32 ? "ok" : "MISMATCH");
  }
  // Bytes past the end that the header describes are reported as trailing.
  if (bytes.size() > h->file_end()) {
    std::printf("trailing bytes:  %llu\n", static_cast<unsigned long long>(bytes.size() - h->file_end()));
  }
  // The full load runs on a copy of the bytes, and the exit code follows its result.
  auto dict = SystemDict::from_bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  std::printf("loads:           %s\n", dict ? "yes" : dict.error().message().c_str());
  return dict ? 0 : 1;
}

// ---------------------------------------------------------------------------

std::string pinyin_of(const DictEntryRef& e) {
  // Syllables are joined with apostrophes. An id with no text prints as '?' and the id, for
  // example "?999".
  std::string out;
  for (std::size_t i = 0; i < e.syllable_count; ++i) {
    if (i) out += '\'';
    const auto t = syllable::text_of(e.syllable_at(i));
    if (t.empty()) {
      out.append(1, '?').append(std::to_string(e.syllable_at(i)));
    } else {
      out.append(t);
    }
  }
  return out;
}

// Prints one row per entry: its text, score, pinyin and entry id, or "(none)" when there are no
// entries.
void print_entries(const std::vector<DictEntryRef>& entries) {
  if (entries.empty()) std::printf("  (none)\n");
  for (const auto& e : entries) {
    std::printf("  %-12.*s %6d  %-24s #%u\n", static_cast<int>(e.text.size()), e.text.data(), e.score,
                pinyin_of(e).c_str(), e.entry_id);
  }
}

// Opens the dictionary, then answers each query in argument order.
int run_lookup(const std::vector<std::string>& args) {
  if (args.empty()) return usage_error("lookup needs a dictionary file");
  auto dict = SystemDict::open(args[0]);
  if (!dict) {
    std::fprintf(stderr, "vorn-dict: %s: %s\n", args[0].c_str(), dict.error().message().c_str());
    return 1;
  }
  std::size_t max = 20;
  // A first pass reads --max before any query runs, so it applies to every query wherever it
  // appears. When --max is given more than once, the last value wins.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--max" && i + 1 < args.size()) {
      const auto n = number::parse_u64(args[i + 1]);
      if (!n) return usage_error("--max takes a number");
      max = static_cast<std::size_t>(*n);
    }
  }
  bool asked = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& opt = args[i];
    auto value = [&](std::size_t k) -> const std::string* { return i + k < args.size() ? &args[i + k] : nullptr; };
    // The second pass skips --max and its value.
    if (opt == "--max") {
      ++i;
    } else if (opt == "--pinyin" && value(1)) {
      const std::string& p = *value(1);
      ++i;
      asked = true;
      std::vector<SyllableId> syl;
      bool bad = false;
      // The text is split on white space, then on apostrophes, and empty parts are skipped, so
      // "xi''an" gives xi and an. Every unknown part is reported, and the query is then skipped
      // while later queries still run.
      for (std::string_view tok : text::split_white_space(p)) {
        for (std::string_view part : text::split(tok, '\'')) {
          if (part.empty()) continue;
          const auto id = syllable::lookup_syllable(part);
          if (!id) {
            std::printf("pinyin %s: \"%.*s\" is not a syllable\n", p.c_str(), static_cast<int>(part.size()),
                        part.data());
            bad = true;
          } else {
            syl.push_back(*id);
          }
        }
      }
      if (bad) continue;
      std::printf("pinyin %s:\n", p.c_str());
      print_entries(dict->lookup_exact(syl, max));
    } else if (opt == "--initials" && value(1)) {
      asked = true;
      std::printf("initials %s:\n", value(1)->c_str());
      print_entries(dict->lookup_initials(*value(1), max));
      ++i;
    } else if (opt == "--bigram" && value(2)) {
      asked = true;
      std::printf("bigram %s -> %s: %d\n", value(1)->c_str(), value(2)->c_str(),
                  dict->bigram_bonus(*value(1), *value(2)));
      i += 2;
    } else if (opt == "--s2t" && value(1)) {
      asked = true;
      std::printf("s2t %s -> %s\n", value(1)->c_str(), dict->convert_s2t(*value(1)).c_str());
      ++i;
    } else {
      return usage_error("bad lookup option " + opt);
    }
  }
  // With no query given, the dictionary's counts are printed instead.
  if (!asked) {
    std::printf("%s: %u entries, %u bigrams (nothing asked; see --help)\n", args[0].c_str(), dict->entry_count(),
                dict->bigram_count());
  }
  return 0;
}

// The syllable module's inventory, or its reading of tokens from standard
// input: the data scripts spell pinyin through it.
int run_syllables(const std::vector<std::string>& args) {
  // The only argument accepted is --spell, and it may be repeated.
  bool spell = false;
  for (const auto& a : args) {
    if (a != "--spell") return usage_error("unknown argument " + a);
    spell = true;
  }
  if (!spell) {
    // Prints the inventory in id order, one spelling per line.
    for (const SyllableInfo& s : syllable::all_syllables())
      std::printf("%.*s\n", static_cast<int>(s.text.size()), s.text.data());
    return 0;
  }
  std::string line;
  // Reads bytes up to each newline. A last line with no newline is still answered at EOF, and an
  // empty stream prints nothing.
  for (int c = std::getchar();; c = std::getchar()) {
    if (c != '\n' && c != EOF) {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (c == EOF && line.empty()) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A token that is no syllable prints an empty line, so answers stay in step with the
    // questions.
    const auto id = syllable::lookup_syllable(line);
    const std::string_view spelling = id ? syllable::text_of(*id) : std::string_view();
    std::printf("%.*s\n", static_cast<int>(spelling.size()), spelling.data());
    // Each answer is flushed at once, so a script that writes one token and waits gets its answer.
    std::fflush(stdout);
    line.clear();
    if (c == EOF) break;
  }
  return 0;
}

// Dispatches on the first argument. The remaining arguments go to the command.
int run(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string cmd = argv[1];
  // The arguments exclude the program name and the command.
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // --help or -h among the arguments of any command prints usage and exits 0 before the command
  // runs.
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  if (cmd == "build") return run_build(args);
  if (cmd == "info") return run_info(args);
  if (cmd == "lookup") return run_lookup(args);
  if (cmd == "syllables") return run_syllables(args);
  return usage_error("unknown command " + cmd);
}

}  // namespace

// Any std::exception that escapes run is printed and turned into exit code 1.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorn-dict: %s\n", e.what());
    return 1;
  }
}
