// The client side of the input method: the text-editing application that
// the input method writes into. The input-method server hands each call a
// "sender", any object standing for the client; a sender that can take
// text is a TextInputClient.
//
// Ranges count UTF-16 code units, the way clients index their text.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/geometry.h"

namespace vorn::app::platform {

// Anything the input-method server passes as the sender of a call. Senders
// are held in shared_ptr; whoever keeps one for later keeps it weakly.
class ClientObject {
 public:
  virtual ~ClientObject() = default;
};

// A range of a client's text in UTF-16 code units.
struct TextRange {
  // "Not found": as a replacement range it means "the current selection or
  // marked text, wherever that is".
  static constexpr std::int64_t notFound = std::numeric_limits<std::int64_t>::max();

  std::int64_t location = notFound;
  std::int64_t length = 0;

  static constexpr TextRange none() { return {notFound, notFound}; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// The text-input protocol of a client. Every call runs on the main thread.
class TextInputClient : public virtual ClientObject {
 public:
  // Inserts committed text in place of `replacementRange` (none(): the
  // marked text when there is some, else the selection). Marked text is
  // gone afterwards.
  virtual void insertText(const std::string& text, TextRange replacementRange) = 0;
  // Shows `text` as marked (composing) text in place of `replacementRange`
  // (none(): the current marked text, else the selection), with
  // `selectionRange` inside it; a zero-length selection is the caret. An
  // empty text removes the marked text.
  virtual void setMarkedText(const std::string& text, TextRange selectionRange, TextRange replacementRange) = 0;
  // The line-height rectangle of the character at `characterIndex`, in
  // global screen coordinates; an empty rectangle when the client cannot
  // tell. (The platform also gives the character's attributes; the input
  // method needs none of them.)
  virtual Rect lineHeightRectangle(std::int64_t characterIndex) = 0;
  // The client application's bundle identifier, when it has one.
  virtual std::optional<std::string> bundleIdentifier() = 0;
  // Whether the client itself turns the marked text it shows into text
  // when the composition is ended from outside the input method (the focus
  // leaves the client, or the client resets its input). The input method
  // then only ends its composition: text it inserted as well would come
  // twice, or reach whichever client has the focus by then.
  virtual bool commitsMarkedTextItself() { return false; }
};

}  // namespace vorn::app::platform
