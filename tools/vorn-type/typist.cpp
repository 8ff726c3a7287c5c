// vorn-type: one session driven key by key as a front end drives it.
#include "typist.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "base/utf8.h"

namespace vorn_type {

// ---------------------------------------------------------------------------
// UTF-8

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Decodes one character at `pos` (advancing it); U+FFFD for a broken byte.
char32_t next_char(std::string_view s, std::size_t& pos) {
  // A lead byte below 0x80 is one byte; 0xC0, 0xE0 and 0xF0 and above give 2, 3 and 4. A
  // continuation byte as the lead gives 0.
  const auto b0 = static_cast<unsigned char>(s[pos]);
  std::size_t len = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  // A bad lead byte or a sequence cut off by the end of `s` advances one byte and yields U+FFFD.
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    // On a bad continuation byte only the lead byte is skipped, so the next byte is decoded again
    // as a possible lead. Surrogate encodings such as ED A0 80 are not rejected and decode to
    // their code point.
    if (!is_continuation(s[pos + i])) {
      ++pos;
      return 0xFFFD;
    }
    c = (c << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  }
  pos += len;
  return c;
}

}  // namespace

void pop_utf8(std::string& s) {
  while (!s.empty() && is_continuation(s.back())) s.pop_back();
  if (!s.empty()) s.pop_back();
}

std::size_t utf16_to_byte_offset(std::string_view s, std::uint32_t units) {
  std::size_t pos = 0;
  std::uint32_t seen = 0;
  while (pos < s.size() && seen < units) {
    const char32_t c = next_char(s, pos);
    // Characters at U+10000 and above count as two UTF-16 units. For "a😀b" with `units` 2 the
    // result is 5: the caret lands after the whole emoji, never inside it. A count past the end
    // gives `s.size()`.
    seen += c >= 0x10000 ? 2 : 1;
  }
  return pos;
}

std::size_t count_chars(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) {
    // Counts every byte that does not continue a character, so a broken byte still counts as one
    // character.
    if (!is_continuation(c)) ++n;
  }
  return n;
}

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

// ---------------------------------------------------------------------------
// Results

ResultCopy copy_result(const VornKeyResult& r) {
  // Null strings become empty, and candidates are copied only when the array pointer is set. This
  // copy outlives the engine's result struct.
  ResultCopy c;
  c.consumed = r.consumed != 0;
  if (r.has_commit && r.commit_text) c.commit = std::string(r.commit_text);
  c.preedit = r.preedit_text ? r.preedit_text : "";
  c.caret = r.preedit_caret_utf16;
  for (std::uint32_t i = 0; r.candidates && i < r.candidate_count; ++i) {
    c.candidates.push_back({r.candidates[i].text ? r.candidates[i].text : "",
                            r.candidates[i].comment ? r.candidates[i].comment : ""});
  }
  c.highlighted = r.highlighted_index;
  c.page = r.page_index;
  c.total_pages = r.total_pages;
  c.has_prev = r.has_prev_page != 0;
  c.has_next = r.has_next_page != 0;
  c.english_mode = r.ascii_mode != 0;
  c.english_punct = r.english_punct != 0;
  c.traditional = r.traditional != 0;
  if (r.hud_badge) c.badge = std::string(r.hud_badge);
  return c;
}

// ---------------------------------------------------------------------------
// Script syntax

namespace {

struct NamedKey {
  const char* name;
  std::uint32_t code;
  char32_t character;
};

// Looked up case-insensitively. `lbrace` and `rbrace` exist because braces delimit script tokens.
constexpr NamedKey kNamedKeys[] = {
    {"space", mac::kSpace, U' '},       {"enter", mac::kReturn, U'\r'},   {"return", mac::kReturn, U'\r'},
    {"tab", mac::kTab, U'\t'},          {"esc", mac::kEscape, 0x1B},      {"escape", mac::kEscape, 0x1B},
    {"bs", mac::kDelete, 0x08},         {"backspace", mac::kDelete, 0x08}, {"del", mac::kForwardDelete, 0x7F},
    {"delete", mac::kForwardDelete, 0x7F}, {"left", mac::kLeft, 0},     {"right", mac::kRight, 0},
    {"up", mac::kUp, 0},                {"down", mac::kDown, 0},          {"home", mac::kHome, 0},
    {"end", mac::kEnd, 0},              {"pgup", mac::kPageUp, 0},        {"pageup", mac::kPageUp, 0},
    {"pgdn", mac::kPageDown, 0},        {"pagedown", mac::kPageDown, 0},  {"lbrace", mac::kAnsiA, U'{'},
    {"rbrace", mac::kAnsiA, U'}'},
};

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

std::optional<std::int64_t> parse_int(std::string_view s) {
  // Eighteen characters at most, so the value always fits in `int64_t`. A lone sign or any
  // non-digit is rejected.
  if (s.empty() || s.size() > 18) return std::nullopt;
  bool negative = false;
  if (s.front() == '-' || s.front() == '+') {
    negative = s.front() == '-';
    s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
  }
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

// A printable character typed on an unnamed key; capitals come with Shift.
Action char_key(char32_t c, std::string label) {
  Action a;
  a.kind = Action::Kind::Key;
  a.label = std::move(label);
  a.code = mac::kAnsiA;
  a.character = c;
  if (c >= U'A' && c <= U'Z') a.modifiers = VORN_MOD_SHIFT;
  return a;
}

// Known names come first, then `shift`, `rshift` (10 ms taps) and `caps`, then a token of exactly
// one character of U+0020 or above.
std::optional<Action> named_key(std::string_view name, std::string label) {
  const std::string lower = ascii_lower(name);
  for (const NamedKey& k : kNamedKeys) {
    if (lower == k.name) {
      Action a;
      a.kind = Action::Kind::Key;
      a.label = std::move(label);
      a.code = k.code;
      a.character = k.character;
      return a;
    }
  }
  if (lower == "shift" || lower == "rshift") {
    Action a;
    a.kind = Action::Kind::ShiftTap;
    a.label = std::move(label);
    a.right = lower == "rshift";
    a.number = 10;
    return a;
  }
  if (lower == "caps") {
    Action a;
    a.kind = Action::Kind::CapsLock;
    a.label = std::move(label);
    return a;
  }
  // One character stands for itself: {+}, {:}.
  std::size_t pos = 0;
  if (!name.empty()) {
    const char32_t c = next_char(name, pos);
    if (pos == name.size() && c >= 0x20) return char_key(c, std::move(label));
  }
  return std::nullopt;
}

// Splits modifier prefixes at each '+'. A '+' as the last character ends the loop and becomes the
// key: "ctrl++" gives Control with '+'. At least one modifier is required, and the key must be a
// real key, not a Shift tap or Caps Lock.
std::optional<Action> chord(std::string_view token, std::string label) {
  std::uint32_t mods = 0;
  std::string_view rest = token;
  while (true) {
    const std::size_t plus = rest.find('+');
    if (plus == std::string_view::npos || plus + 1 == rest.size()) break;
    const std::string mod = ascii_lower(rest.substr(0, plus));
    if (mod == "ctrl" || mod == "control") {
      mods |= VORN_MOD_CONTROL;
    } else if (mod == "alt" || mod == "opt" || mod == "option") {
      mods |= VORN_MOD_ALT;
    } else if (mod == "shift") {
      mods |= VORN_MOD_SHIFT;
    } else if (mod == "cmd" || mod == "meta" || mod == "super") {
      mods |= VORN_MOD_META;
    } else {
      return std::nullopt;
    }
    rest.remove_prefix(plus + 1);
  }
  if (mods == 0) return std::nullopt;
  auto key = named_key(rest, std::move(label));
  if (!key || key->kind != Action::Kind::Key) return std::nullopt;
  // A letter with Shift is the capital, as a keyboard gives it.
  if ((mods & VORN_MOD_SHIFT) && key->character >= U'a' && key->character <= U'z') key->character -= 32;
  key->modifiers |= mods;
  return key;
}

// Three tables: names without an argument, names with an integer, and names with free text; `t9`
// accepts only "on" or "off". A name whose argument shape does not fit yields nullopt.
std::optional<Action> call(std::string_view token, std::string label) {
  const std::size_t colon = token.find(':');
  const std::string name = ascii_lower(token.substr(0, colon));
  const std::string_view arg = colon == std::string_view::npos ? std::string_view() : token.substr(colon + 1);
  const bool has_arg = colon != std::string_view::npos;
  Action a;
  a.label = std::move(label);
  using K = Action::Kind;
  struct Plain {
    const char* name;
    K kind;
  };
  static constexpr Plain kPlain[] = {
      {"page+", K::PageForward},        {"page-", K::PageBack},        {"toggle-mode", K::ToggleMode},
      {"toggle-charset", K::ToggleCharset}, {"toggle-punct", K::TogglePunct}, {"reset", K::Reset},
      {"deactivate", K::Deactivate},    {"stats", K::Stats},           {"export", K::Export},
      {"flush", K::Flush},
  };
  if (!has_arg) {
    for (const Plain& p : kPlain) {
      if (name == p.name) {
        a.kind = p.kind;
        return a;
      }
    }
    return std::nullopt;
  }
  struct Numeric {
    const char* name;
    K kind;
  };
  static constexpr Numeric kNumeric[] = {
      {"select", K::Select}, {"select-at", K::SelectAt}, {"suppress", K::SuppressAt}, {"caret", K::Caret},
      {"caret-syl", K::CaretSyllable}, {"wait", K::Wait}, {"shift", K::ShiftTap}, {"rshift", K::ShiftTap},
  };
  for (const Numeric& n : kNumeric) {
    if (name == n.name) {
      auto v = parse_int(arg);
      if (!v) return std::nullopt;
      a.kind = n.kind;
      a.number = *v;
      // `shift:N` and `rshift:N` give the tap's hold time in milliseconds; `rshift` sets the
      // right-hand key.
      a.right = name == "rshift";
      return a;
    }
  }
  if (name == "t9") {
    if (arg != "on" && arg != "off") return std::nullopt;
    a.kind = K::T9;
    a.number = arg == "on" ? 1 : 0;
    return a;
  }
  struct Textual {
    const char* name;
    K kind;
  };
  static constexpr Textual kTextual[] = {
      {"pick", K::Pick}, {"filter", K::Filter}, {"activate", K::Activate}, {"import", K::Import}};
  for (const Textual& t : kTextual) {
    if (name == t.name) {
      a.kind = t.kind;
      a.text = std::string(arg);
      return a;
    }
  }
  return std::nullopt;
}

}  // namespace

// Outside braces, whitespace is skipped and every other character becomes one key labelled with
// its own bytes. The first error stops parsing and leaves the actions parsed so far.
ParseResult parse_script(std::string_view script) {
  ParseResult out;
  std::size_t pos = 0;
  while (pos < script.size()) {
    const std::size_t start = pos;
    const char32_t c = next_char(script, pos);
    if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r') continue;
    if (c == U'{') {
      const std::size_t close = script.find('}', pos);
      if (close == std::string_view::npos) {
        out.error = "unclosed { in the script at byte " + std::to_string(start);
        return out;
      }
      const std::string_view token = script.substr(pos, close - pos);
      // The label keeps the braces, so "{ctrl+a}" is shown as typed.
      std::string label(script.substr(start, close + 1 - start));
      pos = close + 1;
      std::optional<Action> a;
      // A token with ':' tries `call` first. The rest try `named_key`, then `call` for plain names
      // such as `reset` and `page+`, then `chord`. `{:}` fails in `call` and then becomes the ':'
      // key.
      if (token.find(':') != std::string_view::npos) a = call(token, label);
      if (!a) a = named_key(token, label);
      if (!a) a = call(token, label);
      if (!a) a = chord(token, label);
      if (!a) {
        out.error = "unknown token " + label + " (see --help)";
        return out;
      }
      out.actions.push_back(std::move(*a));
      continue;
    }
    // Broken bytes come back from `next_char` as U+FFFD, so a literal U+FFFD is refused too.
    // Control characters other than the whitespace above are refused as well.
    if (c == 0xFFFD || c < 0x20) {
      out.error = "the script is not UTF-8 text";
      return out;
    }
    out.actions.push_back(char_key(c, std::string(script.substr(start, pos - start))));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Typist

Typist::Typist(VornEngine* engine, VornSession* session) : engine_(engine), session_(session) {}

std::uint64_t Typist::next_time() {
  using namespace std::chrono;
  const auto now = static_cast<std::uint64_t>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
  // Each timestamp is at least 10 ms after the previous one, even when the wall clock lags or a
  // `Wait` pushed `clock_ms_` ahead.
  clock_ms_ = now > clock_ms_ + 10 ? now : clock_ms_ + 10;
  const std::time_t t = static_cast<std::time_t>(clock_ms_ / 1000);
  std::tm local{};
  // The UTC offset is taken from the timestamp just issued and kept for the event.
  if (localtime_r(&t, &local) != nullptr) utc_offset_ = static_cast<std::int16_t>(local.tm_gmtoff / 60);
  return clock_ms_;
}

VornKeyEvent Typist::event(std::uint32_t code, char32_t character, std::uint8_t phase, std::uint32_t modifiers) {
  VornKeyEvent e;
  // Zeroing leaves every field not set below at 0. The Caps Lock modifier comes from the tool's
  // own state, not from the caller.
  std::memset(&e, 0, sizeof e);
  e.platform = VORN_PLATFORM_MACOS;
  e.phase = phase;
  e.key_code = code;
  e.character = static_cast<std::uint32_t>(character);
  e.modifiers = modifiers | (caps_on_ ? static_cast<std::uint32_t>(VORN_MOD_CAPS_LOCK) : 0u);
  e.timestamp_ms = next_time();
  e.utc_offset_minutes = utc_offset_;
  return e;
}

bool Typist::take(bool ok, const VornKeyResult& r) {
  if (!ok) return false;
  // Only a successful call replaces `last_`; any commit text is appended to the client text.
  last_ = copy_result(r);
  if (last_.commit) text_ += *last_.commit;
  return true;
}

bool Typist::send(const VornKeyEvent& e) {
  VornKeyResult r;
  std::memset(&r, 0, sizeof r);
  // Counts the attempt even when the engine refuses it.
  ++keys_sent_;
  return take(vorn_session_process_key(session_, &e, &r), r);
}

void Typist::client_key(std::uint32_t code, char32_t character, std::uint32_t modifiers) {
  // Chords with Control, Alt or Meta insert nothing into the client.
  if (modifiers & (VORN_MOD_CONTROL | VORN_MOD_ALT | VORN_MOD_META)) return;
  switch (code) {
    case mac::kSpace: text_ += ' '; return;
    case mac::kReturn: text_ += '\n'; return;
    case mac::kTab: text_ += '\t'; return;
    case mac::kDelete: pop_utf8(text_); return;
    default: break;
  }
  // Only printable characters up to U+10FFFF are appended; C0 controls, DEL and C1 controls are
  // dropped.
  if (character >= 0x20 && (character < 0x7F || character > 0x9F) && character <= 0x10FFFF) {
    vorn::utf8::append(text_, character);
  }
}

bool Typist::key_down(std::uint32_t code, char32_t character, std::uint32_t modifiers) {
  // With Caps Lock on a keyboard gives capitals.
  if (caps_on_ && character >= U'a' && character <= U'z' && !(modifiers & VORN_MOD_SHIFT)) character -= 32;
  if (!send(event(code, character, VORN_PHASE_KEY_DOWN, modifiers))) return false;
  // Like a macOS front end, the tool sends key downs and modifier changes
  // only; a key the engine leaves alone goes to the client.
  if (!last_.consumed) client_key(code, character, modifiers);
  return true;
}

bool Typist::shift_tap(bool right, std::uint64_t hold_ms) {
  const std::uint32_t code = right ? mac::kRightShift : mac::kShift;
  if (!send(event(code, 0, VORN_PHASE_FLAGS_CHANGED, VORN_MOD_SHIFT))) return false;
  // `next_time` adds at least 10 ms, so the release lands `hold_ms` after the press. With the
  // default 10, nothing is added here and the release is 10 ms later, or later still if the wall
  // clock has moved on.
  clock_ms_ += hold_ms > 10 ? hold_ms - 10 : 0;
  return send(event(code, 0, VORN_PHASE_FLAGS_CHANGED, 0));
}

bool Typist::caps_lock() {
  // Toggled before sending, so the event already carries the new state; it stays toggled even if
  // the engine refuses.
  caps_on_ = !caps_on_;
  return send(event(mac::kCapsLock, 0, VORN_PHASE_FLAGS_CHANGED, 0));
}

// Takes ownership of an engine-allocated string and frees it; null yields `if_null`.
std::string owned_text(char* text, std::string_view if_null) {
  if (text == nullptr) return std::string(if_null);
  std::string out(text);
  vorn_string_free(text);
  return out;
}

void Typist::deactivate() {
  // Whatever the engine returns from deactivation is added to the text, and the shown state is
  // cleared.
  text_ += owned_text(vorn_session_deactivate(session_));
  last_ = ResultCopy{};
}

bool Typist::run(const Action& a, std::string* info) {
  VornKeyResult r;
  std::memset(&r, 0, sizeof r);
  using K = Action::Kind;
  switch (a.kind) {
    case K::Key: return key_down(a.code, a.character, a.modifiers);
    // A negative hold time counts as zero.
    case K::ShiftTap: return shift_tap(a.right, a.number < 0 ? 0 : static_cast<std::uint64_t>(a.number));
    case K::CapsLock: return caps_lock();
    case K::PageForward: return take(vorn_session_step_page(session_, true, &r), r);
    case K::PageBack: return take(vorn_session_step_page(session_, false, &r), r);
    case K::Select:
      return a.number >= 0 && take(vorn_session_select_candidate(session_, static_cast<std::uint32_t>(a.number), &r), r);
    case K::SelectAt:
      return a.number >= 0 &&
             take(vorn_session_select_candidate_at(session_, static_cast<std::uint32_t>(a.number), &r), r);
    case K::SuppressAt:
      return a.number >= 0 &&
             take(vorn_session_suppress_candidate_at(session_, static_cast<std::uint32_t>(a.number), &r), r);
    case K::Pick: {
      std::uint32_t n = 0;
      // Asks for every candidate, then selects the first whose text matches exactly, by its
      // overall index.
      const VornCandidatePair* all = vorn_session_peek_candidates(session_, 0, 0xFFFFFFFFu, &n);
      for (std::uint32_t i = 0; i < n; ++i) {
        if (a.text == all[i].text) return take(vorn_session_select_candidate_at(session_, i, &r), r);
      }
      if (info) *info = "no candidate " + quoted(a.text);
      return false;
    }
    case K::ToggleMode: return take(vorn_session_toggle_input_mode(session_, &r), r);
    case K::ToggleCharset: return take(vorn_session_toggle_charset(session_, &r), r);
    case K::TogglePunct: return take(vorn_session_toggle_punctuation(session_, &r), r);
    // No result comes back, so the shown state is cleared.
    case K::T9: vorn_session_set_t9(session_, a.number != 0); last_ = ResultCopy{}; return true;
    case K::Filter:
      // An empty filter is passed as null.
      return take(vorn_session_filter_t9_syllable(session_, a.text.empty() ? nullptr : a.text.c_str(), &r), r);
    case K::Caret:
    case K::CaretSyllable: {
      // The range check comes before narrowing to 32 bits.
      if (a.number < INT32_MIN || a.number > INT32_MAX) return false;
      return take(vorn_session_move_caret(session_, static_cast<std::int32_t>(a.number), a.kind == K::CaretSyllable, &r),
                  r);
    }
    // Only moves the tool's clock forward; the next event's timestamp shows the gap.
    case K::Wait: if (a.number > 0) clock_ms_ += static_cast<std::uint64_t>(a.number); return true;
    case K::Reset: vorn_session_reset(session_); last_ = ResultCopy{}; return true;
    case K::Deactivate: deactivate(); return true;
    case K::Activate: return take(vorn_session_activate(session_, a.text.c_str(), &r), r);
    case K::Stats: if (info) *info = owned_text(vorn_engine_get_stats_json(engine_), "(none)"); return true;
    case K::Export: if (info) *info = owned_text(vorn_engine_export_user_tsv(engine_), "(none)"); return true;
    case K::Flush: return vorn_engine_flush_user_dict(engine_);
    case K::Import: {
      // Uses the wall clock directly, not the monotonic key clock.
      const auto now = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::system_clock::now().time_since_epoch())
                                                      .count());
      char* answer = vorn_engine_import_file(engine_, a.text.c_str(), now);
      if (answer == nullptr) return false;
      if (info) *info = answer;
      vorn_string_free(answer);
      return true;
    }
  }
  return false;
}

// One line per action, in the form: label, then "| key=value" fields. The page is shown 1-based,
// or "0/0" when there are no pages.
std::string Typist::describe(std::string_view label) const {
  const ResultCopy& r = last_;
  std::string cands;
  for (std::size_t i = 0; i < r.candidates.size(); ++i) {
    if (i) cands += ' ';
    cands += std::to_string(i + 1) + "." + r.candidates[i].text;
    if (!r.candidates[i].comment.empty()) cands += "(" + r.candidates[i].comment + ")";
  }
  std::string line(label);
  line += " | consumed=" + std::to_string(r.consumed ? 1 : 0);
  line += " commit=" + (r.commit ? quoted(*r.commit) : std::string("-"));
  line += " preedit=" + quoted(r.preedit);
  line += " caret=" + std::to_string(r.caret);
  line += " page=" + (r.total_pages ? std::to_string(r.page + 1) + "/" + std::to_string(r.total_pages) : "0/0");
  line += " hl=" + std::to_string(r.highlighted);
  line += " cands=" + quoted(cands);
  line += std::string(" mode=") + (r.english_mode ? "英" : "中");
  line += std::string(" punct=") + (r.english_punct ? "英" : "中");
  line += std::string(" charset=") + (r.traditional ? "繁" : "简");
  line += " badge=" + (r.badge ? quoted(*r.badge) : std::string("-"));
  return line;
}

}  // namespace vorn_type
