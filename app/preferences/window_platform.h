// The platform services the preferences window's pages reach: the
// appearance the preview is laid out in, and the open and save panels and
// the files of the lexicon page. installed() is the production wiring; tests may
// hand in their own.
#pragma once

#include <memory>

namespace vorn::app::platform {
class Files;
class Panels;
class SystemAppearance;
}  // namespace vorn::app::platform

namespace vorn::app {

struct PreferencesPlatform {
  std::shared_ptr<platform::SystemAppearance> appearance;
  std::shared_ptr<platform::Panels> panels;
  std::shared_ptr<platform::Files> files;

  // The installed platform's appearance, panels and files.
  static PreferencesPlatform installed();
};

}  // namespace vorn::app
