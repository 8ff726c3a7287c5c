// The preferences window's platform services from the installed platform.
#include "preferences/window_platform.h"

#include "platform/registry.h"

namespace vorn::app {

PreferencesPlatform PreferencesPlatform::installed() {
  const auto& p = platform::installed();
  return {p.systemAppearance, p.panels, p.files};
}

}  // namespace vorn::app
