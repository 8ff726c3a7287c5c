// Dialogs that need an answer from the user: open and save panels, run
// modally or (the save panel) begun without blocking, and modal alerts.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn::app::platform {

struct SavePanelOptions {
  // File name extensions offered, without the dot ("png"); empty: any.
  std::vector<std::string> allowedExtensions;
  bool canCreateDirectories = true;
  std::string nameFieldStringValue;
  // The folder the panel opens in; none: the panel's own choice.
  std::optional<std::filesystem::path> directory;
  friend bool operator==(const SavePanelOptions&, const SavePanelOptions&) = default;
};

struct OpenPanelOptions {
  // File name extensions offered, without the dot, compared without regard
  // to ASCII case; empty: any file.
  std::vector<std::string> allowedExtensions;
  bool allowsMultipleSelection = false;
  bool canChooseDirectories = false;
  friend bool operator==(const OpenPanelOptions&, const OpenPanelOptions&) = default;
};

// The file chosen, or none when the panel was cancelled.
using SavePanelCompletion = std::function<void(std::optional<std::filesystem::path>)>;

class Panels {
 public:
  virtual ~Panels() = default;
  // Opens a save panel on its own (not attached to a window) and returns at
  // once; `completion` runs on the main loop when it closes, whatever the
  // answer.
  virtual void beginSavePanel(const SavePanelOptions& options, SavePanelCompletion completion) = 0;
  // Runs an open panel for one file and waits for the user: the file
  // chosen, or none when cancelled.
  virtual std::optional<std::filesystem::path> runOpenPanel(const OpenPanelOptions& options) = 0;
  // Runs a save panel and waits for the user: the file named, or none when
  // cancelled.
  virtual std::optional<std::filesystem::path> runSavePanel(const SavePanelOptions& options) = 0;
};

enum class AlertStyle { warning, informational, critical };

struct Alert {
  AlertStyle style = AlertStyle::warning;
  std::string messageText;
  std::string informativeText;
  // Button titles, the first one the default.
  std::vector<std::string> buttons;
  friend bool operator==(const Alert&, const Alert&) = default;
};

class AlertService {
 public:
  virtual ~AlertService() = default;
  // Shows `alert` and waits for the user: the index of the button chosen.
  virtual std::size_t runModal(const Alert& alert) = 0;
};

}  // namespace vorn::app::platform
