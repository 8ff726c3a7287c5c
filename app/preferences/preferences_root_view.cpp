#include "preferences/preferences_root_view.h"

#include "preferences/appearance_settings_view.h"
#include "preferences/custom_phrases_settings_view.h"
#include "preferences/general_settings_view.h"
#include "preferences/pinyin_settings_view.h"
#include "preferences/placeholder_page.h"

namespace vorn::app {

struct PreferencesRootView::Key {};

std::shared_ptr<PreferencesRootView> PreferencesRootView::make(std::shared_ptr<PreferencesStore> store,
                                                               PreferencesTab activeTab) {
  auto view = std::make_shared<PreferencesRootView>(Key{}, std::move(store), activeTab);
  std::weak_ptr<PreferencesRootView> weak = view;
  view->configSubscription_ = view->store_->config.subscribe([weak] {
    if (auto self = weak.lock()) self->configChanged();
  });
  return view;
}

PreferencesRootView::PreferencesRootView(const Key&, std::shared_ptr<PreferencesStore> store, PreferencesTab activeTab)
    : store_(std::move(store)), activeTab_(activeTab), page_(makePage(activeTab, store_)), lastSeen_(*store_->config) {}

PreferencesRootView::~PreferencesRootView() = default;

std::shared_ptr<PreferencesPage> PreferencesRootView::makePage(PreferencesTab tab,
                                                               std::shared_ptr<PreferencesStore> store) {
  switch (tab) {
    case PreferencesTab::general:
      return std::make_shared<GeneralSettingsView>(std::move(store));
    case PreferencesTab::pinyin:
      return std::make_shared<PinyinSettingsView>(std::move(store));
    case PreferencesTab::smart:
      return std::make_shared<SmartInputSettingsView>(std::move(store));
    case PreferencesTab::phrases:
      return std::make_shared<CustomPhrasesSettingsView>(std::move(store));
    case PreferencesTab::appearance:
      return std::make_shared<AppearanceSettingsView>(std::move(store));
    case PreferencesTab::lexicon:
    case PreferencesTab::screenshot:
      break;
  }
  return std::make_shared<PlaceholderPage>(std::move(store), tab);
}

void PreferencesRootView::selectTab(PreferencesTab tab) {
  if (tab == activeTab_) return;
  activeTab_ = tab;
  page_ = makePage(tab, store_);
}

void PreferencesRootView::configChanged() {
  if (*store_->config == lastSeen_) return;
  lastSeen_ = *store_->config;
  // The save may reach anything through its notification: keep the store.
  const std::shared_ptr<PreferencesStore> store = store_;
  store->saveAndSyncConfig();
}

std::string PreferencesRootView::renderText() const {
  std::string sidebar;
  for (PreferencesTab tab : allCases<PreferencesTab>()) {
    if (!sidebar.empty()) sidebar += ' ';
    const std::string title(rawValue(tab));
    sidebar += tab == activeTab_ ? "[" + title + "]" : title;
  }
  return sidebar + "\n\n" + renderControls(controls());
}

}  // namespace vorn::app
