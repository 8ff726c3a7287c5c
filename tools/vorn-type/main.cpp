// vorn-type: type into the engine through its C interface, interactively in
// a terminal or from a script, one result per key. See --help.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnose.h"
#include "terminal.h"
#include "typist.h"
#include "vorn_engine.h"

namespace {

namespace fs = std::filesystem;
using namespace vorn_type;

// Printed on -h/--help, followed by interactive_keys_help()'s text, before the process exits with
// 0.
constexpr const char* kUsage =
    "usage: vorn-type [options]                    type interactively in the terminal\n"
    "       vorn-type [options] --script KEYS...   scripted: one result line per key\n"
    "       vorn-type [options] --script -         scripted, keys from standard input\n"
    "       vorn-type [options] --type-file FILE [--sentences N]\n"
    "                                              types each line's pinyin and commits it;\n"
    "                                              prints the time per key, the peak memory and\n"
    "                                              the resident and anonymous memory at the end\n"
    "\n"
    "Options:\n"
    "  --dict PATH       the system dictionary (default: $VORN_SYSTEM_DICT, else the build's\n"
    "                    system.vdict found next to this program's build tree)\n"
    "  --user-dir DIR    the user directory: learned words, config.json, custom_phrases.tsv\n"
    "                    (default: $XDG_STATE_HOME/vorn-type, else ~/.local/state/vorn-type;\n"
    "                    never an application's own directory); one engine at a time uses it\n"
    "  --client ID       the client identifier given at activation (default: vorn-type)\n"
    "  --config JSON     settings applied after creation, e.g. '{\"page_size\":9}'\n"
    "  -h, --help        this text\n"
    "\n"
    "Script syntax: each character outside braces is one key (white space only\n"
    "separates and is not typed); braces name everything else:\n"
    "  {space} {enter} {tab} {esc} {bs} {del} {left} {right} {up} {down}\n"
    "  {home} {end} {pgup} {pgdn} {lbrace} {rbrace}   named keys\n"
    "  {shift} {rshift}       a lone Shift tap (Chinese / English input)\n"
    "  {shift:MS}             Shift held MS ms before release (over 300 ms is no tap)\n"
    "  {caps}                 Caps Lock pressed (on / off)\n"
    "  {ctrl+shift+f} {ctrl+.} {ctrl+bs} {alt+left} {cmd+c}   key chords\n"
    "  {page+} {page-}        vorn_session_step_page\n"
    "  {select:N}             vorn_session_select_candidate (N within the page, from 0)\n"
    "  {select-at:N} {suppress:N}   select or delete by global index\n"
    "  {pick:TEXT}            select the candidate whose text is TEXT\n"
    "  {toggle-mode} {toggle-charset} {toggle-punct}\n"
    "  {caret:N} {caret-syl:N}      move the caret by characters or syllables\n"
    "  {t9:on} {t9:off} {filter:SYL} {filter:}   numeric keypad mode and its filter\n"
    "  {wait:MS}              the clock moves on\n"
    "  {reset} {deactivate} {activate:ID}\n"
    "  {stats} {export} {flush} {import:PATH}    engine calls; the answer is printed\n"
    "Example: vorn-type --script 'nihao{space} wo{shift}OK{shift}'\n"
    "Each key prints: KEY | consumed= commit= preedit= caret= page= hl= cands= mode= punct=\n"
    "charset= badge=; at the end text= holds what the client received.\n"
    "\n";

// Filled by parse_args; `script_text` is every argument after --script joined by spaces, and
// `sentences` 0 means one pass over the file's lines.
struct Options {
  std::string dict;
  std::string user_dir;
  std::string client = "vorn-type";
  std::string config;
  bool script = false;
  std::string script_text;
  std::string type_file;
  std::uint64_t sentences = 0;
};

// An unset and an empty variable both give "", which callers treat as absent.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The build's system.vdict: the program lives in <build>/tools/vorn-type/.
std::string default_dict() {
  // A non-empty VORN_SYSTEM_DICT is returned without checking that the file exists.
  std::string from_env = env("VORN_SYSTEM_DICT");
  if (!from_env.empty()) return from_env;
  std::error_code ec;
  fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  // Looks in four directories, the executable's own and three parents, so from
  // <build>/tools/vorn-type/ the third looked at is <build>; a failed /proc read or stat sets `ec`
  // and ends the search with "".
  for (int up = 0; up < 4 && !ec && !dir.empty(); ++up) {
    if (fs::exists(dir / "system.vdict", ec)) return (dir / "system.vdict").string();
    dir = dir.parent_path();
  }
  return {};
}

std::string default_user_dir() {
  std::string state = env("XDG_STATE_HOME");
  // XDG_STATE_HOME counts only when absolute; otherwise HOME is used, and "" when neither is set,
  // which main turns into an error.
  if (!state.empty() && state.front() == '/') return (fs::path(state) / "vorn-type").string();
  std::string home = env("HOME");
  if (!home.empty()) return (fs::path(home) / ".local" / "state" / "vorn-type").string();
  return {};
}

// Returns nullopt after printing the reason; --help does not return but exits the process with 0.
// A repeated option overwrites its earlier value.
std::optional<Options> parse_args(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Takes the next argument as the value and advances i past it, so a value starting with '-' is
    // still accepted.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vorn-type: %s needs a value\n", argv[i]);
        return false;
      }
      out = argv[++i];
      return true;
    };
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs(interactive_keys_help(), stdout);
      std::exit(0);
    } else if (a == "--dict") {
      if (!value(o.dict)) return std::nullopt;
    } else if (a == "--user-dir") {
      if (!value(o.user_dir)) return std::nullopt;
    } else if (a == "--client") {
      if (!value(o.client)) return std::nullopt;
    } else if (a == "--config") {
      if (!value(o.config)) return std::nullopt;
    } else if (a == "--type-file") {
      if (!value(o.type_file)) return std::nullopt;
    } else if (a == "--sentences") {
      std::string n;
      if (!value(n)) return std::nullopt;
      char* end = nullptr;
      // strtoull stops at the first non-digit, and the check below refuses both an empty value and
      // trailing text, e.g. "10k".
      o.sentences = std::strtoull(n.c_str(), &end, 10);
      if (n.empty() || *end != '\0') {
        std::fprintf(stderr, "vorn-type: --sentences needs a number\n");
        return std::nullopt;
      }
    } else if (a == "--script") {
      o.script = true;
      // --script takes every remaining argument as script text, so all options must come before
      // it; `--script ni hao` gives "ni hao".
      for (++i; i < argc; ++i) {
        if (!o.script_text.empty()) o.script_text += ' ';
        o.script_text += argv[i];
      }
    } else {
      std::fprintf(stderr, "vorn-type: unknown argument %s (see --help)\n", argv[i]);
      return std::nullopt;
    }
  }
  return o;
}

// Exit status: 2 when the script does not parse (no key is sent), 1 at the first refused action,
// else 0; text= is printed in both of the last two cases.
int run_script(Typist& typist, std::string script) {
  // Only an argument of exactly "-" reads the whole of standard input as the script.
  if (script == "-") {
    script.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  const ParseResult parsed = parse_script(script);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "vorn-type: %s\n", parsed.error.c_str());
    return 2;
  }
  for (const Action& a : parsed.actions) {
    std::string info;
    if (!typist.run(a, &info)) {
      std::printf("%s | refused%s%s\n", a.label.c_str(), info.empty() ? "" : ": ", info.c_str());
      std::printf("text=%s\n", vorn_type::quoted(typist.text()).c_str());
      return 1;
    }
    using K = Action::Kind;
    // Stats, Export and Import print the engine's answer; Wait, Flush, T9 and Reset print just
    // "ok"; every other action prints the session's state after it.
    if (a.kind == K::Stats || a.kind == K::Export || a.kind == K::Import) {
      std::printf("%s | %s\n", a.label.c_str(), info.c_str());
    } else if (a.kind == K::Wait || a.kind == K::Flush || a.kind == K::T9 || a.kind == K::Reset) {
      std::printf("%s | ok\n", a.label.c_str());
    } else {
      std::printf("%s\n", typist.describe(a.label).c_str());
    }
  }
  std::printf("text=%s\n", vorn_type::quoted(typist.text()).c_str());
  return 0;
}

// Peak resident memory in KiB: VmHWM from /proc/self/status, else ru_maxrss.
long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // A line such as "VmHWM:   5120 kB": strtol skips the blanks and stops at " kB".
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  rusage u{};
  // Reached when /proc cannot be read; on Linux ru_maxrss is in KiB as well.
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Resident and anonymous memory now, in KiB, from /proc/self/smaps_rollup
// (-1 when it cannot be read): a mapped dictionary is resident but not
// anonymous, being clean file pages the kernel may drop and share.
std::pair<long, long> resident_and_anonymous_kib() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  // Stay -1 when the file or its line is missing, and the summary then prints -1 as is.
  long rss = -1;
  long anon = -1;
  std::string line;
  while (std::getline(rollup, line)) {
    if (line.rfind("Rss:", 0) == 0) rss = std::strtol(line.c_str() + 4, nullptr, 10);
    if (line.rfind("Anonymous:", 0) == 0) anon = std::strtol(line.c_str() + 10, nullptr, 10);
  }
  return {rss, anon};
}

// The letters to type for one line: the pinyin column of "text<TAB>pin yin"
// lines, or the whole line, keeping ASCII letters only.
std::string letters_of(const std::string& line) {
  const std::size_t tab = line.find('\t');
  // Everything after the first tab counts as pinyin; with no tab the whole line does.
  const std::string_view pinyin = tab == std::string::npos ? std::string_view(line) : std::string_view(line).substr(tab + 1);
  std::string out;
  // E.g. "你好\tNi3 hao3" gives "nihao": UTF-8 bytes of non-Latin text are never ASCII letters, and
  // c | 0x20 turns 'A'-'Z' into 'a'-'z'.
  for (char c : pinyin) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out.push_back(static_cast<char>(c | 0x20));
  }
  return out;
}

int run_type_file(Typist& typist, const Options& o, double create_ms) {
  std::ifstream in(o.type_file);
  if (!in) {
    std::fprintf(stderr, "vorn-type: cannot read %s\n", o.type_file.c_str());
    return 1;
  }
  std::vector<std::string> sentences;
  for (std::string line; std::getline(in, line);) {
    std::string letters = letters_of(line);
    // Comment lines need '#' as their very first character; lines left with no letters are dropped
    // too.
    if (!letters.empty() && line.front() != '#') sentences.push_back(std::move(letters));
  }
  if (sentences.empty()) {
    std::fprintf(stderr, "vorn-type: no pinyin lines in %s\n", o.type_file.c_str());
    return 1;
  }
  const std::uint64_t count = o.sentences ? o.sentences : sentences.size();
  const auto start = std::chrono::steady_clock::now();
  for (std::uint64_t i = 0; i < count; ++i) {
    // Every letter goes as key code kAnsiA, with the lowercase letter from letters_of as its
    // character.
    for (char c : sentences[i % sentences.size()]) typist.key_down(mac::kAnsiA, static_cast<unsigned char>(c), 0);
    // Space until the whole input is committed (partial candidates lock
    // segments first); Enter as a last resort.
    for (int spaces = 0; spaces < 32 && !typist.last().preedit.empty(); ++spaces) typist.key_down(mac::kSpace, ' ', 0);
    // Still unfinished after 32 spaces: one Return ends the sentence.
    if (!typist.last().preedit.empty()) typist.key_down(mac::kReturn, '\r', 0);
  }
  // Only the typing loop is timed; reading the file is not, and engine creation is reported apart
  // as engine_create_ms.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long peak = peak_rss_kib();
  const auto [rss, anon] = resident_and_anonymous_kib();
  // us_per_key divides by every key sent, spaces and Returns included, and prints 0 when none was
  // sent.
  std::printf("sentences=%llu keys=%llu seconds=%.3f us_per_key=%.1f engine_create_ms=%.2f peak_rss_kib=%ld "
              "peak_rss_mib=%.1f rss_kib=%ld anon_kib=%ld text_chars=%zu\n",
              static_cast<unsigned long long>(count), static_cast<unsigned long long>(typist.keys_sent()), seconds,
              typist.keys_sent() ? seconds * 1e6 / static_cast<double>(typist.keys_sent()) : 0.0, create_ms, peak,
              static_cast<double>(peak) / 1024.0, rss, anon, count_chars(typist.text()));
  return 0;
}

}  // namespace

// Exit status 2 for bad arguments, missing defaults or refused settings, 1 for a failed engine or
// session, else the mode's own status.
int main(int argc, char** argv) {
  auto parsed = parse_args(argc, argv);
  if (!parsed) return 2;
  Options o = std::move(*parsed);
  // --dict wins over VORN_SYSTEM_DICT and the build-tree search.
  if (o.dict.empty()) o.dict = default_dict();
  if (o.dict.empty()) {
    std::fprintf(stderr,
                 "vorn-type: no system dictionary found; build it (cmake --build <build>) or pass --dict "
                 "or set VORN_SYSTEM_DICT\n");
    return 2;
  }
  if (o.user_dir.empty()) o.user_dir = default_user_dir();
  if (o.user_dir.empty()) {
    std::fprintf(stderr, "vorn-type: no HOME or XDG_STATE_HOME; pass --user-dir\n");
    return 2;
  }

  const auto t0 = std::chrono::steady_clock::now();
  VornEngine* engine = vorn_engine_new(o.dict.c_str(), o.user_dir.c_str());
  // Saved at once, before another call can change errno: creation_failure names a held
  // user-directory lock from EWOULDBLOCK.
  const int creation_errno = errno;
  // Measured on every run but printed only by --type-file.
  const double create_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (engine == nullptr) {
    // The engine's own message is only the fallback; creation_failure first runs the tool's checks
    // on the files.
    const std::string engine_says = owned_text(vorn_engine_creation_error());
    std::fprintf(stderr, "vorn-type: cannot create the engine: %s\n",
                 creation_failure(o.dict, o.user_dir, creation_errno, engine_says).c_str());
    return 1;
  }
  // Files the engine could not use and runs without, one line each.
  const std::string warnings = owned_text(vorn_engine_get_load_warnings(engine));
  // One stderr line per warning line, each prefixed with the user directory and a trailing
  // separator from `/ ""`; find's npos is clamped to the size, and a final '\n' ends the loop with
  // no empty line.
  for (std::size_t at = 0; at < warnings.size();) {
    const std::size_t end = std::min(warnings.find('\n', at), warnings.size());
    std::fprintf(stderr, "vorn-type: %s%s\n", (fs::path(o.user_dir) / "").string().c_str(),
                 warnings.substr(at, end - at).c_str());
    at = end + 1;
  }
  // Settings apply after creation and before the session; a refusal frees the engine and exits
  // with 2.
  if (!o.config.empty() && !vorn_engine_set_config_json(engine, o.config.c_str())) {
    std::fprintf(stderr, "vorn-type: the settings given with --config were refused\n");
    vorn_engine_free(engine);
    return 2;
  }
  VornSession* session = vorn_session_new(engine);
  if (session == nullptr) {
    std::fprintf(stderr, "vorn-type: cannot create a session\n");
    vorn_engine_free(engine);
    return 1;
  }
  Typist typist(engine, session);
  VornKeyResult r;
  // Zeroed before activation; what activate writes into it is not read afterwards.
  std::memset(&r, 0, sizeof r);
  vorn_session_activate(session, o.client.c_str(), &r);

  int status = 0;
  // --script wins over --type-file, which wins over the interactive mode.
  if (o.script) {
    status = run_script(typist, o.script_text);
  } else if (!o.type_file.empty()) {
    status = run_type_file(typist, o, create_ms);
  } else {
    status = run_interactive(typist, "dictionary " + o.dict + "  ·  user directory " + o.user_dir);
  }
  // The session goes before the engine it was created from.
  vorn_session_free(session);
  vorn_engine_free(engine);
  return status;
}
