// Still images of whole displays at their full pixel resolution, and the
// screen-recording permission they need.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/geometry.h"
#include "platform/image.h"
#include "platform/screen.h"

namespace vorn::app::platform {
class MainLoop;
class ScreenCaptureBackend;
}  // namespace vorn::app::platform

namespace vorn::app {

// One captured display.
struct CapturedScreen {
  // Of pointSize times scale in pixels, each side rounded.
  platform::Image image;
  // The display's frame size in points.
  platform::Size pointSize;
  // Pixels per point, never below 1.
  double scale = 1;
  std::uint32_t displayID = 0;
};

// The three ways a capture fails, with the texts the user sees.
class ScreenshotCaptureError {
 public:
  enum class Kind { captureFailed, permissionDenied, displayNotFound };

  // `message` is the capture service's own description of its failure.
  static ScreenshotCaptureError captureFailed(std::string message) {
    return ScreenshotCaptureError(Kind::captureFailed, std::move(message));
  }
  static ScreenshotCaptureError permissionDenied() { return ScreenshotCaptureError(Kind::permissionDenied, {}); }
  static ScreenshotCaptureError displayNotFound() { return ScreenshotCaptureError(Kind::displayNotFound, {}); }

  Kind kind() const { return kind_; }
  // The message of captureFailed; empty for the others.
  const std::string& message() const { return message_; }
  // "截屏失败：" followed directly by the message; "未获得“屏幕录制”权限";
  // "找不到对应的显示器".
  std::string errorDescription() const;

  friend bool operator==(const ScreenshotCaptureError&, const ScreenshotCaptureError&) = default;

 private:
  ScreenshotCaptureError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  Kind kind_;
  std::string message_;
};

using ScreenshotCaptureResult = std::variant<CapturedScreen, ScreenshotCaptureError>;

// The display number of `screen`: its description's entry when that is a
// whole number from 0 to 2^32 - 1; nothing when the entry is absent or
// anything else.
std::optional<std::uint32_t> vornDisplayID(const platform::Screen& screen);

// The screen-recording permission, as `backend` knows it (without one,
// the installed capture backend).
namespace ScreenshotPermission {
// Whether it is granted; never asks the user.
bool isGranted(platform::ScreenCaptureBackend& backend);
bool isGranted();
// Asks for it, perhaps with the system's prompt; whether it is granted.
bool request(platform::ScreenCaptureBackend& backend);
bool request();
// Opens the place in the system settings where it is granted.
void openSystemSettings(platform::ScreenCaptureBackend& backend);
void openSystemSettings();
// Whether the system has a place where it is granted (not on X11).
bool hasSystemSettings(platform::ScreenCaptureBackend& backend);
bool hasSystemSettings();
}  // namespace ScreenshotPermission

// What a capture runs on: the capture backend, and the main loop its
// result is handed over on.
struct ScreenshotCaptureServices {
  std::shared_ptr<platform::ScreenCaptureBackend> backend;
  std::shared_ptr<platform::MainLoop> mainLoop;

  // The installed capture backend and main loop; stops the process with a
  // message when either is not installed.
  static ScreenshotCaptureServices installed();
};

namespace ScreenshotCaptureService {

// Pixels per point for a reported backing scale: the scale itself when it
// is a finite number above 1, else 1.
double effectiveScale(double backingScaleFactor);

// Captures the whole of `screen`, without the mouse pointer, at its full
// pixel resolution, through `services`' capture backend. In order: the
// permission (never asked for here), the display number, the shareable
// displays (waited for), the display among them, the pixel size, the
// image (waited for). `completion` runs exactly once, on the main loop and
// never inside this call, with the capture or the first failure.
void capture(const platform::Screen& screen, std::function<void(ScreenshotCaptureResult)> completion,
             ScreenshotCaptureServices services = ScreenshotCaptureServices::installed());

}  // namespace ScreenshotCaptureService

}  // namespace vorn::app
