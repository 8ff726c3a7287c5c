// The preferences window's content: the sidebar of tabs and the page of
// the active tab, and the one place where settings edits are saved.
//
// Whenever the store's settings record changes, by whatever hand (a page,
// the input-source menu, the screenshot tool), the root view compares it
// with the last record it saw and, when they differ, saves it with
// saveAndSyncConfig(). Nothing is saved when the view is made. A writer
// that saves by itself is therefore saved twice, with the same content.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/observable.h"
#include "platform/window_host.h"
#include "preferences/preferences_page.h"
#include "preferences/window_platform.h"

namespace vorn::app {

class UserLexiconActions;
class ScreenshotCoordinator;

// Where the pages that act beyond the settings find their collaborators:
// the lexicon page the engine bridge, the screenshot page the coordinator.
// An empty source (or one giving none): the page works without it. The
// platform services are the installed ones unless set otherwise.
struct PreferencesServices {
  std::function<std::shared_ptr<UserLexiconActions>()> lexicon;
  std::function<std::shared_ptr<ScreenshotCoordinator>()> coordinator;
  PreferencesPlatform platform = PreferencesPlatform::installed();
  // The process-wide bridge and coordinator, asked for when a page needs
  // them.
  static PreferencesServices shared();
};

class PreferencesRootView final : public platform::WindowContent,
                                  public std::enable_shared_from_this<PreferencesRootView> {
 public:
  // Sidebar column widths (no maximum).
  static constexpr double sidebarMinimumWidth = 170;
  static constexpr double sidebarIdealWidth = 190;
  // The detail column: the page's controls stacked with this spacing,
  // padded on all sides, against the leading edge; a group box pads its
  // content by groupBoxPadding.
  static constexpr double detailSpacing = 18;
  static constexpr double detailPadding = 24;
  static constexpr double groupBoxPadding = 8;

  static std::shared_ptr<PreferencesRootView> make(std::shared_ptr<PreferencesStore> store, PreferencesTab activeTab,
                                                   PreferencesServices services = {});
  ~PreferencesRootView() override;
  PreferencesRootView(const PreferencesRootView&) = delete;
  PreferencesRootView& operator=(const PreferencesRootView&) = delete;

  const std::shared_ptr<PreferencesStore>& store() const { return store_; }
  const PreferencesServices& services() const { return services_; }
  PreferencesTab activeTab() const { return activeTab_; }
  // The sidebar's choice: shows a fresh page of `tab` (its own texts
  // empty) and tells it that it appeared. Choosing the tab already shown
  // keeps its page.
  void selectTab(PreferencesTab tab);
  // The window was shown again: the page shown appears once more.
  void pageAppeared();
  // The page shown.
  const std::shared_ptr<PreferencesPage>& page() const { return page_; }
  // The active page's controls.
  std::vector<Control> controls() const { return page_->controls(); }

  // The sidebar as one line ("[常规] 拼音与双拼 ..."), then the page.
  std::string renderText() const;

  // Makes the page of `tab` over `store`.
  static std::shared_ptr<PreferencesPage> makePage(PreferencesTab tab, std::shared_ptr<PreferencesStore> store,
                                                   const PreferencesServices& services = {});

  struct Key;  // limits construction to make()
  PreferencesRootView(const Key&, std::shared_ptr<PreferencesStore> store, PreferencesTab activeTab,
                      PreferencesServices services);

 private:
  void configChanged();

  std::shared_ptr<PreferencesStore> store_;
  PreferencesServices services_;
  PreferencesTab activeTab_;
  std::shared_ptr<PreferencesPage> page_;
  VornAppConfig lastSeen_;
  platform::Subscription configSubscription_;
};

}  // namespace vorn::app
