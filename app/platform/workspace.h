// The running applications as the desktop sees them: which one is in
// front, bringing one to the front, and the user's standard folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vorn::app::platform {

// A running application: its process number and bundle identifier, when
// it has one.
struct RunningApplication {
  int processIdentifier = 0;
  std::optional<std::string> bundleIdentifier;
  friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class Workspace {
 public:
  virtual ~Workspace() = default;
  // The application that has the keyboard now, if any.
  virtual std::optional<RunningApplication> frontmostApplication() = 0;
  // Brings `app` to the front with no options; false when it cannot be
  // (it has quit, for instance).
  virtual bool activate(const RunningApplication& app) = 0;
  // The user's Desktop folder, if the desktop names one.
  virtual std::optional<std::filesystem::path> desktopDirectory() = 0;
};

}  // namespace vorn::app::platform
