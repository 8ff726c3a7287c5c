// Screen capture for tests. The permission, the list of displays and each
// display's picture or failure are scripted; every request is logged.
// Answers arrive on the main loop after a scripted delay (0: the next turn).
//
// A display's picture is, in order of preference: an image set for it
// (returned as it is), a PNG file set for it (read at capture time and
// returned as it is; an unreadable file is a capture error), or pixels made
// up at the size asked for, different for every display and every position:
// opaque, red the display number, green x mod 256, blue y mod 256.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen_capture_backend.h"

namespace vorn::app::platform {

class MainLoop;

class HeadlessScreenCapture final : public ScreenCaptureBackend {
 public:
  // Answers go to `loop`, or to the installed main loop when none is given.
  explicit HeadlessScreenCapture(std::shared_ptr<MainLoop> loop = nullptr) : loop_(std::move(loop)) {}

  bool preflightAccess() override;
  bool requestAccess() override;
  void openPermissionSettings() override { ++openSettingsCount_; }
  bool hasPermissionSettings() const override { return hasPermissionSettings_; }
  void setHasPermissionSettings(bool has) { hasPermissionSettings_ = has; }
  void shareableDisplays(std::function<void(DisplaysResult)> completion) override;
  void captureDisplay(std::uint32_t displayID, PixelSize size, bool showsCursor,
                      std::function<void(ImageResult)> completion) override;

  // Script. Permission starts granted; a request grants it when
  // grantsOnRequest is set (it is not at first).
  void setGranted(bool granted) { granted_ = granted; }
  void setGrantsOnRequest(bool grants) { grantsOnRequest_ = grants; }
  // The shareable displays, at first {1} (the headless screen list's one display).
  void setDisplays(std::vector<std::uint32_t> ids) { displays_ = std::move(ids); }
  // Listing the displays fails with `text`; nothing undoes it.
  void failListing(std::string text) { listingError_ = std::move(text); }
  void setImage(std::uint32_t displayID, Image image) { images_[displayID] = std::move(image); }
  void setImageFile(std::uint32_t displayID, std::filesystem::path png) { files_[displayID] = std::move(png); }
  void failCapture(std::uint32_t displayID, std::string text) { captureErrors_[displayID] = std::move(text); }
  // Seconds before each answer arrives.
  void setDelay(double seconds) { delay_ = seconds; }
  // Delivers every answer twice, as a faulty system might.
  void setAnswersTwice(bool on) { answersTwice_ = on; }

  // Log.
  struct CaptureRequest {
    std::uint32_t displayID;
    PixelSize size;
    bool showsCursor;
    friend bool operator==(const CaptureRequest&, const CaptureRequest&) = default;
  };
  const std::vector<CaptureRequest>& captureRequests() const { return captureRequests_; }
  int preflightCount() const { return preflightCount_; }
  int requestCount() const { return requestCount_; }
  int openSettingsCount() const { return openSettingsCount_; }
  int listingCount() const { return listingCount_; }

  // The made-up picture of `displayID` at `size`.
  static Image syntheticImage(std::uint32_t displayID, PixelSize size);

 private:
  template <class Result>
  void answer(std::function<void(Result)> completion, Result result);
  ImageResult picture(std::uint32_t displayID, PixelSize size) const;

  std::shared_ptr<MainLoop> loop_;
  bool granted_ = true;
  bool grantsOnRequest_ = false;
  std::vector<std::uint32_t> displays_{1};
  std::optional<std::string> listingError_;
  std::map<std::uint32_t, Image> images_;
  std::map<std::uint32_t, std::filesystem::path> files_;
  std::map<std::uint32_t, std::string> captureErrors_;
  double delay_ = 0;
  bool answersTwice_ = false;
  std::vector<CaptureRequest> captureRequests_;
  int preflightCount_ = 0;
  int requestCount_ = 0;
  int openSettingsCount_ = 0;
  bool hasPermissionSettings_ = true;
  int listingCount_ = 0;
};

}  // namespace vorn::app::platform
