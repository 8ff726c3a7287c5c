// A settings store over a scratch user directory on the headless platform,
// with the writes of config.json and custom_phrases.tsv counted.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "base/temp_dir.h"
#include "counting_files.h"
#include "platform/headless/platform.h"
#include "preferences/controls.h"
#include "preferences/preferences_root_view.h"
#include "settings/preferences_store.h"

namespace vorn::app::test {

// The one control of `kind` labelled `label` in `list`; a failure when
// there is none or more than one.
inline Control onlyControl(const std::vector<Control>& list, ControlKind kind, std::string_view label) {
  const auto found = findControls(list, kind, label);
  if (found.size() != 1) {
    ADD_FAILURE() << found.size() << " controls labelled " << label;
    return Control{};
  }
  return *found.front().control;
}

class PreferencesFixture : public ::testing::Test {
 protected:
  PreferencesFixture() {
    platform::installed().files = files_;
    std::filesystem::create_directories(userDir_);
  }

  // Writes `json` as config.json (and `phrases`, when given, as the phrase
  // file), opens the store over them and forgets the writes so far.
  void open(const std::string& json = "", const std::string& phrases = "") {
    if (!json.empty()) std::ofstream(userDir_ / "config.json", std::ios::binary) << json;
    if (!phrases.empty()) std::ofstream(userDir_ / "custom_phrases.tsv", std::ios::binary) << phrases;
    store_ = std::make_shared<PreferencesStore>(userDir_, std::weak_ptr<EngineSync>{});
    files_->forget();
  }
  // The window's content over the store, on `tab`.
  std::shared_ptr<PreferencesRootView> show(PreferencesTab tab) {
    if (!store_) open();
    root_ = PreferencesRootView::make(store_, tab);
    return root_;
  }
  template <class Page>
  std::shared_ptr<Page> page() {
    return std::dynamic_pointer_cast<Page>(root_->page());
  }

  std::size_t configSaves() { return files_->writeCount(userDir_ / "config.json"); }
  std::size_t phraseSaves() { return files_->writeCount(userDir_ / "custom_phrases.tsv"); }
  // config.json as now on disk.
  nlohmann::json savedConfig() {
    return nlohmann::json::parse(files_->read(userDir_ / "config.json").value_or("null"));
  }
  std::string savedPhrases() { return files_->read(userDir_ / "custom_phrases.tsv").value_or("<missing>"); }

  // The one control of `kind` labelled `label` on the active page.
  Control control(ControlKind kind, std::string_view label) { return onlyControl(root_->controls(), kind, label); }

  vorn::file::TempDir dir_{"vorn_prefs"};
  platform::ScopedHeadlessPlatform platform_{dir_.path()};
  std::shared_ptr<CountingFiles> files_ = std::make_shared<CountingFiles>(platform_.files);
  std::filesystem::path userDir_ = dir_.path() / "VornInput";
  std::shared_ptr<PreferencesStore> store_;
  std::shared_ptr<PreferencesRootView> root_;
};

}  // namespace vorn::app::test
