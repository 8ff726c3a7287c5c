// Whole screenshot sessions without a desktop, for tests and for
// vorn-shot-render: a rig of the headless platform over a temporary folder
// (the displays given, a settings store, another application in front, the
// fallback capture sound) with a coordinator made over it; and a driver that
// sends mouse and key events to display N's canvas and clicks the elements
// of its placed toolbar.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/temp_dir.h"
#include "key_events.h"
#include "platform/headless/platform.h"
#include "screenshot/coordinator.h"
#include "screenshot/session.h"

namespace vorn::app::test {

class SessionDriver {
 public:
  explicit SessionDriver(std::shared_ptr<ScreenshotSession> session) : session_(std::move(session)) {}

  std::size_t displayCount() const { return session_->overlays().size(); }
  // Display `display`'s overlay; std::out_of_range past the last one.
  ScreenshotOverlayController& overlay(std::size_t display) const { return *session_->overlays().at(display); }
  ScreenshotCanvasView& canvas(std::size_t display) const { return *overlay(display).canvas(); }

  // A press at `from`, a drag through the middle to `to` and a release
  // there, in display `display`'s canvas coordinates.
  void drag(std::size_t display, platform::Point from, platform::Point to) const {
    auto c = overlay(display).canvas();
    using Kind = ScreenshotMouseEvent::Kind;
    c->mouseDown({Kind::leftDown, from, 1, 0});
    c->mouseDragged({Kind::leftDragged, {(from.x + to.x) / 2, (from.y + to.y) / 2}, 1, 0});
    c->mouseDragged({Kind::leftDragged, to, 1, 0});
    c->mouseUp({Kind::leftUp, to, 1, 0});
  }
  void click(std::size_t display, platform::Point at, int clicks = 1) const {
    auto c = overlay(display).canvas();
    using Kind = ScreenshotMouseEvent::Kind;
    c->mouseDown({Kind::leftDown, at, clicks, 0});
    c->mouseUp({Kind::leftUp, at, clicks, 0});
  }
  // A key press ("r", "return", "escape", ...) with platform modifier flags.
  bool key(std::size_t display, std::string_view name, std::uint64_t flags = 0) const {
    auto c = overlay(display).canvas();
    return c->handleKey(keyDown(name, flags));
  }
  // Clicks the centre of the toolbar element `id` ("copy", "tool.pen",
  // "color.3", ...) through the view the toolbar is placed in; false when
  // the toolbar is hidden, has no such element or nothing took the click.
  bool clickToolbar(std::size_t display, const std::string& id) const {
    auto& o = overlay(display);
    auto view = std::dynamic_pointer_cast<platform::HeadlessOverlayChildView>(o.toolbarView());
    if (!view || !o.toolbar()) return false;
    const auto found = o.toolbar()->layout().find(id);
    if (found.size() != 1) return false;
    const platform::Rect f = found.front()->frame;
    return view->clickAt({f.midX(), f.midY()});
  }

 private:
  std::shared_ptr<ScreenshotSession> session_;
};

// The headless platform with `screens` (the first is the main one) whose
// capture service shares `displays`, a store, another application in front,
// and coordinators over all of it.
class ScreenshotSessionRig {
 public:
  static constexpr std::uint32_t kControlOption =
      ScreenshotShortcut::controlModifier | ScreenshotShortcut::optionModifier;
  inline static const platform::RunningApplication kOtherApp{77, std::string("org.example.Editor")};
  static constexpr char kOurBundle[] = "org.vorn.inputmethod.Vorn";

  ScreenshotSessionRig(const std::vector<platform::Screen>& screens, std::vector<std::uint32_t> displays)
      : dir_("vorn_shot_session"), p_(dir_.path()) {
    p_.screenList->setScreens(screens, screens.front());
    p_.screenCaptureBackend->setDisplays(std::move(displays));
    p_.workspace->setFrontmost(kOtherApp);
    p_.workspace->setDesktopDirectory(dir_.path() / "Desktop");
    p_.bundle->setIdentifier(kOurBundle);
    p_.soundService->addNamed(ScreenshotCoordinator::kFallbackSoundName);
    std::filesystem::create_directories(dir_.path() / "VornInput");
    store_ = std::make_shared<PreferencesStore>(dir_.path() / "VornInput", std::weak_ptr<EngineSync>());
  }

  ~ScreenshotSessionRig() { ScreenshotHotKeyService::resetShared(); }
  ScreenshotSessionRig(const ScreenshotSessionRig&) = delete;
  ScreenshotSessionRig& operator=(const ScreenshotSessionRig&) = delete;

  platform::HeadlessPlatform& platform() { return p_; }
  const std::filesystem::path& root() const { return dir_.path(); }
  const std::shared_ptr<PreferencesStore>& store() const { return store_; }
  void dropStore() { store_.reset(); }

  // Services over this platform; toasts and panel hiding are recorded.
  ScreenshotCoordinatorServices services() {
    auto s = ScreenshotCoordinatorServices::installed();
    s.preferences = [this] { return store_; };
    s.hotKeys = ScreenshotHotKeyService::make(p_.hotKeyBackend);
    s.showToast = [this](const std::string& text, double seconds) { toasts.emplace_back(text, seconds); };
    s.hideOwnPanels = [this] { ++hideCount; };
    return s;
  }
  std::shared_ptr<ScreenshotCoordinator> makeCoordinator() { return ScreenshotCoordinator::make(services()); }

  // Presses ⌃⌥A (or `shortcut`) on the hot-key backend.
  void pressHotKey(ScreenshotShortcut shortcut = ScreenshotShortcut::defaultShortcut()) {
    p_.hotKeyBackend->press(shortcut.keyCode, shortcut.carbonModifiers);
  }
  void advance(double seconds) { p_.mainLoop->advance(seconds); }

  std::shared_ptr<platform::RecordingPasteboard> pasteboard() {
    return p_.pasteboards->recording(platform::generalPasteboardName);
  }
  std::optional<std::pair<std::string, double>> lastToast() const {
    if (toasts.empty()) return std::nullopt;
    return toasts.back();
  }

  std::vector<std::pair<std::string, double>> toasts;
  int hideCount = 0;

 private:
  vorn::file::TempDir dir_;
  platform::ScopedHeadlessPlatform p_;
  std::shared_ptr<PreferencesStore> store_;
};

// The pixel size of PNG `data`, when it decodes.
inline std::optional<std::pair<int, int>> pngSize(const std::vector<std::uint8_t>& data) {
  struct Reader {
    const std::vector<std::uint8_t>* data;
    std::size_t position = 0;
  } reader{&data};
  auto read = [](void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    if (r->position + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data->data() + r->position, length);
    r->position += length;
    return CAIRO_STATUS_SUCCESS;
  };
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read, &reader);
  std::optional<std::pair<int, int>> size;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    size = std::pair{cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
  }
  cairo_surface_destroy(s);
  return size;
}

}  // namespace vorn::app::test
