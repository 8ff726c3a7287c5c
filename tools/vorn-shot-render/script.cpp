// vorn-shot-render: parsing the canvas event scripts.
#include "script.h"

#include <charconv>
#include <cmath>
#include <map>

#include "key_events.h"

namespace vorn::shot_render {

using app::ScreenshotMouseEvent;
namespace platform = app::platform;

namespace {

// Strips spaces, tabs and carriage returns from both ends; because parseScript splits lines on
// '\n' alone, dropping '\r' here is what lets a script with CRLF endings parse.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits on single spaces only, so a tab stays inside a word; runs of spaces yield no empty words,
// e.g. "  10   20 " gives {"10", "20"}.
std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// How many words each verb takes (-1: any).
const std::map<std::string, int, std::less<>>& arity() {
  // parseScript refuses any verb not listed here, so runScript only meets these strings; a verb
  // added here also needs a branch there, or it runs with no effect.
  static const std::map<std::string, int, std::less<>> table = {
      {"press", 2}, {"drag", 2},  {"release", 2}, {"click", 2}, {"doubleclick", 2}, {"move", 2},
      {"key", -1},  {"tool", 1},  {"color", 1},   {"width", 1}, {"type", -1},       {"enter", 0},
      {"cancel", 0}, {"undo", 0}, {"toolbar", 1}};
  return table;
}

// Succeeds only when the whole word reads as a finite number: "12.5" passes; "12px", "+3", "inf"
// and "nan" fail, the last two through isfinite.
bool number(const std::string& word, double& out) {
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

// Whole word only; a value outside int makes from_chars report an error, so "99999999999" fails,
// but no narrower range is checked here.
bool integer(const std::string& word, int& out) {
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size();
}

ScreenshotMouseEvent mouse(ScreenshotMouseEvent::Kind kind, double x, double y, int clicks = 1) {
  return ScreenshotMouseEvent{kind, {x, y}, clicks, 0};
}

}  // namespace

// On failure `out` keeps every command appended before the bad one; line numbers start at 1 and
// count blank and comment lines, so messages match the script.
bool parseScript(std::string_view text, std::vector<Command>& out, std::string& error) {
  int lineNumber = 0;
  std::size_t start = 0;
  // '<=' also visits the text after the last '\n', so a final line without a newline is read; text
  // ending in '\n' yields one extra empty line, skipped below.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    ++lineNumber;
    start = end + 1;
    // '#' starts a comment only as the first non-blank character; the whole line goes, any ';' in
    // it included.
    if (trimmed(line).empty() || trimmed(line).front() == '#') continue;
    // Commands on one line are separated by ';' (typed text may not hold one).
    std::size_t from = 0;
    while (from <= line.size()) {
      std::size_t to = line.find(';', from);
      if (to == std::string_view::npos) to = line.size();
      const std::string_view part = trimmed(line.substr(from, to - from));
      from = to + 1;
      if (part.empty()) continue;
      Command c;
      c.line = lineNumber;
      const std::size_t space = part.find(' ');
      c.verb = std::string(part.substr(0, space));
      const std::string_view rest = space == std::string_view::npos ? "" : trimmed(part.substr(space + 1));
      const auto known = arity().find(c.verb);
      if (known == arity().end()) {
        error = "line " + std::to_string(lineNumber) + ": unknown command \"" + c.verb + "\"";
        return false;
      }
      // `type` always gets exactly one word, its trimmed text with inner spaces kept; a bare
      // "type" gives one empty word, which the any-count rule accepts.
      if (c.verb == "type") {
        c.words = {std::string(rest)};
      } else {
        c.words = words(rest);
      }
      // E.g. "press 10" gives one word against two and fails; `key` takes any count but needs its
      // name, the words after it being modifiers.
      if ((known->second >= 0 && static_cast<int>(c.words.size()) != known->second) ||
          (c.verb == "key" && c.words.empty())) {
        error = "line " + std::to_string(lineNumber) + ": wrong number of words for \"" + c.verb + "\"";
        return false;
      }
      out.push_back(std::move(c));
    }
  }
  return true;
}

bool runScript(const std::vector<Command>& commands, const ScriptTarget& target, std::string& error) {
  using Kind = ScreenshotMouseEvent::Kind;
  for (const Command& c : commands) {
    const auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(c.line) + ": " + c.verb + ": " + why;
      return false;
    };
    // Called before the canvas is looked up, so it also sees a command that then fails for want of
    // a canvas.
    if (target.beforeCommand) target.beforeCommand(c);
    // Held through the command: a key or a click may end the session.
    const std::shared_ptr<app::ScreenshotCanvasView> held = target.canvas ? target.canvas() : nullptr;
    if (!held) return fail("the session has ended");
    app::ScreenshotCanvasView& canvas = *held;
    double x = 0, y = 0;
    // Only the mouse verbs reach here with two words (`key` is excluded), so only they are read as
    // a point; others leave x and y at 0.
    if (c.words.size() == 2 && c.verb != "key" && (!number(c.words[0], x) || !number(c.words[1], y))) {
      return fail("not a point");
    }
    if (c.verb == "press") {
      canvas.handleMouseEvent(mouse(Kind::leftDown, x, y));
    } else if (c.verb == "drag") {
      canvas.handleMouseEvent(mouse(Kind::leftDragged, x, y));
    } else if (c.verb == "release") {
      canvas.handleMouseEvent(mouse(Kind::leftUp, x, y));
    } else if (c.verb == "click" || c.verb == "doubleclick") {
      canvas.handleMouseEvent(mouse(Kind::leftDown, x, y));
      canvas.handleMouseEvent(mouse(Kind::leftUp, x, y));
      if (c.verb == "doubleclick") {
        canvas.handleMouseEvent(mouse(Kind::leftDown, x, y, 2));
        canvas.handleMouseEvent(mouse(Kind::leftUp, x, y, 2));
      }
    } else if (c.verb == "move") {
      canvas.handleMouseEvent(mouse(Kind::moved, x, y, 0));
    } else if (c.verb == "key" || c.verb == "tool") {
      std::uint64_t flags = 0;
      for (std::size_t i = 1; i < c.words.size(); ++i) {
        const std::string& m = c.words[i];
        if (m == "cmd") {
          flags |= platform::modifier_flag::command;
        } else if (m == "shift") {
          flags |= platform::modifier_flag::shift;
        } else if (m == "option") {
          flags |= platform::modifier_flag::option;
        } else if (m == "control") {
          flags |= platform::modifier_flag::control;
        } else {
          return fail("unknown modifier \"" + m + "\"");
        }
      }
      if (!app::test::keyInfo(c.words[0])) return fail("unknown key \"" + c.words[0] + "\"");
      canvas.handleKey(app::test::keyDown(c.words[0], flags));
    } else if (c.verb == "color" || c.verb == "width") {
      int index = 0;
      if (!integer(c.words[0], index)) return fail("not an index");
      if (c.verb == "color") {
        canvas.setColor(index);
      } else {
        canvas.setLineWidth(index);
      }
    } else if (c.verb == "type" || c.verb == "enter" || c.verb == "cancel") {
      const auto field = target.overlay ? target.overlay->openTextField(&canvas) : nullptr;
      if (!field) return fail("no text field is open (click with the text tool first)");
      if (c.verb == "type") {
        field->type(c.words[0]);
      } else if (c.verb == "enter") {
        field->pressReturn();
      } else {
        field->pressEscape();
      }
    } else if (c.verb == "undo") {
      canvas.performUndo();
    } else if (c.verb == "toolbar") {
      if (!target.clickToolbar) return fail("no toolbar is placed outside a session (--session)");
      if (!target.clickToolbar(c.words[0])) return fail("no shown toolbar element \"" + c.words[0] + "\" took the click");
    }
  }
  return true;
}

}  // namespace vorn::shot_render
