// vorn-prefs: the preferences window's pages as text, over a user
// directory, so a person can read and operate every page without a desktop.
//
//   vorn-prefs --user-dir DIR [--dict FILE] [--tab TAB] [COMMAND]...
//   vorn-prefs --user-dir DIR [--dict FILE] [--tab TAB] -i
//
// Each COMMAND is one argument holding a command line as typed in -i mode.
// The desktop's side (hot keys, panels, screen capture) is the headless
// platform: open and save panels are answered by commands, the screenshot
// hot key is registered on a desktop of its own.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>

#include "bridge/engine_bridge.h"
#include "command_line.h"
#include "platform/files.h"
#include "platform/headless/platform.h"
#include "platform/posix/platform.h"
#include "preferences/appearance_settings_view.h"
#include "preferences/preferences_window_controller.h"
#include "preferences/screenshot_settings_view.h"
#include "preferences/shortcut_recorder.h"
#include "screenshot/coordinator.h"
#include "ui/layout.h"
#include "ui/png.h"

namespace {

using namespace vorn::app;

constexpr const char* kUsage = R"(usage: vorn-prefs --user-dir DIR [--dict FILE] [--tab TAB] [COMMAND]...
       vorn-prefs --user-dir DIR [--dict FILE] [--tab TAB] -i
Shows a tab of the preferences window as text, over the settings in DIR
(config.json and custom_phrases.tsv, written with defaults where missing),
applies the commands in order and shows the tab again. With --dict, the
engine runs over the system dictionary FILE and DIR (the lexicon tab's
actions reach it); without, there is no engine. Each COMMAND is one
argument, a command line as below. With -i, reads one command a line from
standard input and shows the tab after each.

Commands (LABEL: a control's label as shown, or a unique beginning or part
of it; quote words holding spaces: toggle "n = l"):
  tab TAB              general, pinyin, smart, lexicon, phrases, appearance,
                       screenshot, or the sidebar title
  toggle LABEL         flips a toggle
  pick LABEL OPTION    chooses an option by its label or its stored spelling
  step LABEL up|down   one click on a half of a stepper
  slide LABEL VALUE    moves a slider to VALUE
  type LABEL TEXT      replaces the text of a field (LABEL: its placeholder;
                       \t and \n in TEXT type a tab and a line break)
  click LABEL [ROW]    presses a button; among equal buttons ROW chooses one
                       by a text of its row, or by number (1 the first)
  preview FILE.png     draws the appearance page's preview into a PNG file
  open-file FILE       the next open panel chooses FILE (else it is cancelled)
  save-to FILE         the next save panel names FILE (else it is cancelled)
  record CHORD         clicks the shortcut field and presses CHORD: modifiers
                       and a key joined by "+" as shown (Ctrl+Alt+X,
                       super+shift+3, ctrl+escape), or glyphs (⌃⌥X)
  recorder FILE.png    draws the shortcut field into a PNG file
  show                 shows the tab
  help                 this text
  quit                 ends -i
)";

// The scratch folders' names: "vorn_prefs_" + the owner's process id +
// "_" + six characters (mkdtemp's), so that a folder a killed run left is
// told from one a running vorn-prefs uses by whether its process lives.
constexpr std::string_view kScratchPrefix = "vorn_prefs_";

// The process id a scratch folder's name carries (0 for a name of another
// form). The form without an id, which earlier versions made, gives -1.
long scratchOwner(std::string_view name) {
  if (name.substr(0, kScratchPrefix.size()) != kScratchPrefix) return 0;
  name.remove_prefix(kScratchPrefix.size());
  const auto randomTail = [](std::string_view t) {
    return t.size() == 6 && std::all_of(t.begin(), t.end(), [](char c) {
             return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
  };
  // A tail of exactly six letters or digits with nothing before it is the form without an id, and
  // it is checked before the id form.
  if (randomTail(name)) return -1;
  const std::size_t bar = name.find('_');
  // The id needs one to nine characters before the first underscore, so the digit loop cannot
  // overflow a long. For example, "4242_aB3xYz" gives 4242, while "4242_ab_cd" and "_aB3xYz" give
  // 0.
  if (bar == 0 || bar == std::string_view::npos || bar > 9 || !randomTail(name.substr(bar + 1))) return 0;
  long pid = 0;
  for (char c : name.substr(0, bar)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Removes the scratch folders of this user that runs killed before their
// end left in the temporary folder: those whose process is gone, and those
// of the earlier form (no process id) unchanged for a day. A folder of a
// running vorn-prefs, a link, and anything of another name stay.
void removeLeftScratchFolders(const std::filesystem::path& tmp) {
  std::error_code ec;
  const auto now = std::filesystem::file_time_type::clock::now();
  // Iteration stops quietly at the first error, whether in opening the folder or in advancing; the
  // error_code overloads keep it from throwing.
  for (std::filesystem::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
    const long owner = scratchOwner(it->path().filename().string());
    if (owner == 0) continue;
    struct stat st {};
    // lstat is used rather than stat, so a symbolic link reports itself and fails the directory
    // test. Only folders owned by the effective user go on.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // Signal 0 only probes the id. Success, or any error other than ESRCH such as a permission
    // refusal, means a process may hold it, so the folder stays.
    if (owner > 0 && (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH)) continue;
    std::error_code age;
    // Only id-less folders get the age test. When the time cannot be read, age holds the error and
    // last_write_time gives the minimum time, so the difference is large and the check below is
    // what skips the folder.
    if (owner < 0 && now - std::filesystem::last_write_time(it->path(), age) < std::chrono::hours(24)) continue;
    if (age) continue;
    std::error_code removed;
    std::filesystem::remove_all(it->path(), removed);
  }
}

// A fresh folder removed at the end.
struct Scratch {
  Scratch() {
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    // Without a temporary folder, path stays empty and nothing is made or removed.
    if (ec) return;
    removeLeftScratchFolders(tmp);
    std::string name =
        (tmp / (std::string(kScratchPrefix) + std::to_string(::getpid()) + "_XXXXXX")).string();
    if (::mkdtemp(name.data()) != nullptr) path = name;
  }
  // Copying is deleted below, so exactly one object removes each folder; errors from the removal
  // are dropped.
  ~Scratch() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::filesystem::path path;
};

// Thrown for a command's errors. interactive prints it and goes on, while main's loop over command
// arguments prints it and exits with status 1.
struct Failure {
  std::string message;
};

// Accepts either spelling, the one caseName gives or the one rawValue gives, compared exactly and
// case-sensitively.
std::optional<PreferencesTab> tabNamed(const std::string& name) {
  for (PreferencesTab tab : allCases<PreferencesTab>()) {
    if (name == caseName(tab) || name == rawValue(tab)) return tab;
  }
  return std::nullopt;
}

// The controls of `kind` that `label` names: an exact label, else a unique
// beginning, else a unique part.
std::vector<ControlMatch> matching(const std::vector<Control>& list, ControlKind kind, const std::string& label) {
  // Each tier is tried only when the one before found nothing, and every hit of a tier is
  // returned, leaving uniqueness to one(). For example, "Font" against "Font size" and "Font
  // family" finds no exact label and two beginnings, and one() then reports both.
  if (auto exact = findControls(list, kind, label); !exact.empty()) return exact;
  // rfind starting at position 0 can only match at 0, which makes this a starts-with test.
  if (auto begin = findControls(list, kind, [&](const std::string& l) { return l.rfind(label, 0) == 0; });
      !begin.empty()) {
    return begin;
  }
  return findControls(list, kind, [&](const std::string& l) { return l.find(label) != std::string::npos; });
}

const char* kindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::toggle:
      return "toggle";
    case ControlKind::picker:
      return "picker";
    case ControlKind::stepper:
      return "stepper";
    case ControlKind::slider:
      return "slider";
    case ControlKind::textField:
      return "text field";
    case ControlKind::button:
      return "button";
    default:
      return "control";
  }
}

// The first text of the match's row, naming the row.
std::string rowText(const ControlMatch& m) {
  // A match without a row, or a row without a text child, names nothing.
  if (!m.row) return "";
  for (const auto& c : m.row->children) {
    if (c.kind == ControlKind::text) return c.label;
  }
  return "";
}

// The one control named; with `row`, the one whose row holds a text equal
// to it, or the row-th of several.
const Control& one(const std::vector<ControlMatch>& found, ControlKind kind, const std::string& label,
                   const std::string& row = "") {
  // With row given, a row text equal to it is tried first over every match, and only then a
  // number, so a row showing "2" wins over the second match.
  if (found.empty()) throw Failure{std::string("no ") + kindName(kind) + " labelled \"" + label + "\""};
  if (!row.empty()) {
    for (const auto& m : found) {
      if (!m.row) continue;
      for (const auto& c : m.row->children) {
        if (c.kind == ControlKind::text && c.label == row) return *m.control;
      }
    }
    // Only digits reach stoul. For example, with three "Remove" buttons, "click Remove 3" gives
    // the third in findControls' order, while 0 or 4 fail.
    if (row.find_first_not_of("0123456789") == std::string::npos) {
      const std::size_t n = std::stoul(row);
      if (n >= 1 && n <= found.size()) return *found[n - 1].control;
    }
    throw Failure{"no \"" + label + "\" in a row showing \"" + row + "\""};
  }
  // Without row, more than one match is an error that lists every label with its row's first text,
  // so the user can add either.
  if (found.size() > 1) {
    std::string names;
    for (const auto& m : found) {
      names += "\n  " + m.control->label;
      if (const std::string text = rowText(m); !text.empty()) names += "    (row: " + text + ")";
    }
    throw Failure{std::to_string(found.size()) + " " + kindName(kind) + "s match \"" + label +
                  "\"; give more of the label, or a row's text or number:" + names};
  }
  return *found.front().control;
}

// stod may read only a prefix, so used must cover the whole word: "0.5" gives 0.5, while "3px" and
// "" end in Failure.
double number(const std::string& word) {
  try {
    std::size_t used = 0;
    const double v = std::stod(word, &used);
    if (used == word.size()) return v;
  } catch (const std::exception&) {
  }
  throw Failure{"not a number: " + word};
}

std::string lowered(std::string text) {
  // The cast to unsigned char keeps bytes above 0x7F, as in UTF-8 text, out of tolower's undefined
  // negative range.
  for (auto& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// A key chord as typed: the key press it stands for.
std::optional<platform::Event> parseChord(const std::string& chord) {
  namespace flag = platform::modifier_flag;
  struct Name {
    const char* text;
    std::uint64_t flag;
  };
  // Words are followed by "+", glyphs stand alone.
  static const Name modifiers[] = {{"ctrl+", flag::control}, {"control+", flag::control}, {"⌃", flag::control},
                                   {"opt+", flag::option},   {"option+", flag::option},   {"alt+", flag::option},
                                   {"⌥", flag::option},      {"shift+", flag::shift},     {"⇧", flag::shift},
                                   {"cmd+", flag::command},  {"command+", flag::command}, {"super+", flag::command},
                                   {"⌘", flag::command}};
  platform::Event e;
  e.type = platform::EventType::keyDown;
  std::string rest = chord;
  // Repeats until no entry matches the start of what remains, each pass restarting at the top of
  // the table. So "Ctrl+Alt+X" sheds "ctrl+" and then "alt+", sets both flags and leaves "X".
  for (bool found = true; found;) {
    found = false;
    for (const auto& m : modifiers) {
      const std::string name = m.text;
      // The remaining text is lowered for the test, so "CTRL+" matches the lower-case word in the
      // table just as "ctrl+" does.
      if (lowered(rest).rfind(name, 0) == 0) {
        e.modifierFlags |= m.flag;
        rest = rest.substr(name.size());
        found = true;
        break;
      }
    }
  }
  if (lowered(rest) == "escape" || lowered(rest) == "esc") {
    e.keyCode = platform::key_code::escape;
    return e;
  }
  for (const auto& k : ScreenshotShortcut::keyNames()) {
    // Names are compared case-insensitively, and a remainder matching no name gives nothing.
    if (lowered(rest) == lowered(std::string(k.name))) {
      e.keyCode = static_cast<std::uint16_t>(k.keyCode);
      return e;
    }
  }
  return std::nullopt;
}

// Holds one controller for the whole run; each command works on the page shown at that moment.
class Session {
 public:
  Session(std::shared_ptr<PreferencesStore> store, PreferencesTab tab, PreferencesServices services,
          std::shared_ptr<platform::HeadlessPanels> panels)
      : panels_(std::move(panels)),
        controller_(std::make_shared<PreferencesWindowController>([store] { return store; }, std::move(services))) {
    controller_->show(tab);
  }

  std::string text() const { return controller_->rootView()->renderText(); }

  // Carries out one command; false for "quit".
  bool run(const std::vector<std::string>& words) {
    // An empty command, as from a blank line, does nothing and keeps the loop going.
    if (words.empty()) return true;
    const std::string& verb = words[0];
    // Any command that reads past the words it was given fails with a Failure naming the verb.
    const auto arg = [&](std::size_t i) -> const std::string& {
      if (i >= words.size()) throw Failure{verb + ": missing argument (see help)"};
      return words[i];
    };
    // The root view and its control list are read anew for each command, so labels are looked up
    // on the page as the previous command left it.
    const auto root = controller_->rootView();
    const auto list = root->controls();
    if (verb == "quit" || verb == "exit") return false;
    if (verb == "show") return true;
    if (verb == "help") {
      std::cout << kUsage;
      return true;
    }
    if (verb == "tab") {
      const auto tab = tabNamed(arg(1));
      if (!tab) throw Failure{"no tab " + arg(1)};
      root->selectTab(*tab);
    } else if (verb == "toggle") {
      const Control& c = one(matching(list, ControlKind::toggle, arg(1)), ControlKind::toggle, arg(1));
      c.setOn(!c.isOn);
    } else if (verb == "pick") {
      const Control& c = one(matching(list, ControlKind::picker, arg(1)), ControlKind::picker, arg(1));
      // An option matches by its shown name or its stored value, and select always receives the
      // stored value; the first match wins.
      for (const auto& o : c.options) {
        if (o.displayName == arg(2) || o.rawValue == arg(2)) {
          c.select(o.rawValue);
          return true;
        }
      }
      throw Failure{"\"" + c.label + "\" has no option " + arg(2)};
    } else if (verb == "step") {
      const Control& c = one(matching(list, ControlKind::stepper, arg(1)), ControlKind::stepper, arg(1));
      if (arg(2) != "up" && arg(2) != "down") throw Failure{"step: up or down"};
      const bool up = arg(2) == "up";
      // Each half has its own enabled flag, and a click on a disabled half is an error rather than
      // a no-op.
      if (!(up ? c.canIncrement : c.canDecrement)) throw Failure{"\"" + c.label + "\": that half is disabled"};
      (up ? c.increment : c.decrement)();
    } else if (verb == "slide") {
      const Control& c = one(matching(list, ControlKind::slider, arg(1)), ControlKind::slider, arg(1));
      c.setValue(number(arg(2)));
    } else if (verb == "type") {
      const Control& c = one(matching(list, ControlKind::textField, arg(1)), ControlKind::textField, arg(1));
      c.setText(arg(2));
    } else if (verb == "click") {
      // A third word, if any, is the row selector for one(); any words after it are ignored.
      const Control& c = one(matching(list, ControlKind::button, arg(1)), ControlKind::button, arg(1),
                             words.size() > 2 ? words[2] : "");
      if (!c.enabled) throw Failure{"\"" + c.label + "\" is disabled"};
      c.action();
    } else if (verb == "preview") {
      // The preview is built from the store's current settings on whatever tab is shown, and it is
      // drawn in the light appearance on white with a 12-unit margin.
      const CandidateBarView bar = AppearanceSettingsView(root->store()).preview();
      const auto layout = ui::Layout::compute(bar.body(platform::Appearance::light()));
      ui::PngOptions png;
      png.margin = 12;
      png.backdrop = platform::Color::white();
      if (!ui::writePng(layout, arg(1), png)) throw Failure{"cannot write " + arg(1)};
      std::cout << "wrote " << arg(1) << "\n";
    } else if (verb == "open-file") {
      // A relative path is made absolute against the current folder now, and the answer is held
      // for the next open panel that a later click brings up.
      panels_->answerOpenPanel(std::filesystem::absolute(arg(1)));
    } else if (verb == "save-to") {
      panels_->answerSavePanel(std::filesystem::absolute(arg(1)));
    } else if (verb == "record" || verb == "recorder") {
      // Both verbs need the screenshot page to be the one shown; on any other page the cast yields
      // null.
      const auto page = std::dynamic_pointer_cast<ScreenshotSettingsView>(root->page());
      if (!page) throw Failure{verb + ": the shortcut field is on the screenshot tab"};
      const auto recorder = page->recorder();
      if (verb == "recorder") {
        drawRecorder(*recorder, arg(1));
        return true;
      }
      const auto chord = parseChord(arg(1));
      if (!chord) throw Failure{"record: no key chord " + arg(1)};
      recorder->mouseDown();
      recorder->keyDown(*chord);
      if (recorder->isRecording()) std::cout << "(still recording: press another chord, or escape)\n";
    } else {
      throw Failure{"unknown command " + verb + " (see help)"};
    }
    return true;
  }

 private:
  // The field at twice its size, as it looks now.
  static void drawRecorder(const ShortcutRecorderNSView& recorder, const std::string& path) {
    constexpr int kScale = 2;
    constexpr int kMargin = 8;
    const auto size = recorder.bounds();
    // The image is the field's bounds, truncated to whole units, times two, plus an 8-pixel margin
    // on each side: bounds of 160 by 24 give 336 by 64.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(size.width) * kScale + 2 * kMargin,
                                   static_cast<int>(size.height) * kScale + 2 * kMargin);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_paint(cr);
    // Translating before scaling keeps the margin at 8 device pixels instead of doubling it.
    cairo_translate(cr, kMargin, kMargin);
    cairo_scale(cr, kScale, kScale);
    recorder.draw(cr, platform::Appearance::light());
    // The context is released before writing, since the surface keeps the drawing, and the surface
    // is destroyed before any throw.
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) throw Failure{"cannot write " + path};
    std::cout << "wrote " << path << "\n";
  }

  std::shared_ptr<platform::HeadlessPanels> panels_;
  std::shared_ptr<PreferencesWindowController> controller_;
};

int interactive(Session& session) {
  // The prompt appears only when standard input is a terminal, so piped commands give output
  // without prompts.
  const bool prompt = ::isatty(0) != 0;
  std::cout << session.text();
  std::string line;
  for (;;) {
    if (prompt) std::cout << "> " << std::flush;
    if (!std::getline(std::cin, line)) break;
    const auto words = vorn::tools::splitCommandLine(line);
    // An open quote is reported and the loop goes on; nothing of that line runs.
    if (!words) {
      std::cout << "error: a quote is left open\n";
      continue;
    }
    try {
      if (!session.run(*words)) break;
      // The page is shown again after each command except help and blank lines. A Failure is
      // printed to standard output, and the loop continues.
      if (!words->empty() && (*words)[0] != "help") std::cout << "\n" << session.text();
    } catch (const Failure& f) {
      std::cout << "error: " << f.message << "\n";
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::filesystem::path> userDir;
  std::optional<std::filesystem::path> dict;
  PreferencesTab tab = PreferencesTab::general;
  bool isInteractive = false;
  std::vector<std::string> commands;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given last without its value fails the count test and is taken as a command; for
    // example, a trailing --tab later fails as the unknown command --tab.
    if ((a == "--user-dir" || a == "--tab" || a == "--dict") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (a == "--user-dir") {
        userDir = value;
      } else if (a == "--dict") {
        dict = value;
      } else if (auto t = tabNamed(value)) {
        tab = *t;
      } else {
        std::cerr << "vorn-prefs: no tab " << value << "\n";
        return 2;
      }
    } else if (a == "-i") {
      isInteractive = true;
    } else if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      return 0;
    } else {
      // Every other argument, an unknown option included, is collected as a command.
      commands.push_back(a);
    }
  }
  // Without a user folder nothing starts: the usage goes to standard error, and the exit status is
  // 2, as for an unknown tab.
  if (!userDir || userDir->empty()) {
    std::cerr << kUsage;
    return 2;
  }

  // The headless desktop over a scratch folder; the files are the real ones.
  const Scratch scratch;
  // The scratch folder is declared first, so it exists before the desktop that works over it and
  // is removed after everything below.
  auto desktop = platform::HeadlessPlatform::make(scratch.path);
  platform::Platform p = desktop.services();
  p.process = platform::makePosixPlatform(argc, argv).process;
  platform::install(std::move(p));
  // Because the platform is installed first, platform::files() here answers from it.
  if (const auto ec = platform::files().createDirectories(*userDir)) {
    std::cerr << "vorn-prefs: cannot create " << userDir->string() << ": " << ec.message() << "\n";
    return 1;
  }
  // With a dictionary the engine runs over DIR; without, the settings go
  // to the files alone.
  std::shared_ptr<VornEngineBridge> bridge;
  std::shared_ptr<PreferencesStore> store;
  // With --dict the store comes from the bridge, and an engine that fails to start ends the run
  // with status 1.
  if (dict) {
    bridge = VornEngineBridge::create();
    bridge->configureForTesting(*dict, *userDir);
    if (!bridge->hasEngine()) {
      std::cerr << "vorn-prefs: no engine over " << dict->string() << "\n";
      return 1;
    }
    store = bridge->preferences();
  } else {
    // The store gets an empty weak pointer where an engine sync would go.
    store = std::make_shared<PreferencesStore>(*userDir, std::weak_ptr<EngineSync>{});
  }
  ScreenshotCoordinatorServices shot = ScreenshotCoordinatorServices::installed();
  // The coordinator reads the same store as the preferences pages, takes its hot keys from the
  // headless backend, prints toasts, and has no panels of its own to hide.
  shot.preferences = [store] { return store; };
  shot.hotKeys = ScreenshotHotKeyService::make(desktop.hotKeyBackend);
  shot.showToast = [](const std::string& text, double) { std::cout << "(toast) " << text << "\n"; };
  shot.hideOwnPanels = [] {};
  const auto coordinator = ScreenshotCoordinator::make(std::move(shot));
  coordinator->start();
  // Stop's destructor calls stop on every return after start, including the error exit of the
  // command loop; it holds its own reference to the coordinator.
  struct Stop {
    std::shared_ptr<ScreenshotCoordinator> coordinator;
    ~Stop() { coordinator->stop(); }
  } stop{coordinator};
  PreferencesServices services;
  // Without --dict the bridge is null, so the lexicon getter hands the pages an empty pointer.
  services.lexicon = [bridge]() -> std::shared_ptr<UserLexiconActions> { return bridge; };
  services.coordinator = [coordinator] { return coordinator; };
  Session session(store, tab, std::move(services), desktop.panels);
  // Interactive mode returns here, so COMMAND arguments are not run with -i.
  if (isInteractive) return interactive(session);

  std::cout << session.text();
  for (const auto& command : commands) {
    // Each command is echoed after "> " before it runs. The first Failure, an open quote included,
    // goes to standard error and ends the run with status 1, so later commands do not run; a quit
    // here is ignored.
    const auto words = vorn::tools::splitCommandLine(command);
    std::cout << "\n> " << command << "\n";
    try {
      if (!words) throw Failure{"a quote is left open"};
      session.run(*words);
    } catch (const Failure& f) {
      std::cerr << "vorn-prefs: " << f.message << "\n";
      return 1;
    }
  }
  // The closing page is printed only when commands ran, so a run without commands shows the tab
  // once.
  if (!commands.empty()) std::cout << "\n" << session.text();
  return 0;
}
