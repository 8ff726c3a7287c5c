// The preferences window's content.
#include "preferences/preferences_root_view.h"

#include "bridge/engine_bridge.h"
#include "preferences/appearance_settings_view.h"
#include "preferences/custom_phrases_settings_view.h"
#include "preferences/general_settings_view.h"
#include "preferences/lexicon_settings_view.h"
#include "preferences/pinyin_settings_view.h"
#include "preferences/screenshot_settings_view.h"
#include "screenshot/coordinator.h"

namespace vorn::app {

// The two sources are functions, so the engine bridge and the coordinator are looked up only when
// makePage builds the lexicon or screenshot page; the platform services are read now.
PreferencesServices PreferencesServices::shared() {
  return {[] { return VornEngineBridge::shared(); }, [] { return ScreenshotCoordinator::shared(); },
          PreferencesPlatform::installed()};
}

struct PreferencesRootView::Key {};

std::shared_ptr<PreferencesRootView> PreferencesRootView::make(std::shared_ptr<PreferencesStore> store,
                                                               PreferencesTab activeTab, PreferencesServices services) {
  // Construction goes through make() so the view is owned by a shared_ptr before anything captures
  // a weak pointer to it; the weak capture keeps the subscription's closure from owning the view,
  // which itself owns both the store and the subscription.
  auto view = std::make_shared<PreferencesRootView>(Key{}, std::move(store), activeTab, std::move(services));
  std::weak_ptr<PreferencesRootView> weak = view;
  view->configSubscription_ = view->store_->config.subscribe([weak] {
    if (auto self = weak.lock()) self->configChanged();
  });
  // The first page appears only after the subscription exists, so a settings write made from its
  // onAppear is seen and saved like any other.
  view->pageAppeared();
  return view;
}

// Fields initialise in declaration order: store_ and services_ are set before page_ is made from
// them, and lastSeen_ starts equal to the stored record, so making the view saves nothing.
PreferencesRootView::PreferencesRootView(const Key&, std::shared_ptr<PreferencesStore> store, PreferencesTab activeTab,
                                         PreferencesServices services)
    : store_(std::move(store)),
      services_(std::move(services)),
      activeTab_(activeTab),
      page_(makePage(activeTab, store_, services_)),
      lastSeen_(*store_->config) {}

PreferencesRootView::~PreferencesRootView() = default;

std::shared_ptr<PreferencesPage> PreferencesRootView::makePage(PreferencesTab tab,
                                                               std::shared_ptr<PreferencesStore> store,
                                                               const PreferencesServices& services) {
  // Only the lexicon and screenshot pages receive collaborators; an empty source, or one returning
  // null, hands the page nullptr and it works without it.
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
      return std::make_shared<LexiconSettingsView>(std::move(store), services.lexicon ? services.lexicon() : nullptr,
                                                   services.platform);
    case PreferencesTab::screenshot:
      return std::make_shared<ScreenshotSettingsView>(std::move(store),
                                                      services.coordinator ? services.coordinator() : nullptr);
  }
  // Reached only for a tab value outside the listed cases.
  return nullptr;
}

void PreferencesRootView::selectTab(PreferencesTab tab) {
  // Re-selecting the shown tab returns before a new page is made, so that page's own texts
  // survive.
  if (tab == activeTab_) return;
  activeTab_ = tab;
  // The old page is replaced before the new one appears; it lives on only if something else holds
  // it.
  page_ = makePage(tab, store_, services_);
  pageAppeared();
}

void PreferencesRootView::pageAppeared() {
  // The page may reach anything that replaces it: keep it for the call.
  if (const std::shared_ptr<PreferencesPage> page = page_) page->onAppear();
}

void PreferencesRootView::configChanged() {
  // A notification carrying the record already saved returns here, so nothing is saved twice for
  // it.
  if (*store_->config == lastSeen_) return;
  // lastSeen_ is updated before saving, so any notification raised during the save is compared
  // against the record being saved.
  lastSeen_ = *store_->config;
  // The save may reach anything through its notification: keep the store.
  const std::shared_ptr<PreferencesStore> store = store_;
  store->saveAndSyncConfig();
}

std::string PreferencesRootView::renderText() const {
  std::string sidebar;
  // Tabs appear in allCases order; the first adds no leading space because the sidebar is still
  // empty, and each later one is preceded by one space.
  for (PreferencesTab tab : allCases<PreferencesTab>()) {
    if (!sidebar.empty()) sidebar += ' ';
    const std::string title(rawValue(tab));
    sidebar += tab == activeTab_ ? "[" + title + "]" : title;
  }
  // The page's controls are asked for afresh on every render.
  return sidebar + "\n\n" + renderControls(controls());
}

}  // namespace vorn::app
