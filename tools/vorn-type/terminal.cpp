// vorn-type: the interactive mode in the terminal.
#include "terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn_type {

namespace {

// Set only by `on_signal`; both the byte-reading loop in `read_byte` and the main loop in
// `run_interactive` check it, so a SIGTERM, SIGHUP or SIGINT ends the session at the next check.
volatile sig_atomic_t g_stop = 0;

void on_signal(int) { g_stop = 1; }

// Puts the terminal into raw input mode for its lifetime; output processing
// stays on, so "\n" still starts a new line.
class RawMode {
 public:
  // If the current settings cannot be read, `active_` stays false and nothing is changed. ISIG off
  // makes Ctrl-C and Ctrl-D arrive as bytes 0x03 and 0x04, IXON off lets Ctrl-S and Ctrl-Q
  // through, ICRNL off keeps Enter as 0x0D, and VMIN 1 with VTIME 0 makes each read wait for at
  // least one byte.
  RawMode() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSAFLUSH drops any input typed before the switch, so no cooked-mode bytes are decoded as
    // keys.
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0;
  }
  // Restores the saved settings only when the switch succeeded, so a failed constructor never
  // writes back a zeroed `termios`.
  ~RawMode() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  bool active() const { return active_; }

 private:
  termios saved_{};
  bool active_ = false;
};

// Bytes read from the terminal and not yet decoded. A terminal writes each
// key's bytes at once (Alt+x as ESC x, an arrow as ESC [ A), so they arrive
// in one read; an escape byte that ends what a read returned is the Escape
// key itself, however soon the next key follows it.
std::string g_pending;
// Index of the next undecoded byte in `g_pending`; the buffer is refilled only once this reaches
// its end, so one read's bytes stay together for `read_escape`.
std::size_t g_next = 0;

bool more_pending() { return g_next < g_pending.size(); }

// One byte, waiting at most `timeout_ms` (-1: forever) when none is
// pending; nullopt on timeout, end of input or a stop signal.
std::optional<unsigned char> read_byte(int timeout_ms) {
  // A read replaces the whole buffer; up to 256 bytes per read. When a signal interrupts poll or
  // read, EINTR loops back so `g_stop` is rechecked before waiting again.
  while (!more_pending() && !g_stop) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&p, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buf[256];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    g_pending.assign(buf, static_cast<std::size_t>(n));
    g_next = 0;
  }
  // Reached when `g_stop` was set while nothing was pending.
  if (!more_pending()) return std::nullopt;
  return static_cast<unsigned char>(g_pending[g_next++]);
}

Action key(std::uint32_t code, char32_t c, std::uint32_t mods, std::string label) {
  Action a;
  a.kind = Action::Kind::Key;
  a.code = code;
  a.character = c;
  a.modifiers = mods;
  a.label = std::move(label);
  return a;
}

Action simple(Action::Kind kind, std::string label) {
  Action a;
  a.kind = kind;
  a.label = std::move(label);
  return a;
}

// `Action` means `out` was filled; `Quit` and `End` end the loop; `ClearText` clears the shown
// text; `Ignore` skips the key without a redraw.
enum class Input { Action, Quit, ClearText, Ignore, End };

// The key after an escape byte: an arrow or another CSI / SS3 sequence,
// Alt with a character, or Escape itself. Only bytes of the same read
// belong to the escape byte; the rest of a sequence split across reads
// (a slow connection) may follow within 30 ms.
Input read_escape(Action& out) {
  // Nothing left from the same read means the user pressed Escape alone.
  if (!more_pending()) {
    out = key(mac::kEscape, 0x1B, 0, "Esc");
    return Input::Action;
  }
  // Cannot be empty: a byte is pending, and a zero timeout never waits.
  auto b = read_byte(0);
  if (*b != '[' && *b != 'O') {
    // Alt with a printable ASCII byte is sent on the letter key code with that character; any
    // other byte after ESC is dropped.
    if (*b >= 0x20 && *b < 0x7F) {
      out = key(mac::kAnsiA, *b, VORN_MOD_ALT, std::string("Alt-") + static_cast<char>(*b));
      return Input::Action;
    }
    return Input::Ignore;
  }
  std::string seq;
  // Collects parameter bytes until a final byte in 0x40–0x7E; a sequence that stalls for 30 ms or
  // grows past 9 bytes is dropped. For SS3 ("ESC O A") `seq` is just "A".
  while (true) {
    auto c = read_byte(30);
    if (!c) return Input::Ignore;
    seq.push_back(static_cast<char>(*c));
    if (*c >= 0x40 && *c <= 0x7E) break;
    if (seq.size() > 8) return Input::Ignore;
  }
  std::uint32_t mods = 0;
  // xterm-style modifier parameters: ";2" Shift, ";3" Alt, ";5" Control. For ESC [ 1 ; 3 C, `seq`
  // is "1;3C", giving Alt-Right.
  if (seq.find(";3") != std::string::npos) mods |= VORN_MOD_ALT;
  if (seq.find(";5") != std::string::npos) mods |= VORN_MOD_CONTROL;
  if (seq.find(";2") != std::string::npos) mods |= VORN_MOD_SHIFT;
  const char final = seq.back();
  switch (final) {
    case 'A': out = key(mac::kUp, 0, mods, "Up"); return Input::Action;
    case 'B': out = key(mac::kDown, 0, mods, "Down"); return Input::Action;
    case 'C': out = key(mac::kRight, 0, mods, "Right"); return Input::Action;
    case 'D': out = key(mac::kLeft, 0, mods, "Left"); return Input::Action;
    case 'H': out = key(mac::kHome, 0, mods, "Home"); return Input::Action;
    case 'F': out = key(mac::kEnd, 0, mods, "End"); return Input::Action;
    case '~': break;
    default: return Input::Ignore;
  }
  // The number before the first ';' or '~': "5~" gives "5" (PageUp), "3;5~" gives "3" (Delete with
  // Control).
  const std::string number = seq.substr(0, seq.find_first_of(";~"));
  if (number == "1" || number == "7") out = key(mac::kHome, 0, mods, "Home");
  else if (number == "4" || number == "8") out = key(mac::kEnd, 0, mods, "End");
  else if (number == "3") out = key(mac::kForwardDelete, 0x7F, mods, "Delete");
  else if (number == "5") out = key(mac::kPageUp, 0, mods, "PageUp");
  else if (number == "6") out = key(mac::kPageDown, 0, mods, "PageDown");
  else return Input::Ignore;
  return Input::Action;
}

// Blocks until a byte arrives. Ctrl letters stand in for keys a terminal cannot send, as
// `interactive_keys_help` lists them.
Input read_input(Action& out) {
  auto b = read_byte(-1);
  if (!b) return Input::End;
  switch (*b) {
    case 0x03:  // Ctrl-C
    case 0x04:  // Ctrl-D
      return Input::Quit;
    // Ctrl-T becomes a lone Shift tap held for 10 ms.
    case 0x14: out = simple(Action::Kind::ShiftTap, "Shift tap"); out.number = 10; return Input::Action;
    case 0x06: out = key(mac::kAnsiA, 'F', VORN_MOD_CONTROL | VORN_MOD_SHIFT, "Ctrl-Shift-F"); return Input::Action;
    case 0x10: out = key(mac::kAnsiA, '.', VORN_MOD_CONTROL, "Ctrl-."); return Input::Action;
    case 0x0B: out = simple(Action::Kind::CapsLock, "Caps Lock"); return Input::Action;
    case 0x18: out = key(mac::kDelete, 0x08, VORN_MOD_CONTROL, "Ctrl-Backspace"); return Input::Action;
    case 0x0C: return Input::ClearText;
    // Terminals send either DEL or BS for Backspace, so both map to it.
    case 0x7F:
    case 0x08: out = key(mac::kDelete, 0x08, 0, "Backspace"); return Input::Action;
    // With ICRNL off Enter arrives as CR; LF is accepted too.
    case 0x0D:
    case 0x0A: out = key(mac::kReturn, '\r', 0, "Enter"); return Input::Action;
    case 0x09: out = key(mac::kTab, '\t', 0, "Tab"); return Input::Action;
    case 0x20: out = key(mac::kSpace, ' ', 0, "Space"); return Input::Action;
    case 0x1B: return read_escape(out);
    default: break;
  }
  // Control bytes without a mapping are dropped.
  if (*b < 0x20) return Input::Ignore;
  if (*b < 0x80) {
    const char32_t c = *b;
    // Capitals carry Shift, as a keyboard would send them.
    out = key(mac::kAnsiA, c, (c >= 'A' && c <= 'Z') ? static_cast<std::uint32_t>(VORN_MOD_SHIFT) : 0u, std::string(1, static_cast<char>(*b)));
    return Input::Action;
  }
  // A UTF-8 sequence: its continuation bytes follow at once.
  const int len = *b >= 0xF0 ? 4 : *b >= 0xE0 ? 3 : *b >= 0xC0 ? 2 : 0;
  if (len == 0) return Input::Ignore;
  std::string bytes(1, static_cast<char>(*b));
  // Keeps only the lead byte's payload bits. E4 B8 AD: 0x04, then (0x04<<6)|0x38, then (…<<6)|0x2D
  // gives U+4E2D.
  char32_t c = *b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (int i = 1; i < len; ++i) {
    auto n = read_byte(30);
    // A missing or non-continuation byte drops the whole character; the byte already read is not
    // put back.
    if (!n || (*n & 0xC0) != 0x80) return Input::Ignore;
    bytes.push_back(static_cast<char>(*n));
    c = (c << 6) | (*n & 0x3F);
  }
  out = key(mac::kAnsiA, c, 0, bytes);
  return Input::Action;
}

int terminal_width() {
  winsize w{};
  // Falls back to 80 columns when the size cannot be read or is 20 or fewer.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 20) return w.ws_col;
  return 80;
}

// The last `max_lines` lines of the text, each line's tail when it is long.
std::vector<std::string> text_tail(const std::string& text, std::size_t max_lines, std::size_t max_chars) {
  // Starts with one empty line, so empty text yields one empty line and a trailing newline yields
  // an empty last line.
  std::vector<std::string> lines{""};
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  // Keeps only the last `max_lines` lines.
  if (lines.size() > max_lines) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(max_lines));
  for (std::string& l : lines) {
    // Trims from the front one character at a time, skipping continuation bytes so the cut always
    // falls on a character boundary. Width is counted in characters, not display columns.
    while (count_chars(l) > max_chars) {
      std::size_t cut = 1;
      while (cut < l.size() && (static_cast<unsigned char>(l[cut]) & 0xC0) == 0x80) ++cut;
      l.erase(0, cut);
    }
  }
  return lines;
}

void draw(const Typist& t, const std::string& title, const std::string& last_key, const std::string& note) {
  const ResultCopy& r = t.last();
  const int width = terminal_width();
  // Moves the cursor home and clears the screen; the whole screen is redrawn after each key.
  std::string s = "\x1b[H\x1b[2J";
  s += "\x1b[1mvorn-type\x1b[0m  " + title + "\n";
  s += "\x1b[2mCtrl-T 中/英 (Shift tap)  Ctrl-F 简/繁  Ctrl-P 中/英标点  Ctrl-K Caps Lock  "
       "Ctrl-X delete candidate  Ctrl-L clear text  Ctrl-C quit\x1b[0m\n\n";

  s += "\x1b[1mText\x1b[0m\n";
  // Four columns fewer than the terminal width, which leaves room for the two-space indent.
  for (const std::string& line : text_tail(t.text(), 8, static_cast<std::size_t>(width > 10 ? width - 4 : 10))) {
    s += "  " + line + "\n";
  }
  s += "\n";

  // The composition with its caret.
  const std::size_t at = utf16_to_byte_offset(r.preedit, r.caret);
  s += "\x1b[1mComposition\x1b[0m  ";
  if (r.preedit.empty()) {
    s += "\x1b[2m(none)\x1b[0m";
  } else {
    // The caret is drawn as an inverse-video space between the two underlined halves.
    s += "\x1b[4m" + r.preedit.substr(0, at) + "\x1b[0m\x1b[7m \x1b[0m\x1b[4m" + r.preedit.substr(at) + "\x1b[0m";
  }
  s += "\n";

  s += "\x1b[1mCandidates\x1b[0m   ";
  if (r.candidates.empty()) {
    s += "\x1b[2m(none)\x1b[0m";
  } else {
    for (std::size_t i = 0; i < r.candidates.size(); ++i) {
      std::string item = std::to_string(i + 1) + "." + r.candidates[i].text;
      if (!r.candidates[i].comment.empty()) item += "\x1b[2m(" + r.candidates[i].comment + ")\x1b[0m";
      // `highlighted` is 0-based, while the numbers shown start at 1.
      if (i == r.highlighted) item = "\x1b[7m" + item + "\x1b[0m";
      s += item + "  ";
    }
    // `page` is 0-based and is shown 1-based.
    s += "\x1b[2m page " + std::to_string(r.page + 1) + "/" + std::to_string(r.total_pages) +
         (r.has_prev ? " ◀" : "  ") + (r.has_next ? " ▶" : "") + "\x1b[0m";
  }
  s += "\n\n";

  s += std::string("Mode ") + (r.english_mode ? "英" : "中") + "   Punctuation " + (r.english_punct ? "英" : "中") +
       "   Charset " + (r.traditional ? "繁" : "简") + "   Caps Lock " + (t.caps_on() ? "on" : "off");
  if (r.badge) s += "   \x1b[7m " + *r.badge + " \x1b[0m";
  s += "\n";
  // "consumed" means the engine took the key; otherwise the key went to the client text.
  s += "\x1b[2mlast key: " + (last_key.empty() ? std::string("-") : last_key) +
       (last_key.empty() ? "" : (r.consumed ? " (consumed)" : " (to the client)")) + "\x1b[0m";
  if (!note.empty()) s += "   " + note;
  s += "\n";
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

const char* interactive_keys_help() {
  return "Interactive keys (the terminal cannot send every key an input method sees):\n"
         "  letters, digits, punctuation   typed as keys (capitals with Shift)\n"
         "  Space Enter Tab Backspace Esc  themselves; arrows, Home, End, PgUp, PgDn, Delete too\n"
         "  Alt-Left / Alt-Right           the caret by one character (Option+arrow)\n"
         "  Ctrl-T                         a lone Shift tap: Chinese / English input\n"
         "  Ctrl-F                         Ctrl+Shift+F: simplified / traditional\n"
         "  Ctrl-P                         Ctrl+.: Chinese / English punctuation\n"
         "  Ctrl-K                         Caps Lock on / off\n"
         "  Ctrl-X                         Ctrl+Backspace: delete the highlighted candidate\n"
         "  Ctrl-L                         clear the text shown\n"
         "  Ctrl-C, Ctrl-D                 quit (a pending composition is inserted as typed)\n";
}

int run_interactive(Typist& typist, const std::string& title) {
  // Raw mode and the full-screen drawing both need a terminal on input and output.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "vorn-type: the interactive mode needs a terminal; use --script for scripted input\n");
    return 2;
  }
  // `sa_flags` stays zero, so an interrupted poll or read returns EINTR and `read_byte` sees
  // `g_stop`. SIGINT still matters, because with ISIG off it can only come from outside the
  // terminal.
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  {
    // Scoped so the terminal is restored before the final newline is printed.
    RawMode raw;
    if (!raw.active()) {
      std::fprintf(stderr, "vorn-type: cannot switch the terminal to raw input\n");
      return 2;
    }
    std::string last_key;
    std::string note;
    draw(typist, title, last_key, note);
    while (!g_stop) {
      Action a;
      const Input in = read_input(a);
      if (in == Input::Quit || in == Input::End) break;
      // The note is cleared for each key, but an ignored key does not redraw, so the old note
      // stays on screen until the next drawn key.
      note.clear();
      if (in == Input::Ignore) continue;
      if (in == Input::ClearText) {
        typist.clear_text();
      } else {
        std::string info;
        // The engine's extra info is discarded here; only a refusal is shown.
        if (!typist.run(a, &info)) note = "(refused)";
        last_key = a.label;
      }
      draw(typist, title, last_key, note);
    }
    // Inserts any pending composition into the text, then draws the final state once.
    typist.deactivate();
    draw(typist, title, "quit", "");
  }
  std::printf("\n");
  return 0;
}

}  // namespace vorn_type
