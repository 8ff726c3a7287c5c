// The overlay session's platform services from the installed platform.
#include "screenshot/overlay_services.h"

#include "platform/registry.h"

namespace vorn::app {

ScreenshotOverlayServices ScreenshotOverlayServices::installed() {
  const auto& p = platform::installed();
  return {p.overlayUi, p.mouse, p.windowListBackend, p.screenList, p.systemAppearance};
}

}  // namespace vorn::app
