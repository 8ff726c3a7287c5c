// The floating windows' services from the installed platform.
#include "candidates/window_services.h"

#include "platform/registry.h"

namespace vorn::app {

FloatingWindowServices FloatingWindowServices::installed() {
  const auto& p = platform::installed();
  return {p.screenList, p.systemAppearance, p.mainLoop};
}

}  // namespace vorn::app
