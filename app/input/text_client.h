// How the input controller writes to a client: four operations, which a
// client object may implement itself or which an adapter provides over the
// platform's text-input protocol.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/text_input.h"

namespace vorn::app {

class VornTextClient : public virtual platform::ClientObject {
 public:
  // Inserts committed text.
  virtual void vornInsertText(const std::string& text) = 0;
  // Shows marked text with the caret `caretUTF16` code units into it.
  virtual void vornSetMarkedText(const std::string& text, std::int64_t caretUTF16) = 0;
  // The caret's rectangle in screen coordinates, when the client knows it.
  virtual std::optional<platform::Rect> vornCaretRect() = 0;
  // The client application's bundle identifier ("" when it has none).
  virtual std::string vornBundleIdentifier() = 0;
  // Whether the client keeps the marked text it shows as its text when the
  // composition is ended from outside (platform::TextInputClient's
  // commitsMarkedTextItself); none do unless they say so.
  virtual bool vornCommitsMarkedTextItself() { return false; }
};

// VornTextClient over a platform text-input client. Replacement ranges are
// always "not found" (the marked text, else the selection).
class TextInputClientAdapter final : public VornTextClient {
 public:
  explicit TextInputClientAdapter(std::shared_ptr<platform::TextInputClient> raw) : raw_(std::move(raw)) {}

  void vornInsertText(const std::string& text) override;
  // The caret is kept inside the text: below 0 it is 0, past the end it is
  // the text's length in UTF-16 code units.
  void vornSetMarkedText(const std::string& text, std::int64_t caretUTF16) override;
  // The line-height rectangle of character 0; none when it is empty.
  std::optional<platform::Rect> vornCaretRect() override;
  std::string vornBundleIdentifier() override;
  bool vornCommitsMarkedTextItself() override { return raw_->commitsMarkedTextItself(); }

  const std::shared_ptr<platform::TextInputClient>& raw() const { return raw_; }

 private:
  std::shared_ptr<platform::TextInputClient> raw_;
};

// The client to write to for a sender: the sender itself when it is a
// VornTextClient, a new adapter when it is a platform text-input client,
// otherwise (or without a sender) none.
std::shared_ptr<VornTextClient> resolveClient(const std::shared_ptr<platform::ClientObject>& sender);

}  // namespace vorn::app
