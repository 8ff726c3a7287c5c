// The screenshot tool's single point of control.
#include "screenshot/coordinator.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "bridge/engine_bridge.h"
#include "candidates/candidate_panel.h"
#include "candidates/status_hud_panel.h"
#include "platform/application.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/pasteboard.h"
#include "platform/registry.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "screenshot/composer.h"

namespace vorn::app {

namespace {

// The texts of the permission alert, shown by presentPermissionAlert.
constexpr char kPermissionTitle[] = "需要“屏幕录制”权限";
constexpr char kPermissionText[] =
    "Vorn输入法截图需要“屏幕录制”权限，只在你按下截图快捷键时截取屏幕；截图全程在本地处理，不会上传。"
    "\n\n"
    "请在“系统设置 → 隐私与安全性 → 屏幕录制”中勾选“Vorn输入法”。授权后如果仍无法截图，请退出并重新打开输入法。";
constexpr char kOpenSettingsButton[] = "打开系统设置";
constexpr char kCancelButton[] = "取消";
constexpr char kCaptureFailedTitle[] = "截图失败";
constexpr char kOKButton[] = "好";

// This function-local static holds the process-wide coordinator. shared() fills it lazily, and
// resetShared() empties it.
std::shared_ptr<ScreenshotCoordinator>& sharedSlot() {
  static std::shared_ptr<ScreenshotCoordinator> instance;
  return instance;
}

}  // namespace

ScreenshotCoordinatorServices ScreenshotCoordinatorServices::installed() {
  const auto& p = platform::installed();
  ScreenshotCoordinatorServices s;
  // Looks up the preferences store on every call rather than once, so a later store is picked up.
  s.preferences = [] { return VornEngineBridge::shared()->preferences(); };
  s.hotKeys = ScreenshotHotKeyService::shared();
  s.showToast = [](const std::string& text, double seconds) { StatusHUDPanel::shared()->showToast(text, seconds); };
  // Hides the candidate and HUD panels, which beginCapture does before capturing so they stay out
  // of the screenshots.
  s.hideOwnPanels = [] {
    VornCandidatePanel::shared()->hide();
    StatusHUDPanel::shared()->hide();
  };
  s.mainLoop = p.mainLoop;
  s.notificationCenter = p.notificationCenter;
  s.screens = p.screenList;
  s.workspace = p.workspace;
  s.application = p.application;
  s.bundle = p.bundle;
  s.pasteboards = p.pasteboards;
  s.panels = p.panels;
  s.alerts = p.alertService;
  s.sounds = p.soundService;
  s.clock = p.clock;
  s.files = p.files;
  s.screenCapture = p.screenCaptureBackend;
  s.overlay = ScreenshotOverlayServices::installed();
  return s;
}

// One capture on its way: the settings copy, the screens still to capture
// and the captures made. The task holds the coordinator until it ends;
// stop() marks it stopped, after which it touches nothing.
struct ScreenshotCoordinator::CaptureTask {
  // This strong reference keeps the coordinator alive while main-loop callbacks are pending, even
  // after resetShared() has dropped the shared instance.
  std::shared_ptr<ScreenshotCoordinator> coordinator;
  std::vector<platform::Screen> screens;
  // The settings are copied when the capture begins, and the session opened later uses that copy.
  VornAppConfig config;
  // Grows by one capture per screen, in screen order. Its size is always the index of the next
  // screen to capture.
  std::vector<ScreenshotSessionCapture> captures;
  bool stopped = false;
};

// A private tag type. Only code that can name it, such as make(), can reach the public constructor
// that make_shared needs.
struct ScreenshotCoordinator::Key {};

const std::shared_ptr<ScreenshotCoordinator>& ScreenshotCoordinator::shared() {
  auto& instance = sharedSlot();
  // The first call builds the coordinator from the installed services; later calls return the same
  // instance.
  if (!instance) instance = make(ScreenshotCoordinatorServices::installed());
  return instance;
}

void ScreenshotCoordinator::resetShared() {
  auto instance = std::exchange(sharedSlot(), nullptr);
  // Stops the old instance, which releases its hot key, capture and session. Other owners may
  // still hold the object.
  if (instance) instance->stop();
}

std::shared_ptr<ScreenshotCoordinator> ScreenshotCoordinator::make(ScreenshotCoordinatorServices services) {
  return std::make_shared<ScreenshotCoordinator>(Key{}, std::move(services));
}

ScreenshotCoordinator::ScreenshotCoordinator(const Key&, ScreenshotCoordinatorServices services)
    : services_(std::move(services)) {}

VornAppConfig ScreenshotCoordinator::currentConfig() const {
  if (services_.preferences) {
    // Without a preferences function or a store, the default configuration is used.
    if (auto store = services_.preferences()) return store->config.get();
  }
  return VornAppConfig();
}

void ScreenshotCoordinator::toast(const std::string& text, double seconds) const {
  if (services_.showToast) services_.showToast(text, seconds);
}

// ---- Start, stop, hot key

void ScreenshotCoordinator::start() {
  auto self = shared_from_this();
  reloadHotKey();
  // Only one observer is ever added, however often start() runs.
  if (!configObserver_) {
    const std::weak_ptr<ScreenshotCoordinator> weak = weak_from_this();
    // The observer holds the coordinator weakly and reapplies settings only when the enabled flag
    // or the shortcut has changed.
    configObserver_ = services_.notificationCenter->addObserver(vornScreenshotConfigDidChange, [weak](const std::string&) {
      if (auto coordinator = weak.lock()) coordinator->reloadHotKeyIfNeeded();
    });
  }
}

void ScreenshotCoordinator::stop() {
  auto self = shared_from_this();
  // Dropping suspendedShortcut_ and reloadWhenResumed_ means a later resume finds nothing to
  // register again.
  if (auto hotKey = std::exchange(hotKey_, nullptr)) hotKey->unregister();
  suspendedShortcut_.reset();
  reloadWhenResumed_ = false;
  if (auto token = std::exchange(configObserver_, nullptr)) services_.notificationCenter->removeObserver(token);
  // Marking the task stopped makes its pending captureNext and capture callbacks return early.
  // captureTask_ is weak, so the task lives until those callbacks release it.
  if (auto task = captureTask_.lock(); task && !task->stopped) {
    task->stopped = true;
    task->captures.clear();
    captureTask_.reset();
    isCapturing.set(false);
  }
  if (auto session = session_) {
    // The local copy keeps the session alive while finish runs, even if that run clears session_.
    session->finish(ScreenshotSession::Result::cancelled());
    session_.reset();
  }
}

void ScreenshotCoordinator::refreshPermission() {
  // Records that a check happened, then stores the current answer without asking the user.
  hasCheckedPermission.set(true);
  permissionGranted.set(ScreenshotPermission::isGranted(*services_.screenCapture));
}

bool ScreenshotCoordinator::hasPermissionSettings() const {
  return ScreenshotPermission::hasSystemSettings(*services_.screenCapture);
}

void ScreenshotCoordinator::openPermissionSettings() {
  ScreenshotPermission::openSystemSettings(*services_.screenCapture);
}

void ScreenshotCoordinator::reloadHotKey() {
  // While suspended, nothing is registered. The reload is remembered and carried out on the last
  // resume.
  if (isHotKeySuspended()) {
    reloadWhenResumed_ = true;
    return;
  }
  const VornAppConfig config = currentConfig();
  applyHotKey(config.screenshot_enabled, config.screenshot_shortcut);
}

void ScreenshotCoordinator::reloadHotKeyIfNeeded() {
  const VornAppConfig config = currentConfig();
  // Does nothing when the settings match those last applied. Unrelated configuration notifications
  // therefore neither register again nor repeat the fallback toast.
  if (appliedEnabled_ == config.screenshot_enabled && appliedShortcut_ == config.screenshot_shortcut) return;
  if (isHotKeySuspended()) {
    reloadWhenResumed_ = true;
    return;
  }
  applyHotKey(config.screenshot_enabled, config.screenshot_shortcut);
}

std::shared_ptr<void> ScreenshotCoordinator::suspendHotKey() {
  // Only the first of nested suspensions unregisters and remembers the shortcut in effect.
  // Example: after two suspensions, the hot key returns only when both holds are released.
  if (suspensions_++ == 0) {
    if (auto hotKey = std::exchange(hotKey_, nullptr)) {
      suspendedShortcut_ = effectiveShortcut.get();
      hotKey->unregister();
    }
  }
  // The returned token. Releasing its last owner resumes the hot key. It holds the coordinator
  // weakly, so a token that outlives the coordinator does nothing.
  class Hold {
   public:
    explicit Hold(std::weak_ptr<ScreenshotCoordinator> coordinator) : coordinator_(std::move(coordinator)) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() {
      if (auto c = coordinator_.lock()) c->resumeHotKey();
    }

   private:
    std::weak_ptr<ScreenshotCoordinator> coordinator_;
  };
  return std::make_shared<Hold>(weak_from_this());
}

void ScreenshotCoordinator::resumeHotKey() {
  // A resume without a matching suspension is ignored. Only the resume that brings the count to
  // zero continues.
  if (suspensions_ == 0 || --suspensions_ > 0) return;
  auto self = shared_from_this();
  const std::optional<ScreenshotShortcut> held = std::exchange(suspendedShortcut_, std::nullopt);
  // Settings that changed during the suspension take precedence over the held shortcut.
  if (std::exchange(reloadWhenResumed_, false)) {
    reloadHotKey();
    return;
  }
  // If nothing was registered before the suspension, because it was disabled or had failed,
  // nothing is registered now.
  if (!held) return;
  // The same registration as before, without a second fallback toast;
  // should the combination have been taken meanwhile, the settings are
  // applied in full.
  if (auto hotKey = registerHotKey(*held)) {
    hotKey_ = std::move(hotKey);
    return;
  }
  // Re-registration failed, so the full apply runs, which can try the fallbacks and set a warning.
  reloadHotKey();
}

std::string ScreenshotCoordinator::effectiveShortcutDisplay() const {
  const auto& shortcut = effectiveShortcut.get();
  // Shows kNotInEffect when no shortcut is registered.
  return shortcut ? shortcut->displayString() : std::string(kNotInEffect);
}

std::shared_ptr<ScreenshotHotKey> ScreenshotCoordinator::registerHotKey(const ScreenshotShortcut& shortcut) {
  const std::weak_ptr<ScreenshotCoordinator> weak = weak_from_this();
  // The hot key's action holds the coordinator weakly. A press after the coordinator is gone does
  // nothing.
  return services_.hotKeys->registerShortcut(shortcut, [weak] {
    if (auto coordinator = weak.lock()) coordinator->beginCapture();
  });
}

void ScreenshotCoordinator::applyHotKey(bool enabled, const ScreenshotShortcut& shortcut) {
  // The previous registration and status are cleared first. The applied values are recorded even
  // when disabled or failing, so reloadHotKeyIfNeeded does not retry identical settings.
  if (auto hotKey = std::exchange(hotKey_, nullptr)) hotKey->unregister();
  effectiveShortcut.set(std::nullopt);
  registrationWarning.set(std::nullopt);
  appliedEnabled_ = enabled;
  appliedShortcut_ = shortcut;
  if (!enabled) return;

  if (auto hotKey = registerHotKey(shortcut)) {
    hotKey_ = std::move(hotKey);
    effectiveShortcut.set(shortcut);
    return;
  }
  // Fallbacks are tried only for the default shortcut, in order, and the first one that registers
  // wins. A failing user-chosen shortcut only gets the warning below.
  if (shortcut == ScreenshotShortcut::defaultShortcut()) {
    for (const auto& candidate : ScreenshotShortcut::fallbackCandidates(shortcut)) {
      auto hotKey = registerHotKey(candidate);
      if (!hotKey) continue;
      hotKey_ = std::move(hotKey);
      effectiveShortcut.set(candidate);
      const std::string warning = "快捷键 " + shortcut.displayString() + " 已被其他应用占用，暂用 " +
                                  candidate.displayString() + "。";
      registrationWarning.set(warning);
      toast(warning, kFallbackToastSeconds);
      return;
    }
  }
  // Reached when the shortcut, and any fallbacks, all failed. effectiveShortcut stays empty.
  registrationWarning.set("快捷键 " + shortcut.displayString() + " 注册失败，可能已被其他应用占用，请在偏好设置中更换。");
}

// ---- Capture

void ScreenshotCoordinator::beginCapture() {
  auto self = shared_from_this();
  // Only one capture or session at a time; presses made meanwhile are ignored.
  if (session_) return;
  if (isCapturing.get()) return;
  if (!currentConfig().screenshot_enabled) {
    toast(kDisabledToast, kDisabledToastSeconds);
    return;
  }
  // The permission is checked on every press. When it is missing, the request path takes over
  // instead of capturing.
  refreshPermission();
  if (!permissionGranted.get()) {
    requestPermissionThenRetry();
    return;
  }
  auto task = std::make_shared<CaptureTask>();
  task->config = currentConfig();
  task->screens = services_.screens->screens();
  // With no screens, nothing happens and isCapturing is never set.
  if (task->screens.empty()) return;
  isCapturing.set(true);
  hideOwnPanels();
  task->coordinator = self;
  captureTask_ = task;
  // The first capture waits kCaptureDelaySeconds after the panels are hidden. The task carries the
  // coordinator, and a stop() in between makes captureNext return.
  services_.mainLoop->after(kCaptureDelaySeconds, [task] { task->coordinator->captureNext(task); });
}

void ScreenshotCoordinator::requestPermissionThenRetry() {
  // The app is activated before asking, since the request may show the system's prompt.
  services_.application->activate();
  if (ScreenshotPermission::request(*services_.screenCapture)) {
    refreshPermission();
    if (permissionGranted.get()) {
      // Capturing starts again only when both the request and the fresh check report the
      // permission as granted.
      beginCapture();
    } else {
      presentPermissionAlert();
    }
  } else {
    presentPermissionAlert();
  }
}

void ScreenshotCoordinator::hideOwnPanels() {
  if (services_.hideOwnPanels) services_.hideOwnPanels();
}

void ScreenshotCoordinator::captureNext(const std::shared_ptr<CaptureTask>& task) {
  if (task->stopped) return;
  // Example: with two screens, the second capture makes the size 2, which equals the screen count,
  // and the session opens.
  const std::size_t index = task->captures.size();
  if (index == task->screens.size()) {
    openSession(task);
    return;
  }
  // Captures with the coordinator's own backend and main loop rather than the installed defaults.
  const ScreenshotCaptureServices capturing{services_.screenCapture, services_.mainLoop};
  ScreenshotCaptureService::capture(task->screens[index], [task, index](ScreenshotCaptureResult result) {
    // A stopped task, or an answer delivered twice, changes nothing.
    if (task->stopped || task->captures.size() != index) return;
    auto& coordinator = *task->coordinator;
    if (auto* error = std::get_if<ScreenshotCaptureError>(&result)) {
      // The first failure ends the whole run: earlier captures are discarded, no session opens,
      // and an alert is shown.
      task->stopped = true;
      task->captures.clear();
      coordinator.isCapturing.set(false);
      coordinator.presentCaptureError(*error);
      return;
    }
    // Pairs each screen with its capture, then moves on. Screens are captured one after another,
    // each after the previous answer.
    task->captures.push_back({task->screens[index], std::get<CapturedScreen>(std::move(result))});
    coordinator.captureNext(task);
  }, capturing);
}

ScreenshotInkChange ScreenshotCoordinator::inkCallback() const {
  // Refers to nothing of the coordinator: it may outlive it in a session.
  auto preferences = services_.preferences;
  return [preferences](const ScreenshotColor& color, double width) {
    auto store = preferences ? preferences() : nullptr;
    if (!store) return;
    // Colour and width are written with two separate sets, rereading the configuration between
    // them, and then saved once.
    VornAppConfig config = store->config.get();
    config.screenshot_ink_color = color.hex();
    store->config.set(config);
    config = store->config.get();
    config.screenshot_ink_width = width;
    store->config.set(config);
    store->saveAndSyncConfig();
  };
}

void ScreenshotCoordinator::openSession(const std::shared_ptr<CaptureTask>& task) {
  task->stopped = true;  // ends here, whatever follows
  captureTask_.reset();
  // With no captures, only the capturing flag is cleared and no session opens.
  if (task->captures.empty()) {
    isCapturing.set(false);
    return;
  }
  // The frontmost app is recorded before the coordinator's own app is activated, so it can be
  // brought back when the session ends.
  previousApp_ = services_.workspace->frontmostApplication();
  services_.application->activate();
  const std::weak_ptr<ScreenshotCoordinator> weak = weak_from_this();
  // The captures move into the session. Its result callback holds the coordinator weakly.
  auto session = ScreenshotSession::create(
      std::move(task->captures), task->config, inkCallback(),
      [weak](ScreenshotSession::Result result) {
        if (auto coordinator = weak.lock()) coordinator->handle(std::move(result));
      },
      services_.overlay);
  session_ = session;
  session->show();
}

// ---- Finishing

void ScreenshotCoordinator::handle(ScreenshotSession::Result result) {
  auto self = shared_from_this();
  // session_ is cleared first, which lets a later press start a new capture.
  session_.reset();
  const VornAppConfig config = currentConfig();
  switch (result.kind()) {
    case ScreenshotSession::Result::Kind::copied:
      isCapturing.set(false);
      // Success requires an image and a copy to the clipboard. The sound depends on the
      // configuration read just above.
      if (result.image() && copyToPasteboard(*result.image())) {
        if (config.screenshot_play_sound) playCaptureSound();
        toast(kCopiedToast, kCopiedToastSeconds);
      } else {
        toast(kCopyFailedToast, kFailureToastSeconds);
      }
      restorePreviousApp();
      break;
    case ScreenshotSession::Result::Kind::save:
      // Saving leaves isCapturing set until the save panel answers, so hot-key presses are ignored
      // meanwhile.
      if (result.image()) {
        presentSavePanel(*result.image());
      } else {
        isCapturing.set(false);
        restorePreviousApp();
      }
      break;
    case ScreenshotSession::Result::Kind::cancelled:
      isCapturing.set(false);
      restorePreviousApp();
      break;
  }
}

bool ScreenshotCoordinator::copyToPasteboard(const platform::Image& image) {
  // Both representations first: a failure leaves the user's clipboard alone.
  auto png = ScreenshotComposer::pngData(image);
  auto tiff = ScreenshotComposer::tiffData(image);
  // If either encoding succeeds, the clipboard is replaced, and a format that failed is simply
  // left out.
  if (!png && !tiff) return false;
  auto board = services_.pasteboards->named(platform::generalPasteboardName);
  board->clearContents();
  if (png) board->setData(std::move(*png), platform::pasteboardTypePNG);
  if (tiff) board->setData(std::move(*tiff), platform::pasteboardTypeTIFF);
  return true;
}

void ScreenshotCoordinator::playCaptureSound() {
  auto sound = services_.sounds->soundFromFile(kCaptureSoundFile);
  // If the sound file cannot be loaded, the named system sound is used. If neither is available,
  // nothing plays.
  if (!sound) sound = services_.sounds->namedSound(kFallbackSoundName);
  if (sound) sound->play();
}

void ScreenshotCoordinator::restorePreviousApp() {
  if (!previousApp_) return;
  // previousApp_ is emptied, so each session restores the previous app at most once.
  const platform::RunningApplication app = *std::exchange(previousApp_, std::nullopt);
  std::optional<std::string> ours;
  if (std::string id = services_.bundle->identifier(); !id.empty()) ours = std::move(id);
  // The two identifiers are compared as optionals. When the bundle's identifier is empty, an app
  // without one counts as this app and is not activated.
  if (app.bundleIdentifier != ours) services_.workspace->activate(app);
}

std::string ScreenshotCoordinator::defaultFileName(platform::Clock& clock) {
  const platform::LocalDateTime t = clock.localDateTime();
  char stamp[32];
  // Each field is zero-padded to a fixed width: eight date digits, an underscore, then six time
  // digits.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return std::string(kFileNamePrefix) + stamp + kFileNameSuffix;
}

void ScreenshotCoordinator::presentSavePanel(const platform::Image& image) {
  platform::SavePanelOptions options;
  options.allowedExtensions = {"png"};
  options.canCreateDirectories = true;
  options.nameFieldStringValue = defaultFileName(*services_.clock);
  options.directory = services_.workspace->desktopDirectory();
  services_.application->activate();
  const std::weak_ptr<ScreenshotCoordinator> weak = weak_from_this();
  // The file service and toast are captured by value. The save itself works after the coordinator
  // is gone; only the last two steps need it.
  auto files = services_.files;
  auto showToast = services_.showToast;
  auto say = [showToast](const std::string& text, double seconds) {
    if (showToast) showToast(text, seconds);
  };
  services_.panels->beginSavePanel(options, [weak, image, files, say](std::optional<std::filesystem::path> file) {
    if (file) {
      // The PNG is encoded when the panel answers. A cancelled panel gives no file and goes
      // straight to the cleanup below.
      if (auto png = ScreenshotComposer::pngData(image)) {
        const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
        // writeFileAtomically returns an error code, and a non-zero one produces the failure toast
        // with its message.
        if (const std::error_code error = files->writeFileAtomically(*file, bytes)) {
          say(kSaveFailedToastPrefix + error.message(), kFailureToastSeconds);
        } else {
          say(kSavedToastPrefix + file->filename().string(), kSavedToastSeconds);
        }
      } else {
        say(kSaveNoPNGToast, kFailureToastSeconds);
      }
    }
    // Both saving and cancelling end here: the capturing flag is cleared and the previous app is
    // restored.
    if (auto coordinator = weak.lock()) coordinator->isCapturing.set(false);
    if (auto coordinator = weak.lock()) coordinator->restorePreviousApp();
  });
}

void ScreenshotCoordinator::presentPermissionAlert() {
  services_.application->activate();
  platform::Alert alert;
  alert.style = platform::AlertStyle::informational;
  alert.messageText = kPermissionTitle;
  alert.informativeText = kPermissionText;
  alert.buttons = {kOpenSettingsButton, kCancelButton};
  // runModal returns the index of the pressed button. Index 0 is the first button, which opens the
  // settings.
  if (services_.alerts->runModal(alert) == 0) openPermissionSettings();
}

void ScreenshotCoordinator::presentCaptureError(const ScreenshotCaptureError& error) {
  services_.application->activate();
  // A permission failure during capture shows the permission alert instead of the generic error.
  if (error.kind() == ScreenshotCaptureError::Kind::permissionDenied) {
    presentPermissionAlert();
    return;
  }
  platform::Alert alert;
  alert.style = platform::AlertStyle::warning;
  alert.messageText = kCaptureFailedTitle;
  alert.informativeText = error.errorDescription();
  alert.buttons = {kOKButton};
  services_.alerts->runModal(alert);
}

}  // namespace vorn::app
