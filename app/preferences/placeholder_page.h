// A page whose content comes later: its heading alone.
#pragma once

#include "preferences/preferences_page.h"

namespace vorn::app {

class PlaceholderPage final : public PreferencesPage {
 public:
  PlaceholderPage(std::shared_ptr<PreferencesStore> store, PreferencesTab tab)
      : PreferencesPage(std::move(store)), tab_(tab) {}
  PreferencesTab tab() const override { return tab_; }
  std::vector<Control> controls() override { return {pageHeading()}; }

 private:
  PreferencesTab tab_;
};

}  // namespace vorn::app
