// One screenshot overlay session.
#include "screenshot/session.h"

#include <utility>

#include "platform/mouse.h"

namespace vorn::app {

// ---- Session

struct ScreenshotSession::Key {};

// Key is only declared in the header and defined here, so Key{} can be built only in this file;
// the public constructor that takes it is thereby reachable only through create(), which makes
// every session shared-owned and lets shared_from_this() work.
std::shared_ptr<ScreenshotSession> ScreenshotSession::create(std::vector<ScreenshotSessionCapture> captures,
                                                             VornAppConfig config, ScreenshotInkChange onInkChange,
                                                             Completion completion,
                                                             ScreenshotOverlayServices services) {
  return std::make_shared<ScreenshotSession>(Key{}, std::move(captures), std::move(config), std::move(onInkChange),
                                             std::move(completion), std::move(services));
}

// Only stores its arguments; no window or overlay exists until show().
ScreenshotSession::ScreenshotSession(const Key&, std::vector<ScreenshotSessionCapture> captures, VornAppConfig config,
                                     ScreenshotInkChange onInkChange, Completion completion,
                                     ScreenshotOverlayServices services)
    : services_(std::move(services)),
      captures_(std::move(captures)),
      config_(std::move(config)),
      onInkChange_(std::move(onInkChange)),
      completion_(std::move(completion)) {}

void ScreenshotSession::show() {
  // A second show(), or one after finish(), does nothing, so overlays are made once per session.
  if (!overlays_.empty() || hasFinished_) return;
  // Holds the session alive: an overlay's show() may end the session, and the completion may drop
  // the owner's last reference.
  auto self = shared_from_this();
  for (auto& capture : captures_) {
    auto overlay = ScreenshotOverlayController::create(capture.screen, std::move(capture.captured), config_,
                                                       onInkChange_, services_);
    overlay->setSession(weak_from_this());
    overlays_.push_back(std::move(overlay));
  }
  // Each capture's image has been moved into its controller, so the list is emptied rather than
  // kept with moved-from entries.
  captures_.clear();
  // Copied: showing may end the session (a key handler, a faulty host).
  const auto overlays = overlays_;
  for (const auto& overlay : overlays) overlay->show();
  // A show() above ended the session, which already closed every overlay, so no overlay is
  // focused.
  if (hasFinished_) return;
  const platform::Point pointer = services_.mouse->location();
  // Only the first overlay whose display frame contains the pointer is focused; when none does,
  // focus is left as the shows left it.
  for (const auto& overlay : overlays) {
    if (overlay->screen().frame.contains(pointer)) {
      overlay->focus();
      break;
    }
  }
}

void ScreenshotSession::finish(Result result) {
  if (hasFinished_) return;
  // Keeps this object alive through the completion, which may release the session's owner.
  auto self = shared_from_this();
  // Set before closing, so a finish() re-entered from a close() returns at the first line.
  hasFinished_ = true;
  captures_.clear();
  // overlays_ is empty while the controllers close, so anything that reads overlays() or calls
  // overlayDidSelect() during a close sees no overlays.
  auto overlays = std::move(overlays_);
  overlays_.clear();
  for (const auto& overlay : overlays) overlay->close();
  overlays.clear();  // the controllers go here, unless one is running a method
  // Moved out and cleared so the completion cannot run twice; onInkChange_ is dropped too, leaving
  // only the local copy to be called.
  auto completion = std::move(completion_);
  completion_ = nullptr;
  onInkChange_ = nullptr;
  if (completion) completion(std::move(result));
}

void ScreenshotSession::overlayDidSelect(const ScreenshotOverlayController& overlay) {
  auto self = shared_from_this();
  // Copied for the same reason as in show(): clearing a selection may call back into the session.
  const auto overlays = overlays_;
  for (const auto& other : overlays) {
    if (other.get() != &overlay) other->clearSelection();
  }
}

}  // namespace vorn::app
