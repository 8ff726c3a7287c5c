// The screenshot tool's other desktop services on GTK and X11:
//  - pasteboards: the general one is the CLIPBOARD selection, owned while
//    it holds data and served in the types put on it (PNG as image/png,
//    TIFF as image/tiff), the data kept until another client takes the
//    selection; other names keep their data in this process;
//  - the workspace: the active window's client (_NET_ACTIVE_WINDOW and its
//    _NET_WM_PID) as the front application, re-activated through the
//    window manager; without a window manager, the top-level window that
//    has the keyboard focus, given the focus back directly;
//  - save panels: a GTK file chooser, not modal, answering on the main loop;
//  - alerts: GTK message dialogs run modally;
//  - sounds: the display bell for every named sound and the alert sound
//    (the desktop's event sounds need a sound server this layer does not
//    talk to); sound files are not played.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/pasteboard.h"
#include "platform/sound.h"
#include "platform/workspace.h"

namespace vorn::app::platform {

// The MIME type the clipboard offers for a pasteboard type; the type
// itself when it is one already ("image/png"), empty when unknown.
std::string mimeTypeForPasteboardType(const std::string& type);

class GtkPasteboards final : public Pasteboards {
 public:
  std::shared_ptr<Pasteboard> named(const std::string& name) override;

 private:
  std::map<std::string, std::shared_ptr<Pasteboard>, std::less<>> boards_;
};

class X11Workspace final : public Workspace {
 public:
  std::optional<RunningApplication> frontmostApplication() override;
  bool activate(const RunningApplication& app) override;
  // The folder a save panel starts in: the desktop folder when it exists,
  // else the pictures folder, else home (never the working directory).
  std::optional<std::filesystem::path> desktopDirectory() override;

 private:
  unsigned long lastActiveWindow_ = 0;  // the X window last seen active
  int lastActivePid_ = 0;
};

// File choosers: the screenshot's save panel runs beside the overlay
// (non-modal); the preferences window's open and save panels are modal.
class GtkSavePanels final : public Panels {
 public:
  void beginSavePanel(const SavePanelOptions& options, SavePanelCompletion completion) override;
  std::optional<std::filesystem::path> runOpenPanel(const OpenPanelOptions& options) override;
  std::optional<std::filesystem::path> runSavePanel(const SavePanelOptions& options) override;
};

class GtkAlerts final : public AlertService {
 public:
  std::size_t runModal(const Alert& alert) override;
};

class X11Sounds final : public SoundService {
 public:
  std::shared_ptr<Sound> soundFromFile(const std::filesystem::path& path) override;
  std::shared_ptr<Sound> namedSound(const std::string& name) override;
  void beep() override;
};

// The first of `candidates` that is a folder, else `home`.
std::filesystem::path firstExistingFolder(const std::vector<std::optional<std::filesystem::path>>& candidates,
                                          const std::filesystem::path& home);

}  // namespace vorn::app::platform
