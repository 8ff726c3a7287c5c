// vorn-decode: prints the decoder's first candidate for each composition read
// from standard input or a file, over a system dictionary and an empty
// user lexicon (or the one of a user directory). Used to measure
// first-candidate accuracy and to compare the decoder's output before and
// after a change.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "base/file.h"
#include "base/number.h"
#include "base/text.h"
#include "core/config.h"
#include "core/decoder.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"
#include "pinyin/shuangpin.h"

namespace {

using namespace vorn;

// Printed to standard output by --help or -h. run parses the options it lists.
constexpr const char* kUsage = R"(Usage: vorn-decode --dict FILE.vdict [--show N] [--spans] [--traditional]
                   [--schema NAME] [--fuzzy BITS] [--user-dir DIR]
                   [--clock-step MS] [FILE]

Reads compositions (typed letters, one per line) from FILE or standard input
and prints the first candidate of each, one line per composition (an empty
line when there is none). The user lexicon is empty unless --user-dir
names one.

  --dict FILE     the system dictionary
  --show N        print the first N candidates of each line, tab-separated,
                  each as text, kind and score (default: the first text only)
  --spans         end each line with a tab and the input split into the
                  syllables of the best sentence (as the preedit shows it)
  --traditional   decode with traditional characters
  --schema NAME   full_pinyin (default), xiaohe, ziranma, sogou, microsoft or
                  zhineng_abc
  --fuzzy BITS    fuzzy-sound flags, a number (4095: all)
  --user-dir DIR  decode with the user lexicon of this directory, opened as
                  the engine opens it (its files are read and may be
                  compacted; nothing is learned)
  --clock-step MS the clock of the n-th line (from 0) is a fixed time plus
                  n times MS (default 0: the same time for every line)
)";

// Reports a bad command line on standard error and returns 2, which keeps usage errors apart from
// exit code 1, used for load, read and write failures.
int usage_error(const std::string& message) {
  std::fprintf(stderr, "vorn-decode: %s\n(see vorn-decode --help)\n", message.c_str());
  return 2;
}

// A fixed clock (moved on by --clock-step per line): the output depends on
// nothing but the input.
constexpr std::uint64_t kNowMs = 1700000000000ULL;

// Parses the arguments, opens the dictionary, reads the input and opens the user lexicon, in that
// order. It then decodes each line and writes all the output in one go. It returns 0 on success, 1
// on a load or I/O failure and 2 on a usage error.
int run(int argc, char** argv) {
  std::string dict_path;
  std::string input_path;
  std::string user_dir;
  std::size_t show = 0;
  std::uint64_t clock_step = 0;
  bool spans = false;
  EngineConfig config;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Help is handled as soon as it is met, so it exits with 0 even when a required option such as
    // --dict is missing.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // These six options take the next argument as their value; one given as the last argument is a
    // usage error.
    if (arg == "--dict" || arg == "--show" || arg == "--schema" || arg == "--fuzzy" ||
        arg == "--user-dir" || arg == "--clock-step") {
      if (i + 1 >= argc) return usage_error(std::string(arg) + " needs a value");
      const std::string_view value = argv[++i];
      if (arg == "--dict") {
        dict_path = value;
      } else if (arg == "--user-dir") {
        user_dir = value;
      } else if (arg == "--clock-step") {
        const auto ms = number::parse_unsigned<std::uint64_t>(value);
        if (!ms) return usage_error("--clock-step needs a number");
        clock_step = *ms;
      } else if (arg == "--schema") {
        const auto schema = shuangpin::parse_schema(value);
        if (!schema) return usage_error("unknown schema " + std::string(value));
        config.pinyin_schema = *schema;
      } else if (arg == "--fuzzy") {
        const auto bits = number::parse_unsigned<std::uint32_t>(value);
        if (!bits) return usage_error("--fuzzy needs a number");
        // Only the low 12 bits are kept: 4095 (0xfff) sets all of them, while 4096 becomes 0.
        config.fuzzy_flags = *bits & 0xfffu;
      } else {
        auto n = number::parse_unsigned<std::size_t>(value);
        if (!n) return usage_error("--show needs a number");
        // A value of 0 keeps the default output of the first text only.
        show = *n;
      }
    } else if (arg == "--spans") {
      spans = true;
    } else if (arg == "--traditional") {
      config.charset = CharsetMode::Traditional;
    } else if (!arg.empty() && arg.front() == '-' && arg != "-") {
      return usage_error("unknown option " + std::string(arg));
    } else if (input_path.empty()) {
      input_path = arg;
    } else {
      return usage_error("more than one input file");
    }
  }
  // Checked after the loop, so --help still works without --dict.
  if (dict_path.empty()) return usage_error("--dict is required");

  auto dict = SystemDict::open(dict_path);
  if (!dict) {
    std::fprintf(stderr, "vorn-decode: cannot load %s: %s\n", dict_path.c_str(), dict.error().message().c_str());
    return 1;
  }
  std::string input;
  if (input_path.empty() || input_path == "-") {
    // Standard input is read in 64 KiB chunks until fread returns 0. ferror then tells a read
    // failure apart from end of file.
    char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, stdin)) > 0) input.append(buf, got);
    if (std::ferror(stdin)) {
      std::fprintf(stderr, "vorn-decode: cannot read standard input\n");
      return 1;
    }
  } else {
    auto text = file::read_file(input_path);
    if (!text) {
      std::fprintf(stderr, "vorn-decode: cannot read %s: %s\n", input_path.c_str(), text.error().message().c_str());
      return 1;
    }
    input = std::move(text).value();
  }

  // Without --user-dir, an in-memory lexicon is wrapped in the same Result type that
  // UserLexicon::open returns, so both branches share one type.
  auto opened = user_dir.empty() ? Result<UserLexicon, DictError>(UserLexicon::in_memory()) : UserLexicon::open(user_dir);
  if (!opened) {
    std::fprintf(stderr, "vorn-decode: cannot open the user lexicon in %s: %s\n", user_dir.c_str(),
                 opened.error().message().c_str());
    return 1;
  }
  // The reference points into opened, which lives until run returns.
  const UserLexicon& lexicon = opened.value();
  LatticeDecoder decoder;
  std::string out;
  std::string_view rest = input;
  std::uint64_t now_ms = kNowMs;
  // The clock moves on by clock_step after each line; with a step of 10, the third line (n = 2) is
  // decoded at kNowMs + 20. The loop stops once rest is empty, so a final newline adds no extra
  // output line, while an empty line inside the input still gives one.
  for (; !rest.empty(); now_ms += clock_step) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    // Strips the carriage return of a CRLF line ending before decoding.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Every line is decoded by the same decoder object over the same dictionary, lexicon and
    // config; only now_ms changes from line to line.
    const DecodeResult r = decoder.decode({line, std::nullopt, dict.value(), lexicon, config, now_ms, false, 0});
    // With no candidate, nothing is appended before the newline, so the output keeps one line per
    // input line.
    if (show == 0) {
      if (!r.candidates.empty()) out += r.candidates.front().text;
    } else {
      for (std::size_t i = 0; i < r.candidates.size() && i < show; ++i) {
        const Candidate& c = r.candidates[i];
        if (i > 0) out += '\t';
        // Each candidate is its text, its kind as a number and its score, separated by spaces.
        // Candidates are separated by tabs.
        out += c.text + " " + std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(c.score);
      }
    }
    if (spans) {
      out += '\t';
      for (std::size_t i = 0; i < r.spans.size(); ++i) {
        const ByteSpan& s = r.spans[i];
        if (i > 0) out += '\'';
        // A span that falls outside the line is not printed, so substr is never called out of
        // range; its apostrophe separator is still written.
        if (s.start <= s.end && s.end <= line.size()) out += line.substr(s.start, s.end - s.start);
      }
    }
    out += '\n';
  }
  // The whole output is written at once. A short write or a failed flush is reported with exit
  // code 1.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "vorn-decode: cannot write the output\n");
    return 1;
  }
  return 0;
}

}  // namespace

// Any std::exception that escapes run is printed and turned into exit code 1.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorn-decode: %s\n", e.what());
    return 1;
  }
}
