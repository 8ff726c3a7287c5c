// What every settings page is: a view-model over the settings store,
// created afresh each time its tab is chosen (so its own text state starts
// empty), with typed accessors and actions and the ordered list of its
// controls, the heading first.
//
// Pages never save the settings record: a write of `config` reaches the
// root view, which saves. Writing a value equal to the stored one changes
// nothing and notifies nobody.
#pragma once

#include <memory>
#include <vector>

#include "preferences/controls.h"
#include "settings/preferences_tab.h"
#include "settings/preferences_store.h"

namespace vorn::app {

class PreferencesPage : public std::enable_shared_from_this<PreferencesPage> {
 public:
  explicit PreferencesPage(std::shared_ptr<PreferencesStore> store) : store_(std::move(store)) {}
  virtual ~PreferencesPage() = default;
  PreferencesPage(const PreferencesPage&) = delete;
  PreferencesPage& operator=(const PreferencesPage&) = delete;

  virtual PreferencesTab tab() const = 0;
  // The page's controls, in order, as they are now.
  virtual std::vector<Control> controls() = 0;
  // The page comes on screen: made for its tab, or its window shown again.
  virtual void onAppear() {}

  const std::shared_ptr<PreferencesStore>& store() const { return store_; }

 protected:
  // The tab's heading, the first control of every page.
  Control pageHeading() const { return controls::heading(std::string(heading(tab()))); }
  // An action of this page for a control: it holds the page weakly.
  template <class Page, class... Args>
  std::function<void(Args...)> pageAction(void (Page::*method)(Args...)) {
    std::weak_ptr<PreferencesPage> weak = weak_from_this();
    return [weak, method](Args... args) {
      if (auto self = weak.lock()) (static_cast<Page&>(*self).*method)(std::forward<Args>(args)...);
    };
  }
  // The same for a row's action, given that row's value.
  template <class Page, class Arg>
  std::function<void()> pageAction(void (Page::*method)(const Arg&), Arg arg) {
    std::weak_ptr<PreferencesPage> weak = weak_from_this();
    return [weak, method, arg = std::move(arg)] {
      if (auto self = weak.lock()) (static_cast<Page&>(*self).*method)(arg);
    };
  }
  // A binding to a text of this page's own.
  template <class Page>
  Binding<std::string> textBinding(std::string Page::*field) {
    std::weak_ptr<PreferencesPage> weak = weak_from_this();
    return {[weak, field] {
              auto self = weak.lock();
              return self ? static_cast<Page&>(*self).*field : std::string();
            },
            [weak, field](std::string v) {
              if (auto self = weak.lock()) static_cast<Page&>(*self).*field = std::move(v);
            }};
  }

  std::shared_ptr<PreferencesStore> store_;
};

// Replaces the store's record by a copy changed through `change`: the
// observers hear of it only when the copy differs.
template <class F>
void updateConfig(PreferencesStore& store, F&& change) {
  VornAppConfig copy = *store.config;
  std::forward<F>(change)(copy);
  store.config.set(std::move(copy));
}

// A two-way binding to one field of the store's record.
template <class T>
Binding<T> configBinding(const std::shared_ptr<PreferencesStore>& store, T VornAppConfig::*field) {
  std::weak_ptr<PreferencesStore> weak = store;
  return {[weak, field] {
            auto s = weak.lock();
            return s ? (*s->config).*field : VornAppConfig().*field;
          },
          [weak, field](T v) {
            if (auto s = weak.lock()) updateConfig(*s, [&](VornAppConfig& c) { c.*field = std::move(v); });
          }};
}

}  // namespace vorn::app
