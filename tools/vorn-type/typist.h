// The typing tool's view of one session: it builds key events the way a
// macOS front end fills them, keeps a copy of the last result, plays the
// client application (inserting commits and the keys the engine leaves
// alone), and parses the scripted mode's key syntax.
//
// The engine is reached only through its C header: the tool is a client of
// the shared library like any front end. Text is encoded as UTF-8 by the
// engine's base library, linked into the tool on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn_engine.h"

namespace vorn_type {

// macOS virtual key codes of the keys the engine names.
namespace mac {
inline constexpr std::uint32_t kAnsiA = 0x00;  // any unnamed key: the character decides
inline constexpr std::uint32_t kReturn = 0x24;
inline constexpr std::uint32_t kTab = 0x30;
inline constexpr std::uint32_t kSpace = 0x31;
inline constexpr std::uint32_t kDelete = 0x33;  // backward delete
inline constexpr std::uint32_t kEscape = 0x35;
inline constexpr std::uint32_t kShift = 0x38;
inline constexpr std::uint32_t kCapsLock = 0x39;
inline constexpr std::uint32_t kRightShift = 0x3C;
inline constexpr std::uint32_t kHome = 0x73;
inline constexpr std::uint32_t kPageUp = 0x74;
inline constexpr std::uint32_t kForwardDelete = 0x75;
inline constexpr std::uint32_t kEnd = 0x77;
inline constexpr std::uint32_t kPageDown = 0x79;
inline constexpr std::uint32_t kLeft = 0x7B;
inline constexpr std::uint32_t kRight = 0x7C;
inline constexpr std::uint32_t kDown = 0x7D;
inline constexpr std::uint32_t kUp = 0x7E;
}  // namespace mac

struct CandidateCopy {
  std::string text;
  std::string comment;
};

// A result copied out of the session at once (its texts are only lent).
struct ResultCopy {
  bool consumed = false;
  std::optional<std::string> commit;
  std::string preedit;
  std::uint32_t caret = 0;
  std::vector<CandidateCopy> candidates;
  std::uint32_t highlighted = 0;
  std::uint32_t page = 0;
  std::uint32_t total_pages = 0;
  bool has_prev = false;
  bool has_next = false;
  bool english_mode = false;
  bool english_punct = false;
  bool traditional = false;
  std::optional<std::string> badge;
};

ResultCopy copy_result(const VornKeyResult& r);

// One action of a script or of the terminal.
struct Action {
  enum class Kind {
    Key,          // a key down: code, character, modifiers
    ShiftTap,     // a lone Shift press and release, `number` ms apart
    CapsLock,     // Caps Lock pressed: the lock flips
    PageForward,  // vorn_session_step_page
    PageBack,
    Select,       // vorn_session_select_candidate(number)
    SelectAt,     // vorn_session_select_candidate_at(number)
    SuppressAt,   // vorn_session_suppress_candidate_at(number)
    Pick,         // the candidate whose text is `text`, by its global index
    ToggleMode,
    ToggleCharset,
    TogglePunct,
    T9,           // vorn_session_set_t9(number != 0)
    Filter,       // vorn_session_filter_t9_syllable(text, or NULL when empty)
    Caret,        // vorn_session_move_caret(number, by character)
    CaretSyllable,
    Wait,         // the clock moves `number` ms
    Reset,        // vorn_session_reset
    Deactivate,   // vorn_session_deactivate, the pending text inserted
    Activate,     // vorn_session_activate(text)
    Stats,        // prints the statistics JSON
    Export,       // prints the exported lexicon
    Flush,        // vorn_engine_flush_user_dict
    Import,       // vorn_engine_import_file(text)
  };
  Kind kind = Kind::Key;
  std::string label;  // as written, for the output
  std::uint32_t code = 0;
  char32_t character = 0;
  std::uint32_t modifiers = 0;
  bool right = false;  // ShiftTap: the right Shift key
  std::int64_t number = 0;
  std::string text;
};

// Parses the scripted mode's syntax: every character outside braces is one
// key (white space separates and is not typed); {name} is a named key, a
// chord such as {ctrl+shift+f} or {alt+left}, or a session or engine call
// such as {pick:你好} or {page+}. An error names the bad token.
struct ParseResult {
  std::vector<Action> actions;
  std::string error;
};
ParseResult parse_script(std::string_view script);

class Typist {
 public:
  Typist(VornEngine* engine, VornSession* session);

  // Runs one action; false when the engine refused it (a call returned
  // false). Output of informational actions (stats, export) goes to `info`.
  bool run(const Action& action, std::string* info = nullptr);

  // Key events as a macOS front end sends them.
  bool key_down(std::uint32_t code, char32_t character, std::uint32_t modifiers);
  bool shift_tap(bool right, std::uint64_t hold_ms);
  bool caps_lock();

  const ResultCopy& last() const { return last_; }
  // The text of the client: commits, and the keys the engine did not consume.
  const std::string& text() const { return text_; }
  void clear_text() { text_.clear(); }
  bool caps_on() const { return caps_on_; }
  std::uint64_t keys_sent() const { return keys_sent_; }
  // Ends the composition the way a client switch does, inserting what was
  // pending.
  void deactivate();

  // One line describing the last result, for the scripted mode.
  std::string describe(std::string_view label) const;

 private:
  std::uint64_t next_time();
  VornKeyEvent event(std::uint32_t code, char32_t character, std::uint8_t phase, std::uint32_t modifiers);
  bool send(const VornKeyEvent& e);
  bool take(bool ok, const VornKeyResult& r);
  void client_key(std::uint32_t code, char32_t character, std::uint32_t modifiers);

  VornEngine* engine_;
  VornSession* session_;
  ResultCopy last_;
  std::string text_;
  std::uint64_t clock_ms_ = 0;
  std::int16_t utc_offset_ = 0;
  bool caps_on_ = false;
  std::uint64_t keys_sent_ = 0;
};

// The text of a string the engine handed over, which it frees; `if_null`
// for NULL.
std::string owned_text(char* text, std::string_view if_null = {});

// Small UTF-8 helpers of the tool's own (it encodes with base/utf8.h).
// Removes the last character of valid UTF-8 text.
void pop_utf8(std::string& s);
// The byte offset of a position counted in UTF-16 code units.
std::size_t utf16_to_byte_offset(std::string_view s, std::uint32_t units);
// Number of characters.
std::size_t count_chars(std::string_view s);
// A text in double quotes with \", \\ and control characters escaped.
std::string quoted(std::string_view s);

}  // namespace vorn_type
