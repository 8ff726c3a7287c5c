// Still images of whole displays at their full pixel resolution.
#include "screenshot/capture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/main_loop.h"
#include "platform/registry.h"
#include "platform/screen_capture_backend.h"
#include "screenshot/support.h"

namespace vorn::app {

std::string ScreenshotCaptureError::errorDescription() const {
  // Each kind maps to its fixed user text. The return after the switch is reached only for a value
  // outside the enum.
  switch (kind_) {
    case Kind::captureFailed:
      return "截屏失败：" + message_;
    case Kind::permissionDenied:
      return "未获得“屏幕录制”权限";
    case Kind::displayNotFound:
      return "找不到对应的显示器";
  }
  return {};
}

std::optional<std::uint32_t> vornDisplayID(const platform::Screen& screen) {
  // A screen description without a number entry yields none.
  if (!screen.screenNumber) return std::nullopt;
  // The upper bound is held as a double: 2^32 - 1, which a double represents exactly.
  constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
  if (const auto* i = std::get_if<std::int64_t>(&*screen.screenNumber)) {
    // Integers outside the range give none: -1 and 4294967296 are rejected, while 7 gives 7.
    if (*i < 0 || *i > static_cast<std::int64_t>(kMax)) return std::nullopt;
    return static_cast<std::uint32_t>(*i);
  }
  if (const auto* d = std::get_if<double>(&*screen.screenNumber)) {
    // Doubles must be whole and in range: 3.0 gives 3, while 3.5 gives none. NaN fails the range
    // test because every comparison with it is false.
    if (!(*d >= 0 && *d <= kMax) || std::trunc(*d) != *d) return std::nullopt;
    return static_cast<std::uint32_t>(*d);
  }
  return std::nullopt;  // text or a Boolean
}

namespace ScreenshotPermission {

bool isGranted(platform::ScreenCaptureBackend& backend) { return backend.preflightAccess(); }
bool request(platform::ScreenCaptureBackend& backend) { return backend.requestAccess(); }
void openSystemSettings(platform::ScreenCaptureBackend& backend) { backend.openPermissionSettings(); }
bool hasSystemSettings(platform::ScreenCaptureBackend& backend) { return backend.hasPermissionSettings(); }

// These overloads forward to the ones above, using the installed capture backend.
bool isGranted() { return isGranted(platform::screenCaptureBackend()); }
bool request() { return request(platform::screenCaptureBackend()); }
void openSystemSettings() { openSystemSettings(platform::screenCaptureBackend()); }
bool hasSystemSettings() { return hasSystemSettings(platform::screenCaptureBackend()); }

}  // namespace ScreenshotPermission

ScreenshotCaptureServices ScreenshotCaptureServices::installed() {
  // Both stop the process with a message when nothing is installed.
  platform::mainLoop();
  platform::screenCaptureBackend();
  // By this point both lookups above have succeeded, so the registry's pointers are set.
  const auto& p = platform::installed();
  return {p.screenCaptureBackend, p.mainLoop};
}

namespace ScreenshotCaptureService {

double effectiveScale(double backingScaleFactor) {
  // Example: 2 gives 2, while 0.5, 1, NaN and infinity all give 1.
  return std::isfinite(backingScaleFactor) && backingScaleFactor > 1 ? backingScaleFactor : 1;
}

namespace {

// One side in pixels: rounded half away from zero, at least 1.
int pixelLength(double points, double scale) {
  // Example: a width of 1440 points at scale 2 gives 2880 pixels, while 0.4 points at scale 1
  // rounds to 0 and is clamped up to 1.
  const long long n = roundedToInteger(points * scale);
  return static_cast<int>(std::clamp<long long>(n, 1, std::numeric_limits<int>::max()));
}

// One capture on its way. The backend's answers continue it; each wait
// takes only the first answer, and the caller hears exactly once.
class CaptureRun : public std::enable_shared_from_this<CaptureRun> {
 public:
  CaptureRun(ScreenshotCaptureServices services, platform::Screen screen,
             std::function<void(ScreenshotCaptureResult)> completion)
      : backend_(std::move(services.backend)),
        loop_(std::move(services.mainLoop)),
        screen_(std::move(screen)),
        completion_(std::move(completion)) {}

  void start() {
    // The permission is only checked here, never requested. Without it, the run finishes before
    // any call to the backend.
    if (!backend_->preflightAccess()) return finish(ScreenshotCaptureError::permissionDenied());
    const auto id = vornDisplayID(screen_);
    if (!id) return finish(ScreenshotCaptureError::displayNotFound());
    displayID_ = *id;
    // The callback holds a strong pointer to the run. This keeps it alive until the backend
    // answers, even though capture() keeps nothing.
    backend_->shareableDisplays([self = shared_from_this()](platform::ScreenCaptureBackend::DisplaysResult r) {
      self->displaysListed(std::move(r));
    });
  }

 private:
  enum class Stage { listing, capturing, finished };

  void displaysListed(platform::ScreenCaptureBackend::DisplaysResult result) {
    // Only the first display-list answer counts. A repeated answer, or one arriving after another
    // stage, is dropped.
    if (stage_ != Stage::listing) return;
    if (const auto* error = std::get_if<std::string>(&result)) {
      return finish(ScreenshotCaptureError::captureFailed(*error));
    }
    // Anything other than an error string is the list of shareable display numbers.
    const auto& ids = std::get<std::vector<std::uint32_t>>(result);
    if (std::find(ids.begin(), ids.end(), displayID_) == ids.end()) {
      return finish(ScreenshotCaptureError::displayNotFound());
    }
    // The whole display with no window left out: every display is captured
    // before any overlay opens, and the floating windows are hidden by then.
    scale_ = effectiveScale(screen_.backingScaleFactor);
    // Example: a frame of 1512 by 982 points at scale 2 asks for 3024 by 1964 pixels.
    const platform::PixelSize size{pixelLength(screen_.frame.width(), scale_),
                                   pixelLength(screen_.frame.height(), scale_)};
    // The stage advances before the image is requested, so a late second display list is ignored.
    stage_ = Stage::capturing;
    backend_->captureDisplay(displayID_, size, /*showsCursor=*/false,
                             [self = shared_from_this()](platform::ScreenCaptureBackend::ImageResult r) {
                               self->imageTaken(std::move(r));
                             });
  }

  void imageTaken(platform::ScreenCaptureBackend::ImageResult result) {
    // Only the first image answer while capturing is accepted.
    if (stage_ != Stage::capturing) return;
    if (const auto* error = std::get_if<std::string>(&result)) {
      return finish(ScreenshotCaptureError::captureFailed(*error));
    }
    CapturedScreen captured;
    captured.image = std::get<platform::Image>(std::move(result));
    // pointSize is the frame in points, not pixels; image holds the pixels.
    captured.pointSize = platform::Size{screen_.frame.width(), screen_.frame.height()};
    captured.scale = scale_;
    captured.displayID = displayID_;
    finish(std::move(captured));
  }

  // Hands the result to the caller on a later turn of the main loop, once.
  void finish(ScreenshotCaptureResult result) {
    // Guarantees a single delivery, even if a failure and a success both arrive.
    if (stage_ == Stage::finished) return;
    stage_ = Stage::finished;
    // Without a completion, nothing is posted.
    if (!completion_) return;
    auto completion = std::move(completion_);
    completion_ = nullptr;
    // The result is posted even when finish runs synchronously from start(). The completion
    // therefore never runs inside capture() itself.
    loop_->post([completion = std::move(completion), result = std::move(result)] { completion(result); });
  }

  std::shared_ptr<platform::ScreenCaptureBackend> backend_;
  std::shared_ptr<platform::MainLoop> loop_;
  platform::Screen screen_;
  std::function<void(ScreenshotCaptureResult)> completion_;
  Stage stage_ = Stage::listing;
  std::uint32_t displayID_ = 0;
  double scale_ = 1;
};

}  // namespace

void capture(const platform::Screen& screen, std::function<void(ScreenshotCaptureResult)> completion,
             ScreenshotCaptureServices services) {
  // The run is not stored anywhere. Its pending backend callbacks own it, and after an early
  // failure it ends once start() returns, its result already posted.
  std::make_shared<CaptureRun>(std::move(services), screen, std::move(completion))->start();
}

}  // namespace ScreenshotCaptureService

}  // namespace vorn::app
