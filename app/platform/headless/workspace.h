// The running applications for tests: the frontmost one is scripted, and
// activating one makes it frontmost. Every activation is logged.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "platform/workspace.h"

namespace vorn::app::platform {

class HeadlessWorkspace final : public Workspace {
 public:
  std::optional<RunningApplication> frontmostApplication() override { return frontmost_; }
  bool activate(const RunningApplication& app) override {
    activations_.push_back(app);
    if (quit_.count(app.processIdentifier)) return false;
    frontmost_ = app;
    return true;
  }
  std::optional<std::filesystem::path> desktopDirectory() override { return desktop_; }

  void setFrontmost(std::optional<RunningApplication> app) { frontmost_ = std::move(app); }
  // The application with this process number has quit: activating it fails.
  void markQuit(int processIdentifier) { quit_.insert(processIdentifier); }
  void setDesktopDirectory(std::optional<std::filesystem::path> dir) { desktop_ = std::move(dir); }
  // Every activate() call, in order.
  const std::vector<RunningApplication>& activations() const { return activations_; }

 private:
  std::optional<RunningApplication> frontmost_;
  std::optional<std::filesystem::path> desktop_;
  std::set<int> quit_;
  std::vector<RunningApplication> activations_;
};

}  // namespace vorn::app::platform
