// Windows for tests: they show nothing and record what was done to them,
// all windows of one host in one log, so the order of calls across the
// host and its windows can be read back. A test moves or resizes a window
// as a user would with setFrame().
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/window_host.h"

namespace vorn::app::platform {

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(std::shared_ptr<WindowContent> content, std::shared_ptr<std::vector<std::string>> log)
      : content_(std::move(content)), log_(std::move(log)) {}

  std::shared_ptr<WindowContent> content() const override { return content_; }
  void setTitle(std::string title) override;
  std::string title() const override { return title_; }
  void setStyleMask(std::uint32_t mask) override;
  std::uint32_t styleMask() const override { return styleMask_; }
  Rect frame() const override { return frame_; }
  void setContentSize(Size size) override;
  void center() override;
  void makeKeyAndOrderFront() override;
  void close() override;
  bool isVisible() const override { return visible_; }

  // What the user does: moves or resizes the window. Not logged.
  void setFrame(Rect frame) { frame_ = frame; }

 private:
  std::shared_ptr<WindowContent> content_;
  std::shared_ptr<std::vector<std::string>> log_;
  std::string title_;
  std::uint32_t styleMask_ = 0;
  Rect frame_;
  bool visible_ = false;
};

class HeadlessWindowHost final : public WindowHost {
 public:
  std::shared_ptr<Window> makeWindow(std::shared_ptr<WindowContent> content) override;
  void activateIgnoringOtherApps() override;

  // Every window made, in order.
  const std::vector<std::shared_ptr<HeadlessWindow>>& windows() const { return windows_; }
  // Every call on the host and its windows, in order: "make", "title <t>",
  // "style <mask>", "contentSize <w> <h>", "center", "front", "close",
  // "activate".
  const std::vector<std::string>& log() const { return *log_; }
  void clearLog() { log_->clear(); }

 private:
  std::vector<std::shared_ptr<HeadlessWindow>> windows_;
  std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

}  // namespace vorn::app::platform
