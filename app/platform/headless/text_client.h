// A text-editing client for tests: a document with a caret at its end,
// marked text in front of the caret, an ordered log of every call, and
// scripted answers for the caret rectangle and the bundle identifier.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/text_input.h"
#include "platform/unicode_text.h"

namespace vorn::app::platform {

class RecordingTextClient : public TextInputClient {
 public:
  explicit RecordingTextClient(std::optional<std::string> bundleIdentifier = std::string("com.example.editor"))
      : bundleIdentifier_(std::move(bundleIdentifier)) {}

  // Log entries: "insert <text>", "mark <text> <caret>" (the selection's
  // location; its length follows after a comma when not 0), "rect <index>".
  void insertText(const std::string& text, TextRange replacementRange) override {
    log_.push_back("insert " + text);
    replacementRanges_.push_back(replacementRange);
    document_ += text;
    markedText_.clear();
    selection_ = {};
  }
  void setMarkedText(const std::string& text, TextRange selectionRange, TextRange replacementRange) override {
    std::string entry = "mark " + text + " " + std::to_string(selectionRange.location);
    if (selectionRange.length != 0) entry += "," + std::to_string(selectionRange.length);
    log_.push_back(std::move(entry));
    replacementRanges_.push_back(replacementRange);
    markedText_ = text;
    selection_ = selectionRange;
  }
  Rect lineHeightRectangle(std::int64_t characterIndex) override {
    log_.push_back("rect " + std::to_string(characterIndex));
    if (!scriptedRects_.empty()) {
      const Rect r = scriptedRects_.front();
      scriptedRects_.pop_front();
      return r;
    }
    return caretRect_;
  }
  std::optional<std::string> bundleIdentifier() override { return bundleIdentifier_; }
  bool commitsMarkedTextItself() override { return commitsMarkedTextItself_; }

  // Whether this client keeps its marked text when the composition is ended
  // from outside, as IBus clients do with a preedit shown for committing.
  void setCommitsMarkedTextItself(bool commits) { commitsMarkedTextItself_ = commits; }
  // Such a client's own commit of its marked text ("keep <text>" in the
  // log; nothing without marked text). The headless server calls it before
  // it tells the controller of a deactivation or a commit request.
  void keepMarkedText() {
    if (markedText_.empty()) return;
    log_.push_back("keep " + markedText_);
    document_ += markedText_;
    markedText_.clear();
    selection_ = {};
  }

  // The committed text.
  const std::string& document() const { return document_; }
  const std::string& markedText() const { return markedText_; }
  bool hasMarkedText() const { return !markedText_.empty(); }
  // The selection inside the marked text (its location is the caret).
  TextRange markedSelection() const { return selection_; }
  // The caret in the whole text, UTF-16 code units: the end of the
  // document, plus the caret inside the marked text.
  std::int64_t caretUTF16() const {
    auto caret = static_cast<std::int64_t>(text::utf16Length(document_));
    if (hasMarkedText()) caret += selection_.location;
    return caret;
  }

  const std::vector<std::string>& log() const { return log_; }
  void clearLog() { log_.clear(); }
  // The replacement range of every insert and mark, in order.
  const std::vector<TextRange>& replacementRanges() const { return replacementRanges_; }

  // The caret rectangle answered from now on...
  void setCaretRect(Rect r) { caretRect_ = r; }
  // ...after these, one per question.
  void scriptCaretRects(std::vector<Rect> rects) { scriptedRects_.assign(rects.begin(), rects.end()); }
  void setBundleIdentifier(std::optional<std::string> id) { bundleIdentifier_ = std::move(id); }

 private:
  std::optional<std::string> bundleIdentifier_;
  bool commitsMarkedTextItself_ = false;
  std::string document_;
  std::string markedText_;
  TextRange selection_{};
  Rect caretRect_{100, 500, 2, 18};
  std::deque<Rect> scriptedRects_;
  std::vector<std::string> log_;
  std::vector<TextRange> replacementRanges_;
};

}  // namespace vorn::app::platform
