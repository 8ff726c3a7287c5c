// The two neighbours the input method calls: the screenshot tool and the
// preferences window, each behind a small interface that main installs.
// Until one is installed, the preferences window is the real one and the
// screenshot tool a recording stand-in, made on first use.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/preferences_tab.h"
#include "settings/screenshot_config.h"

namespace vorn::app {

class ScreenshotService {
 public:
  virtual ~ScreenshotService() = default;
  // Applies the hot-key setting and starts following settings changes.
  virtual void start() = 0;
  // Unregisters the hot key, stops following settings, cancels a capture.
  virtual void stop() = 0;
  // An interactive capture of every display (ignored while one runs).
  virtual void beginCapture() = 0;
  // The shortcut registered as the hot key right now, if any.
  virtual std::optional<ScreenshotShortcut> effectiveShortcut() const = 0;

  // The effective shortcut as the menu shows it ("Ctrl+Alt+A"), or "" without one.
  std::string effectiveShortcutDisplayString() const {
    const auto s = effectiveShortcut();
    return s ? s->displayString() : std::string();
  }
};

class PreferencesService {
 public:
  virtual ~PreferencesService() = default;
  // Opens the window on `initialTab` (or brings it to the front as it is).
  virtual void show(PreferencesTab initialTab) = 0;
};

// The preferences window: its process-wide controller.
class PreferencesWindowService final : public PreferencesService {
 public:
  void show(PreferencesTab initialTab) override;
};

// Stand-ins that do nothing but remember what they were asked.
class RecordingScreenshotService final : public ScreenshotService {
 public:
  // Log entries: "start", "stop", "beginCapture".
  void start() override { log.emplace_back("start"); }
  void stop() override { log.emplace_back("stop"); }
  void beginCapture() override { log.emplace_back("beginCapture"); }
  std::optional<ScreenshotShortcut> effectiveShortcut() const override { return shortcut; }

  std::optional<ScreenshotShortcut> shortcut;
  std::vector<std::string> log;
};

class RecordingPreferencesService final : public PreferencesService {
 public:
  void show(PreferencesTab initialTab) override { shown.push_back(initialTab); }
  std::vector<PreferencesTab> shown;
};

// The installed services. When nothing is installed, the accessors make
// the real preferences window service and a recording screenshot stand-in.
std::shared_ptr<ScreenshotService> screenshotService();
std::shared_ptr<PreferencesService> preferencesService();
void installScreenshotService(std::shared_ptr<ScreenshotService> service);
void installPreferencesService(std::shared_ptr<PreferencesService> service);

}  // namespace vorn::app
