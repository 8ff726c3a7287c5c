// The X server's top-level windows as the window list describes them:
// the root window's children in stacking order (front-most first), each
// described by its frame (the window manager's frame when there is one),
// the process and name of the client window inside it, and whether it is
// mapped. Positions are in points from the top left of the primary
// monitor, y downwards. Override-redirect windows (menus, tooltips,
// panels, our own overlays) are not clients' windows and are left out.
#pragma once

#include "platform/window_list_backend.h"

namespace vorn::app::platform {

class X11WindowList final : public WindowListBackend {
 public:
  std::optional<nlohmann::json> windowDescriptions(std::uint32_t options) override;
  std::int32_t processIdentifier() override;
};

}  // namespace vorn::app::platform
