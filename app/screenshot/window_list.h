// The windows a click on a display can select: the ordinary application
// windows of other processes that are large enough, in the display's own
// view coordinates (origin at its top left, y downwards, points), clipped
// to the display, front-most first.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/screen.h"

namespace vorn::app::platform {
class WindowListBackend;
}  // namespace vorn::app::platform

namespace vorn::app {

struct ScreenshotWindowCandidate {
  // Clipped to the display; at least 40 x 40.
  platform::Rect rect;
  std::string ownerName;  // "" when the window server gives none
  std::string title;      // "" when the window server gives none
  friend bool operator==(const ScreenshotWindowCandidate&, const ScreenshotWindowCandidate&) = default;
};

namespace ScreenshotWindowGeometry {

// A window's bounds as the window server gives them (origin at the top
// left of the primary display, y downwards) in the local coordinates of the
// display whose global frame is `screenFrame` (origin at the bottom left of
// the primary display, y upwards); `primaryScreenHeight` is the primary
// display's top edge in global coordinates. Not clipped.
platform::Rect localRect(platform::Rect cgBounds, platform::Rect screenFrame, double primaryScreenHeight);

}  // namespace ScreenshotWindowGeometry

namespace ScreenshotWindowEnumerator {

// Owners whose windows are never offered, matched exactly: "Window
// Server", "Dock", "SystemUIServer", "Control Center", "Notification
// Center", "Spotlight", "loginwindow".
const std::set<std::string, std::less<>>& excludedOwners();

// The windows on `screen` worth selecting, front-most first, from
// `windows`' list (`screens` names the primary display): on screen, not desktop elements, at layer 0, not
// owned by `excludingPID` or an excluded owner, more than 1% opaque, and at
// least 40 x 40 points of them on this display. A description missing any
// of layer, owner, opacity or bounds, or holding them with the wrong type,
// is left out.
std::vector<ScreenshotWindowCandidate> candidates(platform::WindowListBackend& windows, platform::ScreenList& screens,
                                                 const platform::Screen& screen, std::int32_t excludingPID);

// The first candidate of `list` whose rectangle holds `point` (minimum
// edges inside, maximum edges outside).
std::optional<ScreenshotWindowCandidate> candidate(platform::Point point,
                                                   const std::vector<ScreenshotWindowCandidate>& list);

}  // namespace ScreenshotWindowEnumerator

}  // namespace vorn::app
