// How the input controller writes to a client.
#include "input/text_client.h"

#include <algorithm>

#include "platform/unicode_text.h"

namespace vorn::app {

void TextInputClientAdapter::vornInsertText(const std::string& text) {
  raw_->insertText(text, platform::TextRange::none());
}

void TextInputClientAdapter::vornSetMarkedText(const std::string& text, std::int64_t caretUTF16) {
  // The caret is counted in UTF-16 code units, the platform's range unit, so the clamp bound must
  // be too: for "héllo" (six UTF-8 bytes, five code units) a caret of 9 becomes 5.
  const auto length = static_cast<std::int64_t>(platform::text::utf16Length(text));
  const std::int64_t caret = std::clamp<std::int64_t>(caretUTF16, 0, length);
  // An empty range at the caret places the insertion point without selecting any of the marked
  // text.
  raw_->setMarkedText(text, platform::TextRange{caret, 0}, platform::TextRange::none());
}

std::optional<platform::Rect> TextInputClientAdapter::vornCaretRect() {
  const platform::Rect r = raw_->lineHeightRectangle(0);
  // An empty rectangle is treated as the client not knowing where its caret is.
  if (r.isEmpty()) return std::nullopt;
  return r;
}

std::string TextInputClientAdapter::vornBundleIdentifier() { return raw_->bundleIdentifier().value_or(""); }

std::shared_ptr<VornTextClient> resolveClient(const std::shared_ptr<platform::ClientObject>& sender) {
  // A sender that implements both interfaces is used directly rather than wrapped.
  if (auto own = std::dynamic_pointer_cast<VornTextClient>(sender)) return own;
  if (auto raw = std::dynamic_pointer_cast<platform::TextInputClient>(sender)) {
    // Each call makes a fresh adapter sharing ownership of the sender.
    return std::make_shared<TextInputClientAdapter>(std::move(raw));
  }
  return nullptr;
}

}  // namespace vorn::app
