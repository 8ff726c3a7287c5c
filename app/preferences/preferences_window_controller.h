// The preferences window's single owner. The window is made on the first
// show() and kept for the rest of the process: closing it only hides it,
// and the next show() brings back the same window, frame, tab and page.
// It opens the window in the window host it is handed (by default the
// installed one). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/geometry.h"
#include "platform/window_host.h"
#include "preferences/preferences_root_view.h"

namespace vorn::app {

class PreferencesWindowController {
 public:
  static constexpr const char* windowTitle = "Vorn输入法偏好设置";
  static constexpr std::uint32_t windowStyleMask = platform::window_style::titled | platform::window_style::closable |
                                                   platform::window_style::miniaturizable |
                                                   platform::window_style::resizable;
  static constexpr platform::Size windowContentSize{740, 520};

  // Where the window's settings come from when it is first made.
  using StoreSource = std::function<std::shared_ptr<PreferencesStore>()>;

  // The process-wide controller, made on first use over the engine
  // bridge's settings store; resetShared() drops it (tests).
  static std::shared_ptr<PreferencesWindowController> shared();
  static void resetShared();

  explicit PreferencesWindowController(StoreSource storeSource, PreferencesServices services = {},
                                       std::shared_ptr<platform::WindowHost> host = installedHost());
  static std::shared_ptr<platform::WindowHost> installedHost();

  // The first time: makes the window over the store, on `initialTab`,
  // titled, sized 740 x 520, centred, brings it to the front and activates
  // the application. Afterwards: brings the window to the front and
  // activates the application; the window keeps the tab it shows, whose
  // page appears again.
  void show(PreferencesTab initialTab);

  const std::shared_ptr<platform::Window>& window() const { return window_; }
  const std::shared_ptr<PreferencesRootView>& rootView() const { return rootView_; }

 private:
  StoreSource storeSource_;
  PreferencesServices services_;
  std::shared_ptr<platform::WindowHost> host_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<PreferencesRootView> rootView_;
};

}  // namespace vorn::app
