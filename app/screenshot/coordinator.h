// The screenshot tool's single point of control. It owns the global hot
// key (the configured shortcut, or a substitute when the default one is
// taken), keeps the screen-recording permission state the preferences
// window shows, and runs one capture at a time: checks, hiding the
// application's own panels, capturing every display, the overlay session,
// and finishing its result (pasteboard, save panel, toast, sound, giving
// the keyboard back to the application that was in front).
//
// Its collaborators come in one services record: installed() is the
// production wiring; tests build their own. Main thread only. The hot-key
// handler, the settings observer, the session's completion and the save
// panel's completion hold the coordinator weakly; the capture task holds it
// until it ends.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/image.h"
#include "platform/main_loop.h"
#include "platform/notification_center.h"
#include "platform/observable.h"
#include "platform/workspace.h"
#include "screenshot/capture.h"
#include "screenshot/hot_key.h"
#include "screenshot/overlay_services.h"
#include "screenshot/session.h"
#include "settings/preferences_store.h"
#include "settings/vorn_app_config.h"

namespace vorn::app::platform {
class Application;
class Bundle;
class Clock;
class Files;
class Pasteboards;
class ScreenCaptureBackend;
class ScreenList;
class SoundService;
}  // namespace vorn::app::platform

namespace vorn::app {

struct ScreenshotCoordinatorServices {
  // The settings model, when there is one; without one every setting is at
  // its default and nothing is stored.
  std::function<std::shared_ptr<PreferencesStore>()> preferences;
  std::shared_ptr<ScreenshotHotKeyService> hotKeys;
  // A toast in the status badge panel: text and seconds.
  std::function<void(const std::string&, double)> showToast;
  // Hides the candidate window, then the status badge.
  std::function<void()> hideOwnPanels;
  std::shared_ptr<platform::MainLoop> mainLoop;
  std::shared_ptr<platform::NotificationCenter> notificationCenter;
  std::shared_ptr<platform::ScreenList> screens;
  std::shared_ptr<platform::Workspace> workspace;
  // activate(): this application to the front, ignoring the others.
  std::shared_ptr<platform::Application> application;
  // Our own bundle identifier.
  std::shared_ptr<platform::Bundle> bundle;
  std::shared_ptr<platform::Pasteboards> pasteboards;
  std::shared_ptr<platform::Panels> panels;
  std::shared_ptr<platform::AlertService> alerts;
  std::shared_ptr<platform::SoundService> sounds;
  std::shared_ptr<platform::Clock> clock;
  std::shared_ptr<platform::Files> files;
  // The captures and the screen-recording permission.
  std::shared_ptr<platform::ScreenCaptureBackend> screenCapture;
  // What the overlay session opens its windows and canvases with.
  ScreenshotOverlayServices overlay;

  // The installed platform, the engine bridge's settings, the shared hot-key
  // service, candidate window and status badge.
  static ScreenshotCoordinatorServices installed();
};

class ScreenshotCoordinator : public std::enable_shared_from_this<ScreenshotCoordinator> {
 public:
  // Texts and durations the user sees.
  static constexpr char kDisabledToast[] = "截图功能已在偏好设置中关闭";
  static constexpr double kDisabledToastSeconds = 1.6;
  static constexpr double kFallbackToastSeconds = 2.6;
  static constexpr char kCopiedToast[] = "截图已复制到剪贴板";
  static constexpr double kCopiedToastSeconds = 1.6;
  static constexpr char kCopyFailedToast[] = "复制失败：无法生成图像";
  static constexpr char kSavedToastPrefix[] = "已保存 ";
  static constexpr double kSavedToastSeconds = 1.8;
  static constexpr char kSaveFailedToastPrefix[] = "保存失败：";
  static constexpr char kSaveNoPNGToast[] = "保存失败：无法生成 PNG 数据";
  static constexpr double kFailureToastSeconds = 2.4;
  static constexpr char kNotInEffect[] = "未生效";
  // How long the capture waits for the application's own panels to go.
  static constexpr double kCaptureDelaySeconds = 0.14;
  static constexpr char kCaptureSoundFile[] =
      "/System/Library/Components/CoreAudio.component/Contents/SharedSupport/SystemSounds/system/Screen Capture.aif";
  static constexpr char kFallbackSoundName[] = "Tink";
  static constexpr char kFileNamePrefix[] = "VornShot_";
  static constexpr char kFileNameSuffix[] = ".png";

  // The single instance over installed services, made on first use.
  static const std::shared_ptr<ScreenshotCoordinator>& shared();
  // Stops and forgets the single instance (tests).
  static void resetShared();
  static std::shared_ptr<ScreenshotCoordinator> make(ScreenshotCoordinatorServices services);
  ScreenshotCoordinator(const ScreenshotCoordinator&) = delete;
  ScreenshotCoordinator& operator=(const ScreenshotCoordinator&) = delete;

  // Observable state.
  platform::Observable<bool> isCapturing{false};
  platform::Observable<std::optional<ScreenshotShortcut>> effectiveShortcut;
  platform::Observable<std::optional<std::string>> registrationWarning;
  platform::Observable<bool> permissionGranted{false};
  platform::Observable<bool> hasCheckedPermission{false};

  // Applies the settings to the hot key and starts following settings saves.
  void start();
  // Unregisters the hot key, stops following settings, ends a capture that
  // is waiting or capturing, and cancels an open session.
  void stop();
  // Between start() and stop(): the coordinator holds the hot key (when
  // the settings want one) and follows the settings.
  bool isRunning() const { return configObserver_ != nullptr; }
  // Starts one capture unless one is running; returns at once.
  void beginCapture();
  void refreshPermission();
  // The place in the system settings where the permission is granted:
  // whether there is one (not on X11), and opening it.
  bool hasPermissionSettings() const;
  void openPermissionSettings();
  // Applies the settings' enabled flag and shortcut, even when unchanged.
  void reloadHotKey();
  // Lets the hot key's combination through to the application's own
  // windows while the returned hold lives: a shortcut field recording the
  // shortcut already set must see its press, not start a capture. The
  // combination is given back to the platform; the shortcut in effect and
  // the warning stay as shown; settings saved meanwhile wait. When the last
  // hold goes, the hot key is taken again: from the settings when they
  // were saved or reloaded meanwhile, else the shortcut that was in effect.
  // Nothing is taken again after stop().
  [[nodiscard]] std::shared_ptr<void> suspendHotKey();
  bool isHotKeySuspended() const { return suspensions_ > 0; }
  // The effective shortcut as shown ("Ctrl+Alt+A"), or "未生效".
  std::string effectiveShortcutDisplay() const;

  // Inspection.
  const std::shared_ptr<ScreenshotSession>& session() const { return session_; }
  const std::shared_ptr<ScreenshotHotKey>& hotKey() const { return hotKey_; }
  const std::optional<platform::RunningApplication>& previousApp() const { return previousApp_; }
  const ScreenshotCoordinatorServices& services() const { return services_; }

  // "VornShot_" + local date and time as yyyyMMdd_HHmmss + ".png".
  static std::string defaultFileName(platform::Clock& clock);

  struct Key;  // limits construction to make()
  ScreenshotCoordinator(const Key&, ScreenshotCoordinatorServices services);

 private:
  struct CaptureTask;

  VornAppConfig currentConfig() const;
  void reloadHotKeyIfNeeded();
  void applyHotKey(bool enabled, const ScreenshotShortcut& shortcut);
  void resumeHotKey();
  std::shared_ptr<ScreenshotHotKey> registerHotKey(const ScreenshotShortcut& shortcut);
  void requestPermissionThenRetry();
  void hideOwnPanels();
  void captureNext(const std::shared_ptr<CaptureTask>& task);
  void openSession(const std::shared_ptr<CaptureTask>& task);
  ScreenshotInkChange inkCallback() const;

  void handle(ScreenshotSession::Result result);
  void restorePreviousApp();
  void presentSavePanel(const platform::Image& image);
  void presentPermissionAlert();
  void presentCaptureError(const ScreenshotCaptureError& error);
  // False, with the pasteboard untouched, when no representation can be made.
  bool copyToPasteboard(const platform::Image& image);
  void playCaptureSound();
  void toast(const std::string& text, double seconds) const;

  ScreenshotCoordinatorServices services_;
  std::shared_ptr<ScreenshotHotKey> hotKey_;
  std::shared_ptr<ScreenshotSession> session_;
  platform::NotificationCenter::ObserverToken configObserver_;
  std::optional<ScreenshotShortcut> appliedShortcut_;
  std::optional<bool> appliedEnabled_;
  // While suspended: how many holds live, the shortcut that was registered
  // when the suspension began, and whether the settings are to be applied
  // anew at its end.
  int suspensions_ = 0;
  std::optional<ScreenshotShortcut> suspendedShortcut_;
  bool reloadWhenResumed_ = false;
  std::optional<platform::RunningApplication> previousApp_;
  std::weak_ptr<CaptureTask> captureTask_;
};

}  // namespace vorn::app
