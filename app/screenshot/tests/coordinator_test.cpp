// Tests of the screenshot tool's single point of control.
#include "screenshot/coordinator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "screenshot/composer.h"
#include "session_driver.h"

namespace vorn::app {
namespace {

using platform::Point;
using platform::Rect;
using test::ScreenshotHarness;
using test::SessionDriver;

// Each test gets a fresh harness and a coordinator made from it; h is declared before coordinator,
// so it is built first and makeCoordinator can use it in the member initializer.
class CoordinatorTest : public ::testing::Test {
 protected:
  // As the application does at its end; then what is still on the main
  // loop (a capture that was stopped) runs out and lets the coordinator go.
  void TearDown() override {
    // Some tests reset coordinator to end its life early, so TearDown must tolerate a null
    // pointer.
    if (coordinator) coordinator->stop();
    h.advance(1);
  }

  // start(), the hot key, the wait, both captures: the session is open.
  std::shared_ptr<ScreenshotSession> openSession() {
    coordinator->start();
    h.pressHotKey();
    // Advancing by the coordinator's own delay runs the wait and both captures, so the returned
    // session is set unless a capture or permission check failed, in which case callers get null.
    h.advance(ScreenshotCoordinator::kCaptureDelaySeconds);
    return coordinator->session();
  }

  ScreenshotHarness h;
  std::shared_ptr<ScreenshotCoordinator> coordinator = h.makeCoordinator();
};

TEST_F(CoordinatorTest, HotKeyToCopyAcrossTwoDisplays) {
  // An x of 2000 puts the pointer on the second display, so overlay 1 becomes key and its canvas
  // has scale 2.
  h.platform().mouse->setLocation({2000, 300});  // on the second display
  coordinator->start();
  EXPECT_EQ(coordinator->effectiveShortcut.get(), ScreenshotShortcut::defaultShortcut());

  h.pressHotKey();
  EXPECT_TRUE(coordinator->isCapturing.get());
  EXPECT_EQ(h.hideCount, 1);
  h.pressHotKey();  // refused while the task waits
  EXPECT_EQ(h.hideCount, 1);
  EXPECT_FALSE(coordinator->session());
  // During the wait no display has been asked for an image yet.
  EXPECT_TRUE(h.platform().screenCaptureBackend->captureRequests().empty());

  // 0.14 seconds is enough to pass the wait here; the captures then run in display order, 1 before
  // 2.
  h.advance(0.14);
  const auto& requests = h.platform().screenCaptureBackend->captureRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].displayID, 1u);
  EXPECT_EQ(requests[1].displayID, 2u);
  auto session = coordinator->session();
  ASSERT_TRUE(session);
  ASSERT_EQ(session->overlays().size(), 2u);
  EXPECT_TRUE(session->captures().empty());
  // The application that was in front is remembered now so it can be activated again when the
  // session ends.
  EXPECT_EQ(coordinator->previousApp(), ScreenshotHarness::kOtherApp);
  EXPECT_TRUE(session->overlays()[1]->window()->isKey());
  EXPECT_FALSE(session->overlays()[0]->window()->isKey());
  EXPECT_EQ(session->overlays()[1]->canvas()->captured()->scale, 2);

  SessionDriver d(session);
  // The first drag makes the selection, "r" switches to the rectangle tool, and the second drag
  // inside the selection adds one annotation.
  d.drag(1, {100, 100}, {500, 400});
  EXPECT_TRUE(d.key(1, "r"));
  EXPECT_EQ(d.overlay(1).state()->tool.get(), ScreenshotTool::rectangle);
  d.drag(1, {150, 150}, {300, 300});
  EXPECT_EQ(d.canvas(1).document().annotations().size(), 1u);
  // Return runs the primary action, which copies under the default settings, and ends the session.
  EXPECT_TRUE(d.key(1, "return"));

  EXPECT_FALSE(coordinator->session());
  EXPECT_TRUE(session->hasFinished());
  EXPECT_FALSE(coordinator->isCapturing.get());
  const auto board = h.pasteboard();
  ASSERT_EQ(board->types(), (std::vector<std::string>{platform::pasteboardTypePNG, platform::pasteboardTypeTIFF}));
  // The selection is 400 by 300 points (500-100, 400-300); at the second display's scale 2 the PNG
  // is 800 by 600 pixels.
  EXPECT_EQ(test::pngSize(*board->data(platform::pasteboardTypePNG)), (std::pair{800, 600}));
  EXPECT_EQ(h.lastToast(), (std::pair<std::string, double>{"截图已复制到剪贴板", 1.6}));
  EXPECT_EQ(h.platform().soundService->played(), (std::vector<std::string>{"Tink"}));
  EXPECT_EQ(h.platform().workspace->frontmostApplication(), ScreenshotHarness::kOtherApp);
  // Exactly one activation: the remembered application, after which previousApp is cleared.
  EXPECT_EQ(h.platform().workspace->activations().size(), 1u);
  EXPECT_FALSE(coordinator->previousApp());
  // Every overlay window, on both displays, is closed once the session is done.
  for (const auto& w : h.platform().overlayUi->windows()) EXPECT_TRUE(w->isClosed());
}

// When the default shortcut is held by another application the coordinator registers a fallback,
// warns once with a 2.6-second toast, and leaves the stored setting at the default.
TEST_F(CoordinatorTest, DefaultShortcutTakenFallsBackWithAWarningAndKeepsTheSetting) {
  const auto def = ScreenshotShortcut::defaultShortcut();
  h.platform().hotKeyBackend->takeElsewhere(def.keyCode, def.carbonModifiers);
  coordinator->start();
  const ScreenshotShortcut s{1, ScreenshotHarness::kControlOption};  // ⌃⌥S
  EXPECT_EQ(coordinator->effectiveShortcut.get(), s);
  const std::string warning = "快捷键 Ctrl+Alt+A 已被其他应用占用，暂用 Ctrl+Alt+S。";
  EXPECT_EQ(coordinator->registrationWarning.get(), warning);
  EXPECT_EQ(h.toasts, (std::vector<std::pair<std::string, double>>{{warning, 2.6}}));
  EXPECT_EQ(h.store()->config->screenshot_shortcut, def);
  // The fallback is a working hot key: pressing it starts a capture.
  h.pressHotKey(s);
  EXPECT_TRUE(coordinator->isCapturing.get());
}

// A shortcut the user picked that cannot be registered gets no fallback: nothing is active, the
// warning is set, but no toast is shown.
TEST_F(CoordinatorTest, FailingUserShortcutGetsNoFallback) {
  const ScreenshotShortcut mine{7, ScreenshotShortcut::commandModifier | ScreenshotShortcut::shiftModifier};
  h.store()->config.modify([&](VornAppConfig& c) { c.screenshot_shortcut = mine; });
  h.platform().hotKeyBackend->takeElsewhere(mine.keyCode, mine.carbonModifiers);
  coordinator->start();
  EXPECT_FALSE(coordinator->effectiveShortcut.get());
  EXPECT_EQ(coordinator->effectiveShortcutDisplay(), "未生效");
  EXPECT_EQ(coordinator->registrationWarning.get(),
            "快捷键 " + mine.displayString() + " 注册失败，可能已被其他应用占用，请在偏好设置中更换。");
  EXPECT_TRUE(h.toasts.empty());
  EXPECT_TRUE(h.platform().hotKeyBackend->active().empty());
}

TEST_F(CoordinatorTest, SettingsSavesReRegisterOnlyWhenTheHotKeyChanged) {
  coordinator->start();
  coordinator->start();  // a second start adds no second observer
  // Every register and unregister call adds a line to the backend's log, so the log size counts
  // registrations.
  auto registrations = [&] { return h.platform().hotKeyBackend->log().size(); };
  const auto before = registrations();
  const auto firstKey = coordinator->hotKey();

  // An ink save (through a session's callback path) leaves the hot key alone.
  h.store()->config.modify([](VornAppConfig& c) { c.screenshot_ink_color = "00FF00"; });
  // Saving a config whose hot key fields are unchanged must not re-register.
  h.store()->saveAndSyncConfig();
  EXPECT_EQ(registrations(), before);
  EXPECT_EQ(coordinator->hotKey(), firstKey);

  // reloadHotKey always re-registers, yielding a new hot key object and new log lines.
  coordinator->reloadHotKey();  // even unchanged
  EXPECT_NE(coordinator->hotKey(), firstKey);
  EXPECT_GT(registrations(), before);

  // Disabling unregisters and clears; enabling registers again.
  h.store()->config.modify([](VornAppConfig& c) { c.screenshot_enabled = false; });
  h.store()->saveAndSyncConfig();
  EXPECT_FALSE(coordinator->hotKey());
  EXPECT_FALSE(coordinator->effectiveShortcut.get());
  EXPECT_TRUE(h.platform().hotKeyBackend->active().empty());
  // With the feature disabled, beginCapture refuses with a 1.6-second toast and does not start.
  coordinator->beginCapture();
  EXPECT_EQ(h.lastToast(), (std::pair<std::string, double>{"截图功能已在偏好设置中关闭", 1.6}));
  EXPECT_FALSE(coordinator->isCapturing.get());
  h.store()->config.modify([](VornAppConfig& c) { c.screenshot_enabled = true; });
  h.store()->saveAndSyncConfig();
  // Enabling again registers the default shortcut once more.
  EXPECT_EQ(coordinator->effectiveShortcut.get(), ScreenshotShortcut::defaultShortcut());

  // stop unregisters the hot key but leaves effectiveShortcut as it was.
  coordinator->stop();
  EXPECT_TRUE(h.platform().hotKeyBackend->active().empty());
  EXPECT_EQ(coordinator->effectiveShortcut.get(), ScreenshotShortcut::defaultShortcut());  // kept
}

// Suspension is counted by holds: each suspendHotKey returns one, the hot key is unregistered
// while any exists, and it is registered again when the last one is released.
TEST_F(CoordinatorTest, ASuspendedHotKeyLetsItsKeyThroughAndIsTakenAgainWhenTheLastHoldGoes) {
  const auto& keys = *h.platform().hotKeyBackend;
  const auto def = ScreenshotShortcut::defaultShortcut();
  coordinator->start();
  ASSERT_EQ(keys.active().size(), 1u);

  auto hold = coordinator->suspendHotKey();
  auto second = coordinator->suspendHotKey();
  EXPECT_TRUE(coordinator->isHotKeySuspended());
  EXPECT_TRUE(keys.active().empty());
  EXPECT_FALSE(coordinator->hotKey());
  EXPECT_EQ(coordinator->effectiveShortcut.get(), def);  // still shown as in effect
  // The key is not registered while suspended, so the press reaches nothing and no capture starts.
  h.pressHotKey();
  EXPECT_FALSE(coordinator->isCapturing.get());
  hold.reset();
  EXPECT_TRUE(keys.active().empty());  // one hold still lives
  second.reset();
  ASSERT_EQ(keys.active().size(), 1u);
  EXPECT_EQ(keys.active()[0].keyCode, def.keyCode);
  EXPECT_TRUE(coordinator->hotKey());

  // A shortcut saved while suspended is taken when the hold goes.
  const ScreenshotShortcut s{1, ScreenshotHarness::kControlOption};  // ⌃⌥S
  hold = coordinator->suspendHotKey();
  h.store()->config.modify([&](VornAppConfig& c) { c.screenshot_shortcut = s; });
  // The new shortcut is saved while suspended; it is neither registered nor shown as effective
  // until the hold is released.
  h.store()->saveAndSyncConfig();
  EXPECT_TRUE(keys.active().empty());
  EXPECT_EQ(coordinator->effectiveShortcut.get(), def);
  hold.reset();
  ASSERT_EQ(keys.active().size(), 1u);
  EXPECT_EQ(keys.active()[0].keyCode, s.keyCode);
  EXPECT_EQ(coordinator->effectiveShortcut.get(), s);
  h.pressHotKey(s);
  EXPECT_TRUE(coordinator->isCapturing.get());
  // Lets the capture started by the press run through before the next part.
  h.advance(1);

  // Stopped meanwhile: nothing is taken again.
  hold = coordinator->suspendHotKey();
  // Stopping while a hold exists means releasing it later must not register anything, and the
  // suspension is over.
  coordinator->stop();
  hold.reset();
  EXPECT_TRUE(keys.active().empty());
  EXPECT_FALSE(coordinator->isHotKeySuspended());
}

TEST_F(CoordinatorTest, ASuspendedFallbackComesBackWithoutASecondToastOrTheSettingsWhenItWasTakenMeanwhile) {
  auto& keys = *h.platform().hotKeyBackend;
  const auto def = ScreenshotShortcut::defaultShortcut();
  keys.takeElsewhere(def.keyCode, def.carbonModifiers);
  coordinator->start();
  const ScreenshotShortcut s{1, ScreenshotHarness::kControlOption};  // the first fallback, ⌃⌥S
  ASSERT_EQ(coordinator->effectiveShortcut.get(), s);
  ASSERT_EQ(h.toasts.size(), 1u);
  // Suspending and releasing at once re-registers the same fallback without a second warning
  // toast.
  coordinator->suspendHotKey().reset();
  EXPECT_EQ(coordinator->effectiveShortcut.get(), s);
  ASSERT_EQ(keys.active().size(), 1u);
  EXPECT_EQ(keys.active()[0].keyCode, s.keyCode);
  EXPECT_EQ(h.toasts.size(), 1u);

  // The fallback taken by another application while suspended: the next
  // one, with its warning.
  auto hold = coordinator->suspendHotKey();
  // The fallback is taken elsewhere while suspended, so on release the coordinator moves to
  // another fallback and warns again, making two toasts.
  keys.takeElsewhere(s.keyCode, s.carbonModifiers);
  hold.reset();
  ASSERT_TRUE(coordinator->effectiveShortcut.get());
  EXPECT_NE(*coordinator->effectiveShortcut.get(), s);
  EXPECT_EQ(keys.active().size(), 1u);
  EXPECT_EQ(h.toasts.size(), 2u);
}

TEST_F(CoordinatorTest, InkPickedOnAToolbarIsStored) {
  h.platform().mouse->setLocation({100, 100});
  auto session = openSession();
  ASSERT_TRUE(session);
  SessionDriver d(session);
  d.drag(0, {100, 100}, {400, 300});
  // Toolbar button "color.2" picks palette entry 2 and "width.2" picks width index 2, which is 7
  // points; both go straight into the stored config.
  ASSERT_TRUE(d.clickToolbar(0, "color.2"));
  ASSERT_TRUE(d.clickToolbar(0, "width.2"));
  EXPECT_EQ(h.store()->config->screenshot_ink_color, ScreenshotColor::palette()[2].hex());
  EXPECT_EQ(h.store()->config->screenshot_ink_width, 7);
  // Saved to the file as well.
  auto reread = std::make_shared<PreferencesStore>(h.store()->userDir(), std::weak_ptr<EngineSync>());
  EXPECT_EQ(reread->config->screenshot_ink_width, 7);
  // Without a settings model nothing is stored, and nothing breaks.
  h.dropStore();
  ASSERT_TRUE(d.clickToolbar(0, "width.0"));
}

TEST_F(CoordinatorTest, CaptureErrorOnTheSecondDisplayOpensNothing) {
  // A failure on display 2 aborts the whole capture, so no overlay is opened even for display 1,
  // and one warning alert carries the backend's message.
  h.platform().screenCaptureBackend->failCapture(2, "boom");
  auto session = openSession();
  EXPECT_FALSE(session);
  EXPECT_FALSE(coordinator->isCapturing.get());
  EXPECT_TRUE(h.platform().overlayUi->windows().empty());
  const auto& alerts = h.platform().alertService->shown();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "截图失败");
  EXPECT_EQ(alerts[0].informativeText, "截屏失败：boom");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"好"}));
  EXPECT_EQ(alerts[0].style, platform::AlertStyle::warning);
}

TEST_F(CoordinatorTest, PermissionRefusedShowsThePermissionAlert) {
  h.platform().screenCaptureBackend->setGranted(false);
  // Answer 0 picks the first button, which must open the system's settings page once.
  h.platform().alertService->answerNext(0);  // "打开系统设置"
  // Without permission, beginCapture asks the backend once, records that it checked, shows the
  // informational alert and does not start a capture.
  coordinator->beginCapture();
  EXPECT_TRUE(coordinator->hasCheckedPermission.get());
  EXPECT_FALSE(coordinator->permissionGranted.get());
  EXPECT_FALSE(coordinator->isCapturing.get());
  EXPECT_EQ(h.platform().screenCaptureBackend->requestCount(), 1);
  const auto& alerts = h.platform().alertService->shown();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "需要“屏幕录制”权限");
  EXPECT_EQ(alerts[0].style, platform::AlertStyle::informational);
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"打开系统设置", "取消"}));
  EXPECT_NE(alerts[0].informativeText.find("不会上传。\n\n请在“系统设置"), std::string::npos);
  EXPECT_EQ(h.platform().screenCaptureBackend->openSettingsCount(), 1);

  // Granted from the system's prompt: the capture goes on by itself.
  h.platform().screenCaptureBackend->setGrantsOnRequest(true);
  coordinator->beginCapture();
  EXPECT_TRUE(coordinator->isCapturing.get());
  h.advance(0.14);
  EXPECT_TRUE(coordinator->session());
}

TEST_F(CoordinatorTest, PermissionDeniedDuringTheCaptureShowsThePermissionAlert) {
  coordinator->beginCapture();
  // Permission is checked again when the capture runs, so withdrawing it during the wait still
  // ends in the permission alert and no session.
  h.platform().screenCaptureBackend->setGranted(false);  // withdrawn during the wait
  h.advance(0.14);
  EXPECT_FALSE(coordinator->session());
  EXPECT_FALSE(coordinator->isCapturing.get());
  ASSERT_EQ(h.platform().alertService->shown().size(), 1u);
  EXPECT_EQ(h.platform().alertService->shown()[0].messageText, "需要“屏幕录制”权限");
}

TEST_F(CoordinatorTest, StopWhileTheTaskWaitsOrCapturesOpensNoOverlay) {
  // With each display's capture taking 0.1 seconds, 0.05 stops during the wait and 0.14 stops
  // while the first display is being captured.
  for (double first : {0.05, 0.14}) {
    SCOPED_TRACE(first);
    h.platform().screenCaptureBackend->setDelay(0.1);
    coordinator->start();
    h.pressHotKey();
    h.advance(first);  // waiting, or the first display being captured
    coordinator->stop();
    EXPECT_FALSE(coordinator->isCapturing.get());
    // Whatever was still queued runs out here; it must not open a session or overlays after the
    // stop.
    h.advance(1);
    EXPECT_FALSE(coordinator->session());
    EXPECT_FALSE(coordinator->isCapturing.get());
    EXPECT_TRUE(h.platform().overlayUi->windows().empty());
  }
  // The next capture runs normally.
  h.platform().screenCaptureBackend->setDelay(0);
  coordinator->beginCapture();
  h.advance(0.14);
  EXPECT_TRUE(coordinator->session());
}

TEST_F(CoordinatorTest, StopDuringASessionCancelsItAndGivesTheKeysBack) {
  auto session = openSession();
  ASSERT_TRUE(session);
  // Stopping cancels the open session: it finishes, the previous application is activated again,
  // and the pasteboard stays empty.
  coordinator->stop();
  EXPECT_TRUE(session->hasFinished());
  EXPECT_FALSE(coordinator->session());
  EXPECT_FALSE(coordinator->isCapturing.get());
  EXPECT_EQ(h.platform().workspace->activations(), (std::vector{ScreenshotHarness::kOtherApp}));
  EXPECT_TRUE(h.pasteboard()->items().empty());
}

TEST_F(CoordinatorTest, EscapeCancelsAndOurOwnApplicationIsNotReactivated) {
  // The front application is this one, so on cancel nothing is activated and Escape shows no
  // toast.
  h.platform().workspace->setFrontmost(platform::RunningApplication{1, std::string(ScreenshotHarness::kOurBundle)});
  auto session = openSession();
  ASSERT_TRUE(session);
  SessionDriver(session).key(0, "escape");
  EXPECT_FALSE(coordinator->isCapturing.get());
  EXPECT_TRUE(h.platform().workspace->activations().empty());
  EXPECT_TRUE(h.toasts.empty());
}

TEST_F(CoordinatorTest, ApplicationsWithoutBundleIdentifiersCompareAsMissing) {
  // Ours has none and neither has the front one: nothing is re-activated.
  h.platform().bundle->setIdentifier("");
  h.platform().workspace->setFrontmost(platform::RunningApplication{5, std::nullopt});
  auto session = openSession();
  ASSERT_TRUE(session);
  SessionDriver(session).key(0, "escape");
  EXPECT_TRUE(h.platform().workspace->activations().empty());
}

TEST_F(CoordinatorTest, CopyWithTheSoundOff) {
  h.store()->config.modify([](VornAppConfig& c) { c.screenshot_play_sound = false; });
  auto session = openSession();
  SessionDriver d(session);
  d.drag(0, {10, 10}, {110, 60});
  // Command-C copies the selection just like Return with the copy action; with sound off the toast
  // still appears.
  d.key(0, "c", platform::modifier_flag::command);
  EXPECT_EQ(h.pasteboard()->types().size(), 2u);
  EXPECT_TRUE(h.platform().soundService->played().empty());
  EXPECT_EQ(h.lastToast(), (std::pair<std::string, double>{"截图已复制到剪贴板", 1.6}));
}

TEST_F(CoordinatorTest, CopyWhenNoImageCanBeEncodedLeavesTheClipboardAlone) {
  auto board = h.pasteboard();
  // A plain-text item already on the pasteboard must survive a copy that produces no image.
  board->setData({1, 2, 3}, "public.utf8-plain-text");
  auto session = openSession();
  SessionDriver d(session);
  d.drag(0, {10, 10}, {110, 60});
  {
    // Both encoder failures last only until the end of this block, so only the Return below is
    // affected.
    ScreenshotComposer::ScopedEncoderFailure png(ScreenshotComposer::ScreenshotEncoder::png);
    ScreenshotComposer::ScopedEncoderFailure tiff(ScreenshotComposer::ScreenshotEncoder::tiff);
    d.key(0, "return");
  }
  EXPECT_TRUE(session->hasFinished());
  // The pasteboard is never cleared when no image could be made; the failure toast lasts 2.4
  // seconds and the session still ends with the usual reactivation.
  EXPECT_EQ(board->clearCount(), 0);
  EXPECT_EQ(board->types(), (std::vector<std::string>{"public.utf8-plain-text"}));
  EXPECT_TRUE(h.platform().soundService->played().empty());
  EXPECT_EQ(h.toasts, (std::vector<std::pair<std::string, double>>{{"复制失败：无法生成图像", 2.4}}));
  EXPECT_FALSE(coordinator->isCapturing.get());
  EXPECT_EQ(h.platform().workspace->activations().size(), 1u);
}

TEST_F(CoordinatorTest, CopyWithOnlyTIFFStillCopies) {
  auto session = openSession();
  SessionDriver d(session);
  d.drag(0, {10, 10}, {110, 60});
  {
    // With only PNG failing, the copy goes on with TIFF alone and reports success.
    ScreenshotComposer::ScopedEncoderFailure png(ScreenshotComposer::ScreenshotEncoder::png);
    d.key(0, "return");
  }
  EXPECT_EQ(h.pasteboard()->types(), (std::vector<std::string>{platform::pasteboardTypeTIFF}));
  EXPECT_EQ(h.lastToast(), (std::pair<std::string, double>{"截图已复制到剪贴板", 1.6}));
}

// Fixture whose helper sets the action to saving, opens a session, selects 100 by 50 points on
// display 0 and presses Return, leaving one save panel open.
class SaveTest : public CoordinatorTest {
 protected:
  // A session ended with save: the panel is open.
  void saveSelection() {
    h.store()->config.modify([](VornAppConfig& c) { c.screenshot_action = ScreenshotAction::saveToFile; });
    auto session = openSession();
    ASSERT_TRUE(session);
    SessionDriver d(session);
    d.drag(0, {10, 10}, {110, 60});
    ASSERT_TRUE(d.key(0, "return"));  // the primary action saves
    ASSERT_EQ(h.platform().panels->openCount(), 1u);
  }
};

TEST_F(SaveTest, FileNameFromTheLocalClock) {
  // With a five-hour negative offset, 09:30:05 UTC becomes 04:30:05 local, the time written after
  // the underscore.
  platform::HeadlessClock clock(INT64_C(1740821405000), -5 * 3600);  // 2025-03-01 09:30:05 UTC
  EXPECT_EQ(ScreenshotCoordinator::defaultFileName(clock), "VornShot_20250301_043005.png");
  // With a +13:45 offset, 09:30:05 becomes 23:15:05 local.
  clock.setUtcOffsetSeconds(13 * 3600 + 45 * 60);
  EXPECT_EQ(ScreenshotCoordinator::defaultFileName(clock), "VornShot_20250301_231505.png");
}

TEST_F(SaveTest, SavesThroughThePanelAndIgnoresHotKeysMeanwhile) {
  h.platform().clock->setMillisecondsSince1970(INT64_C(1740821405000));
  // An eight-hour offset turns 09:30:05 UTC into 17:30:05, as the name field shows.
  h.platform().clock->setUtcOffsetSeconds(8 * 3600);
  saveSelection();
  const auto& options = h.platform().panels->savePanels().at(0);
  EXPECT_EQ(options.nameFieldStringValue, "VornShot_20250301_173005.png");
  EXPECT_EQ(options.allowedExtensions, (std::vector<std::string>{"png"}));
  EXPECT_TRUE(options.canCreateDirectories);
  EXPECT_EQ(options.directory, h.root() / "Desktop");
  // While the panel is open the capture still counts as running, no application is activated and
  // no sound plays.
  EXPECT_TRUE(coordinator->isCapturing.get());
  EXPECT_TRUE(h.platform().workspace->activations().empty());
  EXPECT_TRUE(h.platform().soundService->played().empty());

  // The press arrives while a capture is running, so it is ignored.
  h.pressHotKey();
  h.advance(1);
  EXPECT_FALSE(coordinator->session());
  EXPECT_EQ(h.platform().overlayUi->windows().size(), 2u);  // no new overlays

  const auto file = h.root() / "shot.png";
  // Completing the panel writes the PNG, toasts the file name for 1.8 seconds, ends the capture
  // and activates the previous application.
  h.platform().panels->completeSavePanel(file);
  EXPECT_EQ(h.lastToast(), (std::pair<std::string, double>{"已保存 shot.png", 1.8}));
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 100 by 50 pixels: the 100 by 50 point selection on display 0, at scale 1.
  EXPECT_EQ(test::pngSize(bytes), (std::pair{100, 50}));
  EXPECT_FALSE(coordinator->isCapturing.get());
  EXPECT_EQ(h.platform().workspace->activations(), (std::vector{ScreenshotHarness::kOtherApp}));
}

TEST_F(SaveTest, AFailedWriteSaysSo) {
  saveSelection();
  // A regular file where a folder should be makes the write below fail.
  std::ofstream(h.root() / "afile") << "x";  // a file where the folder should be
  h.platform().panels->completeSavePanel(h.root() / "afile" / "shot.png");
  ASSERT_TRUE(h.lastToast());
  // The toast starts with the save-failure prefix and has the error text after it.
  EXPECT_EQ(h.lastToast()->first.rfind("保存失败：", 0), 0u);
  EXPECT_GT(h.lastToast()->first.size(), std::string("保存失败：").size());
  EXPECT_EQ(h.lastToast()->second, 2.4);
  EXPECT_FALSE(coordinator->isCapturing.get());
}

TEST_F(SaveTest, NoPNGDataSaysSoInsteadOfLosingTheScreenshotSilently) {
  saveSelection();
  const auto file = h.root() / "shot.png";
  {
    // With PNG encoding failing, no file is written and a 2.4-second toast says so.
    ScreenshotComposer::ScopedEncoderFailure png(ScreenshotComposer::ScreenshotEncoder::png);
    h.platform().panels->completeSavePanel(file);
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(h.toasts, (std::vector<std::pair<std::string, double>>{{"保存失败：无法生成 PNG 数据", 2.4}}));
  EXPECT_FALSE(coordinator->isCapturing.get());
}

TEST_F(SaveTest, CancelledPanelEndsTheCapture) {
  saveSelection();
  // Cancelling the panel ends the capture quietly: no toast, one reactivation.
  h.platform().panels->completeSavePanel(std::nullopt);
  EXPECT_TRUE(h.toasts.empty());
  EXPECT_FALSE(coordinator->isCapturing.get());
  EXPECT_EQ(h.platform().workspace->activations().size(), 1u);
  // A panel that closes after the coordinator is gone touches nothing.
  saveSelection();
  // With the coordinator gone, the panel's completion still runs and reports true but acts on
  // nothing; TearDown skips the null coordinator.
  coordinator.reset();
  EXPECT_TRUE(h.platform().panels->completeSavePanel(std::nullopt));
}

TEST_F(CoordinatorTest, SessionCompletionAfterTheCoordinatorIsGoneDoesNothing) {
  auto session = openSession();
  ASSERT_TRUE(session);
  // The session ends by itself via Escape, but with no coordinator there is nobody to activate the
  // previous application.
  coordinator.reset();  // the session lives on through our reference
  SessionDriver(session).key(0, "escape");
  EXPECT_TRUE(session->hasFinished());
  EXPECT_TRUE(h.platform().workspace->activations().empty());
}

// A plain test: with no settings model the coordinator falls back to the default shortcut and
// hands the session a default-constructed config.
TEST(CoordinatorShared, WithoutSettingsModelDefaultsApply) {
  ScreenshotHarness h;
  h.dropStore();
  auto coordinator = h.makeCoordinator();
  coordinator->start();
  EXPECT_EQ(coordinator->effectiveShortcut.get(), ScreenshotShortcut::defaultShortcut());
  h.pressHotKey();
  h.advance(0.14);
  ASSERT_TRUE(coordinator->session());
  EXPECT_EQ(coordinator->session()->config(), VornAppConfig());
  // Stopped by hand, since there is no fixture TearDown here.
  coordinator->stop();
}

}  // namespace
}  // namespace vorn::app
