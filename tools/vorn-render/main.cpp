// vorn-render: draws the candidate bar, the status badge or a toast into a
// PNG file, so that a person can look at them.
//
//   vorn-render bar --json response.json -o bar.png
//   vorn-render bar --type nihao [--dict system.vdict] [--pages 1] -o bar.png
//   vorn-render badge 中 -o badge.png
//   vorn-render toast "已复制到剪贴板" -o toast.png
//
// Options: --theme system_vibrancy|sogou_blue|ink_dark|warm_paper,
// --orientation horizontal|vertical, --font-size N, --dark, --scale N
// (pixels per point, default 2), --traditional (typing: switch to 繁 first).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "candidates/candidate_bar_view.h"
#include "candidates/panel_placement.h"
#include "candidates/status_hud_view.h"
#include "engine_typing.h"
#include "response_json.h"
#include "ui/png.h"

namespace {

using vorn::app::CandidateOrientationOption;
using vorn::app::CandidateThemeOption;
using vorn::app::platform::Appearance;
using vorn::app::platform::Color;

// Usage text, printed to stdout for --help and after the error message on stderr for every
// argument error. It names the same dictionary fallback order that dictionaryPath follows.
constexpr const char* kUsage =
    "usage: vorn-render bar (--json FILE | --type LETTERS [--dict FILE] [--pages N] [--traditional])\n"
    "                       [--theme THEME] [--orientation horizontal|vertical] [--font-size N]\n"
    "                       [--dark] [--scale N] -o OUT.png\n"
    "       vorn-render badge TEXT [--dark] [--scale N] -o OUT.png\n"
    "       vorn-render toast TEXT [--dark] [--scale N] -o OUT.png\n"
    "themes: system_vibrancy sogou_blue ink_dark warm_paper\n"
    "The dictionary for --type is --dict, else $VORN_SYSTEM_DICT, else build/gcc/system.vdict.\n";

// Defaults here are what a render gets when an option is left out: the system vibrancy theme,
// horizontal, 15-point font, scale 2. `typed` records that --type was given, even with an empty
// letter string, so parseArgs can tell "--type ''" from no --type at all.
struct Options {
  std::string what;
  std::string text;  // badge or toast text
  std::string jsonPath;
  std::string letters;
  bool typed = false;
  std::string dict;
  int pages = 0;
  bool traditional = false;
  CandidateThemeOption theme = CandidateThemeOption::systemVibrancy;
  CandidateOrientationOption orientation = CandidateOrientationOption::horizontal;
  double fontSize = 15;
  bool dark = false;
  double scale = 2;
  std::string out;
};

// Matches the whole name exactly and case-sensitively. When nothing matches, `out` keeps its old
// value and false comes back.
bool parseTheme(const std::string& s, CandidateThemeOption& out) {
  const std::pair<const char*, CandidateThemeOption> table[] = {
      {"system_vibrancy", CandidateThemeOption::systemVibrancy},
      {"sogou_blue", CandidateThemeOption::sogouBlue},
      {"ink_dark", CandidateThemeOption::inkDark},
      {"warm_paper", CandidateThemeOption::warmPaper}};
  for (const auto& [name, value] : table) {
    if (s == name) {
      out = value;
      return true;
    }
  }
  return false;
}

// The classic locale makes "1.5" parse the same whatever the user's locale. The eof test rejects
// trailing text: "2x" reads 2, but the stream is not at its end, so it fails.
bool parseNumber(const std::string& s, double& out) {
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  in >> out;
  return !in.fail() && in.eof();
}

// Reads argv left to right, so a repeated option overwrites the earlier value. It stops at the
// first problem, returning false with `error` set.
bool parseArgs(int argc, char** argv, Options& o, std::string& error) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    error = "nothing to render";
    return false;
  }
  o.what = args[0];
  if (o.what != "bar" && o.what != "badge" && o.what != "toast") {
    error = "unknown kind: " + o.what;
    return false;
  }
  std::size_t i = 1;
  // badge and toast take their text from the first word after the kind, so option scanning starts
  // after it. "badge -o x.png" would take "-o" as the text.
  if (o.what != "bar") {
    if (args.size() < 2) {
      error = o.what + " needs a text";
      return false;
    }
    o.text = args[1];
    i = 2;
  }
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Taken before value() can move i, so every option that needs a value is checked in this one
    // place. The flags --dark and --traditional pass even as the last argument.
    const bool hasValue = i + 1 < args.size();
    // Each call moves i onto the value, so afterwards args[i] is that value; the error messages
    // below rely on this.
    const auto value = [&]() -> const std::string& { return args[++i]; };
    double number = 0;
    if (a == "--dark") {
      o.dark = true;
    } else if (a == "--traditional") {
      o.traditional = true;
    } else if (!hasValue) {
      error = "missing value or unknown option: " + a;
      return false;
    } else if (a == "-o") {
      o.out = value();
    } else if (a == "--json") {
      o.jsonPath = value();
    } else if (a == "--type") {
      o.letters = value();
      o.typed = true;
    } else if (a == "--dict") {
      o.dict = value();
    } else if (a == "--theme") {
      if (!parseTheme(value(), o.theme)) {
        error = "unknown theme: " + args[i];
        return false;
      }
    } else if (a == "--orientation") {
      const std::string& v = value();
      if (v != "horizontal" && v != "vertical") {
        error = "unknown orientation: " + v;
        return false;
      }
      o.orientation = v == "vertical" ? CandidateOrientationOption::vertical : CandidateOrientationOption::horizontal;
    } else if (a == "--font-size" || a == "--scale" || a == "--pages") {
      if (!parseNumber(value(), number)) {
        error = "not a number: " + args[i];
        return false;
      }
      if (a == "--font-size") o.fontSize = number;  // any value: the bar guards what it draws
      if (a == "--scale") o.scale = number;
      // Truncated and clamped to 0..1000: 2.7 gives 2, -3 gives 0, 5000 gives 1000.
      if (a == "--pages") o.pages = static_cast<int>(std::max(0.0, std::min(number, 1000.0)));
    } else {
      error = "unknown option: " + a;
      return false;
    }
  }
  if (o.out.empty()) {
    error = "no output file (-o)";
    return false;
  }
  // The two sides are equal when both sources are given (false == false) or neither is (true ==
  // true). Exactly one source makes them differ.
  if (o.what == "bar" && o.jsonPath.empty() == !o.typed) {
    error = "bar needs exactly one of --json and --type";
    return false;
  }
  // Written as a negated range so that values comparing false to everything, such as NaN, are
  // refused too.
  if (!(o.scale > 0 && o.scale <= 16)) {
    error = "scale must be above 0 and at most 16";
    return false;
  }
  return true;
}

// Lookup order: --dict, then a non-empty VORN_SYSTEM_DICT, then a relative path resolved against
// the current directory.
std::string dictionaryPath(const Options& o) {
  if (!o.dict.empty()) return o.dict;
  if (const char* env = std::getenv("VORN_SYSTEM_DICT"); env != nullptr && *env != '\0') return env;
  return "build/gcc/system.vdict";
}

// Typed letters are checked byte by byte, and any byte at 0x80 or above, as in UTF-8 text, is
// refused before the engine is touched. Otherwise the JSON file is read whole in binary mode and
// parsed.
std::optional<vorn::app::IMEngineResponse> loadResponse(const Options& o, std::string& error) {
  if (o.typed) {
    for (const char c : o.letters) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        error = "--type takes ASCII keys only";
        return std::nullopt;
      }
    }
    return vorn::render::typeIntoEngine({dictionaryPath(o), o.letters, o.pages, o.traditional}, error);
  }
  std::ifstream in(o.jsonPath, std::ios::binary);
  if (!in) {
    error = "cannot read " + o.jsonPath;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return vorn::render::responseFromJson(text.str(), error);
}

// Exit status is 0 on success, 2 for bad arguments, and 1 when the response cannot be loaded or
// the PNG cannot be written.
int run(int argc, char** argv) {
  Options o;
  std::string error;
  // Checked before parseArgs, which would otherwise reject "--help" as an unknown kind.
  if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (!parseArgs(argc, argv, o, error)) {
    std::cerr << "vorn-render: " << error << "\n" << kUsage;
    return 2;
  }
  const Appearance appearance = o.dark ? Appearance::darkMode() : Appearance::light();
  // A plain desktop behind the view, so translucent fills show as they would.
  vorn::app::ui::PngOptions png{o.scale, 12,
                                o.dark ? Color::rgb(0.16, 0.18, 0.22) : Color::rgb(0.80, 0.83, 0.87)};
  // Both branches below set it before its size is printed.
  std::optional<vorn::app::ui::Layout> layout;
  if (o.what == "bar") {
    const auto response = loadResponse(o, error);
    if (!response) {
      std::cerr << "vorn-render: " << error << "\n";
      return 1;
    }
    const vorn::app::CandidateBarView bar{*response, o.orientation, o.theme, o.fontSize, {}, {}};
    layout = vorn::app::ui::Layout::compute(bar.body(appearance));
    // pageIndex is zero-based and printed one-based: pageIndex 0 with totalPages 2 prints "page 1
    // of 2".
    std::cout << "composition \"" << response->preeditText << "\", " << response->candidates.size()
              << " candidates, page " << response->pageIndex + 1 << " of " << response->totalPages << "\n";
  } else {
    // Badge and toast draw the same status view; only the toast also reports where it would be
    // placed.
    layout = vorn::app::ui::Layout::compute(vorn::app::StatusHUDView{o.text}.body(appearance));
    if (o.what == "toast") {
      // Where the toast would stand on a 1440 x 900 main screen.
      const vorn::app::platform::Screen screen{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
      const auto frame = vorn::app::computeBadgeFrame(layout->size(), vorn::app::toastAnchor(screen),
                                                      screen.visibleFrame);
      std::cout << "toast frame on a 1440x900 screen: x " << frame.minX() << " y " << frame.minY() << "\n";
    }
  }
  std::cout << "size " << layout->size().width << " x " << layout->size().height << " points\n";
  if (!vorn::app::ui::writePng(*layout, o.out, png)) {
    std::cerr << "vorn-render: cannot write " << o.out << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// Any std::exception that escapes run is reported and ends with status 1.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "vorn-render: " << e.what() << "\n";
    return 1;
  }
}
